// The Bible panel's toolbar: translation, the jump/search field and the two views.
import { BookOpen, Search } from "lucide-react";
import type { BiblePanelState } from "./biblePanelState";
import { bookName } from "./bibleRules";
import type { BiblePanelActions } from "./useBiblePanel";

export interface BiblePartProps {
  state: BiblePanelState;
  actions: BiblePanelActions;
}

const VIEW_BUTTON =
  "min-h-hit-min rounded-control border px-3 text-label transition-colors disabled:opacity-40";
export const LIVE_STYLE = "border-live bg-live/15 text-live-fg";
export const PLAIN_STYLE = "border-line bg-surface-2 text-fg-2 hover:bg-surface-3 hover:text-fg";

export function BibleToolbar({ state, actions }: BiblePartProps) {
  const { translations, translation, books, book, view, query, searching } = state;
  const chaptersLabel = books.some((b) => b.slug === book) ? bookName(books, book) : "Chapters";
  return (
    <div className="flex flex-wrap items-center gap-2 border-b border-line bg-surface-1 px-3 py-2">
      <BookOpen aria-hidden="true" className="size-5 text-live" />
      <select
        aria-label="Bible translation"
        value={translations.length === 0 ? "NIV" : translation}
        onChange={(e) =>
          actions.dispatch({ type: "translationChosen", translation: e.target.value })
        }
        className="min-h-hit-min rounded-control border border-line-strong bg-surface-2 px-2 text-label text-fg"
      >
        {translations.length === 0 ? (
          <option value="NIV">NIV</option>
        ) : (
          translations.map((t) => (
            <option key={t.abbr} value={t.abbr}>
              {`${t.abbr} — ${t.label}`}
            </option>
          ))
        )}
      </select>
      <form
        role="search"
        className="flex min-w-[16rem] flex-1 items-center gap-2"
        onSubmit={(e) => {
          e.preventDefault();
          void actions.jump();
        }}
      >
        <div className="relative flex-1">
          <Search
            aria-hidden="true"
            className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-fg-3"
          />
          <input
            type="text"
            value={query}
            aria-label="Bible reference or search"
            placeholder="Jump (e.g. jn 3 16, Ps 23:1-4) or search text…"
            onChange={(e) => actions.dispatch({ type: "queryChanged", query: e.target.value })}
            className="min-h-hit-min w-full rounded-control border border-line-strong bg-surface-2 pr-3 pl-8 text-body text-fg outline-none placeholder:text-fg-3 focus:border-live"
          />
        </div>
        <button
          type="submit"
          disabled={searching}
          className={`${VIEW_BUTTON} ${PLAIN_STYLE} min-w-[3rem] font-semibold`}
        >
          {searching ? "…" : "Go"}
        </button>
      </form>
      <button
        type="button"
        aria-pressed={view === "books"}
        onClick={() => actions.dispatch({ type: "viewSet", view: "books" })}
        className={`${VIEW_BUTTON} ${view === "books" ? LIVE_STYLE : PLAIN_STYLE}`}
      >
        66 Books
      </button>
      <button
        type="button"
        aria-pressed={view === "chapters"}
        onClick={() => actions.dispatch({ type: "viewSet", view: "chapters" })}
        className={`${VIEW_BUTTON} ${view === "chapters" ? LIVE_STYLE : PLAIN_STYLE}`}
      >
        {chaptersLabel}
      </button>
    </div>
  );
}
