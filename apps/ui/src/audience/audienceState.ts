// State of the audience output: the last pushed audience view, checked and
// repaired field by field before it reaches the page, and the rules that decide
// what the congregation sees.
import type {
  AudienceViewState,
  EffectiveBackgroundView,
  EffectiveTextStyleView,
  PptxSlideScene,
  StageOverlayView,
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

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function readBackground(value: unknown): EffectiveBackgroundView {
  if (
    !isObject(value) ||
    !isObject(value.background) ||
    typeof value.background.kind !== "string"
  ) {
    return defaultEffectiveBackground;
  }
  return {
    background: value.background as unknown as EffectiveBackgroundView["background"],
    mediaUrl: typeof value.mediaUrl === "string" ? value.mediaUrl : null,
    mediaKind: typeof value.mediaKind === "string" ? value.mediaKind : null,
    source: typeof value.source === "string" ? value.source : "void",
  };
}

function readTextStyle(value: unknown): EffectiveTextStyleView {
  if (!isObject(value) || !isObject(value.style)) return defaultEffectiveTextStyle;
  return {
    style: { ...defaultSlideTextStyle, ...(value.style as object) },
    source: typeof value.source === "string" ? value.source : "default",
  };
}

function readScene(value: unknown): PptxSlideScene | null {
  if (!isObject(value) || !Array.isArray(value.elements)) return null;
  const elements = value.elements
    .filter(isObject)
    .map((el) => ({
      ...el,
      paragraphs: Array.isArray(el.paragraphs) ? el.paragraphs.filter(isObject) : [],
    }))
    .map((el) => ({
      ...el,
      paragraphs: el.paragraphs.map((p) => ({
        ...p,
        runs: Array.isArray(p.runs) ? p.runs.filter(isObject) : [],
      })),
    }));
  return { ...(value as object), elements } as unknown as PptxSlideScene;
}

function readOverlays(value: unknown): StageOverlayView[] {
  return Array.isArray(value) ? (value.filter(isObject) as unknown as StageOverlayView[]) : [];
}

/**
 * The audience view of an event payload, or undefined when the payload is no
 * object at all. Each field that is missing or of the wrong type takes its
 * start value; the view then replaces the page state whole.
 */
export function readAudienceView(payload: unknown): AudienceViewState | undefined {
  if (!isObject(payload)) return undefined;
  return {
    blackout: payload.blackout === true,
    slideCleared: typeof payload.slideCleared === "boolean" ? payload.slideCleared : true,
    text: typeof payload.text === "string" ? payload.text : null,
    background: readBackground(payload.background),
    textStyle: readTextStyle(payload.textStyle),
    seq: typeof payload.seq === "number" ? payload.seq : 0,
    scene: readScene(payload.scene),
    overlays: readOverlays(payload.overlays),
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
  return isObject(payload) && payload.muted === true;
}

/** How the background video of the audience plays: a song's own video plays once, with sound unless muted. */
export function audienceVideoPolicy(
  background: EffectiveBackgroundView | null | undefined,
  muteFlag: boolean,
): { muted: boolean; loop: boolean } {
  const fromSong = background?.source === "song";
  return { muted: muteFlag || !fromSong, loop: !fromSong };
}
