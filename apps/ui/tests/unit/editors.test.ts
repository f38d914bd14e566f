import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { MediaItemView, PptxSlideElement, SongSummaryView } from "../../src/api/types";
import {
  addSlide,
  changeCase,
  deleteSlide,
  dialogSize,
  duplicateSlide,
  editText,
  elementText,
  imageOptions,
  listStyleOf,
  moved,
  newSlide,
  openedDeck,
  resized,
  savedTitle,
  travelPct,
  typedFontSize,
} from "../../src/console/deckEditor/deckRules";
import {
  NO_SELECTION,
  addAgainQuestion,
  deleteSelectedQuestion,
  libraryLists,
  selectedForDeletion,
  songKind,
  toggleSelectAll,
} from "../../src/console/library/libraryRules";
import { latestOnly } from "../../src/console/songEditor/latestOnly";
import {
  clampLines,
  defaultDialogSize,
  draggedSize,
  lyricsCharCount,
  lyricsLimitNote,
  maximizedSize,
  previewColumns,
  previewRows,
  readGeometry,
  rowOfSlide,
  slideAt,
} from "../../src/console/songEditor/songEditorRules";
import { trapTarget } from "../../src/console/shared/focusTrap";
import { createShowStore } from "../../src/console/store/showStore";
import type { ShowStore } from "../../src/console/store/showStore";
import { fakeBackend } from "./fakeBackend";
import type { FakeBackend } from "./fakeBackend";
import { removeFakeShell } from "./shellMock";

const song = (id: string, artist: string | null = null): SongSummaryView => ({
  id,
  title: `T ${id}`,
  artist,
});
const media = (id: string, kind = "image", bytes = 2048): MediaItemView => ({
  id,
  kind,
  sha256: "x",
  url: `http://velto-media.localhost/${id}`,
  bytes,
  mime: "",
});

describe("library rules", () => {
  it("sorts songs, decks and media slides by the exact artist text", () => {
    expect([null, "PowerPoint", "Custom", "Media", "powerpoint", "Custom "].map(songKind)).toEqual([
      "song",
      "pptx",
      "custom",
      "media",
      "song",
      "song",
    ]);
    const lists = libraryLists([
      song("a"),
      song("b", "PowerPoint"),
      song("c", "Media"),
      song("d", "Custom"),
      song("e", "John"),
    ]);
    expect(lists.songs.map((s) => s.id)).toEqual(["a", "e"]);
    expect(lists.decks.map((s) => s.id)).toEqual(["b", "d"]);
  });

  it("select all toggles everything, and deletion sends only ids still listed, decks first", () => {
    const decks = [song("d1", "Custom"), song("d2", "PowerPoint")];
    const items = [media("m1")];
    const all = toggleSelectAll(NO_SELECTION, decks, items);
    expect([...all.decks, ...all.media]).toEqual(["d1", "d2", "m1"]);
    expect(toggleSelectAll(all, decks, items)).toBe(NO_SELECTION);
    // d2 left the list (a search): it is not deleted.
    expect(selectedForDeletion(all, [decks[0]], items)).toEqual({ decks: ["d1"], media: ["m1"] });
    expect(toggleSelectAll(NO_SELECTION, [], []).decks.size).toBe(0);
  });

  it("asks with the quoted title", () => {
    expect(addAgainQuestion("Be Still")).toBe('"Be Still" is already in the setlist. Add again?');
    expect(deleteSelectedQuestion(3)).toBe("Delete 3 selected item(s)? This cannot be undone.");
  });
});

describe("song editor rules", () => {
  beforeEach(() => window.localStorage.clear());

  it("keeps lines per slide within 1..12", () => {
    expect([0, 1, 12, 13, Number.NaN].map(clampLines)).toEqual([1, 1, 12, 12, 2]);
  });

  it("finds the group and slide of a flat index", () => {
    const groups = [
      { id: "a", name: "V1", color: "", slideTexts: ["1", "2"] },
      { id: "b", name: "C", color: "", slideTexts: [] },
      { id: "c", name: "V2", color: "", slideTexts: ["3"] },
    ];
    expect([0, 1, 2, 3].map((i) => slideAt(groups, i))).toEqual([
      { group: 0, slide: 0 },
      { group: 0, slide: 1 },
      { group: 2, slide: 0 },
      null,
    ]);
  });

  it("sizes the dialog: defaults, maximised, stored values as read, clamped on resize", () => {
    expect(defaultDialogSize(null)).toEqual({ width: 1200, height: 800 });
    expect(defaultDialogSize({ width: 800, height: 500 })).toEqual({ width: 720, height: 520 });
    expect(maximizedSize({ width: 3000, height: 2000 })).toEqual({ width: 1600, height: 1000 });
    window.localStorage.setItem("velto.songDialog.width", "3000");
    window.localStorage.setItem("velto.songDialog.splitRatio", "90");
    window.localStorage.setItem("velto.songDialog.previewThumbSize", "30");
    const g = readGeometry({ width: 1000, height: 800 });
    expect(g.size.width).toBe(3000);
    expect(g.split).toBe(75);
    expect(g.thumb).toBe(30);
    expect(draggedSize(g.size, 10, 0, "width").width).toBe(1600);
    expect(draggedSize({ width: 800, height: 600 }, -500, -500, "both")).toEqual({
      width: 720,
      height: 520,
    });
  });

  it("traps Tab at both ends", () => {
    const items = ["a", "b", "c"];
    expect(trapTarget(items, "c", false)).toBe("a");
    expect(trapTarget(items, "a", true)).toBe("c");
    expect(trapTarget(items, "b", false)).toBeNull();
  });

  it.each([
    ["within the limit", "a".repeat(20000), null],
    ["one over", "a".repeat(20001), "this text is 1 character over."],
    [
      "a long paste",
      "Amazing grace how sweet the sound\n".repeat(5000),
      "this text is 150,000 characters over.",
    ],
    // The library counts characters: one written with two UTF-16 units counts once.
    ["two-unit characters within it", "\u{1F3B5}".repeat(20000), null],
    ["two-unit characters over it", "\u{1F3B5}".repeat(20002), "this text is 2 characters over."],
  ])("names the lyrics limit and how far over the text is: %s", (_name, lyrics, tail) => {
    const note = lyricsLimitNote(lyrics);
    if (tail === null) expect(note).toBeNull();
    else expect(note).toBe(`Lyrics can hold at most 20,000 characters; ${tail}`);
  });

  it("counts a lone half of a two-unit character as one character", () => {
    expect(lyricsCharCount("a\uD83C")).toBe(2);
    expect(lyricsCharCount("\uDFB5\uD83C\uDFB5")).toBe(2);
  });

  it("lays the preview out in rows of the grid's columns, slides counted across groups", () => {
    // Cards of at least 200 px with 10 px gaps: 3 fit in 620 px, 2 in 619 px, always one.
    expect([620, 619, 100, 0].map((w) => previewColumns(w, 200, 10))).toEqual([3, 2, 1, 1]);
    const groups = [
      { id: "a", name: "Verse 1", color: "#B45309", slideTexts: ["1", "2", "3", "4"] },
      { id: "b", name: "Empty", color: "", slideTexts: [] },
      { id: "c", name: "Chorus", color: "", slideTexts: ["5"] },
    ];
    const rows = previewRows(groups, 3);
    expect(
      rows.map((r) =>
        r.kind === "chip"
          ? `${r.name}:${r.color}`
          : `${r.slides.map((s) => s.flatIndex).join(",")}${r.last ? " last" : ""}`,
      ),
    ).toEqual([
      "Verse 1:#B45309",
      "0,1,2",
      "3 last",
      "Empty:bg-group-verse",
      "Chorus:bg-group-verse",
      "4 last",
    ]);
    expect([0, 3, 4, 5].map((flat) => rowOfSlide(rows, flat))).toEqual([1, 2, 5, -1]);
  });
});

describe("latest-only requests", () => {
  afterEach(() => vi.useRealTimers());

  it("waits for a pause, and never takes an older answer after a newer ask", async () => {
    vi.useFakeTimers();
    const pending = new Map<string, (v: string) => void>();
    const run = vi.fn((q: string) => new Promise<string>((ok) => pending.set(q, ok)));
    const answers: string[] = [];
    const req = latestOnly<string, string>({
      delayMs: 250,
      run,
      onAnswer: (a) => answers.push(a),
      onFailure: () => answers.push("failed"),
    });
    req.ask("a");
    await vi.advanceTimersByTimeAsync(200);
    req.ask("ab");
    await vi.advanceTimersByTimeAsync(249);
    expect(run).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(run.mock.calls.map((c) => c[0])).toEqual(["ab"]);
    req.ask("abc");
    await vi.advanceTimersByTimeAsync(250);
    pending.get("abc")?.("ABC");
    pending.get("ab")?.("AB");
    await vi.advanceTimersByTimeAsync(0);
    expect(answers).toEqual(["ABC"]);
    req.ask("x");
    req.cancel();
    await vi.advanceTimersByTimeAsync(300);
    expect(run).toHaveBeenCalledTimes(2);
  });
});

describe("deck rules", () => {
  const imported: PptxSlideElement = {
    kind: "text",
    xPct: 0,
    yPct: 0,
    wPct: 50,
    hPct: 50,
    paragraphs: [
      {
        align: "left",
        bullet: "• ",
        runs: [
          {
            text: "Hello ",
            fontSizePt: 20,
            fontFamily: "Arial",
            bold: false,
            italic: true,
            color: "#ff0000",
          },
          {
            text: "world",
            fontSizePt: 60,
            fontFamily: "Impact",
            bold: true,
            italic: false,
            color: "#00ff00",
          },
        ],
      },
      { align: "right", bullet: null, runs: [{ text: "line two", bold: true, italic: false }] },
    ],
  };

  it("a new deck holds one white 42 pt bold Inter centred text on #0f172a", () => {
    const deck = openedDeck(null);
    const slide = deck.slides[0];
    expect(slide.backgroundColor).toBe("#0f172a");
    const para = slide.elements[0].paragraphs[0];
    expect(para.align).toBe("center");
    expect(para.runs[0]).toMatchObject({
      text: "Custom Slide",
      fontSizePt: 42,
      fontFamily: "Inter",
      bold: true,
      color: "#ffffff",
    });
    expect(deck.selected).toBe(0);
  });

  it("rewrites every line in the first run's format with the change applied", () => {
    const out = editText(imported, { run: { color: "#0000ff" } });
    expect(elementText(out)).toBe("Hello world\nline two");
    expect(out.paragraphs.map((p) => [p.align, p.bullet])).toEqual([
      ["left", "• "],
      ["left", "• "],
    ]);
    for (const p of out.paragraphs) {
      expect(p.runs).toHaveLength(1);
      expect(p.runs[0]).toMatchObject({
        fontSizePt: 20,
        fontFamily: "Arial",
        italic: true,
        color: "#0000ff",
      });
    }
    const numbered = editText(newSlide().elements[0], { text: "a\nb\nc", listStyle: "numbered" });
    expect(numbered.paragraphs.map((p) => p.bullet)).toEqual(["1. ", "2. ", "3. "]);
    expect(editText(numbered, { text: "" }).paragraphs).toHaveLength(1);
  });

  it.each([
    [null, "none"],
    ["", "none"],
    ["12) ", "numbered"],
    ["3.", "numbered"],
    ["◦ ", "circle"],
    ["▪", "square"],
    ["- ", "dash"],
    ["– ", "dash"],
    ["★ ", "disc"],
  ])("reads the bullet %j as %s", (bullet, style) => {
    expect(listStyleOf(bullet)).toBe(style);
  });

  it("changes case, title case only raising word starts", () => {
    expect(changeCase("hello wORLD 3rd-day", "title")).toBe("Hello WORLD 3rd-Day");
    expect(changeCase("Ab", "upper")).toBe("AB");
  });

  it("clamps moves to -10..96 and sizes to 5..100, keeping one decimal", () => {
    const el = newSlide().elements[0];
    expect(moved(el, -500, 0).xPct).toBe(-10);
    expect(moved(el, 500, 500)).toMatchObject({ xPct: 96, yPct: 96 });
    expect(moved(el, 1.234, 0).xPct).toBe(11.2);
    expect(resized(el, -500, -500)).toMatchObject({ wPct: 5, hPct: 5, xPct: 10 });
    expect(travelPct(50, 10, 0, 200)).toEqual({ dx: 5000, dy: 5 });
    expect(
      dialogSize({ width: 900, height: 600 }, 1000, -500, { width: 1366, height: 768 }),
    ).toEqual({
      width: 1342,
      height: 520,
    });
  });

  it("edits the slide list: add, duplicate deep, never delete the last, clamp the current", () => {
    let deck = addSlide(openedDeck(null));
    expect(deck.current).toBe(1);
    deck = duplicateSlide(deck, 0);
    expect(deck.slides).toHaveLength(3);
    expect(deck.current).toBe(1);
    expect(deck.slides[1]).not.toBe(deck.slides[0]);
    expect(deck.slides[1].elements[0]).not.toBe(deck.slides[0].elements[0]);
    deck = { ...deck, current: 2 };
    deck = deleteSlide(deck, 2);
    expect(deck.current).toBe(1);
    expect(deck.selected).toBeNull();
    const one = openedDeck(null);
    expect(deleteSlide(one, 0)).toBe(one);
  });

  it("types font sizes, lists images, and saves a blank title under the default", () => {
    expect(["", "0", "5", "200", "33"].map(typedFontSize)).toEqual([42, 42, 10, 160, 33]);
    expect(imageOptions([media("v", "video"), media("i1", "image", 3000), media("i2")])).toEqual([
      { url: "http://velto-media.localhost/i1", label: "Image 1 (3 KB)" },
      { url: "http://velto-media.localhost/i2", label: "Image 2 (2 KB)" },
    ]);
    expect(savedTitle("   ")).toBe("Custom Slide Deck");
  });
});

describe("library search", () => {
  let backend: FakeBackend;
  let store: ShowStore;
  beforeEach(() => {
    backend = fakeBackend();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
  });
  afterEach(() => {
    store?.dispose();
    removeFakeShell();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("drops an answer to text the operator has already typed past", async () => {
    vi.useFakeTimers();
    store = createShowStore({ backendReady: async () => ({ serviceInProgress: false }) });
    void store.start();
    await vi.advanceTimersByTimeAsync(300);
    const resolvers: Array<(v: unknown) => void> = [];
    backend.answer("library_search_songs", () => new Promise((resolve) => resolvers.push(resolve)));
    store.setSearchQuery("gr");
    await vi.advanceTimersByTimeAsync(200);
    store.setSearchQuery("gra");
    resolvers[0]([{ id: "old", title: "Great", artist: null }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.getState().songs.map((s) => s.id)).not.toContain("old");
    await vi.advanceTimersByTimeAsync(200);
    resolvers[1]([{ id: "new", title: "Grace", artist: null }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.getState().songs.map((s) => s.id)).toEqual(["new"]);
  });
});
