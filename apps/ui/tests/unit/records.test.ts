import { describe, expect, it } from "vitest";
import {
  finite,
  flag,
  keptOrNone,
  listKeeping,
  oneOf,
  optional,
  orElse,
  readOr,
  record,
  text,
} from "../../src/api/readers";
import type { Reader } from "../../src/api/readers";
import { readAudienceView } from "../../src/audience/audienceState";
import { liveSnapshot } from "../../src/console/store/checks";
import { readLanMessage } from "../../src/lan/lanFeed";
import { snapshot } from "./consoleFixtures";

describe("record readers", () => {
  it.each<[string, Reader<unknown>, unknown, unknown]>([
    ["text", text, "a", "a"],
    ["text refuses a number", text, 1, undefined],
    ["a number", finite, 1.5, 1.5],
    ["a number refuses text", finite, "1", undefined],
    ["a number refuses NaN", finite, Number.NaN, undefined],
    ["a number refuses infinity", finite, Number.POSITIVE_INFINITY, undefined],
    ["flag", flag, false, false],
    ["flag refuses 0", flag, 0, undefined],
    ["oneOf", oneOf("a", "b"), "b", "b"],
    ["oneOf refuses another text", oneOf("a", "b"), "c", undefined],
    ["optional reads null as null", optional(text), null, null],
    ["optional reads a missing value as null", optional(text), undefined, null],
    ["optional still checks a value", optional(text), 5, undefined],
    ["orElse", orElse(finite, 7), "x", 7],
    ["a kept list drops the items that fail", listKeeping(finite), [1, "2", 3, null], [1, 3]],
    ["a kept list refuses what is no list", listKeeping(finite), { 0: 1 }, undefined],
    ["a kept-or-none list is empty for what is no list", keptOrNone(finite), "x", []],
  ])("%s", (_name, reader, value, expected) => {
    expect(readOr(value, reader)).toEqual(expected);
  });

  it("keeps a record's known fields only and refuses it when one field fails", () => {
    const point = record<{ x: number; label: string | null }>({ x: finite, label: optional(text) });
    expect(readOr({ x: 1, extra: true }, point)).toEqual({ x: 1, label: null });
    expect(readOr({ x: "1", label: "a" }, point)).toBeUndefined();
    expect(readOr([1], point)).toBeUndefined();
    expect(readOr(null, point)).toBeUndefined();
  });
});

// One payload as each page takes it: the console from "live://state", the audience page from
// "live://audience", the LAN pages from their feed's state message.
function everyPage(looks: Record<string, unknown>) {
  const console = readOr({ ...JSON.parse(JSON.stringify(snapshot())), ...looks }, liveSnapshot);
  const audience = readAudienceView({ blackout: false, slideCleared: false, seq: 1, ...looks });
  const lan = readLanMessage(
    JSON.stringify({
      type: "state",
      payload: {
        blackout: false,
        slideCleared: false,
        audienceJson: { blackout: false, slideCleared: false, seq: 1, ...looks },
      },
    }),
  )?.audience;
  return { console, audience, lan };
}

describe("every page reads a record alike", () => {
  const overlay = {
    id: "ok",
    name: "Welcome",
    kind: "text",
    enabled: true,
    xPct: 5,
    yPct: 82,
    wPct: 90,
    hPct: 12,
    opacity: 100,
    mediaId: null,
    mediaUrl: null,
    text: "Welcome",
    fontSizePt: 28,
    color: "#ffffff",
    backgroundColor: "#000000",
    backgroundOpacity: 60,
    align: "center",
    bold: true,
  };
  const without = (key: string) =>
    Object.fromEntries(Object.entries(overlay).filter(([k]) => k !== key));

  it.each<[string, Record<string, unknown>[], string[]]>([
    ["a whole overlay is kept", [overlay], ["ok"]],
    ["an overlay without a name is dropped", [{ ...without("name"), id: "x" }, overlay], ["ok"]],
    [
      "an overlay without an opacity is dropped",
      [{ ...without("opacity"), id: "x" }, overlay],
      ["ok"],
    ],
    ["an overlay with a null opacity is dropped", [{ ...overlay, id: "x", opacity: null }], []],
    ["optional fields may be left out", [{ ...without("text"), id: "bare" }], ["bare"]],
    ["an optional field of the wrong type drops it", [{ ...overlay, id: "x", color: 1 }], []],
  ])("%s", (_name, list, ids) => {
    const { console, audience, lan } = everyPage({ overlays: list });
    expect(console?.overlays.map((o) => o.id)).toEqual(ids);
    expect(audience?.overlays).toEqual(console?.overlays);
    expect(lan?.overlays).toEqual(console?.overlays);
  });

  it("takes the same scene, background and text style", () => {
    const looks = {
      background: {
        background: { kind: "color", ref: "#102030", dim: "10", blur: 0, fit: "cover" },
        mediaUrl: null,
        mediaKind: null,
        source: "song",
      },
      textStyle: { style: { sizeRem: 5, align: "middle", uppercase: true }, source: "song" },
      scene: {
        backgroundColor: 7,
        elements: [
          { kind: "text", xPct: 0, yPct: 0, wPct: 50, hPct: 20, fillColor: 3, paragraphs: [] },
          {
            kind: "text",
            xPct: 0,
            yPct: 50,
            wPct: 50,
            hPct: 20,
            paragraphs: [
              { bullet: 2, runs: [{ text: "x" }] },
              { runs: [{ text: "Hi", color: 1 }] },
            ],
          },
        ],
      },
    };
    const { console, audience, lan } = everyPage(looks);
    const liveScene = readOr(
      {
        ...JSON.parse(JSON.stringify(snapshot())),
        cues: { flatSlides: [], liveScene: looks.scene },
      },
      liveSnapshot,
    )?.cues.liveScene;
    expect(audience?.scene).toEqual(liveScene);
    expect(lan?.scene).toEqual(liveScene);
    // The element with a bad fill, the paragraph with a bad marker, the run with a bad colour
    // go; the scene's own background colour is filled in.
    expect(liveScene).toEqual({
      backgroundColor: null,
      backgroundImageUrl: null,
      fontScale: null,
      elements: [
        {
          kind: "text",
          xPct: 0,
          yPct: 50,
          wPct: 50,
          hPct: 20,
          fillColor: null,
          imageUrl: null,
          verticalAlign: null,
          paragraphs: [{ align: "left", bullet: null, runs: [] }],
        },
      ],
    });
    for (const page of [audience, lan]) {
      expect(page?.background).toEqual(console?.background);
      expect(page?.textStyle).toEqual(console?.textStyle);
    }
    // A dim given as text makes the background unreadable; an unknown alignment takes the
    // default; a style without a text case leaves it to the upper-case flag.
    expect(console?.background.source).toBe("void");
    expect(console?.textStyle.style.align).toBe("center");
    expect(console?.textStyle.style.textCase).toBeNull();
  });
});
