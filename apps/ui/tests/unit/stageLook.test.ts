import { describe, expect, it } from "vitest";
import type { MediaItemView, SongBackgroundPayload } from "../../src/api/types";
import {
  colorBackground,
  effectiveBackgroundFor,
  mediaBackground,
  presetBackground,
} from "../../src/render/backgrounds";
import { defaultSlideTextStyle } from "../../src/render/textStyle";
import type { DraftState, Look } from "../../src/console/stageLook/draftRules";
import {
  TEXT_PRESETS,
  VOID_BACKGROUND,
  draftReducer,
  initialDraft,
  liveLook,
  previewLook,
  validateThemeName,
  withTextCase,
} from "../../src/console/stageLook/draftRules";
import {
  DRAG_MIN,
  dragHeight,
  dragMax,
  draggedPreview,
  fitPreview,
} from "../../src/console/stageLook/previewLayout";
import {
  backgroundTileActive,
  currentTileBackground,
  customTileActive,
  mediaCaption,
  mediaMatches,
  mediaTileActive,
  previewContent,
  previewReadyKey,
  themeTileActive,
} from "../../src/console/stageLook/tileRules";
import { presentation, program, snapshot } from "./consoleFixtures";

const navy = { ...presetBackground("navy"), dim: 20, blur: 2 };
const bold = TEXT_PRESETS[1].style;
const live = (background: SongBackgroundPayload, style = defaultSlideTextStyle) =>
  snapshot(
    {},
    {
      background: effectiveBackgroundFor(background, "live_override", []),
      textStyle: { style, source: "live_override" },
    },
  );
const look = (background: SongBackgroundPayload, textStyle = defaultSlideTextStyle): Look => ({
  background,
  textStyle,
});
const image: MediaItemView = {
  id: "m1",
  kind: "image",
  sha256: "abc123",
  url: "http://velto-media.localhost/m1",
  bytes: 1572864,
  mime: "image/png",
};

describe("stage-look draft", () => {
  it("starts from the live look, filling dim, blur and fit, or the void preset", () => {
    expect(liveLook(null)).toEqual(look(VOID_BACKGROUND));
    const partial = snapshot(
      {},
      {
        background: {
          background: { kind: "color", ref: "#112233", dim: 0, blur: 0, fit: "cover" },
          mediaUrl: null,
          mediaKind: null,
          source: "live",
        },
      },
    );
    expect(liveLook(partial).background).toEqual({
      kind: "color",
      ref: "#112233",
      dim: 0,
      blur: 0,
      fit: "cover",
    });
  });

  it("becomes dirty on every patch, and a patch ends a clear request", () => {
    let d = initialDraft(look(navy));
    d = draftReducer(d, { type: "backgroundOverrideCleared" });
    expect(d).toMatchObject({ dirty: true, clearBackgroundOverride: true });
    expect(d.background).toEqual({ ...VOID_BACKGROUND, dim: 20, blur: 2 });
    d = draftReducer(d, { type: "backgroundPatched", background: colorBackground("#000000") });
    expect(d.clearBackgroundOverride).toBe(false);
    d = draftReducer(d, { type: "textStyleOverrideCleared" });
    expect([d.textStyle, d.clearTextStyleOverride]).toEqual([defaultSlideTextStyle, true]);
    d = draftReducer(d, { type: "dimBlurSet", dim: 40, blur: 8 });
    expect(d.background).toMatchObject({ kind: "color", dim: 40, blur: 8 });
  });

  it("clears the background override onto the song's default with the draft's dim and blur", () => {
    let d: DraftState = { ...initialDraft(look(navy)), songBackground: colorBackground("#223344") };
    d = draftReducer(d, { type: "backgroundOverrideCleared" });
    expect(d.background).toMatchObject({ kind: "color", ref: "#223344", dim: 20, blur: 2 });
  });

  it("reverts to the song's defaults (missing ones from the live look), else to the live look", () => {
    const liveNow = look(presetBackground("ember"), bold);
    let d: DraftState = {
      ...initialDraft(look(navy)),
      songBackground: { kind: "color", ref: "#101010", dim: 0, blur: 0, fit: "cover" },
    };
    d = draftReducer(draftReducer(d, { type: "dimBlurSet", dim: 5, blur: 0 }), {
      type: "reverted",
      live: liveNow,
    });
    expect(d).toMatchObject({ dirty: false, textStyle: bold });
    expect(d.background).toEqual({ kind: "color", ref: "#101010", dim: 0, blur: 0, fit: "cover" });
    d = draftReducer(
      { ...d, songBackground: null, dirty: true },
      { type: "reverted", live: liveNow },
    );
    expect(d.background.ref).toBe("ember");
  });

  it("follows live changes only while clean and with no song selected", () => {
    const clean = initialDraft(look(navy));
    const next = look(presetBackground("dawn"));
    expect(
      draftReducer(clean, { type: "liveChanged", live: next, songSelected: false }).background.ref,
    ).toBe("dawn");
    expect(draftReducer(clean, { type: "liveChanged", live: next, songSelected: true })).toBe(
      clean,
    );
    const dirty = draftReducer(clean, { type: "dimBlurSet", dim: 1, blur: 1 });
    expect(draftReducer(dirty, { type: "liveChanged", live: next, songSelected: false })).toBe(
      dirty,
    );
  });

  it("takes the song's defaults as a clean draft when they load", () => {
    const d = draftReducer(
      draftReducer(initialDraft(look(navy)), { type: "dimBlurSet", dim: 9, blur: 9 }),
      {
        type: "songDefaultsLoaded",
        background: { kind: "preset", ref: "mist", dim: 0, blur: 0, fit: "cover" },
        textStyle: null,
        live: look(navy, bold),
      },
    );
    expect(d).toMatchObject({ dirty: false, textStyle: bold, songTextStyle: null });
    expect(d.background).toEqual({ kind: "preset", ref: "mist", dim: 0, blur: 0, fit: "cover" });
  });

  it("previews the draft when dirty, else the song default, else the live background", () => {
    const liveSnap = live(navy, bold);
    const clean = initialDraft(look(navy, bold));
    expect(previewLook(clean, liveSnap, []).background).toBe(liveSnap.background);
    expect(previewLook(clean, liveSnap, []).textStyle).toBe(bold);

    const withSong: DraftState = {
      ...clean,
      songBackground: mediaBackground("m1"),
      songTextStyle: defaultSlideTextStyle,
    };
    const song = previewLook(withSong, liveSnap, [image]);
    expect(song).toMatchObject({ mediaKind: "image", textStyle: defaultSlideTextStyle });
    expect(song.background?.source).toBe("song_default");

    const cleared = draftReducer(withSong, { type: "backgroundOverrideCleared" });
    const shown = previewLook(
      draftReducer(cleared, { type: "textStyleOverrideCleared" }),
      liveSnap,
      [image],
    );
    expect(shown.background).toMatchObject({ source: "song_default", background: { ref: "m1" } });
    expect(shown.textStyle).toBe(defaultSlideTextStyle);

    const draft = draftReducer(clean, {
      type: "backgroundPatched",
      background: colorBackground("#abcdef"),
    });
    expect(previewLook(draft, liveSnap, []).background).toMatchObject({ source: "draft" });
  });
});

describe("theme names", () => {
  it.each([
    ["   ", { ok: false, message: "Name is required" }],
    ["x".repeat(81), { ok: false, message: "Name must be at most 80 characters" }],
    [`  ${"y".repeat(80)}  `, { ok: true, name: "y".repeat(80) }],
    [" Sunday Warm Gold ", { ok: true, name: "Sunday Warm Gold" }],
  ])("%j gives %j", (name, result) => {
    expect(validateThemeName(name)).toEqual(result);
  });
});

describe("text presets and cases", () => {
  it("replaces the whole style and keeps uppercase in step with the case", () => {
    expect(TEXT_PRESETS.map((p) => p.id)).toEqual(["classic", "bold_impact", "soft", "outline"]);
    expect(TEXT_PRESETS[3].style).toMatchObject({
      shadowEnabled: false,
      outlineEnabled: true,
      outlineWidthPx: 3,
      weight: 600,
    });
    expect(withTextCase(defaultSlideTextStyle, "uppercase")).toMatchObject({
      textCase: "uppercase",
      uppercase: true,
    });
    expect(withTextCase({ ...defaultSlideTextStyle, uppercase: true }, "title").uppercase).toBe(
      false,
    );
  });
});

describe("tiles", () => {
  const black = colorBackground("#0a0a0a");

  it("shows Black and Custom active with black on air, comparing with the slider values", () => {
    const current = currentTileBackground({ dirty: false, background: navy }, live(black));
    expect(backgroundTileActive(black, current, 0, 0)).toBe(true);
    expect(customTileActive(current)).toBe(true);
    expect(backgroundTileActive(colorBackground("#f5f5f5"), current, 0, 0)).toBe(false);
  });

  it("keeps a preset tile active while the Dim slider moves", () => {
    const moved = { ...presetBackground("navy"), dim: 35, blur: 0 };
    const current = currentTileBackground({ dirty: true, background: moved }, null);
    expect(backgroundTileActive(presetBackground("navy"), current, 35, 0)).toBe(true);
    expect(backgroundTileActive(presetBackground("ember"), current, 35, 0)).toBe(false);
  });

  it("matches media by id and dim and blur; themes by background and the same text style", () => {
    const current = { ...mediaBackground("m1"), dim: 10, blur: 2 };
    expect(mediaTileActive("m1", current, 10, 2)).toBe(true);
    expect(mediaTileActive("m1", current, 10, 3)).toBe(false);
    const theme = { id: "t", name: "T", background: mediaBackground("m1"), textStyle: bold };
    expect(themeTileActive(theme, current, bold, 10, 2)).toBe(true);
    expect(themeTileActive(theme, current, defaultSlideTextStyle, 10, 2)).toBe(false);
  });

  it("filters media by id or hash and captions the size in MB", () => {
    expect(mediaMatches(image, " ABC ")).toBe(true);
    expect(mediaMatches(image, "zz")).toBe(false);
    expect(mediaCaption(image)).toBe("image · 1.5 MB");
    expect(mediaCaption({ ...image, kind: "video", bytes: Number.NaN })).toBe("video · ? MB");
  });
});

describe("preview content", () => {
  const prog = program("p1", ["s1", "s2"]);

  it("shows the first slide of a selected song that is not on air", () => {
    const c = previewContent(presentation("s2"), snapshot({ entryIndex: 0, blackout: true }), prog);
    expect(c).toEqual({
      title: "PREVIEW · Song s2",
      text: "Verse 1 line 1",
      blackout: false,
      cleared: false,
    });
  });

  it("shows the live cue for the song on air, with its blackout or cleared slide", () => {
    const on = (state: object) => previewContent(presentation("s1"), snapshot(state), prog);
    expect(on({})).toMatchObject({ text: "a", blackout: false });
    expect(on({ blackout: true })).toMatchObject({ text: "Praise\nHis name", blackout: true });
    expect(on({ slideCleared: true })).toMatchObject({ cleared: true, blackout: false });
  });

  it("shows the sample text without a song or with a blank cue, titled LIVE PREVIEW", () => {
    const blank = snapshot(
      {},
      { cues: { liveText: "  ", presentationGroups: [], flatSlides: [] } },
    );
    expect(previewContent(null, blank, prog)).toEqual({
      title: "LIVE PREVIEW",
      text: "Praise\nHis name",
      blackout: false,
      cleared: false,
    });
  });

  it("keys the ready notice by the measures and whether a snapshot is there", () => {
    const m = {
      width: 640,
      height: 360,
      frameW: 640,
      frameH: 360,
      stageW: 640,
      stageH: 360,
      scale: 0.5714,
    };
    expect(previewReadyKey(m, false)).toBe("640:360:640:360:0.5714:0");
    expect(previewReadyKey(m, true)).not.toBe(previewReadyKey(m, false));
  });
});

describe("window preview sizing", () => {
  it.each([
    [0, 500, { width: 0, height: 0 }],
    [800, 1000, { width: 800, height: 450 }],
    [1600, 700, { width: 622, height: 350 }],
    [1000, 600, { width: 533, height: 300 }],
    [1000, 1000, { width: 889, height: 500 }],
  ])("fits a pane of %i × %i", (w, h, size) => {
    const got = fitPreview(w, h);
    expect(got.height).toBeCloseTo(size.height);
    expect(got.width).toBeCloseTo(size.width);
  });

  it("keeps a dragged height between 110 and the pane height less 268, at most the pane wide", () => {
    expect(dragMax(0)).toBe(720 - 268);
    expect(dragMax(300)).toBe(DRAG_MIN);
    expect(draggedPreview(dragHeight(null, -500), 1000, 800)).toEqual({ width: 196, height: 110 });
    expect(draggedPreview(dragHeight(300, 1000), 1000, 800)).toEqual({ width: 946, height: 532 });
    expect(draggedPreview(500, 400, 1000)).toEqual({ width: 400, height: 500 });
  });
});
