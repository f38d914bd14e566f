// The state messages of the LAN server's feed ("/ws" and "/audience-ws"), read and checked
// before they reach a page: a message is used only when it is JSON, its `type` is "state" and
// its payload is an object; every field of the payload is checked on its own. Pure functions.
import { isObject } from "../api/readers";
import type { AudienceViewState } from "../api/types";
import { readAudienceView } from "../audience/audienceState";

/** What a page reads of one remote state (the server's LanRemoteState). */
export interface LanRemoteView {
  /** The audience view, its media addresses already "/lan-media/…"; null when absent. */
  audience: AudienceViewState | null;
  liveText: string | null;
  nextText: string | null;
  nextGroup: string | null;
  blackout: boolean;
  slideCleared: boolean;
  bgKind: string | null;
  bgRef: string | null;
}

export const initialRemoteView: LanRemoteView = Object.freeze({
  audience: null,
  liveText: null,
  nextText: null,
  nextGroup: null,
  blackout: false,
  slideCleared: false,
  bgKind: null,
  bgRef: null,
});

const textOrNull = (value: unknown): string | null => (typeof value === "string" ? value : null);

/** The remote view of a feed message's text, or undefined for anything but a state message. */
export function readLanMessage(text: unknown): LanRemoteView | undefined {
  if (typeof text !== "string") return undefined;
  let message: unknown;
  try {
    message = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (!isObject(message) || message.type !== "state") return undefined;
  const payload = message.payload;
  if (!isObject(payload)) return undefined;
  return {
    audience: readAudienceView(payload.audienceJson) ?? null,
    liveText: textOrNull(payload.liveText),
    nextText: textOrNull(payload.nextText),
    nextGroup: textOrNull(payload.nextGroup),
    blackout: payload.blackout === true,
    slideCleared: payload.slideCleared === true,
    bgKind: textOrNull(payload.bgKind),
    bgRef: textOrNull(payload.bgRef),
  };
}
