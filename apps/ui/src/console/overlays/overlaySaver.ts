// When the overlays panel saves its list. Every change is saved as it happens, so the
// congregation sees overlay text as it is typed; the changes made within one frame go out as
// one save of the newest list, which keeps typing, colour and slider steps to at most one save
// per frame. Discrete actions (add, delete, show or hide, a position button, the end of a drag)
// and closing the panel save at once. No save waits for the answer of the one before.
// While a save waits for its frame or is on its way the panel holds back incoming lists, so an
// older saved list never replaces what was just typed; `onSettled` tells it when to take the
// back end's list again.
import type { StageOverlayPayload } from "../../api/types";

/** Runs a function with the next frame. */
export interface FrameScheduler {
  request: (fn: () => void) => unknown;
  cancel: (handle: unknown) => void;
}

// A hidden page draws no frames: there the save goes out on the next turn of the event loop.
const pageFrames: FrameScheduler = {
  request: (fn) =>
    typeof requestAnimationFrame === "function" && document.visibilityState !== "hidden"
      ? { frame: requestAnimationFrame(fn) }
      : { timer: setTimeout(fn, 0) },
  cancel: (handle) => {
    const h = handle as { frame?: number; timer?: ReturnType<typeof setTimeout> };
    if (h.frame !== undefined) cancelAnimationFrame(h.frame);
    if (h.timer !== undefined) clearTimeout(h.timer);
  },
};

export interface OverlaySaverOptions {
  save: (overlays: StageOverlayPayload[]) => Promise<unknown>;
  /** Called when no save waits and none is on its way any more. */
  onSettled: () => void;
  frames?: FrameScheduler;
}

export interface OverlaySaver {
  /** Saves `list` with the next frame, unless a newer list replaces it before then. */
  later: (list: StageOverlayPayload[]) => void;
  /** Saves `list` at once (a waiting save is dropped: `list` is newer). */
  now: (list: StageOverlayPayload[]) => void;
  /** Sends a waiting save at once. */
  flush: () => void;
  /** Whether a save waits or is on its way. */
  busy: () => boolean;
}

export function createOverlaySaver(options: OverlaySaverOptions): OverlaySaver {
  const frames = options.frames ?? pageFrames;
  let waiting: { list: StageOverlayPayload[]; handle: unknown } | null = null;
  let inFlight = 0;

  const send = (list: StageOverlayPayload[]) => {
    inFlight += 1;
    options
      .save(list)
      .catch((error) => console.error("save overlays failed", error))
      .finally(() => {
        inFlight -= 1;
        if (inFlight === 0 && waiting === null) options.onSettled();
      });
  };

  const drop = () => {
    if (waiting) frames.cancel(waiting.handle);
    waiting = null;
  };

  return {
    later(list) {
      if (waiting) {
        // The frame already asked for sends the newest list.
        waiting.list = list;
        return;
      }
      const entry: { list: StageOverlayPayload[]; handle: unknown } = { list, handle: null };
      waiting = entry;
      entry.handle = frames.request(() => {
        if (waiting !== entry) return;
        waiting = null;
        send(entry.list);
      });
    },
    now(list) {
      drop();
      send(list);
    },
    flush() {
      if (!waiting) return;
      const { list } = waiting;
      drop();
      send(list);
    },
    busy: () => waiting !== null || inFlight > 0,
  };
}
