import { describe, expect, it, vi } from "vitest";
import { nextUpText } from "../../src/console/cards/NextUpCard";
import { placePopover, resizedPopover } from "../../src/console/cards/popoverPlacement";
import {
  initialWidths,
  liveNowText,
  roomClamp,
  stepMode,
  windowTitle,
} from "../../src/console/frame/frameRules";
import { matchingRows, TRANSPORT_ROWS } from "../../src/console/keys/globalKeys";
import {
  appliedText,
  dropIndex,
  effectiveScope,
  entryMarkers,
  filterPrograms,
  reorderedIds,
  rowClickGoesLive,
} from "../../src/console/setlist/setlistRules";
import {
  cardMinWidthRem,
  chipTooltip,
  slideSummary,
  stepFocus,
  viewBackground,
  viewModeFrom,
} from "../../src/console/show/showViewRules";
import { applyLookToProgram, themePreviewBackground } from "../../src/console/stageLook/themes";
import {
  colorBackground,
  defaultEffectiveBackground,
  mediaBackground,
} from "../../src/render/backgrounds";
import { defaultSlideTextStyle } from "../../src/render/textStyle";
import { presentation, program, snapshot } from "./consoleFixtures";

describe("column widths", () => {
  it("reads stored widths within their limits and falls back to the defaults", () => {
    expect(initialWidths(40, null, 1366, 14)).toEqual({ left: 32, right: 28.5 });
    expect(initialWidths(null, 10, 2000, 14).right).toBe(18);
    expect(initialWidths(null, null, 1000, 14).left).toBe(20);
    expect(initialWidths(null, null, 2400, 14).left).toBeCloseTo((2400 * 0.18) / 14);
  });

  it("leaves the centre 24 rem: in a 1000 px row at 16 px the left column gets 9 rem", () => {
    expect(roomClamp("left", 30, 28.5, 1000, 16)).toBe(9);
    expect(roomClamp("left", 2, 28.5, 1000, 16)).toBe(9);
    expect(roomClamp("right", 50, 20, 3000, 16)).toBe(42);
    expect(roomClamp("right", 10, 20, 3000, 16)).toBe(18);
  });
});

describe("live now and the window title", () => {
  const p = program();
  const onAir = snapshot(
    { entryIndex: 1 },
    { cues: { liveText: "x", presentationGroups: [], flatSlides: [] } },
  );
  it.each([
    ["nothing live", snapshot({ slideCleared: true }), p, "Velto · Sunday Service"],
    ["a live song", onAir, p, "Velto · Sunday Service · Song s2"],
    ["blackout", snapshot({ blackout: true }), p, "Velto · Sunday Service"],
    ["another program's song", { ...onAir, programId: "p9" }, p, "Velto · Sunday Service"],
    ["no program open", onAir, null, "Velto · Sunday Service · Song s2"],
    ["nothing at all", null, null, "Velto"],
  ])("%s", (_name, live, open, title) => {
    expect(windowTitle(live, open)).toBe(title);
  });

  it("labels the status with the program and the song", () => {
    expect(liveNowText(onAir, p)).toEqual({
      label: "Sunday Service",
      song: "Song s2",
      combined: "Sunday Service · Song s2",
    });
    expect(liveNowText(null, null).label).toBe("Program");
  });

  it("moves between modes with wrap-around, skipping Edit while unavailable", () => {
    expect(stepMode("themes", 1, false)).toBe("bible");
    expect(stepMode("show", -1, false)).toBe("bible");
    expect(stepMode("show", 1, false)).toBe("themes");
    expect(stepMode("show", 1, true)).toBe("edit");
    expect(stepMode("bible", "first", true)).toBe("show");
    expect(stepMode("show", "last", true)).toBe("bible");
  });
});

describe("setlist", () => {
  const p = program();
  it("marks played, live and next entries", () => {
    const live = snapshot({ entryIndex: 1, nextEntryIndex: 2 });
    expect([0, 1, 2].map((i) => entryMarkers(i, p, live, 0))).toEqual([
      { selected: true, played: true, live: false, next: false },
      { selected: false, played: false, live: true, next: false },
      { selected: false, played: false, live: false, next: true },
    ]);
    const lastInEntry = snapshot({ entryIndex: 2, nextEntryIndex: 2 });
    expect([0, 1, 2].some((i) => entryMarkers(i, p, lastInEntry, 0).next)).toBe(false);
  });

  it("takes only a played entry of the live program live", () => {
    const live = snapshot({ entryIndex: 2 });
    expect(rowClickGoesLive(0, p, live, false)).toBe(true);
    expect(rowClickGoesLive(2, p, live, false)).toBe(false);
    expect(rowClickGoesLive(0, p, live, true)).toBe(false);
    expect(rowClickGoesLive(0, p, { ...live, programId: "other" }, false)).toBe(false);
  });

  it("drops before the first row whose middle is below the pointer, else on the last", () => {
    const rows = [
      { top: 0, height: 40 },
      { top: 40, height: 0 },
      { top: 40, height: 40 },
    ];
    expect(dropIndex(rows, 10)).toBe(0);
    expect(dropIndex(rows, 30)).toBe(2);
    expect(dropIndex(rows, 500)).toBe(2);
    expect(reorderedIds(["a", "b", "c", "d"], 0, 2)).toEqual(["b", "c", "a", "d"]);
    expect(reorderedIds(["a", "b", "c", "d"], 3, 1)).toEqual(["a", "d", "b", "c"]);
  });

  it("filters programs by title and falls back to a scope that has something to act on", () => {
    const programs = ["Sunday", "Youth night", "sunday evening"].map((title, i) => ({
      programId: `p${i}`,
      title,
      updatedAt: 0,
      entryCount: 0,
    }));
    expect(filterPrograms(programs, "  SUNDAY ").map((x) => x.title)).toEqual([
      "Sunday",
      "sunday evening",
    ]);
    expect(effectiveScope("song", false, true)).toBe("program");
    expect(effectiveScope("song", false, false)).toBe("live");
    expect(effectiveScope("program", true, false)).toBe("song");
    expect(appliedText("program", 1)).toBe("Applied to 1 song");
    expect(appliedText("program", 3)).toBe("Applied to 3 songs");
  });

  it("applies a look to each distinct song once, then clears the live overrides", async () => {
    const calls: string[] = [];
    const store = {
      setSongDefaultBackground: vi.fn(async (id: string) => void calls.push(`bg ${id}`)),
      setSongDefaultTextStyle: vi.fn(async (id: string) => void calls.push(`style ${id}`)),
      liveClearBackground: vi.fn(async () => void calls.push("clear bg")),
      liveClearTextStyle: vi.fn(async () => void calls.push("clear style")),
      liveSetBackground: vi.fn(async () => undefined),
      liveSetTextStyle: vi.fn(async () => undefined),
      getState: () => ({ program: program("p", ["a", "b", "a"]) }),
    };
    expect(await applyLookToProgram(store, colorBackground("#112233"), defaultSlideTextStyle)).toBe(
      2,
    );
    expect(calls).toEqual(["bg a", "style a", "bg b", "style b", "clear bg", "clear style"]);
  });

  it("draws a theme whose media is gone on the void preset", () => {
    const theme = {
      id: "t",
      name: "Photo",
      background: { ...mediaBackground("gone"), dim: 30, blur: 4 },
      textStyle: defaultSlideTextStyle,
    };
    expect(themePreviewBackground(theme, [])).toMatchObject({
      source: "theme_missing_media",
      background: { kind: "preset", ref: "void", dim: 30, blur: 4 },
    });
    expect(
      themePreviewBackground({ ...theme, background: colorBackground("#000000") }, []).source,
    ).toBe("theme");
  });
});

describe("show views", () => {
  it("reads the view mode and sizes the cards", () => {
    expect(viewModeFrom("Table")).toBe("Table");
    expect(viewModeFrom("grid")).toBe("Grid");
    expect(viewModeFrom(null)).toBe("Grid");
    expect(cardMinWidthRem(58)).toBeCloseTo(19.7);
    expect(cardMinWidthRem(0)).toBe(11);
  });

  it("summarises a slide in one line", () => {
    expect(slideSummary(" a \n\n b \n c")).toBe("a · b");
    expect(slideSummary("one")).toBe("one");
    expect(slideSummary("  ")).toBe("(empty)");
  });

  it("moves the focus among the navigable slides", () => {
    expect(stepFocus([0, 1, 4, 5], null, 1)).toBe(1);
    expect(stepFocus([0, 1, 4, 5], 1, 1)).toBe(4);
    expect(stepFocus([0, 1, 4, 5], 5, 1)).toBe(5);
    expect(stepFocus([0, 1, 4, 5], 3, -1)).toBe(0);
    expect(stepFocus([], 3, 1)).toBeNull();
  });

  it("numbers the first nine chips in their tooltips", () => {
    expect(chipTooltip("Chorus", 2)).toBe(
      "Chorus: click to stage, Shift+click or double-click for live, Alt+click to hide (2)",
    );
    expect(chipTooltip("Tag", 10)).not.toContain("(10)");
  });

  it("uses the live background for the live song or an override, else the song's own", () => {
    const p = program();
    const pres = presentation("s1");
    const song = {
      ...defaultEffectiveBackground,
      background: colorBackground("#223344"),
      source: "song",
    };
    const liveBg = {
      ...defaultEffectiveBackground,
      background: colorBackground("#ff0000"),
      source: "song",
    };
    const onS1 = snapshot({ entryIndex: 0 }, { background: liveBg });
    const onS2 = snapshot({ entryIndex: 1 }, { background: liveBg });
    expect(viewBackground(pres, song, onS1, p)).toBe(liveBg);
    expect(viewBackground(pres, song, onS2, p)).toBe(song);
    expect(
      viewBackground(pres, song, { ...onS2, background: { ...liveBg, source: "override" } }, p)
        .source,
    ).toBe("override");
    expect(viewBackground(pres, null, onS2, p)).toBe(defaultEffectiveBackground);
  });
});

describe("cards", () => {
  it('shows the group or "Media slide" for a placeholder next text', () => {
    expect(nextUpText(null, "Chorus")).toBeNull();
    expect(nextUpText("[video]", null)).toBe("Media slide");
    expect(nextUpText("", "Chorus")).toBe("Chorus");
    expect(nextUpText("Amazing grace", "Verse")).toBe("Amazing grace");
  });

  // Office writes Symbol's and Wingdings' bullets, LibreOffice OpenSymbol's, as private-use
  // characters that no font of the pages draws: they show as plain bullets.
  it.each([
    ["\uF0B7 First point\n\uF0B7 Second point", "\u2022 First point\n\u2022 Second point"],
    ["  \uF0A7 Indented\n\uE00C Open", "  \u2022 Indented\n\u2022 Open"],
    ["\u2022 Already plain\n- Dash", "\u2022 Already plain\n- Dash"],
    ["Price \uF0E0 stays inside a line", "Price \uF0E0 stays inside a line"],
  ])("shows the deck's bullets of %j with a glyph the fonts have", (text, shown) => {
    expect(nextUpText(text, "Slide 2")).toBe(shown);
  });

  it("opens the popover above a card near the bottom and keeps it 8 px inside", () => {
    const below = placePopover(
      { left: 100, top: 100, width: 160, height: 90 },
      { width: 320, height: 200 },
      1366,
      768,
    );
    expect(below).toEqual({ left: 20, top: 196, width: 320, height: 200 });
    const above = placePopover(
      { left: 600, top: 700, width: 160, height: 50 },
      { width: 320, height: 200 },
      1366,
      768,
    );
    expect(above.top).toBe(494);
    const tall = placePopover(
      { left: 0, top: 10, width: 800, height: 600 },
      { width: 1600, height: 1200 },
      1366,
      768,
    );
    expect(tall.left).toBe(8);
    expect(tall.top).toBe(8);
    expect(resizedPopover({ width: 300, height: 220 }, -100, 900, 1366, 768)).toEqual({
      width: 280,
      height: 560,
    });
  });
});

describe("global keys", () => {
  const key = (k: string, target: EventTarget = document.body) => {
    const event = new KeyboardEvent("keydown", { key: k });
    Object.defineProperty(event, "target", { value: target });
    return event;
  };
  const on = { hotkeysEnabled: true, bibleMode: false };
  it.each([
    [" ", 0],
    ["ArrowRight", 0],
    ["ArrowDown", 0],
    ["PageDown", 0],
    ["ArrowLeft", 1],
    ["ArrowUp", 1],
    ["PageUp", 1],
  ])("%j steps the live output", (k, row) => {
    expect(matchingRows(key(k), TRANSPORT_ROWS, on)).toEqual([TRANSPORT_ROWS[row]]);
  });

  it("stays off before the splash has gone, in Bible mode and in text fields", () => {
    expect(
      matchingRows(key(" "), TRANSPORT_ROWS, { hotkeysEnabled: false, bibleMode: false }),
    ).toEqual([]);
    expect(
      matchingRows(key(" "), TRANSPORT_ROWS, { hotkeysEnabled: true, bibleMode: true }),
    ).toEqual([]);
    expect(matchingRows(key(" ", document.createElement("input")), TRANSPORT_ROWS, on)).toEqual([]);
    expect(matchingRows(key("a"), TRANSPORT_ROWS, on)).toEqual([]);
  });
});
