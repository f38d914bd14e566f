// The records every page draws from (the console, the audience page and the LAN pages): slide
// backgrounds and text styles, scenes, overlays and the audience view. Each is read as the back
// end's record table has it: a required field must be there with its type; an optional one may
// be absent or null (read as null) and otherwise must have its type. A record that breaks this
// is refused: a list drops it alone, and a look that must be there falls back to its default,
// so one bad overlay never hides the live slide. Beyond the tables, the pages fill in what they
// have always filled in: a scene's background, picture and font scale, a paragraph's alignment
// and runs, a run's weight and slant, and a text style field by field.
import {
  CheckFailure,
  finite,
  flag,
  isObject,
  keptOrNone,
  listKeeping,
  oneOf,
  optional,
  orElse,
  record,
  text,
} from "./readers";
import type { Reader } from "./readers";
import type {
  AudienceViewState,
  EffectiveBackgroundView,
  EffectiveTextStyleView,
  PptxParagraph,
  PptxRun,
  PptxSlideElement,
  PptxSlideScene,
  SlideTextStylePayload,
  SongBackgroundPayload,
  StageOverlayView,
} from "./types";
import { defaultEffectiveBackground } from "../render/backgrounds";
import { defaultEffectiveTextStyle, defaultSlideTextStyle } from "../render/textStyle";

export const songBackground: Reader<SongBackgroundPayload> = record<SongBackgroundPayload>({
  kind: oneOf("preset", "color", "media"),
  ref: text,
  dim: optional(finite),
  blur: optional(finite),
  fit: optional(oneOf("cover", "contain")),
});

/** The effective background; an unreadable one is the default ("void"). */
export const effectiveBackground: Reader<EffectiveBackgroundView> = orElse(
  record<EffectiveBackgroundView>({
    background: songBackground,
    mediaUrl: orElse(optional(text), null),
    mediaKind: orElse(optional(text), null),
    source: orElse(text, "void"),
  }),
  defaultEffectiveBackground,
);

const TEXT_CASE = oneOf("as_typed", "uppercase", "title", "sentence", "lowercase");
const TEXT_ALIGN = oneOf("left", "center", "right");

/**
 * Every field of a text style, each one that is missing or of the wrong type at its default.
 * `textCase` is optional: absent, null or unknown, it is none (the `uppercase` flag decides).
 */
export const slideTextStyle: Reader<SlideTextStylePayload> = (value) => {
  const source = isObject(value) ? value : {};
  const out: Record<string, unknown> = {};
  for (const [key, fallback] of Object.entries(defaultSlideTextStyle)) {
    const given = source[key];
    if (key === "textCase") {
      out[key] = orElse(optional(TEXT_CASE), null)(given, "textCase");
      continue;
    }
    if (key === "align") {
      out[key] = orElse(TEXT_ALIGN, fallback as SlideTextStylePayload["align"])(given, "align");
      continue;
    }
    const fits =
      typeof fallback === "number"
        ? typeof given === "number" && Number.isFinite(given)
        : typeof given === typeof fallback;
    out[key] = fits ? given : fallback;
  }
  return out as unknown as SlideTextStylePayload;
};

/** The effective text style; without a style object it is the default. */
export const effectiveTextStyle: Reader<EffectiveTextStyleView> = (value) => {
  if (!isObject(value) || !isObject(value.style)) return defaultEffectiveTextStyle;
  return {
    style: slideTextStyle(value.style, "style"),
    source: typeof value.source === "string" ? value.source : "default",
  };
};

const pptxRun: Reader<PptxRun> = record<PptxRun>({
  text,
  fontSizePt: optional(finite),
  fontFamily: optional(text),
  bold: orElse(flag, false),
  italic: orElse(flag, false),
  color: optional(text),
  highlightColor: optional(text),
});

const pptxParagraph: Reader<PptxParagraph> = record<PptxParagraph>({
  align: orElse(text, "left"),
  bullet: optional(text),
  runs: keptOrNone(pptxRun),
});

const pptxElement: Reader<PptxSlideElement> = record<PptxSlideElement>({
  kind: text,
  xPct: finite,
  yPct: finite,
  wPct: finite,
  hPct: finite,
  fillColor: optional(text),
  imageUrl: optional(text),
  verticalAlign: optional(text),
  paragraphs: keptOrNone(pptxParagraph),
});

const pptxScene: Reader<PptxSlideScene> = record<PptxSlideScene>({
  backgroundColor: orElse(optional(text), null),
  backgroundImageUrl: orElse(optional(text), null),
  fontScale: orElse(optional(finite), null),
  elements: listKeeping(pptxElement),
});

/** A scene, or null when it is absent or unreadable (the slide then draws its text). */
export const scene: Reader<PptxSlideScene | null> = orElse(optional(pptxScene), null);

/** An overlay: its name and opacity are required, as the back end always sends them. */
export const overlay: Reader<StageOverlayView> = record<StageOverlayView>({
  id: text,
  name: text,
  kind: text,
  enabled: flag,
  xPct: finite,
  yPct: finite,
  wPct: finite,
  hPct: finite,
  opacity: finite,
  mediaId: optional(text),
  mediaUrl: optional(text),
  text: optional(text),
  fontSizePt: optional(finite),
  color: optional(text),
  backgroundColor: optional(text),
  backgroundOpacity: optional(finite),
  align: optional(text),
  bold: optional(flag),
});

/** The overlays that read; none when the value is no list. */
export const overlays: Reader<StageOverlayView[]> = keptOrNone(overlay);

/**
 * The audience view ("live://audience", and the LAN feed's audience state): any object; each
 * field that does not read takes the audience page's start value.
 */
export const audienceView: Reader<AudienceViewState> = (value, path) => {
  if (!isObject(value)) throw new CheckFailure(path, "an object");
  return record<AudienceViewState>({
    blackout: orElse(flag, false),
    slideCleared: orElse(flag, true),
    text: orElse(optional(text), null),
    background: effectiveBackground,
    textStyle: effectiveTextStyle,
    seq: orElse(finite, 0),
    scene,
    overlays,
  })(value, path);
};
