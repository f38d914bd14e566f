// Rules of the Bible panel: book categories and filters, reference labels, verse
// selection, the step rule of the arrow keys, history and translation cycling.
// Pure functions over plain data.
import type { BibleBookView, BibleReferenceView, BibleTranslationView } from "../../api/types";

export type Testament = "OT" | "NT";
export type TestamentFilter = "ALL" | Testament;

export interface BookCategory {
  key: string;
  label: string;
  testament: Testament;
  /** Classes of the card tint, the dot and the chosen chip's badge. */
  tint: string;
  dot: string;
  badge: string;
}

export const BOOK_CATEGORIES: readonly BookCategory[] = Object.freeze([
  {
    key: "law",
    label: "Law",
    testament: "OT",
    tint: "bg-emerald-500/10",
    dot: "bg-emerald-400",
    badge: "bg-emerald-500/20 text-emerald-200 ring-emerald-300/60",
  },
  {
    key: "history",
    label: "History",
    testament: "OT",
    tint: "bg-sky-500/10",
    dot: "bg-sky-400",
    badge: "bg-sky-500/20 text-sky-200 ring-sky-300/60",
  },
  {
    key: "poetry",
    label: "Poetry",
    testament: "OT",
    tint: "bg-violet-500/10",
    dot: "bg-violet-400",
    badge: "bg-violet-500/20 text-violet-200 ring-violet-300/60",
  },
  {
    key: "major_prophets",
    label: "Major Prophets",
    testament: "OT",
    tint: "bg-live/10",
    dot: "bg-live",
    badge: "bg-live/20 text-live-fg ring-live/60",
  },
  {
    key: "minor_prophets",
    label: "Minor Prophets",
    testament: "OT",
    tint: "bg-armed/10",
    dot: "bg-armed",
    badge: "bg-armed-bg text-armed ring-armed/60",
  },
  {
    key: "gospels",
    label: "Gospels",
    testament: "NT",
    tint: "bg-rose-500/10",
    dot: "bg-rose-400",
    badge: "bg-rose-500/20 text-rose-200 ring-rose-300/60",
  },
  {
    key: "acts",
    label: "Acts",
    testament: "NT",
    tint: "bg-live-bg",
    dot: "bg-live-hover",
    badge: "bg-live-bg text-live-hover ring-live-hover/60",
  },
  {
    key: "epistles",
    label: "Epistles",
    testament: "NT",
    tint: "bg-purple-500/10",
    dot: "bg-purple-400",
    badge: "bg-purple-500/20 text-purple-200 ring-purple-300/60",
  },
  {
    key: "revelation",
    label: "Revelation",
    testament: "NT",
    tint: "bg-fuchsia-500/10",
    dot: "bg-fuchsia-400",
    badge: "bg-fuchsia-500/20 text-fuchsia-200 ring-fuchsia-300/60",
  },
]);

const NEUTRAL = {
  tint: "bg-surface-2",
  dot: "bg-fg-3",
  badge: "bg-surface-3 text-fg ring-fg-3/60",
};

/** The category of a book; an unknown key is shown by its raw key in neutral colours. */
export function categoryOf(book: Pick<BibleBookView, "category" | "ord">): BookCategory {
  const known = BOOK_CATEGORIES.find((c) => c.key === book.category);
  if (known) return known;
  return {
    key: book.category,
    label: book.category,
    testament: book.ord <= 39 ? "OT" : "NT",
    ...NEUTRAL,
  };
}

/** Whether a book is listed under the category and testament filters. */
export function bookListed(
  book: BibleBookView,
  category: string | null,
  testament: TestamentFilter,
): boolean {
  if (category !== null && book.category !== category) return false;
  if (testament !== "ALL" && categoryOf(book).testament !== testament) return false;
  return true;
}

/** The book's name, or its slug when the book is not in the list. */
export function bookName(books: readonly BibleBookView[], slug: string): string {
  return books.find((b) => b.slug === slug)?.name ?? slug;
}

/** The book's chapter count, 1 when the book is not in the list. */
export function chapterCount(books: readonly BibleBookView[], slug: string): number {
  return books.find((b) => b.slug === slug)?.chapters ?? 1;
}

/**
 * "John 3", "John 3:16" or "John 3:16-18": a selection with gaps is labelled by its
 * first and last verse.
 */
export function referenceLabel(name: string, chapter: number, verses: readonly number[]): string {
  const base = `${name} ${chapter}`;
  if (verses.length === 0) return base;
  const sorted = [...verses].sort((a, b) => a - b);
  const first = sorted[0];
  const last = sorted[sorted.length - 1];
  return last === first ? `${base}:${first}` : `${base}:${first}-${last}`;
}

/** The label of a sent or queued passage: the reference and the translation in parentheses. */
export function passageLabel(
  name: string,
  chapter: number,
  verses: readonly number[],
  translation: string,
): string {
  return `${referenceLabel(name, chapter, verses)} (${translation})`;
}

/** Adds a verse to the selection or removes it; the result stays ascending. */
export function toggleVerse(selection: readonly number[], verse: number): number[] {
  if (selection.includes(verse)) return selection.filter((v) => v !== verse);
  return [...selection, verse].sort((a, b) => a - b);
}

/** Every number from the smaller to the larger of the two. */
export function verseRange(a: number, b: number): number[] {
  const lo = Math.min(a, b);
  const hi = Math.max(a, b);
  return Array.from({ length: hi - lo + 1 }, (_, i) => lo + i);
}

/** The selection and anchor a found reference gives. */
export function selectionForReference(ref: BibleReferenceView): {
  selection: number[];
  anchor: number;
} {
  if (ref.verseStart === null || ref.verseStart === undefined) return { selection: [1], anchor: 1 };
  const end = ref.verseEnd ?? ref.verseStart;
  const selection = verseRange(ref.verseStart, end);
  return { selection, anchor: Math.max(ref.verseStart, end) };
}

export interface StepTarget {
  chapter: number;
  verse: number;
}

/**
 * Where an arrow key goes from the anchor: the next or previous shown verse, else
 * verse 1 of the next or previous chapter, else the same end verse again. None when
 * no verse is shown.
 */
export function stepTarget(
  verses: readonly number[],
  chapter: number,
  chapters: number,
  anchor: number,
  direction: 1 | -1,
): StepTarget | null {
  if (verses.length === 0) return null;
  const sorted = [...verses].sort((a, b) => a - b);
  const found = sorted.indexOf(anchor);
  const i = found < 0 ? 0 : found;
  if (direction === 1) {
    if (i < sorted.length - 1) return { chapter, verse: sorted[i + 1] };
    if (chapter < chapters) return { chapter: chapter + 1, verse: 1 };
    return { chapter, verse: sorted[sorted.length - 1] };
  }
  if (i > 0) return { chapter, verse: sorted[i - 1] };
  if (chapter > 1) return { chapter: chapter - 1, verse: 1 };
  return { chapter, verse: sorted[0] };
}

export interface PassageItem {
  id: string;
  label: string;
  translation: string;
  book: string;
  chapter: number;
  verses: number[];
}

export const HISTORY_LIMIT = 16;

/** The history with `item` in front: an item of the same label is removed first; at most 16. */
export function pushHistory(history: readonly PassageItem[], item: PassageItem): PassageItem[] {
  return [item, ...history.filter((h) => h.label !== item.label)].slice(0, HISTORY_LIMIT);
}

/** The translation after `current` in list order, wrapping; none with fewer than two. */
export function nextTranslation(
  list: readonly BibleTranslationView[],
  current: string,
): string | null {
  if (list.length < 2) return null;
  const at = list.findIndex((t) => t.abbr === current);
  if (at < 0) return list[0].abbr;
  return list[(at + 1) % list.length].abbr;
}
