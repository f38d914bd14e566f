// The Bible panel's left pane: the 66-book picker, the search results, or the
// chapter and verse grids of the chosen book.
import { ChevronLeft } from "lucide-react";
import type { MouseEvent } from "react";
import type { TestamentFilter } from "./bibleRules";
import { BOOK_CATEGORIES, bookListed, bookName, categoryOf, chapterCount } from "./bibleRules";
import type { BiblePartProps } from "./BibleToolbar";

const AMBER = "border-live bg-live text-live-on font-semibold";
const CELL =
  "min-h-hit-min rounded-control border text-label tabular-nums transition-colors focus-visible:outline-2 focus-visible:outline-focus";
const CELL_PLAIN = "border-line bg-surface-2 text-fg-2 hover:bg-surface-3 hover:text-fg";

export function BiblePickerPane(props: BiblePartProps) {
  const view = props.state.view;
  return (
    <section
      aria-label="Passage picker"
      className="flex min-h-0 flex-col overflow-y-auto border-b border-line bg-surface-1 p-3 min-[1024px]:border-r min-[1024px]:border-b-0"
    >
      {view === "books" ? <BooksView {...props} /> : null}
      {view === "search" ? <SearchView {...props} /> : null}
      {view === "chapters" ? <ChaptersView {...props} /> : null}
    </section>
  );
}

function BooksView({ state, actions }: BiblePartProps) {
  const { books, book, category, testament } = state;
  const listed = books.filter((b) => bookListed(b, category, testament));
  return (
    <div className="flex flex-col gap-3">
      <h3 className="text-micro font-semibold tracking-caps text-fg-2">{`Quick Select (${listed.length})`}</h3>
      <div className="flex flex-wrap gap-1.5">
        {(["ALL", "OT", "NT"] as TestamentFilter[]).map((t) => (
          <button
            key={t}
            type="button"
            aria-pressed={testament === t && category === null}
            onClick={() => actions.dispatch({ type: "testamentSet", testament: t })}
            className={`min-h-8 rounded-pill border px-3 text-micro font-semibold ${testament === t && category === null ? AMBER : CELL_PLAIN}`}
          >
            {t}
          </button>
        ))}
      </div>
      <div role="group" aria-label="Book category quick filter" className="flex flex-wrap gap-1.5">
        {BOOK_CATEGORIES.map((c) => {
          const chosen = category === c.key;
          return (
            <button
              key={c.key}
              type="button"
              aria-pressed={chosen}
              onClick={() => actions.dispatch({ type: "categoryToggled", category: c.key })}
              className={`flex min-h-8 items-center gap-1.5 rounded-pill border px-2.5 text-micro ${chosen ? `${c.badge} border-transparent ring-1` : CELL_PLAIN}`}
            >
              <span aria-hidden="true" className={`size-2 rounded-pill ${c.dot}`} />
              {c.label}
            </button>
          );
        })}
      </div>
      <div className="grid grid-cols-2 gap-1.5">
        {listed.map((b) => {
          const c = categoryOf(b);
          return (
            <button
              key={b.slug}
              type="button"
              aria-pressed={b.slug === book}
              onClick={() => actions.dispatch({ type: "bookChosen", slug: b.slug })}
              className={`flex items-start gap-2 rounded-control border border-line px-2.5 py-2 text-left hover:border-line-strong ${c.tint} ${b.slug === book ? "ring-2 ring-live" : ""}`}
            >
              <span aria-hidden="true" className={`mt-1.5 size-2 shrink-0 rounded-pill ${c.dot}`} />
              <span className="min-w-0">
                <span className="block truncate text-label font-medium text-fg">{b.name}</span>
                <span className="block truncate text-micro text-fg-3">{`${c.label} · ${b.chapters} ch`}</span>
              </span>
            </button>
          );
        })}
      </div>
    </div>
  );
}

function SearchView({ state, actions }: BiblePartProps) {
  const { results } = state;
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center justify-between">
        <h3 className="text-micro font-semibold tracking-caps text-fg-2">{`Results (${results.length})`}</h3>
        <button
          type="button"
          onClick={() => actions.dispatch({ type: "viewSet", view: "chapters" })}
          className={`${CELL} ${CELL_PLAIN} px-3`}
        >
          Back
        </button>
      </div>
      {results.length === 0 ? (
        <p className="text-label text-fg-3">No matching verses found.</p>
      ) : (
        <ul className="flex flex-col gap-1.5">
          {results.map((r) => (
            <li key={`${r.book}-${r.chapter}-${r.verse}`}>
              <button
                type="button"
                onClick={() => actions.dispatch({ type: "resultChosen", verse: r })}
                className="w-full rounded-control border border-line bg-surface-2 px-3 py-2 text-left hover:bg-surface-3"
              >
                <span className="block text-label font-semibold text-live-fg">
                  {`${r.bookName} ${r.chapter}:${r.verse}`}
                </span>
                <span className="line-clamp-3 text-label text-fg-2">{r.text}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function ChaptersView({ state, actions }: BiblePartProps) {
  const { books, book, chapter, verses, selection } = state;
  const chapters = chapterCount(books, book);
  const clickVerse = (verse: number) => (e: MouseEvent) =>
    actions.dispatch({ type: "verseClicked", verse, shift: e.shiftKey });
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center justify-between gap-2">
        <button
          type="button"
          onClick={() => actions.dispatch({ type: "viewSet", view: "books" })}
          className={`${CELL} ${CELL_PLAIN} flex items-center gap-1 px-2.5`}
        >
          <ChevronLeft aria-hidden="true" className="size-4" />
          {bookName(books, book)}
        </button>
        <span className="text-label text-fg-2">{`Ch. ${chapter}`}</span>
      </div>
      <h3 className="text-micro font-semibold tracking-caps text-fg-2">Chapters</h3>
      <div className="grid grid-cols-5 gap-1.5">
        {Array.from({ length: chapters }, (_, i) => i + 1).map((n) => (
          <button
            key={n}
            type="button"
            aria-pressed={n === chapter}
            onClick={() => actions.dispatch({ type: "chapterChosen", chapter: n })}
            className={`${CELL} ${n === chapter ? AMBER : CELL_PLAIN}`}
          >
            {n}
          </button>
        ))}
      </div>
      {verses.length > 0 ? (
        <>
          <h3 className="text-micro font-semibold tracking-caps text-fg-2">{`Verses (${verses.length})`}</h3>
          <div className="grid grid-cols-6 gap-1.5">
            {verses.map((v) => (
              <button
                key={v.verse}
                type="button"
                aria-pressed={selection.includes(v.verse)}
                onClick={clickVerse(v.verse)}
                onDoubleClick={() => actions.doubleClickVerse(v.verse)}
                className={`${CELL} ${selection.includes(v.verse) ? AMBER : CELL_PLAIN}`}
              >
                {v.verse}
              </button>
            ))}
          </div>
        </>
      ) : null}
    </div>
  );
}
