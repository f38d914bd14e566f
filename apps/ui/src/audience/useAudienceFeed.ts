// Keeps the audience page in step with the shell: the pushed audience view, the
// video mute flag (event and local storage) and the ready handshake.
import { useEffect, useState } from "react";
import { flushSync } from "react-dom";
import { isInsideShell, listenEvent } from "../api/client";
import { systemAudienceReady } from "../api/commands";
import {
  LIVE_AUDIENCE_EVENT,
  LIVE_TAKE_EVENT,
  VIDEO_MUTE_EVENT,
  VIDEO_MUTED_STORAGE_KEY,
} from "../api/events";
import type { AudienceViewState } from "../api/types";
import {
  initialAudienceState,
  mutedFromEvent,
  mutedFromStorage,
  readAudienceView,
  takeSeqFromEvent,
} from "./audienceState";

function readStoredMute(): boolean {
  try {
    return mutedFromStorage(window.localStorage.getItem(VIDEO_MUTED_STORAGE_KEY));
  } catch {
    return false;
  }
}

export interface AudienceFeed {
  state: AudienceViewState;
  videoMuted: boolean;
  /** The live state (its seq) of the console's last take of a slide; 0 before any. */
  takenAt: number;
}

export function useAudienceFeed(): AudienceFeed {
  const [state, setState] = useState<AudienceViewState>(initialAudienceState);
  const [videoMuted, setVideoMuted] = useState<boolean>(readStoredMute);
  const [takenAt, setTakenAt] = useState(0);

  useEffect(() => {
    if (!isInsideShell()) return;
    let disposed = false;
    const unlisteners: Array<() => Promise<void>> = [];
    const onStorage = (event: StorageEvent) => {
      if (event.key === VIDEO_MUTED_STORAGE_KEY) setVideoMuted(mutedFromStorage(event.newValue));
    };

    // A subscription that resolves once the effect is gone (StrictMode mounts, unmounts and
    // mounts again at once) is let go at once instead of being kept for a cleanup that has
    // already run. Returns whether it was kept.
    const keep = (unlisten: () => Promise<void>): boolean => {
      if (disposed) {
        unlisten().catch(() => undefined);
        return false;
      }
      unlisteners.push(unlisten);
      return true;
    };

    // Every failure is caught and logged inside, so nothing awaits this.
    void (async () => {
      try {
        const audience = await listenEvent<unknown>(LIVE_AUDIENCE_EVENT, (envelope) => {
          const next = readAudienceView(envelope.payload);
          // Drawn at once, not in a task React schedules for later: the audience waits on it.
          if (next && !disposed) flushSync(() => setState(next));
        });
        if (!keep(audience)) return;
        const mute = await listenEvent<unknown>(VIDEO_MUTE_EVENT, (envelope) => {
          if (!disposed) setVideoMuted(mutedFromEvent(envelope.payload));
        });
        if (!keep(mute)) return;
        const take = await listenEvent<unknown>(LIVE_TAKE_EVENT, (envelope) => {
          const seq = takeSeqFromEvent(envelope.payload);
          if (seq !== null && !disposed) setTakenAt(seq);
        });
        if (!keep(take)) return;
      } catch (error) {
        console.warn("audience subscription failed", error);
        return;
      }
      window.addEventListener("storage", onStorage);
      try {
        await systemAudienceReady();
      } catch (error) {
        console.warn("audience ready handshake failed", error);
      }
    })();

    return () => {
      disposed = true;
      window.removeEventListener("storage", onStorage);
      // Audience windows may not unsubscribe at the shell; the local removal still happens.
      for (const unlisten of unlisteners) unlisten().catch(() => undefined);
    };
  }, []);

  return { state, videoMuted, takenAt };
}
