import { describe, expect, it } from "vitest";
import {
  applyTextCase,
  defaultSlideTextStyle,
  fontStackFor,
  frameTextAlign,
  hexWithOpacity,
  isPlaceholderText,
  lyricBoxStyle,
  lyricParagraphStyle,
  lyricTextShadow,
  normalizeTextCase,
  resolveTextCase,
  slideFonts,
} from "../../src/render/textStyle";
import type { SlideTextStylePayload } from "../../src/api/types";

const style = (over: Partial<SlideTextStylePayload> = {}): SlideTextStylePayload => ({
  ...defaultSlideTextStyle,
  ...over,
});

describe("placeholder texts", () => {
  it.each([
    [undefined, true],
    [null, true],
    ["", true],
    ["   ", true],
    ["\u200B\u200B", true],
    [" [Blank] ", true],
    ["[MEDIA]", true],
    ["[image]", true],
    ["[Video]", true],
    ["[audio]", true],
    ["\u200B[blank]\u200B", true],
    ["[Media] intro", false],
    ["[ blank ]", false],
    ["[slide]", false],
    ["Amazing grace", false],
  ])("%j is a placeholder: %s", (text, expected) => {
    expect(isPlaceholderText(text)).toBe(expected);
  });
});

describe("text case", () => {
  it("resolves textCase first, then the legacy uppercase flag", () => {
    expect(resolveTextCase({ textCase: "title", uppercase: true })).toBe("title");
    expect(resolveTextCase({ textCase: null, uppercase: true })).toBe("uppercase");
    expect(resolveTextCase({ textCase: undefined, uppercase: false })).toBe("as_typed");
  });

  it("normalizes uppercase to agree with the resolved case", () => {
    expect(normalizeTextCase(style({ textCase: null, uppercase: true }))).toMatchObject({
      textCase: "uppercase",
      uppercase: true,
    });
    expect(normalizeTextCase(style({ textCase: "lowercase", uppercase: true }))).toMatchObject({
      textCase: "lowercase",
      uppercase: false,
    });
  });

  it.each([
    ["as_typed", "hello WORLD", "hello WORLD"],
    ["uppercase", "Grace ñ", "GRACE Ñ"],
    ["lowercase", "GRACE Ñ", "grace ñ"],
    ["title", "hello WORLD\nsecond line", "Hello World\nSecond Line"],
    ["title", "(oh) 'tis so-called 123abc", "(Oh) 'Tis So-called 123Abc"],
    ["title", "...   ", "...   "],
    ["sentence", "one. two!three", "One. Two!three"],
    ["sentence", "ONE? TWO\nTHREE.four", "One? Two\nThree.four"],
    ["sentence", '"hi there." yes', '"Hi there." yes'],
    ["sentence", "a\r\n\r\nb", "A\r\n\r\nB"],
    ["bogus", "MiXeD", "MiXeD"],
  ])("%s turns %j into %j", (textCase, text, expected) => {
    expect(applyTextCase(text, textCase)).toBe(expected);
  });
});

describe("fonts", () => {
  it("maps every slide font and falls back to the first stack", () => {
    expect(fontStackFor("montserrat")).toMatch(/^Montserrat, "Segoe UI", /);
    expect(fontStackFor("open_sans")).toMatch(/^"Open Sans", /);
    expect(fontStackFor("comic")).toMatch(/^"Inter Variable", Inter, /);
    expect(fontStackFor(undefined)).toBe(fontStackFor("inter"));
  });

  it("ends every slide font in the fallbacks for every script, then the generic family", () => {
    for (const font of slideFonts) {
      const families = font.stack.split(", ");
      for (const face of [
        '"Noto Sans CJK SC"',
        '"Noto Sans CJK KR"',
        '"Noto Sans Arabic"',
        '"Noto Sans Hebrew"',
        '"Microsoft YaHei"',
        '"Malgun Gothic"',
      ])
        expect(families, font.fontId).toContain(face);
      expect(families.at(-1)).toBe("sans-serif");
    }
  });
});

describe("lyric paragraph style", () => {
  it("carries every size and spacing field without a text transform", () => {
    const css = lyricParagraphStyle(
      style({
        fontId: "lato",
        sizeRem: 5,
        weight: 700,
        color: "#ff0000",
        lineHeight: 1.3,
        letterSpacingEm: 0.05,
      }),
    );
    expect(css).toMatchObject({
      fontFamily: fontStackFor("lato"),
      fontSize: "calc(5rem * var(--lyric-fit, 1))",
      fontWeight: 700,
      color: "#ff0000",
      lineHeight: 1.3,
      letterSpacing: "0.05em",
      textTransform: "none",
      whiteSpace: "pre-line",
    });
  });

  it("draws the shadow, then two glows", () => {
    const s = style({
      shadowEnabled: true,
      shadowBlurPx: 10,
      shadowColor: "#111111",
      glowEnabled: true,
      glowBlurPx: 8,
      glowColor: "#00ff00",
    });
    expect(lyricTextShadow(s)).toBe("0 2px 10px #111111, 0 0 8px #00ff00, 0 0 12px #00ff00");
    expect(
      lyricTextShadow(style({ shadowEnabled: false, glowEnabled: true, glowBlurPx: 16 })),
    ).toBe("0 0 16px #ffffff, 0 0 24px #ffffff");
  });

  it("draws no shadow at all when neither shadow nor glow is on", () => {
    const css = lyricParagraphStyle(style({ shadowEnabled: false, glowEnabled: false }));
    expect(css.textShadow).toBe("none");
  });

  it("strokes the outline under the fill", () => {
    const css = lyricParagraphStyle(
      style({ outlineEnabled: true, outlineWidthPx: 3, outlineColor: "#123456" }),
    );
    expect(css.WebkitTextStroke).toBe("3px #123456");
    expect(css.paintOrder).toBe("stroke fill");
    expect(lyricParagraphStyle(style()).WebkitTextStroke).toBeUndefined();
  });

  it("puts the paragraph in a padded, rounded box at the box opacity", () => {
    expect(lyricBoxStyle(style())).toBeUndefined();
    expect(
      lyricBoxStyle(
        style({ boxEnabled: true, boxColor: "#ff8000", boxOpacity: 0.5, boxPaddingRem: 1 }),
      ),
    ).toEqual({
      display: "inline-block",
      maxWidth: "100%",
      backgroundColor: "rgba(255, 128, 0, 0.5)",
      padding: "1rem",
      borderRadius: "0.25rem",
    });
  });

  it("counts a box colour that is no #rrggbb as black", () => {
    expect(hexWithOpacity("red", 0.3)).toBe("rgba(0, 0, 0, 0.3)");
    expect(hexWithOpacity("#fff", 1)).toBe("rgba(0, 0, 0, 1)");
  });

  it("aligns the frame left, right, or centred for anything else", () => {
    expect(frameTextAlign("left")).toBe("left");
    expect(frameTextAlign("right")).toBe("right");
    expect(frameTextAlign("justify")).toBe("center");
  });
});
