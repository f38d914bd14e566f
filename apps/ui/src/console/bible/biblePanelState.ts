// The Bible panel's state and its named actions: one pure reducer. The panel's
// controller (useBiblePanel) calls the back end and dispatches these with checked
// data; all state is dropped when the panel goes away.
import type {
  BibleBookView,
  BibleReferenceView,
  BibleSendRequest,
  BibleSplitMode,
  BibleTranslationView,
  BibleVerseView,
} from "../../api/types";
import type { PassageItem, TestamentFilter } from "./bibleRules";
import { pushHistory, selectionForReference, toggleVerse, verseRange } from "./bibleRules";

export type BibleView = "books" | "chapters" | "search";
export type BottomTab = "history" | "queue";
// The choices the panel offers; the request carries them as texts.
export type ReferencePosition = "top" | "bottom";
export type ScriptureFontSize = "s" | "m" | "l" | "xl" | "xxl";

export interface PendingSend {
  chapter: number;
  verses: number[];
}

export interface BiblePanelState {
  translations: readonly BibleTranslationView[];
  translation: string;
  books: readonly BibleBookView[];
  book: string;
  chapter: number;
  view: BibleView;
  category: string | null;
  testament: TestamentFilter;
  verses: readonly BibleVerseView[];
  selection: readonly number[];
  anchor: number;
  query: string;
  results: readonly BibleVerseView[];
  searching: boolean;
  splitMode: BibleSplitMode;
  referencePosition: ReferencePosition;
  fontSize: ScriptureFontSize;
  busy: boolean;
  status: string | null;
  error: string | null;
  bottomTab: BottomTab;
  history: readonly PassageItem[];
  queue: readonly PassageItem[];
  pending: PendingSend | null;
}

export const initialBiblePanelState: BiblePanelState = Object.freeze({
  translations: [],
  translation: "NIV",
  books: [],
  book: "jo",
  chapter: 3,
  view: "chapters",
  category: null,
  testament: "ALL",
  verses: [],
  selection: [16],
  anchor: 16,
  query: "",
  results: [],
  searching: false,
  splitMode: "auto",
  referencePosition: "bottom",
  fontSize: "l",
  busy: false,
  status: null,
  error: null,
  bottomTab: "history",
  history: [],
  queue: [],
  pending: null,
});

export type BibleAction =
  | { type: "listsLoaded"; translations: BibleTranslationView[]; books: BibleBookView[] }
  | { type: "translationChosen"; translation: string }
  | { type: "versesLoaded"; verses: BibleVerseView[] }
  | { type: "queryChanged"; query: string }
  | { type: "referenceFound"; reference: BibleReferenceView }
  | { type: "searchStarted" }
  | { type: "searchAnswered"; results: BibleVerseView[] }
  | { type: "searchEnded" }
  | { type: "viewSet"; view: BibleView }
  | { type: "bookChosen"; slug: string }
  | { type: "chapterChosen"; chapter: number }
  | { type: "resultChosen"; verse: BibleVerseView }
  | { type: "verseClicked"; verse: number; shift: boolean }
  /** A double-click: that verse alone. */
  | { type: "verseSolo"; verse: number }
  /** An arrow or page key: the selection and anchor move, the chapter too when it changes. */
  | { type: "stepped"; chapter: number; verse: number; pending: boolean }
  | { type: "pendingTaken" }
  | { type: "categoryToggled"; category: string }
  | { type: "testamentSet"; testament: TestamentFilter }
  | { type: "splitModeSet"; mode: BibleSplitMode }
  | { type: "referencePositionSet"; position: ReferencePosition }
  | { type: "fontSizeSet"; size: ScriptureFontSize }
  | { type: "busySet"; busy: boolean }
  | { type: "errorSet"; error: string | null }
  | { type: "statusSet"; status: string }
  | { type: "sent"; item: PassageItem }
  | { type: "queued"; item: PassageItem }
  | { type: "recalled"; item: PassageItem }
  | { type: "bottomTabSet"; tab: BottomTab };

export function biblePanelReducer(state: BiblePanelState, action: BibleAction): BiblePanelState {
  switch (action.type) {
    case "listsLoaded": {
      const { translations, books } = action;
      const keep =
        translations.length === 0 || translations.some((t) => t.abbr === state.translation);
      return {
        ...state,
        translations,
        books,
        translation: keep ? state.translation : translations[0].abbr,
      };
    }
    case "translationChosen":
      return { ...state, translation: action.translation };
    case "versesLoaded":
      return { ...state, verses: action.verses };
    case "queryChanged":
      return { ...state, query: action.query };
    case "referenceFound": {
      const { selection, anchor } = selectionForReference(action.reference);
      return {
        ...state,
        book: action.reference.bookSlug,
        chapter: action.reference.chapter,
        view: "chapters",
        selection,
        anchor,
      };
    }
    case "searchStarted":
      return { ...state, searching: true };
    case "searchAnswered":
      return { ...state, results: action.results, view: "search" };
    case "searchEnded":
      return { ...state, searching: false };
    case "viewSet":
      return { ...state, view: action.view };
    case "bookChosen":
      return { ...state, book: action.slug, chapter: 1, selection: [1], view: "chapters" };
    case "chapterChosen":
      return { ...state, chapter: action.chapter, selection: [1], anchor: 1 };
    case "resultChosen":
      return {
        ...state,
        book: action.verse.book,
        chapter: action.verse.chapter,
        selection: [action.verse.verse],
        anchor: action.verse.verse,
        view: "chapters",
      };
    case "verseClicked":
      if (action.shift) return { ...state, selection: verseRange(state.anchor, action.verse) };
      return {
        ...state,
        selection: toggleVerse(state.selection, action.verse),
        anchor: action.verse,
      };
    case "verseSolo":
      return { ...state, selection: [action.verse], anchor: action.verse };
    case "stepped":
      return {
        ...state,
        chapter: action.chapter,
        selection: [action.verse],
        anchor: action.verse,
        pending: action.pending
          ? { chapter: action.chapter, verses: [action.verse] }
          : state.pending,
      };
    case "pendingTaken":
      return state.pending === null ? state : { ...state, pending: null };
    case "categoryToggled":
      return {
        ...state,
        category: state.category === action.category ? null : action.category,
        testament: "ALL",
      };
    case "testamentSet":
      return { ...state, testament: action.testament, category: null };
    case "splitModeSet":
      return { ...state, splitMode: action.mode };
    case "referencePositionSet":
      return { ...state, referencePosition: action.position };
    case "fontSizeSet":
      return { ...state, fontSize: action.size };
    case "busySet":
      return { ...state, busy: action.busy };
    case "errorSet":
      return { ...state, error: action.error };
    case "statusSet":
      return { ...state, status: action.status };
    case "sent":
      return { ...state, history: pushHistory(state.history, action.item) };
    case "queued":
      return { ...state, queue: [...state.queue, action.item], bottomTab: "queue" };
    case "recalled":
      return {
        ...state,
        translation: action.item.translation,
        book: action.item.book,
        chapter: action.item.chapter,
        selection: [...action.item.verses],
        view: "chapters",
      };
    case "bottomTabSet":
      return { ...state, bottomTab: action.tab };
  }
}

/** The request that sends (or saves) `verses` of the shown chapter with the panel's options. */
export function sendRequest(state: BiblePanelState, verses: readonly number[]): BibleSendRequest {
  return {
    translation: state.translation,
    bookSlug: state.book,
    chapter: state.chapter,
    verses: [...verses],
    splitMode: state.splitMode,
    referencePosition: state.referencePosition,
    fontSize: state.fontSize,
  };
}
