// The online lyrics search dialog, opened from the song editor: a title and an artist, the
// matches the back end's search finds, a full preview of the chosen one, and "Insert", which
// hands it to the editor (the editor decides, and closes the dialog when it takes it).
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { PointerEvent as ReactPointerEvent } from "react";
import { Check, LoaderCircle, Search, WifiOff } from "lucide-react";
import { lyricsSearch } from "../../api/commands";
import type { LyricsSearchHitView } from "../../api/types";
import { DialogResizeGrips } from "../../controls/DialogResizeGrips";
import type { ResizeAxes } from "../../controls/DialogResizeGrips";
import { IconButton } from "../../controls/IconButton";
import { followDrag } from "../../controls/followDrag";
import { FOCUSABLE, trapTarget } from "../shared/focusTrap";
import {
  MAX_QUERY_CHARS,
  answeredStatus,
  maxHeightFor,
  movedHighlight,
  previewText,
  readDialogSize,
  resizedDialog,
  searchFailure,
  searchHits,
  searchRequest,
  storeDialogSize,
} from "./lyricsSearchRules";
import type { DialogSize, SearchStatus } from "./lyricsSearchRules";

// Taken once when the console page loads.
const MAX_HEIGHT = maxHeightFor(typeof window === "undefined" ? null : window.innerHeight);

export interface LyricsSearchDialogProps {
  initialTitle: string;
  initialArtist: string;
  onInsert: (match: LyricsSearchHitView) => void;
  onClose: () => void;
}

export function LyricsSearchDialog({
  initialTitle,
  initialArtist,
  onInsert,
  onClose,
}: LyricsSearchDialogProps) {
  const [title, setTitle] = useState(initialTitle.slice(0, MAX_QUERY_CHARS));
  const [artist, setArtist] = useState(initialArtist.slice(0, MAX_QUERY_CHARS));
  const [status, setStatus] = useState<SearchStatus>({ kind: "idle" });
  const [highlight, setHighlight] = useState(0);
  const [selected, setSelected] = useState<LyricsSearchHitView | null>(null);
  const [size, setSize] = useState<DialogSize>(() => readDialogSize(MAX_HEIGHT));
  const frameRef = useRef<HTMLElement>(null);
  const titleRef = useRef<HTMLInputElement>(null);
  const searchSeq = useRef(0);

  const search = async () => {
    if (status.kind === "loading") return;
    const request = searchRequest(title, artist);
    if (!request) return;
    const seq = ++searchSeq.current;
    setSelected(null);
    setStatus({ kind: "loading" });
    try {
      const hits = searchHits(await lyricsSearch(request));
      if (seq !== searchSeq.current) return;
      setHighlight(0);
      setStatus(answeredStatus(hits));
    } catch (error) {
      if (seq !== searchSeq.current) return;
      setStatus({ kind: "error", failure: searchFailure(error) });
    }
  };

  useEffect(() => {
    titleRef.current?.focus();
  }, []);

  // The page's keys while the dialog is open, before any field sees them.
  const keyState = useRef({ status, highlight, selected, search, onInsert, onClose });
  useLayoutEffect(() => {
    keyState.current = { status, highlight, selected, search, onInsert, onClose };
  });
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const k = keyState.current;
      const frame = frameRef.current;
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        k.onClose();
        return;
      }
      if (event.key === "Tab" && frame) {
        const items = [...frame.querySelectorAll<HTMLElement>(FOCUSABLE)];
        const target = trapTarget(
          items,
          document.activeElement as HTMLElement | null,
          event.shiftKey,
        );
        event.stopPropagation();
        if (target) {
          event.preventDefault();
          target.focus();
        }
        return;
      }
      const inField = event.target instanceof HTMLInputElement && frame?.contains(event.target);
      if (event.key === "Enter" && inField) {
        event.preventDefault();
        event.stopPropagation();
        void k.search();
        return;
      }
      if (k.status.kind !== "results") return;
      const hits = k.status.hits;
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        event.stopPropagation();
        setHighlight((i) => movedHighlight(i, event.key === "ArrowDown" ? 1 : -1, hits.length));
      } else if (event.key === "Enter") {
        const match = hits[k.highlight];
        if (!match) return;
        event.preventDefault();
        event.stopPropagation();
        if (k.selected === match) k.onInsert(match);
        else setSelected(match);
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  const startResize = (axes: ResizeAxes) => (e: ReactPointerEvent) => {
    const start = size;
    let latest = start;
    followDrag(
      e,
      (dx, dy) => {
        latest = resizedDialog(start, dx, dy, axes, MAX_HEIGHT);
        setSize(latest);
      },
      () => storeDialogSize(latest),
    );
  };

  const loading = status.kind === "loading";
  const field =
    "min-h-hit-min rounded-control border border-line bg-surface-2 px-3 text-body text-fg";
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-surface-0/60"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <section
        ref={frameRef}
        role="dialog"
        aria-modal="true"
        aria-label="Find lyrics online"
        className="relative flex flex-col gap-3 rounded-card border border-line bg-surface-1 p-4 shadow-pop"
        style={{
          width: `min(${size.width}px, calc(100vw - 2rem))`,
          height: `min(${size.height}px, 70vh)`,
        }}
      >
        <div className="flex items-center justify-between gap-2">
          <h2 className="text-title font-semibold">Find lyrics</h2>
          <IconButton
            label="Close find lyrics"
            shortcut="Esc"
            icon={<span aria-hidden="true">×</span>}
            onClick={onClose}
          />
        </div>
        <div className="flex gap-2">
          <input
            ref={titleRef}
            aria-label="Song title"
            placeholder="Title"
            maxLength={MAX_QUERY_CHARS}
            value={title}
            onChange={(e) => setTitle(e.target.value)}
            className={`${field} min-w-0 flex-1`}
          />
          <button
            type="button"
            data-tooltip="Search lyrics (Enter)"
            disabled={loading}
            onClick={() => void search()}
            className="inline-flex min-h-hit-min items-center gap-1.5 rounded-control bg-live px-3 text-label font-semibold text-live-on disabled:opacity-50 [&_svg]:size-4"
          >
            {loading ? (
              <LoaderCircle aria-hidden="true" className="animate-spin" />
            ) : (
              <Search aria-hidden="true" />
            )}
            Search
          </button>
        </div>
        <input
          aria-label="Artist"
          placeholder="Artist (optional)"
          maxLength={MAX_QUERY_CHARS}
          value={artist}
          onChange={(e) => setArtist(e.target.value)}
          className={field}
        />
        <div className="min-h-0 flex-1 overflow-y-auto" aria-live="polite">
          <ResultArea
            status={status}
            highlight={highlight}
            selected={selected}
            onHighlight={setHighlight}
            onSelect={setSelected}
          />
        </div>
        <div className="flex max-h-[40%] min-h-0 flex-col gap-2">
          <span className="text-label text-fg-2">Full preview</span>
          <pre
            aria-label="Full preview"
            className="min-h-12 flex-1 overflow-y-auto rounded-control border border-line bg-surface-2 p-2 font-mono text-label whitespace-pre-wrap text-fg"
          >
            {selected ? selected.lyrics : "Select a result to preview full lyrics."}
          </pre>
          <div className="flex justify-end gap-2">
            <button
              type="button"
              onClick={onClose}
              className="min-h-hit-min rounded-control border border-line-strong bg-surface-2 px-4 text-label hover:bg-surface-3"
            >
              Cancel
            </button>
            <button
              type="button"
              disabled={selected === null}
              onClick={() => selected && onInsert(selected)}
              className="inline-flex min-h-hit-min items-center gap-1.5 rounded-control bg-live px-4 text-label font-semibold text-live-on disabled:opacity-50 [&_svg]:size-4"
            >
              <Check aria-hidden="true" />
              Insert
            </button>
          </div>
        </div>
        <DialogResizeGrips onStart={startResize} />
      </section>
    </div>
  );
}

function ResultArea({
  status,
  highlight,
  selected,
  onHighlight,
  onSelect,
}: {
  status: SearchStatus;
  highlight: number;
  selected: LyricsSearchHitView | null;
  onHighlight: (index: number) => void;
  onSelect: (match: LyricsSearchHitView) => void;
}) {
  switch (status.kind) {
    case "idle":
      return null;
    case "loading":
      return (
        <p className="flex items-center gap-2 text-label text-fg-2 [&_svg]:size-4">
          <LoaderCircle aria-hidden="true" className="animate-spin" />
          Searching…
        </p>
      );
    case "empty":
      return <p className="text-label text-fg-2">No results. Try another title or artist.</p>;
    case "error":
      return (
        <p role="alert" className="flex items-center gap-2 text-label text-warn-fg [&_svg]:size-4">
          {status.failure.code === "offline" ? <WifiOff aria-hidden="true" /> : null}
          {status.failure.message}
        </p>
      );
    case "results":
      return (
        <ul role="listbox" aria-label="Lyrics matches" className="flex flex-col gap-1">
          {status.hits.map((hit, index) => (
            <li
              key={`${hit.id}-${index}`}
              role="option"
              aria-selected={index === highlight}
              className="list-none"
            >
              <button
                type="button"
                data-tooltip={`Preview ${hit.title}`}
                onMouseEnter={() => onHighlight(index)}
                onClick={() => onSelect(hit)}
                className={`flex w-full flex-col items-start gap-0.5 rounded-control px-3 py-2 text-left ${index === highlight ? "bg-surface-3" : ""} ${selected === hit ? "ring-2 ring-live" : ""}`}
              >
                <span className="text-body font-semibold text-fg">{hit.title}</span>
                <span className="text-label text-fg-2">
                  {hit.artist}
                  {hit.album ? ` · ${hit.album}` : ""}
                </span>
                <span className="line-clamp-6 font-mono text-micro whitespace-pre-line text-fg-3">
                  {previewText(hit.lyrics)}
                </span>
              </button>
            </li>
          ))}
        </ul>
      );
  }
}
