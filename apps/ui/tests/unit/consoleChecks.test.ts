import { describe, expect, it } from "vitest";
import {
  bootStatus,
  check,
  liveSnapshot,
  readOr,
  slideTextStyle,
  songPresentation,
} from "../../src/console/store/checks";
import { ProgramView as programView } from "../../src/api/wire/records";
import { defaultSlideTextStyle } from "../../src/render/textStyle";
import { presentation, program, snapshot } from "./consoleFixtures";

const clone = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T;

describe("live snapshot check", () => {
  it("takes a whole snapshot", () => {
    const value = clone(snapshot({ seq: 7 }));
    expect(readOr(value, liveSnapshot)?.state.seq).toBe(7);
  });

  it.each([
    ["no object", () => "x", "value: expected an object"],
    [
      "a missing state",
      (s: Record<string, unknown>) => ({ ...s, state: undefined }),
      "value: missing field `state`",
    ],
    [
      "a text entry index",
      (s: Record<string, unknown>) => ({
        ...s,
        state: { ...(s.state as object), entryIndex: "1" },
      }),
      'state.entryIndex: invalid type: string "1", expected u64',
    ],
    [
      "a negative seq",
      (s: Record<string, unknown>) => ({ ...s, state: { ...(s.state as object), seq: -1 } }),
      "state.seq: invalid value: integer `-1`, expected u64",
    ],
    [
      "an entry without id",
      (s: Record<string, unknown>) => ({ ...s, entries: [{ songId: "a", songTitle: "t" }] }),
      "entries[0]: missing field `id`",
    ],
    [
      "no text style object",
      (s: Record<string, unknown>) => ({ ...s, textStyle: null }),
      "textStyle: expected an object",
    ],
    [
      "a cue slide without text",
      (s: Record<string, unknown>) => ({
        ...s,
        cues: { flatSlides: [{ flatIndex: 0, lyricGroupIndex: 0, lyricSlideIndex: 0 }] },
      }),
      "cues.flatSlides[0]: missing field `text`",
    ],
  ])("refuses %s, naming the place", (_name, change, message) => {
    const result = check(
      change(clone(snapshot()) as unknown as Record<string, unknown>),
      liveSnapshot,
    );
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.error.message).toBe(message);
  });

  it("repairs the looks instead of refusing the snapshot", () => {
    const value = {
      ...clone(snapshot()),
      background: { background: { kind: "bogus", ref: 3 } },
      textStyle: { style: { sizeRem: "big", color: "#fff", textCase: "shouting" }, source: 1 },
      overlays: [
        { id: "o" },
        {
          id: "ok",
          name: "Logo",
          kind: "text",
          enabled: true,
          xPct: 1,
          yPct: 2,
          wPct: 3,
          hPct: 4,
          opacity: 90,
        },
      ],
      cues: { flatSlides: [], liveScene: { elements: "none" } },
    };
    const read = readOr(value, liveSnapshot)!;
    expect(read.background.source).toBe("void");
    expect(read.textStyle.style.sizeRem).toBe(defaultSlideTextStyle.sizeRem);
    expect(read.textStyle.style.color).toBe("#fff");
    expect(read.textStyle.style.textCase).toBeNull();
    expect(read.textStyle.source).toBe("default");
    expect(read.overlays.map((o) => o.id)).toEqual(["ok"]);
    expect(read.cues.liveScene).toBeNull();
  });

  it("keeps only well-formed scene elements, paragraphs and runs", () => {
    const scene = {
      elements: [
        {
          kind: "shape",
          xPct: 0,
          yPct: 0,
          wPct: 10,
          hPct: 10,
          paragraphs: [{ runs: [{ text: "hi" }, { bold: true }] }],
        },
        { kind: "shape", xPct: "0" },
      ],
    };
    const read = readOr(
      { ...clone(snapshot()), cues: { flatSlides: [], liveScene: scene } },
      liveSnapshot,
    )!;
    expect(read.cues.liveScene?.elements).toHaveLength(1);
    expect(read.cues.liveScene?.elements[0].paragraphs[0]).toEqual({
      align: "left",
      bullet: null,
      runs: [
        {
          text: "hi",
          fontSizePt: null,
          fontFamily: null,
          bold: false,
          italic: false,
          color: null,
          highlightColor: null,
        },
      ],
    });
  });
});

describe("other records", () => {
  it("refuses a program whose entries are not whole and keeps the extra entry fields", () => {
    expect(check({ ...program(), entries: [{ id: 1 }] }, programView).ok).toBe(false);
    expect(check({ ...program(), updatedAt: 1.5 }, programView).ok).toBe(false);
    expect(readOr(clone(program()), programView)?.entries[1]).toMatchObject({
      id: "e2",
      position: 1,
    });
  });

  it("reads a presentation and refuses one whose slides are unreadable", () => {
    const pres = clone(presentation("s1"));
    expect(readOr(pres, songPresentation)?.flatSlides).toHaveLength(4);
    expect(check({ ...pres, flatSlides: [{ text: 1 }] }, songPresentation).ok).toBe(false);
  });

  it("fills every field of a text style", () => {
    expect(slideTextStyle("nope", "")).toEqual({ ...defaultSlideTextStyle, textCase: null });
    expect(slideTextStyle({ weight: 700, textCase: "title" }, "")).toMatchObject({
      weight: 700,
      textCase: "title",
    });
  });

  it.each([
    [{ kind: "pending" }, { kind: "pending" }],
    [
      { kind: "ready", serviceInProgress: true },
      { kind: "ready", serviceInProgress: true },
    ],
    [{ kind: "ready" }, { kind: "ready", serviceInProgress: false }],
    [
      { kind: "error", message: "database open failed: x" },
      { kind: "error", message: "database open failed: x" },
    ],
    [{ kind: "error" }, undefined],
    [{ kind: "later" }, undefined],
    [null, undefined],
  ])("boot status %j reads as %j", (value, expected) => {
    expect(readOr(value, bootStatus)).toEqual(expected);
  });
});
