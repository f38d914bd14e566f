import { describe, expect, it } from "vitest";
import type { BibleBookView, BibleVerseView } from "../../src/api/types";
import { bibleKeyMeaning } from "../../src/console/bible/bibleKeys";
import type { KeyPress } from "../../src/console/bible/bibleKeys";
import type { BiblePanelState } from "../../src/console/bible/biblePanelState";
import {
  biblePanelReducer,
  initialBiblePanelState,
  sendRequest,
} from "../../src/console/bible/biblePanelState";
import {
  bookListed,
  categoryOf,
  nextTranslation,
  passageLabel,
  pushHistory,
  referenceLabel,
  selectionForReference,
  stepTarget,
  toggleVerse,
  verseRange,
} from "../../src/console/bible/bibleRules";
import type { PassageItem } from "../../src/console/bible/bibleRules";

const books: BibleBookView[] = [
  { slug: "gn", ord: 1, category: "law", name: "Genesis", chapters: 50 },
  { slug: "ps", ord: 19, category: "poetry", name: "Psalms", chapters: 150 },
  { slug: "jo", ord: 43, category: "gospels", name: "John", chapters: 21 },
  { slug: "rv", ord: 66, category: "revelation", name: "Revelation", chapters: 22 },
  { slug: "x1", ord: 12, category: "apocrypha", name: "Odd OT", chapters: 2 },
  { slug: "x2", ord: 70, category: "apocrypha", name: "Odd NT", chapters: 1 },
];

function verses(chapter: number, count: number, book = "jo"): BibleVerseView[] {
  return Array.from({ length: count }, (_, i) => ({
    translation: "KJV",
    book,
    bookName: "John",
    chapter,
    verse: i + 1,
    text: `verse ${i + 1}`,
  }));
}

function state(over: Partial<BiblePanelState> = {}): BiblePanelState {
  return { ...initialBiblePanelState, books, verses: verses(3, 36), ...over };
}

const item = (label: string): PassageItem => ({
  id: label,
  label,
  translation: "KJV",
  book: "jo",
  chapter: 3,
  verses: [16],
});

describe("Bible rules", () => {
  it.each([
    [[], "John 3"],
    [[16], "John 3:16"],
    [[18, 16, 17], "John 3:16-18"],
    [[1, 5], "John 3:1-5"],
  ])("labels the selection %j as %s", (selection, label) => {
    expect(referenceLabel("John", 3, selection)).toBe(label);
  });

  it("labels a passage with its translation in parentheses", () => {
    expect(passageLabel("John", 3, [16], "KJV")).toBe("John 3:16 (KJV)");
  });

  it("places unknown categories by their order and filters books by category and testament", () => {
    expect(categoryOf(books[4])).toMatchObject({ label: "apocrypha", testament: "OT" });
    expect(categoryOf(books[5]).testament).toBe("NT");
    const listed = (category: string | null, testament: "ALL" | "OT" | "NT") =>
      books.filter((b) => bookListed(b, category, testament)).map((b) => b.slug);
    expect(listed(null, "ALL")).toHaveLength(6);
    expect(listed(null, "OT")).toEqual(["gn", "ps", "x1"]);
    expect(listed(null, "NT")).toEqual(["jo", "rv", "x2"]);
    expect(listed("gospels", "ALL")).toEqual(["jo"]);
  });

  it("keeps the selection ascending and ranges from either end", () => {
    expect(toggleVerse([16, 20], 18)).toEqual([16, 18, 20]);
    expect(toggleVerse([16, 18], 16)).toEqual([18]);
    expect(verseRange(20, 16)).toEqual([16, 17, 18, 19, 20]);
  });

  it("selects a typed reference's verses with the last as anchor, else verse 1", () => {
    const ref = { bookSlug: "ps", bookName: "Psalms", chapter: 23 };
    expect(selectionForReference({ ...ref, verseStart: 1, verseEnd: 4 })).toEqual({
      selection: [1, 2, 3, 4],
      anchor: 4,
    });
    expect(selectionForReference({ ...ref, verseStart: 16, verseEnd: null })).toEqual({
      selection: [16],
      anchor: 16,
    });
    expect(selectionForReference({ ...ref, verseStart: null })).toEqual({
      selection: [1],
      anchor: 1,
    });
  });

  it.each([
    ["next verse", [1, 2, 3], 3, 5, 2, 1, { chapter: 3, verse: 3 }],
    ["into the next chapter", [1, 2, 3], 3, 5, 3, 1, { chapter: 4, verse: 1 }],
    ["last verse of the last chapter again", [1, 2, 3], 5, 5, 3, 1, { chapter: 5, verse: 3 }],
    ["previous verse", [1, 2, 3], 3, 5, 2, -1, { chapter: 3, verse: 1 }],
    ["back to verse 1 of the chapter before", [1, 2, 3], 4, 5, 1, -1, { chapter: 3, verse: 1 }],
    ["first verse of the first chapter again", [1, 2, 3], 1, 5, 1, -1, { chapter: 1, verse: 1 }],
    [
      "from the first verse when the anchor is not shown",
      [1, 2, 3],
      3,
      5,
      16,
      1,
      { chapter: 3, verse: 2 },
    ],
  ] as const)("steps to the %s", (_, shown, chapter, chapters, anchor, direction, target) => {
    expect(stepTarget(shown, chapter, chapters, anchor, direction)).toEqual(target);
  });

  it("has no step target without verses", () => {
    expect(stepTarget([], 3, 21, 16, 1)).toBeNull();
  });

  it("keeps one history entry per label, newest first, at most 16", () => {
    let history = pushHistory([item("a"), item("b")], item("b"));
    expect(history.map((h) => h.label)).toEqual(["b", "a"]);
    for (let i = 0; i < 17; i += 1) history = pushHistory(history, item(`p${i}`));
    expect(history).toHaveLength(16);
    expect(history[0].label).toBe("p16");
    expect(history.some((h) => h.label === "p0")).toBe(false);
  });

  it("cycles translations, and does nothing with a single one", () => {
    const t = (abbr: string) => ({ abbr, label: abbr, language: "", licence: "" });
    expect(nextTranslation([t("KJV")], "KJV")).toBeNull();
    const three = [t("A"), t("B"), t("C")];
    expect(["A", "B", "C"].map((abbr) => nextTranslation(three, abbr))).toEqual(["B", "C", "A"]);
    expect(nextTranslation(three, "NIV")).toBe("A");
  });
});

describe("Bible panel state", () => {
  it("starts on John 3 with verse 16 armed and moves to the first translation when NIV is missing", () => {
    const s = biblePanelReducer(initialBiblePanelState, {
      type: "listsLoaded",
      translations: [{ abbr: "KJV", label: "King James Version", language: "en", licence: "" }],
      books,
    });
    expect(s).toMatchObject({ translation: "KJV", book: "jo", chapter: 3, selection: [16] });
    const kept = biblePanelReducer(initialBiblePanelState, {
      type: "listsLoaded",
      translations: [
        { abbr: "KJV", label: "", language: "", licence: "" },
        { abbr: "NIV", label: "", language: "", licence: "" },
      ],
      books,
    });
    expect(kept.translation).toBe("NIV");
  });

  it("ranges with Shift from the anchor, which stays", () => {
    let s = state({ selection: [16], anchor: 16 });
    s = biblePanelReducer(s, { type: "verseClicked", verse: 20, shift: true });
    expect([s.selection, s.anchor]).toEqual([[16, 17, 18, 19, 20], 16]);
    s = biblePanelReducer(s, { type: "verseClicked", verse: 18, shift: true });
    expect(s.selection).toEqual([16, 17, 18]);
    s = biblePanelReducer(s, { type: "verseClicked", verse: 5, shift: false });
    expect([s.selection, s.anchor]).toEqual([[5, 16, 17, 18], 5]);
  });

  it("picks a book at verse 1 keeping the anchor; a chapter button resets the anchor", () => {
    let s = biblePanelReducer(state({ view: "books" }), { type: "bookChosen", slug: "ps" });
    expect(s).toMatchObject({
      book: "ps",
      chapter: 1,
      selection: [1],
      anchor: 16,
      view: "chapters",
    });
    s = biblePanelReducer(s, { type: "chapterChosen", chapter: 23 });
    expect(s).toMatchObject({ chapter: 23, selection: [1], anchor: 1 });
  });

  it("sends the verses asked for with the panel's options", () => {
    const s = state({ translation: "KJV", splitMode: "combined", fontSize: "xl" });
    expect(sendRequest(s, [1, 5])).toEqual({
      translation: "KJV",
      bookSlug: "jo",
      chapter: 3,
      verses: [1, 5],
      splitMode: "combined",
      referencePosition: "bottom",
      fontSize: "xl",
    });
  });

  it("queues without de-duplication and shows the queue; a recall sends nothing", () => {
    let s = biblePanelReducer(state(), { type: "queued", item: item("John 3:16 (KJV)") });
    s = biblePanelReducer(s, { type: "queued", item: item("John 3:16 (KJV)") });
    expect([s.queue.length, s.bottomTab]).toEqual([2, "queue"]);
    s = biblePanelReducer(state({ view: "books", anchor: 9 }), {
      type: "recalled",
      item: { ...item("x"), book: "ps", chapter: 23, verses: [1, 2] },
    });
    expect(s).toMatchObject({
      book: "ps",
      chapter: 23,
      selection: [1, 2],
      anchor: 9,
      view: "chapters",
    });
    expect(s.pending).toBeNull();
  });

  it("a category chip resets the testament; a testament chip clears the category", () => {
    let s = biblePanelReducer(state({ testament: "OT" }), {
      type: "categoryToggled",
      category: "law",
    });
    expect([s.category, s.testament]).toEqual(["law", "ALL"]);
    s = biblePanelReducer(s, { type: "categoryToggled", category: "law" });
    expect(s.category).toBeNull();
    s = biblePanelReducer({ ...s, category: "law" }, { type: "testamentSet", testament: "NT" });
    expect([s.category, s.testament]).toEqual([null, "NT"]);
  });
});

describe("Bible keys", () => {
  const button = () => document.createElement("button");
  const press = (key: string, over: Partial<KeyPress> = {}): KeyPress => ({
    key,
    ctrlKey: false,
    metaKey: false,
    target: document.body,
    ...over,
  });

  it.each([
    ["ArrowRight", { kind: "step", chapter: 3, verse: 17, sendNow: true }],
    [" ", { kind: "step", chapter: 3, verse: 17, sendNow: true }],
    ["ArrowUp", { kind: "step", chapter: 3, verse: 15, sendNow: true }],
    ["PageDown", { kind: "step", chapter: 4, verse: 1, sendNow: false }],
    ["PageUp", { kind: "step", chapter: 2, verse: 1, sendNow: false }],
    ["Enter", { kind: "send" }],
    [".", { kind: "clear" }],
    ["Backspace", { kind: "books" }],
    ["x", null],
  ])("in the chapters view %j means %j", (key, meaning) => {
    expect(bibleKeyMeaning(press(key), state())).toEqual(meaning);
  });

  it("steps into the next chapter with a pending send at the last verse", () => {
    expect(bibleKeyMeaning(press("ArrowDown"), state({ anchor: 36, selection: [36] }))).toEqual({
      kind: "step",
      chapter: 4,
      verse: 1,
      sendNow: false,
    });
  });

  it("pages no further than the book's chapters", () => {
    expect(bibleKeyMeaning(press("PageDown"), state({ chapter: 21 }))).toBeNull();
    expect(bibleKeyMeaning(press("PageUp"), state({ chapter: 1 }))).toBeNull();
  });

  it("sends on Enter from a focused button too, and leaves Enter alone without a selection", () => {
    expect(bibleKeyMeaning(press("Enter", { target: button() }), state())).toEqual({
      kind: "send",
    });
    const tab = document.createElement("div");
    tab.setAttribute("role", "tab");
    expect(bibleKeyMeaning(press("Enter", { target: tab }), state())).toEqual({ kind: "send" });
    expect(bibleKeyMeaning(press("Enter"), state({ selection: [] }))).toBeNull();
    // Arrows and Space still step with a button focused (the step is the panel's meaning).
    expect(bibleKeyMeaning(press("ArrowRight", { target: button() }), state())?.kind).toBe("step");
  });

  it("ignores keys typed into fields except Ctrl+T, which works everywhere", () => {
    const input = document.createElement("input");
    expect(bibleKeyMeaning(press("ArrowRight", { target: input }), state())).toBeNull();
    expect(bibleKeyMeaning(press("Enter", { target: input }), state())).toBeNull();
    expect(bibleKeyMeaning(press("T", { target: input, metaKey: true }), state())).toEqual({
      kind: "cycleTranslation",
    });
  });

  it("has no arrow meaning outside the chapters view or without verses", () => {
    expect(bibleKeyMeaning(press("ArrowRight"), state({ view: "books" }))).toBeNull();
    expect(bibleKeyMeaning(press("ArrowRight"), state({ verses: [] }))).toBeNull();
    expect(bibleKeyMeaning(press("Backspace"), state({ view: "search" }))).toEqual({
      kind: "books",
    });
  });
});
