// State of the audience output: the last pushed audience view, read with the readers every
// page shares (../api/viewRecords: what the console keeps is what this page draws), and the
// rules that decide what the congregation sees.
import { isObject, readOr } from "../api/readers";
import type { AudienceViewState, EffectiveBackgroundView } from "../api/types";
import { audienceView } from "../api/viewRecords";
import { defaultEffectiveBackground } from "../render/backgrounds";
import { defaultEffectiveTextStyle, isPlaceholderText } from "../render/textStyle";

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

/**
 * The audience view of an event payload, or undefined when the payload is no object at all.
 * A field that is missing or of the wrong type takes its start value; a scene element,
 * paragraph, run or overlay that does not read is dropped on its own. The view then replaces
 * the page state whole.
 */
export function readAudienceView(payload: unknown): AudienceViewState | undefined {
  return readOr(payload, audienceView);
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

/** The live state a "live://take" payload names ({seq}), or null. */
export function takeSeqFromEvent(payload: unknown): number | null {
  if (!isObject(payload)) return null;
  const seq = payload.seq;
  return typeof seq === "number" && Number.isSafeInteger(seq) && seq > 0 ? seq : null;
}

/**
 * The replay signal of the stage: the take's seq while the view drawn is the one that take
 * made (an ended video of that view plays again), else 0.
 */
export function replayFor(takenAt: number, state: AudienceViewState): number {
  return takenAt > 0 && takenAt === state.seq ? takenAt : 0;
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
