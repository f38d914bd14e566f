// When the overlays panel saves its list. Typing, colour and slider steps are saved
// once the operator pauses (debounced); discrete actions (add, delete, show or hide,
// a position button, the end of a drag) and closing the panel save at once. While a
// save waits or is on its way the panel holds back incoming lists, so an older saved
// list never replaces what was just typed; `onSettled` tells it when to take the
// back end's list again.
import type { StageOverlayPayload } from "../../api/types";

export const OVERLAY_SAVE_DELAY_MS = 350;

export interface Timers {
  set: (fn: () => void, ms: number) => unknown;
  clear: (handle: unknown) => void;
}

const realTimers: Timers = {
  set: (fn, ms) => setTimeout(fn, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export interface OverlaySaverOptions {
  save: (overlays: StageOverlayPayload[]) => Promise<unknown>;
  /** Called when no save waits and none is on its way any more. */
  onSettled: () => void;
  delayMs?: number;
  timers?: Timers;
}

export interface OverlaySaver {
  /** Saves `list` once no newer change came for the delay. */
  later: (list: StageOverlayPayload[]) => void;
  /** Saves `list` at once (a waiting save is dropped: `list` is newer). */
  now: (list: StageOverlayPayload[]) => void;
  /** Sends a waiting save at once. */
  flush: () => void;
  /** Whether a save waits or is on its way. */
  busy: () => boolean;
}

export function createOverlaySaver(options: OverlaySaverOptions): OverlaySaver {
  const timers = options.timers ?? realTimers;
  const delay = options.delayMs ?? OVERLAY_SAVE_DELAY_MS;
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
    if (waiting) timers.clear(waiting.handle);
    waiting = null;
  };

  return {
    later(list) {
      drop();
      const handle = timers.set(() => {
        waiting = null;
        send(list);
      }, delay);
      waiting = { list, handle };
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
