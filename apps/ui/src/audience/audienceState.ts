// State of the audience output: the last pushed audience view, checked and
// repaired field by field before it reaches the page, and the rules that decide
// what the congregation sees.
import {
  flag,
  isPlainObject,
  listOf,
  nullable,
  number,
  oneOf,
  optional,
  orDefault,
  record,
  repairedRecord,
  text,
} from "../api/records";
import type {
  AudienceViewState,
  BackgroundFit,
  BackgroundKind,
  EffectiveBackgroundView,
  EffectiveTextStyleView,
  PptxParagraph,
  PptxRun,
  PptxSlideElement,
  PptxSlideScene,
  SlideTextStylePayload,
  SongBackgroundPayload,
  StageOverlayView,
  TextAlign,
  TextCase,
} from "../api/types";
import { defaultEffectiveBackground } from "../render/backgrounds";
import {
  defaultEffectiveTextStyle,
  defaultSlideTextStyle,
  isPlaceholderText,
} from "../render/textStyle";

export const initialAudienceState: AudienceViewState = Object.freeze({
  blackout: false,
  slideCleared: true,
  text: null,
  background: defaultEffectiveBackground,
  textStyle: defaultEffectiveTextStyle,
  seq: 0,
  scene: null,
  overlays: [],
});

const songBackground = record<SongBackgroundPayload>({
  kind: oneOf<BackgroundKind>("preset", "color", "media"),
  ref: text,
  dim: optional(number),
  blur: optional(number),
  fit: optional(oneOf<BackgroundFit>("cover", "contain")),
});

const effectiveBackground = record<EffectiveBackgroundView>({
  background: songBackground,
  mediaUrl: orDefault(optional(text), null),
  mediaKind: orDefault(optional(text), null),
  source: orDefault(text, "void"),
});

const slideTextStyle = repairedRecord<SlideTextStylePayload>(
  {
    fontId: text,
    sizeRem: number,
    weight: number,
    color: text,
    align: oneOf<TextAlign>("left", "center", "right"),
    lineHeight: number,
    letterSpacingEm: number,
    uppercase: flag,
    // Sent as null when the style has none; left out, it keeps the default.
    textCase: nullable(oneOf<TextCase>("as_typed", "uppercase", "title", "sentence", "lowercase")),
    shadowEnabled: flag,
    shadowBlurPx: number,
    shadowColor: text,
    outlineEnabled: flag,
    outlineWidthPx: number,
    outlineColor: text,
    glowEnabled: flag,
    glowBlurPx: number,
    glowColor: text,
    boxEnabled: flag,
    boxColor: text,
    boxOpacity: number,
    boxPaddingRem: number,
  },
  defaultSlideTextStyle,
);

const pptxRun = record<PptxRun>({
  text,
  fontSizePt: optional(number),
  fontFamily: optional(text),
  bold: orDefault(flag, false),
  italic: orDefault(flag, false),
  color: optional(text),
  highlightColor: optional(text),
});

const pptxParagraph = record<PptxParagraph>({
  align: orDefault(text, "left"),
  bullet: optional(text),
  runs: orDefault(listOf(pptxRun), []),
});

const pptxElement = record<PptxSlideElement>({
  kind: text,
  xPct: number,
  yPct: number,
  wPct: number,
  hPct: number,
  fillColor: optional(text),
  imageUrl: optional(text),
  verticalAlign: optional(text),
  paragraphs: orDefault(listOf(pptxParagraph), []),
});

const pptxScene = record<PptxSlideScene>({
  backgroundColor: orDefault(optional(text), null),
  backgroundImageUrl: orDefault(optional(text), null),
  fontScale: orDefault(optional(number), null),
  elements: listOf(pptxElement),
});

const stageOverlay = record<StageOverlayView>({
  id: text,
  name: text,
  kind: text,
  enabled: flag,
  xPct: number,
  yPct: number,
  wPct: number,
  hPct: number,
  opacity: number,
  mediaId: optional(text),
  text: optional(text),
  fontSizePt: optional(number),
  color: optional(text),
  backgroundColor: optional(text),
  backgroundOpacity: optional(number),
  align: optional(text),
  bold: optional(flag),
  mediaUrl: optional(text),
});

function readBackground(value: unknown): EffectiveBackgroundView {
  return effectiveBackground(value) ?? defaultEffectiveBackground;
}

function readTextStyle(value: unknown): EffectiveTextStyleView {
  if (!isPlainObject(value) || !isPlainObject(value.style)) return defaultEffectiveTextStyle;
  return {
    style: slideTextStyle(value.style),
    source: typeof value.source === "string" ? value.source : "default",
  };
}

/**
 * The audience view of an event payload, or undefined when the payload is no
 * object at all. Every record inside is checked down to its leaves before it
 * can reach the renderer: a field that is missing or of the wrong type takes
 * its start value, a text style is repaired field by field, and a scene
 * element, paragraph, run or overlay that does not hold together is dropped
 * on its own. The view then replaces the page state whole.
 */
export function readAudienceView(payload: unknown): AudienceViewState | undefined {
  if (!isPlainObject(payload)) return undefined;
  return {
    blackout: payload.blackout === true,
    slideCleared: typeof payload.slideCleared === "boolean" ? payload.slideCleared : true,
    text: typeof payload.text === "string" ? payload.text : null,
    background: readBackground(payload.background),
    textStyle: readTextStyle(payload.textStyle),
    seq: typeof payload.seq === "number" && Number.isFinite(payload.seq) ? payload.seq : 0,
    scene: pptxScene(payload.scene) ?? null,
    overlays: listOf(stageOverlay)(payload.overlays) ?? [],
  };
}

/** Whether the slide content is drawn (else the waiting mark shows). */
export function showsSlideContent(state: AudienceViewState): boolean {
  if (state.blackout || state.slideCleared) return false;
  if (state.scene) return true;
  if (!isPlaceholderText(state.text)) return true;
  const bg = state.background;
  return !!bg && bg.background?.kind === "media" && !!bg.mediaUrl;
}

/** The video mute flag from the stored text: only "true" mutes. */
export function mutedFromStorage(value: string | null | undefined): boolean {
  return value === "true";
}

/** The video mute flag from a "live://video-mute" payload: a missing or false value gives false. */
export function mutedFromEvent(payload: unknown): boolean {
  return isPlainObject(payload) && payload.muted === true;
}

/**
 * How the background media of the audience plays. A song's own video plays once, with sound
 * unless muted; any other video is muted and loops. An audio track is there for its sound: it
 * is muted only by the mute flag, and loops unless it is the song's own.
 */
export function audienceMediaPolicy(
  background: EffectiveBackgroundView | null | undefined,
  muteFlag: boolean,
): { muted: boolean; loop: boolean } {
  if (background?.mediaKind === "audio") {
    return { muted: muteFlag, loop: background.source !== "song" };
  }
  return audienceVideoPolicy(background, muteFlag);
}

/** How the background video of the audience plays: a song's own video plays once, with sound unless muted. */
export function audienceVideoPolicy(
  background: EffectiveBackgroundView | null | undefined,
  muteFlag: boolean,
): { muted: boolean; loop: boolean } {
  const fromSong = background?.source === "song";
  return { muted: muteFlag || !fromSong, loop: !fromSong };
}
