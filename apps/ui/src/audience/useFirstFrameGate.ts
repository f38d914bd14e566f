// A video that goes live without having been loaded ahead takes a moment to open and decode:
// shown at once, the stage would be black until its first frame. The audience keeps the picture
// it has until that frame is there, then shows the new view whole.
import { useEffect, useState } from "react";
import { flushSync } from "react-dom";
import { resolveMediaUrl } from "../api/mediaUrl";
import type { AudienceViewState } from "../api/types";
import { isVideoReady, loadVideoForStage, whenVideoReady } from "../render/videoPreload";

/** The longest the stage keeps its last picture for a video that will not show its frame. */
export const FIRST_FRAME_WAIT_MS = 2500;

/**
 * The video address (the form the page loads) a view puts on the stage, or null. Under a
 * blackout the video is on the stage too, paused beneath the black.
 */
export function stageVideoOf(state: AudienceViewState): string | null {
  const effective = state.background;
  if (!effective || effective.background?.kind !== "media" || effective.mediaKind !== "video") {
    return null;
  }
  return effective.mediaUrl ? resolveMediaUrl(effective.mediaUrl) : null;
}

/**
 * The video the stage must wait for before it shows `next` instead of `drawn`: a video `next`
 * shows that `drawn` does not, that is not loaded yet and that was not let through already. A
 * blackout never waits.
 */
export function videoToAwait(
  next: AudienceViewState,
  drawn: AudienceViewState,
  released: string | null,
  ready: (url: string) => boolean,
): string | null {
  if (next.blackout) return null;
  const wanted = stageVideoOf(next);
  if (wanted === null || wanted === stageVideoOf(drawn) || wanted === released) return null;
  return ready(wanted) ? null : wanted;
}

interface Gate {
  drawn: AudienceViewState;
  /** A video let through before its frame (it failed or took too long). */
  released: string | null;
}

/** The view to draw now: `state`, or the one drawn before while a new video loads. */
export function useFirstFrameGate(state: AudienceViewState): AudienceViewState {
  const [gate, setGate] = useState<Gate>({ drawn: state, released: null });
  const awaited = videoToAwait(state, gate.drawn, gate.released, isVideoReady);
  const drawn = awaited === null ? state : gate.drawn;
  if (drawn !== gate.drawn) {
    // What is drawn is kept for the next view (a render-time update, no extra pass on screen).
    const released = gate.released === stageVideoOf(drawn) ? null : gate.released;
    setGate({ drawn, released });
  }
  useEffect(() => {
    if (awaited === null) return;
    loadVideoForStage(awaited);
    let inEffect = true;
    const cancel = whenVideoReady(awaited, FIRST_FRAME_WAIT_MS, () => {
      const release = () => setGate((g) => ({ ...g, released: awaited }));
      // Drawn at once when the frame comes: the congregation is waiting on it.
      if (inEffect) release();
      else flushSync(release);
    });
    inEffect = false;
    return () => {
      cancel();
      // Let go of a load that the stage did not take (the view moved on meanwhile).
      loadVideoForStage(null);
    };
  }, [awaited]);
  return drawn;
}
