// The look a page draws with before the back end has said otherwise (or when what it said is
// unreadable): the default slide text style and the "void" background. Plain records, so that
// the readers of ./viewRecords fall back to them without reaching into the renderer.
import type {
  EffectiveBackgroundView,
  EffectiveTextStyleView,
  SlideTextStylePayload,
} from "./types";

export const defaultSlideTextStyle: SlideTextStylePayload = Object.freeze({
  fontId: "inter",
  sizeRem: 4.5,
  weight: 400,
  color: "#edeff4",
  align: "center",
  lineHeight: 1.1,
  letterSpacingEm: 0,
  uppercase: false,
  textCase: "as_typed",
  shadowEnabled: true,
  shadowBlurPx: 12,
  shadowColor: "#000000",
  outlineEnabled: false,
  outlineWidthPx: 2,
  outlineColor: "#000000",
  glowEnabled: false,
  glowBlurPx: 16,
  glowColor: "#ffffff",
  boxEnabled: false,
  boxColor: "#000000",
  boxOpacity: 0.45,
  boxPaddingRem: 0.75,
});

export const defaultEffectiveTextStyle: EffectiveTextStyleView = Object.freeze({
  style: defaultSlideTextStyle,
  source: "default",
});

export const defaultEffectiveBackground: EffectiveBackgroundView = Object.freeze({
  background: Object.freeze({ kind: "preset", ref: "void", dim: 0, blur: 0, fit: "cover" }),
  mediaUrl: null,
  mediaKind: null,
  source: "void",
});
