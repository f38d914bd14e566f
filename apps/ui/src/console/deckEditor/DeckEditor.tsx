// The custom slide deck editor: free-form 16:9 slides of positioned text boxes and
// images over a colour or an image, saved as a deck the program presents like a
// song. A deck that fails to load is not opened blank and cannot be saved until it
// loads; closing with unsaved edits asks first. Its state and flows are
// deckEditorController's; the views here only draw them.
import { useRef, useState } from "react";
import type { PointerEvent as ReactPointerEvent } from "react";
import { Image as ImageIcon, LayoutTemplate, Maximize2, Minimize2, Type, X } from "lucide-react";
import type { SongSummaryView } from "../../api/types";
import { IconButton } from "../../controls/IconButton";
import { followDrag } from "../../controls/followDrag";
import { DeckCanvas } from "./DeckCanvas";
import { DeckInspector } from "./DeckInspector";
import { DeckSlideList } from "./DeckSlideList";
import { Block, ImageSelect } from "./deckEditorWidgets";
import { DEFAULT_BACKGROUND, dialogSize } from "./deckRules";
import type { DeckEditorPanel } from "./useDeckEditor";
import { useDeckEditor } from "./useDeckEditor";

export { UNSAVED_QUESTION } from "./deckEditorController";

const TOOL =
  "inline-flex min-h-hit-min items-center gap-1 rounded-control border border-line bg-surface-2 px-2 text-label hover:bg-surface-3 [&_svg]:size-4";

export function DeckEditor({
  deck,
  onClose,
}: {
  /** The custom deck to edit, or null for a new one. */
  deck: SongSummaryView | null;
  onClose: () => void;
}) {
  const editor = useDeckEditor(deck);
  const [maximized, setMaximized] = useState(false);
  const [dragged, setDragged] = useState<{ width: number; height: number } | null>(null);
  const frameRef = useRef<HTMLDivElement>(null);
  const { load, saving } = editor;
  const close = () => editor.close(onClose);
  const cannotSave = saving || load.status !== "ready";

  const startDialogResize = (e: ReactPointerEvent) => {
    if (maximized || !frameRef.current) return;
    const rect = frameRef.current.getBoundingClientRect();
    const start = { width: rect.width, height: rect.height };
    followDrag(e, (dx, dy) =>
      setDragged(
        dialogSize(start, dx, dy, { width: window.innerWidth, height: window.innerHeight }),
      ),
    );
  };

  const frameSize = maximized
    ? { width: "97vw", height: "96vh" }
    : dragged
      ? { width: `min(${dragged.width}px, 98vw)`, height: `min(${dragged.height}px, 96vh)` }
      : { width: "min(92vw, 1600px)", height: "88vh" };

  return (
    <div
      className="fixed inset-0 z-40 flex items-center justify-center bg-black/75 backdrop-blur-sm"
      onClick={(e) => {
        if (e.target === e.currentTarget) close();
      }}
    >
      <div
        ref={frameRef}
        role="dialog"
        aria-modal="true"
        aria-label="Custom Slide Editor"
        className="relative flex flex-col overflow-hidden rounded-card border border-line-strong bg-surface-1 shadow-pop"
        style={frameSize}
      >
        <header className="flex items-center gap-2 border-b border-line px-3 py-2">
          <LayoutTemplate aria-hidden="true" className="size-5 text-live" />
          <input
            aria-label="Deck title"
            placeholder="Custom Slide Deck Title"
            value={editor.title}
            onChange={(e) => editor.setTitle(e.target.value)}
            className="min-h-hit-min min-w-0 flex-1 rounded-control border border-line bg-surface-2 px-3 text-body"
          />
          <button
            type="button"
            disabled={cannotSave}
            onClick={() => void editor.save(false, onClose)}
            className="min-h-hit-min rounded-control border border-line-strong bg-surface-2 px-3 text-label hover:bg-surface-3 disabled:opacity-50"
          >
            Save
          </button>
          <button
            type="button"
            disabled={cannotSave}
            onClick={() => void editor.save(true, onClose)}
            className="min-h-hit-min rounded-control bg-live px-3 text-label font-semibold text-live-on disabled:opacity-50"
          >
            Save &amp; Add to Playlist
          </button>
          <IconButton
            label={maximized ? "Restore editor size" : "Maximize editor"}
            icon={maximized ? <Minimize2 /> : <Maximize2 />}
            onClick={() => setMaximized((m) => !m)}
          />
          <IconButton
            label="Close custom slide editor"
            icon={<X />}
            onClick={close}
            data-layer-close=""
          />
        </header>
        {editor.error ? (
          <p role="alert" className="bg-warn-bg px-3 py-2 text-label text-warn-fg">
            {editor.error}
          </p>
        ) : null}
        {load.status === "loading" ? (
          <p aria-busy="true" className="m-auto text-label text-fg-3">
            Loading deck…
          </p>
        ) : load.status === "failed" ? (
          <LoadFailed message={load.message} onRetry={editor.retry} onClose={onClose} />
        ) : (
          <DeckBody editor={editor} />
        )}
        {!maximized ? (
          <div
            title="Drag to resize window"
            onPointerDown={startDialogResize}
            className="absolute right-0 bottom-0 size-4 cursor-nwse-resize"
          />
        ) : null}
      </div>
    </div>
  );
}

function LoadFailed({
  message,
  onRetry,
  onClose,
}: {
  message: string;
  onRetry: () => void;
  onClose: () => void;
}) {
  return (
    <div role="alert" className="m-auto flex max-w-md flex-col items-center gap-3 text-center">
      <p className="text-body">This deck could not be loaded, so it cannot be edited now.</p>
      <p className="text-label text-fg-3">{message}</p>
      <div className="flex gap-2">
        <button
          type="button"
          onClick={onRetry}
          className="min-h-hit-min rounded-control border border-line-strong bg-surface-2 px-3 text-label hover:bg-surface-3"
        >
          Try again
        </button>
        <button
          type="button"
          onClick={onClose}
          className="min-h-hit-min rounded-control px-3 text-label text-fg-2 hover:bg-surface-2"
        >
          Close
        </button>
      </div>
    </div>
  );
}

/** The slide list, the canvas with its tools, and the inspector. */
function DeckBody({ editor }: { editor: DeckEditorPanel }) {
  const state = editor.deck;
  const slide = state.slides[state.current] ?? state.slides[0];
  if (!slide) return null;
  const element = state.selected !== null ? slide.elements[state.selected] : undefined;
  return (
    <div className="grid min-h-0 flex-1 grid-cols-1 gap-3 overflow-y-auto p-3 min-[48rem]:grid-cols-[190px_minmax(0,1fr)_270px]">
      <DeckSlideList
        state={state}
        onAdd={editor.addSlide}
        onPick={editor.pickSlide}
        onDuplicate={editor.duplicateSlide}
        onDelete={editor.deleteSlide}
      />
      <div className="flex min-w-0 flex-col gap-2">
        <div className="flex items-center gap-2">
          <button type="button" onClick={editor.addText} className={TOOL}>
            <Type aria-hidden="true" />+ Add Text
          </button>
          <button type="button" onClick={editor.addImage} className={TOOL}>
            <ImageIcon aria-hidden="true" />+ Add Image
          </button>
          <span className="ml-auto text-micro text-fg-3">Drag elements to position</span>
        </div>
        <DeckCanvas state={state} onSelect={editor.select} onElement={editor.setElement} />
      </div>
      <aside className="flex flex-col gap-3 rounded-control bg-surface-2/60 p-3">
        <Block title="Slide Background">
          <input
            type="color"
            aria-label="Slide background color"
            value={slide.backgroundColor ?? DEFAULT_BACKGROUND}
            onChange={(e) => editor.setBackgroundColor(e.target.value)}
          />
          <ImageSelect
            label="Slide background image"
            empty="No background image"
            value={slide.backgroundImageUrl ?? null}
            options={editor.options}
            onChange={editor.setBackgroundImage}
          />
        </Block>
        {element ? (
          <DeckInspector
            element={element}
            options={editor.options}
            onChange={editor.setSelected}
            onText={editor.editSelectedText}
            onDelete={editor.deleteSelected}
          />
        ) : (
          <p className="text-label text-fg-3">Click an element on the slide to edit it.</p>
        )}
      </aside>
    </div>
  );
}
