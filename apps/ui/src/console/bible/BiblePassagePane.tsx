// The Bible panel's right pane: the armed passage with its actions, the send
// options and the verses of the shown chapter.
import type { MouseEvent } from "react";
import type { BibleSplitMode } from "../../api/types";
import type { ReferencePosition, ScriptureFontSize } from "./biblePanelState";
import { bookName, referenceLabel } from "./bibleRules";
import type { BiblePartProps } from "./BibleToolbar";

const ACTION =
  "min-h-hit-min rounded-control border px-3 text-label font-medium transition-colors disabled:opacity-40 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-focus";
const PLAIN = "border-line-strong bg-surface-2 text-fg hover:bg-surface-3";
const SELECT =
  "min-h-8 rounded-control border border-line-strong bg-surface-2 px-2 text-label text-fg";

const SPLIT: ReadonlyArray<[BibleSplitMode, string]> = [
  ["auto", "Auto"],
  ["one_per_slide", "One verse per slide"],
  ["combined", "Combined"],
];
const SIZES: ReadonlyArray<[ScriptureFontSize, string]> = [
  ["s", "S"],
  ["m", "M"],
  ["l", "L"],
  ["xl", "XL"],
  ["xxl", "XXL"],
];
const POSITIONS: ReadonlyArray<[ReferencePosition, string]> = [
  ["top", "Top"],
  ["bottom", "Bottom"],
];

export function BiblePassagePane({ state, actions }: BiblePartProps) {
  const { books, book, chapter, selection, status, busy, verses } = state;
  const armed = referenceLabel(bookName(books, book), chapter, selection);
  const empty = selection.length === 0;
  const clickRow = (verse: number) => (e: MouseEvent) =>
    actions.dispatch({ type: "verseClicked", verse, shift: e.shiftKey });
  return (
    <section aria-label="Verses" className="flex min-h-0 flex-col">
      <div className="flex flex-wrap items-center gap-2 border-b border-line bg-surface-1 px-3 py-2">
        <span className="rounded-chip bg-armed-bg px-2 py-0.5 text-micro font-semibold tracking-caps text-armed">
          Armed
        </span>
        <span data-armed-reference className="text-body font-semibold text-fg">
          {armed}
        </span>
        {status ? (
          <span className="hidden truncate text-label text-fg-3 min-[640px]:inline">{`· ${status}`}</span>
        ) : null}
        <div className="ml-auto flex flex-wrap gap-2">
          <button
            type="button"
            disabled={empty}
            onClick={actions.queue}
            className={`${ACTION} ${PLAIN}`}
          >
            Queue
          </button>
          <button
            type="button"
            disabled={empty || busy}
            onClick={() => void actions.addToPlaylist()}
            className={`${ACTION} ${PLAIN}`}
          >
            Add to Playlist
          </button>
          <button
            type="button"
            data-tooltip="Clear scripture (.)"
            onClick={() => void actions.clear()}
            className={`${ACTION} ${PLAIN}`}
          >
            Blank (.)
          </button>
          <button
            type="button"
            disabled={busy}
            onClick={() => void actions.send()}
            className={`${ACTION} border-live bg-live text-live-on hover:bg-live-hover`}
          >
            Send to Screen
          </button>
        </div>
      </div>
      <div className="flex flex-wrap items-center gap-3 border-b border-line px-3 py-2 text-label text-fg-2">
        <label className="flex items-center gap-1.5">
          Split:
          <select
            aria-label="Bible split mode"
            value={state.splitMode}
            onChange={(e) =>
              actions.dispatch({ type: "splitModeSet", mode: e.target.value as BibleSplitMode })
            }
            className={SELECT}
          >
            {SPLIT.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <label className="flex items-center gap-1.5">
          Size:
          <select
            aria-label="Scripture font size"
            value={state.fontSize}
            onChange={(e) =>
              actions.dispatch({ type: "fontSizeSet", size: e.target.value as ScriptureFontSize })
            }
            className={SELECT}
          >
            {SIZES.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <label className="flex items-center gap-1.5">
          Reference:
          <select
            aria-label="Reference position"
            value={state.referencePosition}
            onChange={(e) =>
              actions.dispatch({
                type: "referencePositionSet",
                position: e.target.value as ReferencePosition,
              })
            }
            className={SELECT}
          >
            {POSITIONS.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <span className="ml-auto hidden text-micro text-fg-3 min-[768px]:inline">
          Click to stage · Shift+Click range · Double-click sends live
        </span>
      </div>
      <ul aria-label="Chapter verses" className="min-h-0 flex-1 overflow-y-auto">
        {verses.map((v) => {
          const selected = selection.includes(v.verse);
          return (
            <li key={v.verse}>
              <div
                data-verse={v.verse}
                onClick={clickRow(v.verse)}
                onDoubleClick={() => actions.doubleClickVerse(v.verse)}
                className={`flex cursor-pointer items-start gap-3 border-b border-line/60 px-4 py-2.5 select-none ${selected ? "bg-live/10" : "hover:bg-surface-2"}`}
              >
                <input
                  type="checkbox"
                  aria-label={`Select verse ${v.verse}`}
                  checked={selected}
                  readOnly
                  className="mt-1.5 size-4 shrink-0 accent-[var(--color-live)]"
                />
                <span className="mt-0.5 w-7 shrink-0 text-right text-label font-semibold text-live-fg tabular-nums">
                  {v.verse}
                </span>
                <span className="text-[17px] leading-relaxed text-fg">{v.text}</span>
              </div>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
