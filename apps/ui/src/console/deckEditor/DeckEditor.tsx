// The custom slide deck editor: free-form 16:9 slides of positioned text boxes and
// images over a colour or an image, saved as a deck the program presents like a
// song. A deck that fails to load is not opened blank and cannot be saved until it
// loads; closing with unsaved edits asks first.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { PointerEvent as ReactPointerEvent, ReactNode } from "react";
import {
  AlignCenter,
  AlignJustify,
  AlignLeft,
  AlignRight,
  Copy,
  Image as ImageIcon,
  LayoutTemplate,
  List,
  ListOrdered,
  Maximize2,
  Minimize2,
  Minus,
  Plus,
  Trash2,
  Type,
  X,
} from "lucide-react";
import { errorMessage } from "../../api/client";
import { customSlideSave, librarySongPresentation } from "../../api/commands";
import type { PptxSlideElement, SongSummaryView } from "../../api/types";
import { IconButton } from "../../controls/IconButton";
import { followDrag } from "../../controls/followDrag";
import { PptxScene } from "../../render/PptxScene";
import { StageCanvas } from "../../render/StageCanvas";
import { rootFontSizePx } from "../../render/stageGeometry";
import { useShow, useShowStore } from "../store/useShow";
import type { DeckState, ListStyle, TextCase, TextEdit } from "./deckRules";
import {
  ADDED_TEXT,
  DEFAULT_BACKGROUND,
  DEFAULT_DECK_TITLE,
  DEFAULT_FONT_PT,
  FONT_FAMILIES,
  FONT_MAX,
  FONT_MIN,
  FONT_SIZE_PRESETS,
  LIST_STYLES,
  addElement,
  addSlide,
  changeCase,
  deleteElement,
  deleteSlide,
  dialogSize,
  duplicateSlide,
  editText,
  elementText,
  imageOptions,
  images,
  listStyleOf,
  moved,
  newImageElement,
  newTextElement,
  openedDeck,
  pickSlide,
  resized,
  savedTitle,
  steppedFontSize,
  travelPct,
  typedFontSize,
  updateElement,
  updateSlide,
} from "./deckRules";

export const UNSAVED_QUESTION = "Close the deck editor and discard your unsaved changes?";

type Load = { status: "loading" } | { status: "ready" } | { status: "failed"; message: string };

export function DeckEditor({
  deck,
  onClose,
}: {
  /** The custom deck to edit, or null for a new one. */
  deck: SongSummaryView | null;
  onClose: () => void;
}) {
  const store = useShowStore();
  const mediaItems = useShow((s) => s.mediaItems);
  const [title, setTitle] = useState(deck ? deck.title : DEFAULT_DECK_TITLE);
  const [state, setState] = useState<DeckState>(() => openedDeck(null));
  const [load, setLoad] = useState<Load>(deck ? { status: "loading" } : { status: "ready" });
  const [attempt, setAttempt] = useState(0);
  const [dirty, setDirty] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [maximized, setMaximized] = useState(false);
  const [dragged, setDragged] = useState<{ width: number; height: number } | null>(null);
  const frameRef = useRef<HTMLDivElement>(null);
  const deckId = deck?.id ?? null;
  // The id the next save goes to: a new deck has one from its first save on, so a retry after a
  // later step failed saves that deck again instead of making a second one.
  const savedId = useRef<string | null>(deckId);

  useEffect(() => {
    if (!deckId) return;
    let current = true;
    librarySongPresentation({ songId: deckId, arrangementId: null })
      .then((presentation) => {
        if (!current) return;
        const scenes = presentation.flatSlides.flatMap((slide) =>
          slide.scene ? [slide.scene] : [],
        );
        setState(openedDeck(scenes));
        setLoad({ status: "ready" });
      })
      .catch((failure: unknown) => {
        if (current) setLoad({ status: "failed", message: errorMessage(failure) });
      });
    return () => {
      current = false;
    };
  }, [deckId, attempt]);

  const change = (next: (s: DeckState) => DeckState, edits = true) => {
    setState(next);
    if (edits) setDirty(true);
  };

  const close = () => {
    if (dirty && load.status === "ready" && !window.confirm(UNSAVED_QUESTION)) return;
    onClose();
  };

  const save = async (addToPlaylist: boolean) => {
    if (saving || load.status !== "ready") return;
    setError(null);
    setSaving(true);
    try {
      const saved = await customSlideSave({
        id: savedId.current,
        title: savedTitle(title),
        slides: state.slides,
      });
      savedId.current = saved.id;
      await store.refreshSongs();
      const { presentation, selectedEntryIndex } = store.getState();
      if (addToPlaylist) await store.addSongToPlaylist(saved.id);
      else if (presentation?.song.id === saved.id) await store.selectEntry(selectedEntryIndex);
      const { live, program } = store.getState();
      const liveEntry = live ? program?.entries[live.state.entryIndex] : undefined;
      if (liveEntry?.songId === saved.id) await store.refreshLiveOutput();
      setSaving(false);
      onClose();
    } catch (failure) {
      setError(errorMessage(failure) || "The deck could not be saved.");
      setSaving(false);
    }
  };

  const slide = state.slides[state.current] ?? state.slides[0];
  const element = state.selected !== null ? slide?.elements[state.selected] : undefined;
  const imageList = images(mediaItems);
  const options = imageOptions(mediaItems);

  const addImage = () => {
    const first = imageList[0];
    if (!first) {
      store.importMediaFile().catch((failure: unknown) => setError(errorMessage(failure)));
      return;
    }
    change((s) => addElement(s, newImageElement(first.url)));
  };

  const editSelectedText = (edit: TextEdit) => {
    if (state.selected === null) return;
    const index = state.selected;
    change((s) => updateElement(s, index, (el) => editText(el, edit)));
  };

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
            value={title}
            onChange={(e) => {
              setTitle(e.target.value);
              setDirty(true);
            }}
            className="min-h-hit-min min-w-0 flex-1 rounded-control border border-line bg-surface-2 px-3 text-body"
          />
          <button
            type="button"
            disabled={saving || load.status !== "ready"}
            onClick={() => void save(false)}
            className="min-h-hit-min rounded-control border border-line-strong bg-surface-2 px-3 text-label hover:bg-surface-3 disabled:opacity-50"
          >
            Save
          </button>
          <button
            type="button"
            disabled={saving || load.status !== "ready"}
            onClick={() => void save(true)}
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
        {error ? (
          <p role="alert" className="bg-warn-bg px-3 py-2 text-label text-warn-fg">
            {error}
          </p>
        ) : null}
        {load.status === "loading" ? (
          <p aria-busy="true" className="m-auto text-label text-fg-3">
            Loading deck…
          </p>
        ) : load.status === "failed" ? (
          <div
            role="alert"
            className="m-auto flex max-w-md flex-col items-center gap-3 text-center"
          >
            <p className="text-body">This deck could not be loaded, so it cannot be edited now.</p>
            <p className="text-label text-fg-3">{load.message}</p>
            <div className="flex gap-2">
              <button
                type="button"
                onClick={() => {
                  setLoad({ status: "loading" });
                  setAttempt((n) => n + 1);
                }}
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
        ) : slide ? (
          <div className="grid min-h-0 flex-1 grid-cols-1 gap-3 overflow-y-auto p-3 min-[48rem]:grid-cols-[190px_minmax(0,1fr)_270px]">
            <SlideList
              state={state}
              onAdd={() => change(addSlide)}
              onPick={(i) => change((s) => pickSlide(s, i), false)}
              onDuplicate={(i) => change((s) => duplicateSlide(s, i))}
              onDelete={(i) => change((s) => deleteSlide(s, i))}
            />
            <div className="flex min-w-0 flex-col gap-2">
              <div className="flex items-center gap-2">
                <button
                  type="button"
                  onClick={() => change((s) => addElement(s, newTextElement(ADDED_TEXT)))}
                  className="inline-flex min-h-hit-min items-center gap-1 rounded-control border border-line bg-surface-2 px-2 text-label hover:bg-surface-3 [&_svg]:size-4"
                >
                  <Type aria-hidden="true" />+ Add Text
                </button>
                <button
                  type="button"
                  onClick={addImage}
                  className="inline-flex min-h-hit-min items-center gap-1 rounded-control border border-line bg-surface-2 px-2 text-label hover:bg-surface-3 [&_svg]:size-4"
                >
                  <ImageIcon aria-hidden="true" />+ Add Image
                </button>
                <span className="ml-auto text-micro text-fg-3">Drag elements to position</span>
              </div>
              <DeckCanvas
                state={state}
                onSelect={(i) => change((s) => ({ ...s, selected: i }), false)}
                onElement={(i, el) => change((s) => updateElement(s, i, () => el))}
              />
            </div>
            <aside className="flex flex-col gap-3 rounded-control bg-surface-2/60 p-3">
              <Block title="Slide Background">
                <input
                  type="color"
                  aria-label="Slide background color"
                  value={slide.backgroundColor ?? DEFAULT_BACKGROUND}
                  onChange={(e) => {
                    const color = e.target.value;
                    change((s) => updateSlide(s, (sl) => ({ ...sl, backgroundColor: color })));
                  }}
                />
                <ImageSelect
                  label="Slide background image"
                  empty="No background image"
                  value={slide.backgroundImageUrl ?? null}
                  options={options}
                  onChange={(url) =>
                    change((s) => updateSlide(s, (sl) => ({ ...sl, backgroundImageUrl: url })))
                  }
                />
              </Block>
              {element && state.selected !== null ? (
                <Inspector
                  element={element}
                  options={options}
                  onChange={(el) => {
                    const index = state.selected as number;
                    change((s) => updateElement(s, index, () => el));
                  }}
                  onText={editSelectedText}
                  onDelete={() => {
                    const index = state.selected as number;
                    change((s) => deleteElement(s, index));
                  }}
                />
              ) : (
                <p className="text-label text-fg-3">Click an element on the slide to edit it.</p>
              )}
            </aside>
          </div>
        ) : null}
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

function Block({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-2">
      <span className="text-micro font-semibold tracking-caps text-fg-2">{title}</span>
      {children}
    </div>
  );
}

function ImageSelect({
  label,
  empty,
  value,
  options,
  onChange,
}: {
  label: string;
  empty: string;
  value: string | null;
  options: Array<{ url: string; label: string }>;
  onChange: (url: string | null) => void;
}) {
  return (
    <select
      aria-label={label}
      value={value ?? ""}
      onChange={(e) => onChange(e.target.value === "" ? null : e.target.value)}
      className="min-h-hit-min rounded-control border border-line bg-surface-1 px-2 text-label"
    >
      <option value="">{empty}</option>
      {value && !options.some((o) => o.url === value) ? (
        <option value={value}>Current image</option>
      ) : null}
      {options.map((o) => (
        <option key={o.url} value={o.url}>
          {o.label}
        </option>
      ))}
    </select>
  );
}

function SlideList({
  state,
  onAdd,
  onPick,
  onDuplicate,
  onDelete,
}: {
  state: DeckState;
  onAdd: () => void;
  onPick: (index: number) => void;
  onDuplicate: (index: number) => void;
  onDelete: (index: number) => void;
}) {
  return (
    <nav aria-label="Slides" className="flex flex-col gap-2">
      <div className="flex items-center justify-between">
        <span className="text-micro font-semibold tracking-caps text-fg-2">{`Slides (${state.slides.length})`}</span>
        <button
          type="button"
          onClick={onAdd}
          className="inline-flex items-center gap-1 rounded-control px-2 py-1 text-label hover:bg-surface-2 [&_svg]:size-3.5"
        >
          <Plus aria-hidden="true" />
          Add
        </button>
      </div>
      <ol className="flex flex-col gap-1">
        {state.slides.map((_, i) => (
          <li
            key={i}
            className={`flex items-center rounded-control border ${i === state.current ? "border-live bg-surface-3" : "border-line"}`}
          >
            <button
              type="button"
              aria-current={i === state.current ? "true" : undefined}
              onClick={() => onPick(i)}
              className="min-h-hit-min flex-1 px-2 text-left text-label"
            >
              {`Slide ${i + 1}`}
            </button>
            <IconButton
              label={`Duplicate Slide ${i + 1}`}
              icon={<Copy />}
              onClick={() => onDuplicate(i)}
              className="[&_svg]:size-4"
            />
            {state.slides.length > 1 ? (
              <IconButton
                label={`Delete Slide ${i + 1}`}
                icon={<Trash2 />}
                onClick={() => onDelete(i)}
                className="text-warn-fg [&_svg]:size-4"
              />
            ) : null}
          </li>
        ))}
      </ol>
    </nav>
  );
}

function DeckCanvas({
  state,
  onSelect,
  onElement,
}: {
  state: DeckState;
  onSelect: (index: number | null) => void;
  onElement: (index: number, element: PptxSlideElement) => void;
}) {
  const boxRef = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const box = boxRef.current;
    if (!box) return;
    const measure = () => setWidth(box.getBoundingClientRect().width);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(box);
    return () => observer.disconnect();
  }, []);
  const slide = state.slides[state.current];
  const rootPx = rootFontSizePx() || 16;
  const scale = width > 0 ? width / (80 * rootPx) : 0.01;

  const drag = (index: number, mode: "move" | "resize") => (e: ReactPointerEvent<HTMLElement>) => {
    const box = boxRef.current?.getBoundingClientRect();
    const start = slide.elements[index];
    const following = followDrag(e, (x, y) => {
      const { dx, dy } = travelPct(x, y, box?.width ?? 1, box?.height ?? 1);
      onElement(index, mode === "move" ? moved(start, dx, dy) : resized(start, dx, dy));
    });
    if (!following) return;
    e.stopPropagation();
    onSelect(index);
  };

  return (
    <div
      ref={boxRef}
      data-deck-canvas=""
      className="relative aspect-video w-full overflow-hidden rounded-card border border-line bg-stage"
      onPointerDown={(e) => {
        if (
          e.target === e.currentTarget ||
          !(e.target as HTMLElement).closest("[data-element-index]")
        )
          onSelect(null);
      }}
    >
      <StageCanvas scale={scale} className="absolute inset-0">
        <PptxScene scene={slide} />
      </StageCanvas>
      {slide.elements.map((el, i) => {
        const selected = i === state.selected;
        return (
          <div
            key={i}
            data-element-index={i}
            aria-label={`${el.kind === "image" ? "Image" : "Text"} element ${i + 1}`}
            onPointerDown={drag(i, "move")}
            className={`absolute cursor-move border ${selected ? "border-live ring-2 ring-live/50" : "border-white/25 hover:border-white/60"}`}
            style={{
              left: `${el.xPct}%`,
              top: `${el.yPct}%`,
              width: `${el.wPct}%`,
              height: `${el.hPct}%`,
            }}
          >
            {selected ? (
              <div
                title="Drag to resize element"
                onPointerDown={drag(i, "resize")}
                className="absolute -right-1.5 -bottom-1.5 size-3 cursor-nwse-resize bg-live"
              />
            ) : null}
          </div>
        );
      })}
    </div>
  );
}

const TOGGLE =
  "inline-flex min-h-8 min-w-8 items-center justify-center rounded-control border px-1.5 text-label [&_svg]:size-4";
const toggleClass = (on: boolean) =>
  `${TOGGLE} ${on ? "border-live bg-live/15 text-fg" : "border-line text-fg-2 hover:bg-surface-3"}`;

function Inspector({
  element,
  options,
  onChange,
  onText,
  onDelete,
}: {
  element: PptxSlideElement;
  options: Array<{ url: string; label: string }>;
  onChange: (element: PptxSlideElement) => void;
  onText: (edit: TextEdit) => void;
  onDelete: () => void;
}) {
  const image = element.kind === "image";
  const paragraph = element.paragraphs[0];
  const run = paragraph?.runs[0];
  const size = run?.fontSizePt ?? DEFAULT_FONT_PT;
  const align = paragraph?.align ?? "center";
  const vertical = element.verticalAlign ?? "center";
  const listStyle = listStyleOf(paragraph?.bullet);
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center justify-between">
        <span className="text-micro font-semibold tracking-caps text-fg-2">
          {image ? "Image Element" : "Text Element"}
        </span>
        <button type="button" onClick={onDelete} className="text-label text-warn-fg underline">
          Delete
        </button>
      </div>
      {image ? (
        <ImageSelect
          label="Element image"
          empty="Select image…"
          value={element.imageUrl ?? null}
          options={options}
          onChange={(url) => onChange({ ...element, imageUrl: url })}
        />
      ) : (
        <>
          <textarea
            aria-label="Slide element text"
            rows={3}
            value={elementText(element)}
            onChange={(e) => onText({ text: e.target.value })}
            className="rounded-control border border-line bg-surface-1 p-2 text-body"
          />
          <Block title="Font">
            <select
              aria-label="Font family"
              value={run?.fontFamily ?? "Inter"}
              onChange={(e) => onText({ run: { fontFamily: e.target.value } })}
              className="min-h-hit-min rounded-control border border-line bg-surface-1 px-2 text-label"
            >
              {FONT_FAMILIES.map((f) => (
                <option key={f} value={f} style={{ fontFamily: f }}>
                  {f}
                </option>
              ))}
            </select>
            <div className="flex items-center gap-1">
              <IconButton
                label="Decrease font size"
                icon={<Minus />}
                onClick={() => onText({ run: { fontSizePt: steppedFontSize(size, -2) } })}
              />
              <input
                type="number"
                aria-label="Font size"
                min={FONT_MIN}
                max={FONT_MAX}
                value={size}
                onChange={(e) => onText({ run: { fontSizePt: typedFontSize(e.target.value) } })}
                className="min-h-hit-min w-16 rounded-control border border-line bg-surface-1 px-2 text-label"
              />
              <IconButton
                label="Increase font size"
                icon={<Plus />}
                onClick={() => onText({ run: { fontSizePt: steppedFontSize(size, 2) } })}
              />
              <select
                aria-label="Font size preset"
                value={(FONT_SIZE_PRESETS as readonly number[]).includes(size) ? String(size) : ""}
                onChange={(e) => {
                  if (e.target.value) onText({ run: { fontSizePt: Number(e.target.value) } });
                }}
                className="min-h-hit-min min-w-0 flex-1 rounded-control border border-line bg-surface-1 px-1 text-label"
              >
                <option value="">Size…</option>
                {FONT_SIZE_PRESETS.map((p) => (
                  <option key={p} value={String(p)}>{`${p} pt`}</option>
                ))}
              </select>
            </div>
            <div className="flex items-center gap-1">
              <button
                type="button"
                aria-pressed={run?.bold ?? true}
                onClick={() => onText({ run: { bold: !(run?.bold ?? true) } })}
                className={toggleClass(run?.bold ?? true)}
              >
                Bold
              </button>
              <button
                type="button"
                aria-pressed={run?.italic ?? false}
                onClick={() => onText({ run: { italic: !(run?.italic ?? false) } })}
                className={toggleClass(run?.italic ?? false)}
              >
                Italic
              </button>
              <select
                aria-label="Text case"
                value=""
                onChange={(e) => {
                  const to = e.target.value as TextCase | "";
                  if (to) onText({ text: changeCase(elementText(element), to) });
                }}
                className="min-h-8 min-w-0 flex-1 rounded-control border border-line bg-surface-1 px-1 text-label"
              >
                <option value="">Aa Case…</option>
                <option value="upper">UPPERCASE</option>
                <option value="lower">lowercase</option>
                <option value="title">Title Case</option>
              </select>
            </div>
            <div className="flex items-center gap-2 text-label text-fg-2">
              <label className="flex items-center gap-1">
                <input
                  type="color"
                  aria-label="Text Color"
                  value={run?.color ?? "#ffffff"}
                  onChange={(e) => onText({ run: { color: e.target.value } })}
                />
                Text Color
              </label>
              <label className="flex items-center gap-1">
                <input
                  type="color"
                  aria-label="Highlight"
                  value={run?.highlightColor ?? "#facc15"}
                  onChange={(e) => onText({ run: { highlightColor: e.target.value } })}
                />
                Highlight
              </label>
              {run?.highlightColor ? (
                <button
                  type="button"
                  onClick={() => onText({ run: { highlightColor: null } })}
                  className="underline"
                >
                  Clear
                </button>
              ) : null}
            </div>
          </Block>
          <Block title="Paragraph">
            <div className="flex gap-1">
              {(
                [
                  ["left", "Align left", <AlignLeft key="l" />],
                  ["center", "Align center", <AlignCenter key="c" />],
                  ["right", "Align right", <AlignRight key="r" />],
                  ["justify", "Justify", <AlignJustify key="j" />],
                ] as const
              ).map(([value, label, icon]) => (
                <button
                  key={value}
                  type="button"
                  aria-label={label}
                  data-tooltip={label}
                  aria-pressed={align === value}
                  onClick={() => onText({ align: value })}
                  className={toggleClass(align === value)}
                >
                  {icon}
                </button>
              ))}
            </div>
            <div className="flex gap-1">
              {(
                [
                  ["top", "Top"],
                  ["center", "Middle"],
                  ["bottom", "Bottom"],
                ] as const
              ).map(([value, label]) => (
                <button
                  key={value}
                  type="button"
                  aria-label={`Vertical align ${label.toLowerCase()}`}
                  aria-pressed={vertical === value}
                  onClick={() => onChange({ ...element, verticalAlign: value })}
                  className={toggleClass(vertical === value)}
                >
                  {label}
                </button>
              ))}
            </div>
            <div className="flex items-center gap-1">
              {listStyle === "numbered" ? (
                <ListOrdered aria-hidden="true" className="size-4 text-fg-3" />
              ) : (
                <List aria-hidden="true" className="size-4 text-fg-3" />
              )}
              <select
                aria-label="List style"
                value={listStyle}
                onChange={(e) => onText({ listStyle: e.target.value as ListStyle })}
                className="min-h-8 min-w-0 flex-1 rounded-control border border-line bg-surface-1 px-1 text-label"
              >
                {LIST_STYLES.map((s) => (
                  <option key={s.style} value={s.style}>
                    {s.label}
                  </option>
                ))}
              </select>
            </div>
          </Block>
          <Block title="Box Fill">
            <div className="flex items-center gap-2 text-label text-fg-2">
              <input
                type="color"
                aria-label="Box fill color"
                value={element.fillColor ?? "#000000"}
                onChange={(e) => onChange({ ...element, fillColor: e.target.value })}
              />
              {element.fillColor ? (
                <button
                  type="button"
                  onClick={() => onChange({ ...element, fillColor: null })}
                  className="underline"
                >
                  Clear
                </button>
              ) : null}
            </div>
          </Block>
        </>
      )}
      {(
        [
          ["wPct", "Width"],
          ["hPct", "Height"],
        ] as const
      ).map(([key, label]) => (
        <label key={key} className="flex flex-col gap-1 text-label text-fg-2">
          {`${label} (${Math.round(element[key])}%)`}
          <input
            type="range"
            min={5}
            max={100}
            step={1}
            value={element[key]}
            onChange={(e) => onChange({ ...element, [key]: Number(e.target.value) })}
          />
        </label>
      ))}
    </div>
  );
}
