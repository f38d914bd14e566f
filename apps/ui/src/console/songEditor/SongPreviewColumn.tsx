// The song editor's preview column: the thumbnail size, the lines per slide with auto slice,
// and the groups and slides the back end makes of the lyrics.
import { Minus, Plus, Scissors } from "lucide-react";
import { IconButton } from "../../controls/IconButton";
import { PreviewGroups } from "./PreviewGroups";
import { MAX_LINES, MIN_LINES } from "./songEditorRules";
import type { SongEditorPanel } from "./useSongEditor";

export function SongPreviewColumn({
  editor,
  thumb,
  onThumb,
}: {
  editor: SongEditorPanel;
  thumb: number;
  onThumb: (thumb: number) => void;
}) {
  const { editing, focused, linesPerSlide: lines, slicing } = editor;
  return (
    <div
      role="region"
      aria-label="Live slide preview"
      tabIndex={0}
      onKeyDown={(e) => {
        if (
          e.key === "Enter" &&
          editing === null &&
          focused !== null &&
          e.target !== e.currentTarget
        ) {
          e.preventDefault();
          editor.beginSlideEdit(focused);
        }
      }}
      className="flex min-h-0 min-w-0 flex-1 flex-col gap-2"
    >
      <div className="flex flex-wrap items-center justify-between gap-2">
        <span className="text-label text-fg-2">Live slide preview</span>
        <input
          type="range"
          min={0}
          max={100}
          aria-label="Preview thumbnail size"
          title="Preview thumbnail size"
          value={thumb}
          onChange={(e) => onThumb(Number(e.target.value))}
          className="w-24"
        />
        <div role="group" aria-label="Lines per slide" className="flex items-center gap-1">
          <span className="hidden text-label text-fg-3 min-[40rem]:inline">Lines</span>
          <IconButton
            label="Fewer lines per slide"
            icon={<Minus />}
            disabled={lines <= MIN_LINES || slicing}
            onClick={() => editor.stepLines(-1)}
          />
          <span aria-live="polite" className="min-w-6 text-center text-body tabular-nums">
            {lines}
          </span>
          <IconButton
            label="More lines per slide"
            icon={<Plus />}
            disabled={lines >= MAX_LINES || slicing}
            onClick={() => editor.stepLines(1)}
          />
          <IconButton
            label="Auto slice"
            icon={<Scissors />}
            disabled={slicing}
            onClick={() => void editor.autoSlice()}
            className="border border-live/60 bg-live/15"
          />
        </div>
      </div>
      <PreviewGroups
        groups={editor.groups}
        thumb={thumb}
        background={editor.background}
        textStyle={editor.textStyle}
        mediaKind={editor.mediaKind}
        editing={editing}
        focused={focused}
        onBeginEdit={editor.beginSlideEdit}
        onSaveEdit={editor.saveSlideText}
        onCancelEdit={editor.cancelSlideEdit}
        onFocus={editor.focusSlide}
      />
    </div>
  );
}
