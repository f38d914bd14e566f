import { drawableBullet } from "../../src/render/bulletGlyph";
import { describe, expect, it } from "vitest";
import {
  canvasLength,
  contentFits,
  fittedFontSize,
  fontScaleOf,
  isOnSlide,
  paragraphAlign,
  paragraphPt,
  searchFitFactor,
  textBoxPadding,
  verticalJustify,
} from "../../src/render/pptxLayout";

const box = (xPct: number, yPct: number, wPct: number, hPct: number) => ({
  xPct,
  yPct,
  wPct,
  hPct,
});

describe("text box padding", () => {
  it.each([
    ["overhanging left", box(-10, 10, 50, 50), { top: 4, right: 8, bottom: 4, left: 136 }],
    ["inside the slide", box(10, 10, 50, 50), { top: 4, right: 8, bottom: 4, left: 8 }],
    [
      "overhanging right and bottom",
      box(80, 90, 30, 20),
      { top: 4, right: 136, bottom: 76, left: 8 },
    ],
    ["overhanging top", box(0, -5, 100, 50), { top: 40, right: 8, bottom: 4, left: 8 }],
    ["wholly below the slide", box(0, 100, 50, 20), { top: 4, right: 8, bottom: 4, left: 8 }],
  ])("%s", (_name, el, padding) => {
    expect(textBoxPadding(el)).toEqual(padding);
  });

  it("knows when an element is on the slide", () => {
    expect(isOnSlide(box(0, 100, 50, 20))).toBe(false);
    expect(isOnSlide(box(-60, 0, 60, 20))).toBe(false);
    expect(isOnSlide(box(-59, 0, 60, 20))).toBe(true);
  });
});

describe("fit search", () => {
  it("keeps factor 1 with a single measurement when the text fits", () => {
    const tried: number[] = [];
    expect(searchFitFactor((f) => (tried.push(f), true))).toBe(1);
    expect(tried).toEqual([1]);
  });

  it("finds the largest tried factor that fits in at most nine measurements", () => {
    const tried: number[] = [];
    const factor = searchFitFactor((f) => (tried.push(f), f <= 0.6));
    expect(tried).toHaveLength(9);
    expect(factor).toBeLessThanOrEqual(0.6);
    expect(factor).toBeGreaterThan(0.6 - 0.75 / 256 - 1e-4);
    expect(tried.every((f) => Number(f.toFixed(4)) === f)).toBe(true);
  });

  it("falls back to 0.25 when nothing fits", () => {
    expect(searchFitFactor(() => false)).toBe(0.25);
  });

  it("counts text within one pixel of the available space as fitting", () => {
    expect(contentFits({ height: 101, scrollWidth: 200 }, { width: 200, height: 100 })).toBe(true);
    expect(contentFits({ height: 101.5, scrollWidth: 200 }, { width: 200, height: 100 })).toBe(
      false,
    );
    expect(contentFits({ height: 50, scrollWidth: 202 }, { width: 200, height: 100 })).toBe(false);
  });
});

describe("scene text", () => {
  it("sizes text by pt × font scale × the fit factor", () => {
    expect(fontScaleOf(undefined)).toBe(1.3333);
    // 23.9994 canvas pixels, a sixteenth of a rem each.
    expect(fittedFontSize(18, 1.3333)).toBe("calc(1.49996rem * var(--pptx-fit, 1))");
    expect(canvasLength(0)).toBe("0");
    expect(canvasLength(136)).toBe("8.5rem");
    expect(paragraphPt({ align: "left", runs: [] })).toBe(18);
    expect(
      paragraphPt({
        align: "left",
        runs: [{ text: "a", bold: false, italic: false, fontSizePt: null }],
      }),
    ).toBe(18);
    expect(
      paragraphPt({
        align: "left",
        runs: [{ text: "a", bold: false, italic: false, fontSizePt: 30 }],
      }),
    ).toBe(30);
  });

  it("maps alignments", () => {
    expect(verticalJustify("center")).toBe("center");
    expect(verticalJustify("bottom")).toBe("flex-end");
    expect(verticalJustify("top")).toBe("flex-start");
    expect(paragraphAlign("justify")).toBe("justify");
    expect(paragraphAlign("distributed")).toBe("left");
  });
});

describe("deck bullets", () => {
  it.each([
    ["\uF0B7 ", "\u2022 "],
    ["\uF0D8 ", "\u2022 "],
    ["\u2022 ", "\u2022 "],
    ["\u2013 ", "\u2013 "],
    ["1. ", "1. "],
  ])("draws %j as %j", (bullet, drawn) => {
    expect(drawableBullet(bullet)).toBe(drawn);
  });
});
