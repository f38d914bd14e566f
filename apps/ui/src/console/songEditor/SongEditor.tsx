// The song editor: title, author and lyrics beside a live preview of the groups and
// slides the back end makes of them. A dialog (new song, edit from the library) or
// the console's Edit mode panel. It hands what was typed to its opener's save
// action; a failed save keeps the editor open with the text and shows the error.
// Its state and flows are songEditorController's; the dialog's geometry is
// useSongDialogGeometry's.
import { useRef } from "react";
import type { FormEvent, KeyboardEvent } from "react";
import { Maximize2, Minimize2 } from "lucide-react";
import { DialogResizeGrips } from "../../controls/DialogResizeGrips";
import { IconButton } from "../../controls/IconButton";
import { ResizeHandle } from "../../controls/ResizeHandle";
import { LyricsSearchDialog } from "../lyricsSearch/LyricsSearchDialog";
import { SongLyricsColumn } from "./SongLyricsColumn";
import { SongPreviewColumn } from "./SongPreviewColumn";
import type { SongEditorSong, SongEditorValues } from "./songEditorController";
import { SPLIT_MAX, SPLIT_MIN, nudgedSplit } from "./songEditorRules";
import { FOCUSABLE, trapTarget } from "../shared/focusTrap";
import { useSongDialogGeometry } from "./useSongDialogGeometry";
import { useSongEditor } from "./useSongEditor";

export type { SongEditorSong, SongEditorValues } from "./songEditorController";
export { UNSAVED_SONG_QUESTION } from "./songEditorController";

export interface SongEditorProps {
  mode: "create" | "edit";
  /** The song being edited (edit mode). */
  song?: SongEditorSong;
  form?: "dialog" | "embedded";
  /** The opener's save; a rejection keeps the editor open and shows its text. */
  onSave: (values: SongEditorValues) => Promise<unknown>;
  onClose: () => void;
}

const FIELD =
  "min-h-hit-min rounded-control border border-line bg-surface-2 px-3 text-body text-fg";

export function SongEditor({ mode, song, form = "dialog", onSave, onClose }: SongEditorProps) {
  const editor = useSongEditor({ mode, song });
  const geometry = useSongDialogGeometry();
  const editorRef = useRef<HTMLElement>(null);
  const rowRef = useRef<HTMLDivElement>(null);
  const dialog = form === "dialog";
  const { size, maximized } = geometry;

  const onKeyDown = (event: KeyboardEvent) => {
    // While the lyrics search is open, focus is its own.
    if (editor.searchOpen) return;
    const inside = editorRef.current?.contains(event.target as Node) ?? false;
    // Escape closes the dialog as Cancel does, but a hurried Escape never throws away what was
    // typed without asking.
    if (event.key === "Escape" && dialog && inside && editor.escape({ onClose })) {
      event.preventDefault();
      return;
    }
    // Keys typed in the slide text popover (drawn outside the editor) are its own.
    if (event.key !== "Tab" || !inside || !editorRef.current) return;
    const items = [...editorRef.current.querySelectorAll<HTMLElement>(FOCUSABLE)];
    const target = trapTarget(items, document.activeElement as HTMLElement | null, event.shiftKey);
    if (target) {
      event.preventDefault();
      target.focus();
    }
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void editor.submit({ onSave, onClose });
  };

  const section = (
    <section
      ref={editorRef}
      aria-labelledby="song-dialog-title"
      onKeyDown={onKeyDown}
      {...(dialog ? { role: "dialog", "aria-modal": true } : {})}
      className={`relative flex min-h-0 flex-col gap-3 bg-surface-1 p-4 ${dialog ? "rounded-sheet border border-line-strong shadow-pop" : "flex-1"}`}
      style={
        dialog
          ? {
              width: `min(${size.width}px, calc(100vw - 2rem))`,
              height: `min(${size.height}px, calc(100vh - 2rem))`,
            }
          : undefined
      }
    >
      <form onSubmit={submit} className="flex min-h-0 flex-1 flex-col gap-3">
        <div className="flex items-center justify-between gap-2">
          <h2 id="song-dialog-title" className="text-title font-semibold">
            {mode === "create" ? "New song" : "Edit song"}
          </h2>
          {dialog ? (
            <IconButton
              label={maximized ? "Restore song dialog size" : "Maximize song dialog"}
              icon={maximized ? <Minimize2 /> : <Maximize2 />}
              onClick={() => geometry.setMaximized(!maximized)}
            />
          ) : null}
        </div>
        <div className="grid gap-3 min-[40rem]:grid-cols-2">
          <label className="flex flex-col gap-1 text-label text-fg-2">
            Title
            <input
              id="song-title"
              required
              maxLength={200}
              placeholder="Song title"
              value={editor.title}
              onChange={(e) => editor.setTitle(e.target.value)}
              className={FIELD}
            />
          </label>
          <label className="flex flex-col gap-1 text-label text-fg-2">
            Author
            <input
              id="song-artist"
              maxLength={200}
              placeholder="Artist or author (optional)"
              value={editor.artist}
              onChange={(e) => editor.setArtist(e.target.value)}
              className={FIELD}
            />
          </label>
        </div>
        <div ref={rowRef} className="flex min-h-0 flex-1">
          <SongLyricsColumn editor={editor} width={geometry.split} />
          <ResizeHandle
            label="Resize lyrics and preview columns"
            value={Math.round(geometry.split)}
            min={SPLIT_MIN}
            max={SPLIT_MAX}
            onDragStart={(e) => geometry.startSplit(e, rowRef.current)}
            onNudge={(d) => geometry.setSplit(nudgedSplit(geometry.split, d))}
            onReset={() => geometry.setSplit(50)}
          />
          <SongPreviewColumn editor={editor} thumb={geometry.thumb} onThumb={geometry.setThumb} />
        </div>
        {editor.saveError ? (
          <p role="alert" className="rounded-control bg-warn-bg px-3 py-2 text-label text-warn-fg">
            {editor.saveError}
          </p>
        ) : null}
        <div className="flex justify-end gap-2">
          <button
            type="button"
            onClick={onClose}
            {...(dialog ? { "data-layer-close": "" } : {})}
            className="min-h-hit-min rounded-control border border-line-strong bg-surface-2 px-4 text-label hover:bg-surface-3"
          >
            {dialog ? "Cancel" : "Back to Show"}
          </button>
          <button
            type="submit"
            disabled={editor.saving}
            className="min-h-hit-min rounded-control bg-live px-4 text-label font-semibold text-live-on disabled:opacity-50"
          >
            {mode === "create" ? "Create" : "Save"}
          </button>
        </div>
      </form>
      {dialog && !maximized ? <DialogResizeGrips onStart={geometry.startResize} /> : null}
    </section>
  );

  const search = editor.searchOpen ? (
    <LyricsSearchDialog
      initialTitle={editor.title}
      initialArtist={editor.artist}
      onInsert={editor.insertMatch}
      onClose={editor.closeSearch}
    />
  ) : null;
  if (!dialog) {
    return (
      <>
        {section}
        {search}
      </>
    );
  }
  return (
    <div className="fixed inset-0 z-40 flex items-center justify-center bg-surface-0/70">
      {section}
      {search}
    </div>
  );
}
