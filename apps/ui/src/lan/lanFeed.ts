// The state messages of the LAN server's feed ("/ws" and "/audience-ws"), read and checked
// before they reach a page: a message is used only when it is JSON, its `type` is "state" and
// its payload reads as the server's remote state (the reader written from its record table);
// the audience view it carries is read as every page reads one, and one that does not read is
// none. Pure functions.
import { isObject, readOr } from "../api/readers";
import type { AudienceViewState } from "../api/types";
import { LanRemoteState } from "../api/wire/records";
import { readAudienceView } from "../audience/audienceState";

/**
 * What a page reads of one remote state: its fields (an absent one null), and in place of its
 * audience JSON the audience view, its media addresses already "/lan-media/…"; null when absent.
 */
export type LanRemoteView = Required<Omit<LanRemoteState, "audienceJson">> & {
  audience: AudienceViewState | null;
};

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

/**
 * The remote view of a feed message's text; undefined for anything but a state message whose
 * payload reads (the page keeps what it shows).
 */
export function readLanMessage(text: unknown): LanRemoteView | undefined {
  if (typeof text !== "string") return undefined;
  let message: unknown;
  try {
    message = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (!isObject(message) || message.type !== "state") return undefined;
  const state = readOr(message.payload, LanRemoteState);
  if (!state) return undefined;
  // The reader gives every optional field, null when it is absent.
  const { audienceJson, ...fields } = state as Required<LanRemoteState>;
  return { ...fields, audience: readAudienceView(audienceJson) ?? null };
}
