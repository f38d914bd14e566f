import { describe, expect, it } from "vitest";
import { audienceNumber, audienceWindowChanged } from "../../src/console/store/outputWindows";
import { programFileErrorMessage } from "../../src/console/store/programFiles";
import { replaceSlideText } from "../../src/console/store/replaceSlideText";
import {
  effectiveHiddenKeys,
  entryIndexForSong,
  isEntryLive,
  isGenericSectionName,
  nextEntryIndexOf,
  sectionJumpTarget,
  slideStateFor,
  songSections,
  visibleFlatIndices,
} from "../../src/console/store/showRules";
import { presentation, program, snapshot } from "./consoleFixtures";

describe("slide states", () => {
  const p = program();
  // Live on the last slide (2) of entry 1, next on slide 0 of entry 2.
  const live = snapshot({ entryIndex: 1, slideIndex: 2, nextEntryIndex: 2, nextSlideIndex: 0 });
  it.each([
    ["an earlier entry", 0, 2, "played"],
    ["the first slide of the live entry", 1, 0, "played"],
    ["the live slide", 1, 2, "live"],
    ["a slide of the next entry, although it is the next slide", 2, 0, "idle"],
  ])("%s is %s", (_name, entry, flat, expected) => {
    expect(slideStateFor(live, p, entry, flat)).toBe(expected);
  });

  it("marks the next slide of the live entry and leaves later ones idle", () => {
    const s = snapshot({ entryIndex: 0, slideIndex: 1, nextEntryIndex: 0, nextSlideIndex: 2 });
    expect([0, 1, 2, 3].map((f) => slideStateFor(s, p, 0, f))).toEqual([
      "played",
      "live",
      "next",
      "idle",
    ]);
  });

  it("shows no live slide during blackout or with the slide cleared, but keeps the next", () => {
    for (const flag of ["blackout", "slideCleared"] as const) {
      const s = snapshot({ slideIndex: 1, nextSlideIndex: 2, [flag]: true });
      expect([0, 1, 2].map((f) => slideStateFor(s, p, 0, f))).toEqual(["idle", "idle", "next"]);
    }
  });

  it("is idle everywhere while the snapshot belongs to another program or is missing", () => {
    expect(slideStateFor(snapshot({}, { programId: "other" }), p, 0, 0)).toBe("idle");
    expect(slideStateFor(null, p, 0, 0)).toBe("idle");
  });
});

describe("sections", () => {
  it("gives one chip per group name with the repeat count, in order of first appearance", () => {
    const pres = presentation("s", [
      ["Verse 1", 1],
      ["Chorus", 2],
      ["Verse 2", 1],
      ["Chorus", 2],
      ["Section 3", 1],
      ["Chorus", 1],
    ]);
    const sections = songSections(pres.groups, pres.flatSlides);
    expect(sections.map((s) => [s.key, s.count, s.flatIndices, s.runIndices])).toEqual([
      ["Verse 1", 1, [0], [0]],
      ["Chorus", 3, [1, 2, 4, 5, 7], [1, 3, 5]],
      ["Verse 2", 1, [3], [2]],
    ]);
    expect(sections[1].color).toBe("#ff5c93");
    expect(sections[1].firstFlatIndex).toBe(1);
  });

  it("builds the sections from the groups when there are no flat slides", () => {
    const pres = presentation("s", [
      ["Verse", 2],
      ["Blank", 0],
      ["Chorus", 1],
    ]);
    expect(songSections(pres.groups, []).map((s) => [s.key, s.flatIndices])).toEqual([
      ["Verse", [0, 1]],
      ["Chorus", [2]],
    ]);
  });

  it.each([
    ["Section", true],
    [" section 12 ", true],
    ["Section12", true],
    ["Sections", false],
    ["Chorus", false],
  ])("%j is generic: %s", (name, expected) => {
    expect(isGenericSectionName(name)).toBe(expected);
  });

  it("lists the visible slides without the hidden groups", () => {
    const pres = presentation("s", [
      ["Verse", 2],
      ["Chorus", 2],
      ["Verse", 1],
    ]);
    expect(visibleFlatIndices(pres.groups, new Set())).toEqual([0, 1, 2, 3, 4]);
    expect(visibleFlatIndices(pres.groups, new Set(["Verse"]))).toEqual([2, 3]);
  });

  it("never hides the section that holds the slide on air", () => {
    const pres = presentation("s", [
      ["Verse", 2],
      ["Chorus", 2],
    ]);
    const hidden = new Set(["Chorus", "Verse"]);
    expect([...effectiveHiddenKeys(hidden, pres.groups, pres.flatSlides, 3)]).toEqual(["Verse"]);
    expect(effectiveHiddenKeys(hidden, pres.groups, pres.flatSlides, null)).toBe(hidden);
  });

  it("jumps to the first slide of a section at or after the reference, else its last", () => {
    const section = { firstFlatIndex: 1, flatIndices: [1, 2, 5, 6] };
    expect(sectionJumpTarget(section, null)).toBe(1);
    expect(sectionJumpTarget(section, 3)).toBe(5);
    expect(sectionJumpTarget(section, 6)).toBe(6);
    expect(sectionJumpTarget(section, 9)).toBe(6);
  });
});

describe("entries", () => {
  const p = program("p1", ["a", "b", "a"]);
  it("finds the entry that presents a song", () => {
    expect(entryIndexForSong(p, "a", 2)).toBe(2);
    expect(entryIndexForSong(p, "a", 1)).toBe(0);
    expect(entryIndexForSong(p, "zzz", 1)).toBe(1);
    expect(entryIndexForSong(null, "a", 1)).toBe(1);
  });

  it("names the next playlist entry", () => {
    expect(nextEntryIndexOf(snapshot({ entryIndex: 0, nextEntryIndex: 2 }), 3)).toBe(2);
    expect(nextEntryIndexOf(snapshot({ entryIndex: 1, nextEntryIndex: 1 }), 3)).toBe(2);
    expect(nextEntryIndexOf(snapshot({ entryIndex: 2, nextEntryIndex: 2 }), 3)).toBeNull();
    expect(nextEntryIndexOf(null, 3)).toBeNull();
    expect(nextEntryIndexOf(snapshot(), 0)).toBeNull();
  });

  it("knows the live entry of the open program only", () => {
    expect(isEntryLive("p1", snapshot({ entryIndex: 1 }), 1)).toBe(true);
    expect(isEntryLive("p2", snapshot({ entryIndex: 1 }), 1)).toBe(false);
    expect(isEntryLive(null, snapshot(), 0)).toBe(false);
  });
});

describe("slide text replacement", () => {
  const lyrics = "[Verse 1]\na\nb\n\nc\nd\n\n[Chorus]\ne\nf";
  it.each([
    ["replaces one slide", 0, 1, "x\ny", "[Verse 1]\na\nb\n\nx\ny\n\n[Chorus]\ne\nf"],
    [
      "makes two slides of two paragraphs",
      1,
      0,
      "x\n\ny",
      "[Verse 1]\na\nb\n\nc\nd\n\n[Chorus]\nx\n\ny",
    ],
    ["removes a slide edited to blank text", 0, 0, "  \n", "[Verse 1]\nc\nd\n\n[Chorus]\ne\nf"],
  ])("%s", (_name, group, slide, text, expected) => {
    expect(replaceSlideText(lyrics, 2, group, slide, text)).toBe(expected);
  });

  it("gives lyrics without a header a Verse 1 header", () => {
    expect(replaceSlideText("one\ntwo", 2, 0, 0, "word")).toBe("[Verse 1]\nword");
  });

  it("cuts long blocks into slides of the given line count and keeps CRLF lyrics", () => {
    expect(replaceSlideText("[V]\r\n1\r\n2\r\n3", 2, 0, 1, "x")).toBe("[V]\n1\n2\n\nx");
  });

  it("refuses positions outside the lyrics", () => {
    expect(() => replaceSlideText(lyrics, 2, 5, 0, "x")).toThrow("group index out of range");
    expect(() => replaceSlideText(lyrics, 2, 1, 1, "x")).toThrow("slide index out of range");
  });
});

describe("program file messages", () => {
  it.each([
    ["export cancelled", null],
    ["invalid archive: bad zip", "This program file is invalid or corrupt."],
    ["unsupported format version 9", "This program file uses an unsupported format version."],
    ["media checksum mismatch", "This program file is missing media or failed validation."],
    ["missing media file a.png", "This program file is missing media or failed validation."],
    ["unexpected archive entry: x", "This program file contains unsafe or unexpected entries."],
    ["bad path in archive", "This program file contains unsafe or unexpected entries."],
    ["disk full", "disk full"],
  ])("%j shows %j", (error, shown) => {
    expect(programFileErrorMessage(error)).toBe(shown);
  });

  it("reads an error object's message and falls back for other values", () => {
    expect(programFileErrorMessage(new Error("corrupt data"))).toBe(
      "This program file is invalid or corrupt.",
    );
    expect(programFileErrorMessage(42)).toBe("Program file operation failed");
  });
});

describe("audience windows", () => {
  it("reads the window number from the label", () => {
    expect(audienceNumber("audience-2")).toBe(2);
    expect(audienceNumber("audience-x")).toBeNull();
    expect(audienceNumber("audience-")).toBeNull();
    expect(audienceNumber("stage-look")).toBeNull();
  });

  it("adds an opened window once, in order, and drops a closed one", () => {
    const start = { openAudienceMonitors: [0, 3], audienceOpen: true };
    const once = audienceWindowChanged(start, "audience-2", true);
    expect(once.openAudienceMonitors).toEqual([0, 2, 3]);
    expect(audienceWindowChanged(once, "audience-2", true).openAudienceMonitors).toEqual([0, 2, 3]);
    const closed = audienceWindowChanged(
      { openAudienceMonitors: [1], audienceOpen: true },
      "audience-1",
      false,
    );
    expect(closed).toEqual({ openAudienceMonitors: [], audienceOpen: false });
  });

  it("keeps the list for a label without a number but follows its open flag", () => {
    expect(
      audienceWindowChanged({ openAudienceMonitors: [0], audienceOpen: true }, "audience-a", false),
    ).toEqual({
      openAudienceMonitors: [0],
      audienceOpen: false,
    });
  });
});
