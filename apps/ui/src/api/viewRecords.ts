// The records every page draws from (the console, the audience page and the LAN pages): slide
// backgrounds and text styles, scenes, overlays and the audience view. Each is read by the
// reader written from the back end's record table (./wire/records): a required field must be
// there with its type; an optional one may be absent or null (read as null) and otherwise must
// have its type. A record that breaks this is refused: a list drops it alone, and a look that
// must be there falls back to its default, so one bad overlay never hides the live slide.
// Beyond the tables, the pages fill in what they have always filled in (the `amended` fields
// below): a scene's background, picture and font scale, a paragraph's alignment and runs, a
// run's weight and slant, and a text style field by field.
import { CheckFailure, isObject, keptOrNone, listKeeping, optional, orElse } from "./readers";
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
import * as wire from "./wire/records";
import { amended, fieldOr } from "./wireReader";
import {
  defaultEffectiveBackground,
  defaultEffectiveTextStyle,
  defaultSlideTextStyle,
} from "./lookDefaults";

export const songBackground: Reader<SongBackgroundPayload> = wire.SongBackgroundPayload;

/** The effective background; an unreadable one is the default ("void"). */
export const effectiveBackground: Reader<EffectiveBackgroundView> = orElse(
  amended(wire.EffectiveBackgroundView, {
    mediaUrl: fieldOr(wire.EffectiveBackgroundView, "mediaUrl", null),
    mediaKind: fieldOr(wire.EffectiveBackgroundView, "mediaKind", null),
    source: fieldOr(wire.EffectiveBackgroundView, "source", "void"),
  }),
  defaultEffectiveBackground,
);

// Every field of a text style falls back to its default on its own; `textCase` to none (the
// `uppercase` flag then decides).
const styleFields = Object.fromEntries(
  [...wire.SlideTextStylePayload.fields.keys()].map((key) => {
    const k = key as keyof SlideTextStylePayload;
    const fallback = k === "textCase" ? null : defaultSlideTextStyle[k];
    return [k, fieldOr(wire.SlideTextStylePayload, k, fallback)];
  }),
) as { [K in keyof SlideTextStylePayload]: Reader<SlideTextStylePayload[K]> };
const wholeStyle = amended(wire.SlideTextStylePayload, styleFields);

/** Every field of a text style, each one that is missing or of the wrong type at its default. */
export const slideTextStyle: Reader<SlideTextStylePayload> = (value, path) =>
  wholeStyle(isObject(value) ? value : {}, path);

/** The effective text style; without a style object it is the default. */
export const effectiveTextStyle: Reader<EffectiveTextStyleView> = (value, path) => {
  if (!isObject(value) || !isObject(value.style)) return defaultEffectiveTextStyle;
  return amended(wire.EffectiveTextStyleView, {
    style: slideTextStyle,
    source: fieldOr(wire.EffectiveTextStyleView, "source", "default"),
  })(value, path);
};

const pptxRun: Reader<PptxRun> = amended(wire.PptxRun, {
  bold: fieldOr(wire.PptxRun, "bold", false),
  italic: fieldOr(wire.PptxRun, "italic", false),
});

const pptxParagraph: Reader<PptxParagraph> = amended(wire.PptxParagraph, {
  align: fieldOr(wire.PptxParagraph, "align", "left"),
  runs: keptOrNone(pptxRun),
});

const pptxElement: Reader<PptxSlideElement> = amended(wire.PptxSlideElement, {
  paragraphs: keptOrNone(pptxParagraph),
});

const pptxScene: Reader<PptxSlideScene> = amended(wire.PptxSlideScene, {
  backgroundColor: fieldOr(wire.PptxSlideScene, "backgroundColor", null),
  backgroundImageUrl: fieldOr(wire.PptxSlideScene, "backgroundImageUrl", null),
  fontScale: fieldOr(wire.PptxSlideScene, "fontScale", null),
  elements: listKeeping(pptxElement),
});

/** A scene, or null when it is absent or unreadable (the slide then draws its text). */
export const scene: Reader<PptxSlideScene | null> = orElse(optional(pptxScene), null);

/** An overlay, as its table has it (its name and opacity are required). */
export const overlay: Reader<StageOverlayView> = wire.StageOverlayView;

/** The overlays that read; none when the value is no list. */
export const overlays: Reader<StageOverlayView[]> = keptOrNone(overlay);

const audienceFields = amended(wire.AudienceViewState, {
  blackout: fieldOr(wire.AudienceViewState, "blackout", false),
  slideCleared: fieldOr(wire.AudienceViewState, "slideCleared", true),
  text: fieldOr(wire.AudienceViewState, "text", null),
  background: effectiveBackground,
  textStyle: effectiveTextStyle,
  seq: fieldOr(wire.AudienceViewState, "seq", 0),
  scene,
  overlays,
});

/**
 * The audience view ("live://audience", and the LAN feed's audience state): any object; each
 * field that does not read takes the audience page's start value.
 */
export const audienceView: Reader<AudienceViewState> = (value, path) => {
  if (!isObject(value)) throw new CheckFailure(path, "an object");
  return audienceFields(value, path);
};
