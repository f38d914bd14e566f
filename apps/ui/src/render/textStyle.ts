// Text-style rules of the slide renderer: fonts, text case, placeholder texts and the CSS of a
// lyric paragraph (the default style is api/lookDefaults', passed on here). Pure functions.
import type { CSSProperties } from "react";
import type { KnownOr, SlideTextStylePayload, TextCase } from "../api/types";
import { withScriptFallbacks } from "./fontStacks";

export { defaultEffectiveTextStyle, defaultSlideTextStyle } from "../api/lookDefaults";

export interface SlideFont {
  fontId: string;
  label: string;
  stack: string;
}

export const slideFonts: readonly SlideFont[] = Object.freeze([
  { fontId: "inter", label: "Inter", stack: withScriptFallbacks('"Inter Variable", Inter') },
  {
    fontId: "source_sans_3",
    label: "Source Sans 3",
    stack: withScriptFallbacks('"Source Sans 3"'),
  },
  { fontId: "montserrat", label: "Montserrat", stack: withScriptFallbacks("Montserrat") },
  { fontId: "lato", label: "Lato", stack: withScriptFallbacks("Lato") },
  { fontId: "open_sans", label: "Open Sans", stack: withScriptFallbacks('"Open Sans"') },
  {
    fontId: "system",
    label: "System UI",
    stack: withScriptFallbacks('system-ui, -apple-system, "Segoe UI", Roboto'),
  },
]);

/** The font stack of a slide font; any unknown id draws with the first stack. */
export function fontStackFor(fontId: string | null | undefined): string {
  return (slideFonts.find((font) => font.fontId === fontId) ?? slideFonts[0]).stack;
}

/** `textCase` when present, else "uppercase" when the legacy flag is set, else "as_typed". */
export function resolveTextCase(
  style: Pick<SlideTextStylePayload, "textCase" | "uppercase">,
): TextCase {
  if (style.textCase !== null && style.textCase !== undefined) return style.textCase;
  return style.uppercase ? "uppercase" : "as_typed";
}

/** The style with `textCase` filled in and `uppercase` agreeing with it. */
export function normalizeTextCase(style: SlideTextStylePayload): SlideTextStylePayload {
  const textCase = resolveTextCase(style);
  return { ...style, textCase, uppercase: textCase === "uppercase" };
}

const LETTER = /\p{L}/u;

function titleCase(text: string): string {
  return text.replace(/[^\s]+/gu, (run) => {
    const lower = run.toLocaleLowerCase();
    const chars = Array.from(lower);
    const at = chars.findIndex((ch) => LETTER.test(ch));
    if (at < 0) return lower;
    chars[at] = chars[at].toLocaleUpperCase();
    return chars.join("");
  });
}

function sentenceCase(text: string): string {
  const chars = Array.from(text.toLocaleLowerCase());
  let pending = true;
  for (let i = 0; i < chars.length; i++) {
    const ch = chars[i];
    if (ch === "\n" || ch === "\r") {
      pending = true;
    } else if (
      (ch === "." || ch === "!" || ch === "?") &&
      i + 1 < chars.length &&
      /\s/u.test(chars[i + 1])
    ) {
      pending = true;
    } else if (pending && LETTER.test(ch)) {
      chars[i] = ch.toLocaleUpperCase();
      pending = false;
    }
  }
  return chars.join("");
}

/** Applies a text case; an unknown case leaves the text. */
export function applyTextCase(
  text: string,
  textCase: KnownOr<TextCase> | null | undefined,
): string {
  switch (textCase) {
    case "uppercase":
      return text.toLocaleUpperCase();
    case "lowercase":
      return text.toLocaleLowerCase();
    case "title":
      return titleCase(text);
    case "sentence":
      return sentenceCase(text);
    default:
      return text;
  }
}

const PLACEHOLDER = /^\[(media|image|video|audio|blank)\]$/i;

/** A text that draws nothing: empty, only zero-width spaces, or a bracketed media/blank word. */
export function isPlaceholderText(text: string | null | undefined): boolean {
  if (text === null || text === undefined || text === "") return true;
  const rest = text.replace(/\u200B/g, "").trim();
  return rest === "" || PLACEHOLDER.test(rest);
}

export const HEX6 = /^#[0-9a-fA-F]{6}$/;

/** "#rrggbb" at an opacity as rgba(); a colour of another form counts as black. */
export function hexWithOpacity(hex: string | null | undefined, opacity: number): string {
  const value = typeof hex === "string" && HEX6.test(hex) ? hex : "#000000";
  const r = parseInt(value.slice(1, 3), 16);
  const g = parseInt(value.slice(3, 5), 16);
  const b = parseInt(value.slice(5, 7), 16);
  return `rgba(${r}, ${g}, ${b}, ${opacity})`;
}

/** The text-shadow list of a style, or undefined when neither shadow nor glow is on. */
export function lyricTextShadow(style: SlideTextStylePayload): string | undefined {
  const shadows: string[] = [];
  if (style.shadowEnabled) shadows.push(`0 2px ${style.shadowBlurPx}px ${style.shadowColor}`);
  if (style.glowEnabled) {
    shadows.push(`0 0 ${style.glowBlurPx}px ${style.glowColor}`);
    shadows.push(`0 0 ${style.glowBlurPx * 1.5}px ${style.glowColor}`);
  }
  return shadows.length > 0 ? shadows.join(", ") : undefined;
}

/** The custom property that scales a lyric's font size down to fit the stage (1: as styled). */
export const LYRIC_FIT_PROPERTY = "--lyric-fit";

/**
 * Inline CSS of the lyric paragraph. The size is the style's, times the fit factor the
 * lyric frame sets when the text would overflow the stage. With shadow and glow off the
 * paragraph draws no shadow at all (not the lyric class's built-in one).
 */
export function lyricParagraphStyle(style: SlideTextStylePayload): CSSProperties {
  const css: CSSProperties = {
    fontFamily: fontStackFor(style.fontId),
    fontSize: `calc(${style.sizeRem}rem * var(${LYRIC_FIT_PROPERTY}, 1))`,
    fontWeight: style.weight,
    color: style.color,
    lineHeight: style.lineHeight,
    letterSpacing: `${style.letterSpacingEm}em`,
    textTransform: "none",
    margin: 0,
    maxWidth: "100%",
    whiteSpace: "pre-line",
    overflowWrap: "break-word",
  };
  css.textShadow = lyricTextShadow(style) ?? "none";
  if (style.outlineEnabled) {
    css.WebkitTextStroke = `${style.outlineWidthPx}px ${style.outlineColor}`;
    css.paintOrder = "stroke fill";
  }
  return css;
}

/** Inline CSS of the box around the paragraph, or undefined when the box is off. */
export function lyricBoxStyle(style: SlideTextStylePayload): CSSProperties | undefined {
  if (!style.boxEnabled) return undefined;
  return {
    display: "inline-block",
    maxWidth: "100%",
    backgroundColor: hexWithOpacity(style.boxColor, style.boxOpacity),
    padding: `${style.boxPaddingRem}rem`,
    borderRadius: "0.25rem",
  };
}

/** Text alignment of the lyric frame: left, right, or centred for anything else. */
export function frameTextAlign(align: string | null | undefined): "left" | "right" | "center" {
  return align === "left" ? "left" : align === "right" ? "right" : "center";
}
