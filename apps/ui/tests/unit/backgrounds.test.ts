import { describe, expect, it } from "vitest";
import {
  backgroundPresets,
  colorBackground,
  colorOf,
  dimOpacity,
  effectiveBackgroundFor,
  formatMegabytes,
  fxClassFor,
  mediaBackground,
  mediaKindOf,
  presetBackground,
  sameBackground,
  solidBackgroundPresets,
  stageScaleForWidthRem,
  washClassFor,
} from "../../src/render/backgrounds";
import type { MediaItemView, SongBackgroundPayload } from "../../src/api/types";

describe("presets", () => {
  it("lists the eight animated presets in order and the two solid ones", () => {
    expect(backgroundPresets.map((p) => [p.id, p.label, p.washClass, p.fxClass])).toEqual([
      ["void", "Void", "velto-bg-void", "velto-fx-void"],
      ["navy", "Navy", "velto-bg-navy", "velto-fx-navy"],
      ["signal", "Signal", "velto-bg-signal", "velto-fx-signal"],
      ["mist", "Mist", "velto-bg-mist", "velto-fx-mist"],
      ["aurora", "Aurora", "velto-bg-aurora", "velto-fx-aurora"],
      ["ember", "Ember", "velto-bg-ember", "velto-fx-ember"],
      ["dawn", "Dawn", "velto-bg-dawn", "velto-fx-dawn"],
      ["ocean", "Ocean", "velto-bg-ocean", "velto-fx-ocean"],
    ]);
    expect(solidBackgroundPresets.map((p) => [p.id, p.washClass, p.colorHex, p.fxClass])).toEqual([
      ["black", "velto-bg-solid-black", "#0a0a0a", undefined],
      ["white", "velto-bg-solid-white", "#f5f5f5", undefined],
    ]);
  });

  it.each([
    ["aurora", "velto-bg-aurora", "velto-fx-aurora"],
    ["black", "velto-bg-solid-black", undefined],
    ["custom", "velto-bg-custom", "velto-fx-custom"],
    ["#112233", "velto-bg-void", undefined],
    ["nope", "velto-bg-void", undefined],
  ])("ref %s draws %s with effect %s", (ref, wash, fx) => {
    expect(washClassFor(ref)).toBe(wash);
    expect(fxClassFor(ref)).toBe(fx);
  });
});

describe("background helpers", () => {
  it("builds backgrounds of each kind", () => {
    expect(presetBackground("navy")).toEqual({
      kind: "preset",
      ref: "navy",
      dim: 0,
      blur: 0,
      fit: "cover",
    });
    expect(colorBackground("#AABBCC", 10)).toEqual({
      kind: "color",
      ref: "#aabbcc",
      dim: 10,
      blur: 0,
      fit: "cover",
    });
    expect(mediaBackground("m1", 0, 0, "contain")).toEqual({
      kind: "media",
      ref: "m1",
      dim: 0,
      blur: 0,
      fit: "contain",
    });
  });

  it("compares backgrounds with absent dim, blur and fit at their defaults", () => {
    expect(
      sameBackground(
        { kind: "preset", ref: "void" } as SongBackgroundPayload,
        presetBackground("void"),
      ),
    ).toBe(true);
    expect(sameBackground(presetBackground("void"), { ...presetBackground("void"), dim: 1 })).toBe(
      false,
    );
    expect(
      sameBackground(presetBackground("void"), { ...presetBackground("void"), fit: "contain" }),
    ).toBe(false);
    expect(sameBackground(presetBackground("void"), colorBackground("#000000"))).toBe(false);
  });

  it("finds the address and kind of a media background in the media list", () => {
    const items: MediaItemView[] = [
      {
        id: "m1",
        kind: "video",
        sha256: "x",
        url: "http://velto-media.localhost/m1",
        bytes: 1,
        mime: "video/mp4",
      },
    ];
    expect(effectiveBackgroundFor(mediaBackground("m1"), "song", items)).toEqual({
      background: mediaBackground("m1"),
      mediaUrl: "http://velto-media.localhost/m1",
      mediaKind: "video",
      source: "song",
    });
    expect(effectiveBackgroundFor(mediaBackground("m2"), "song", items).mediaUrl).toBeNull();
    expect(effectiveBackgroundFor(presetBackground("navy"), "override", items)).toEqual({
      background: presetBackground("navy"),
      mediaUrl: null,
      mediaKind: null,
      source: "override",
    });
  });

  it("takes the media kind from the effective background, else from the lookup", () => {
    const lookup = (id: string) => (id === "m1" ? "image" : undefined);
    expect(
      mediaKindOf(
        { background: mediaBackground("m1"), mediaUrl: "u", mediaKind: "video", source: "song" },
        lookup,
      ),
    ).toBe("video");
    expect(
      mediaKindOf(
        { background: mediaBackground("m1"), mediaUrl: "u", mediaKind: null, source: "song" },
        lookup,
      ),
    ).toBe("image");
    expect(
      mediaKindOf(
        { background: presetBackground("m1"), mediaUrl: null, mediaKind: null, source: "song" },
        lookup,
      ),
    ).toBeUndefined();
  });

  it.each([
    [0, 0],
    [100, 0.8],
    [50, 0.5],
    [-5, 0],
    [undefined, 0],
  ])("dim %s draws at opacity %s", (dim, opacity) => {
    expect(dimOpacity(dim)).toBe(opacity);
  });

  it("paints a colour only for #rrggbb", () => {
    expect(colorOf(" #1e3a5f ")).toBe("#1e3a5f");
    expect(colorOf("#fff")).toBeUndefined();
    expect(colorOf("blue")).toBeUndefined();
  });

  it.each([
    [1572864, "1.5"],
    [0, "0.0"],
    [-1, "?"],
    [Number.NaN, "?"],
    [undefined, "?"],
  ])("formatMegabytes(%s) is %s", (bytes, text) => {
    expect(formatMegabytes(bytes)).toBe(text);
  });

  it("scales the 80 rem stage to a width", () => {
    expect(stageScaleForWidthRem(40)).toBe(0.5);
  });
});
