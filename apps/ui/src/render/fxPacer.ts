// Paces the stage's background animations. Their keyframes, timings and easings stay the
// style sheet's, but the browser no longer plays them on every display frame: the pacer holds
// each one paused and moves it to the current time a few times a second. The motions are slow
// (15 to 24 s a sweep) and soft, so a few steps a second look the same, and a projector's
// stage costs a few repaints a second instead of sixty. While the page is hidden (window
// minimised or closed away) nothing moves and nothing is drawn.

/** Time between two steps of the background animations. */
export const FX_STEP_MS = 100;

/** Whether an animation is one of the stage background's (washes, orbs, leak, grain). */
export function isStageAnimation(animation: Animation): boolean {
  const name = (animation as Partial<CSSAnimation>).animationName;
  return typeof name === "string" && (name.startsWith("velto-fx-") || name === "velto-bg-drift");
}

interface Paced {
  /** The page time at which the animation's time was 0. */
  origin: number;
  /** The time the pacer last gave it; another value means someone else has taken it over. */
  given: number | null;
  released: boolean;
}

export interface PacerClock {
  now(): number;
  hidden(): boolean;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  onVisibilityChange(fn: () => void): () => void;
}

const pageClock: PacerClock = {
  now: () => performance.now(),
  hidden: () => document.visibilityState === "hidden",
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  onVisibilityChange: (fn) => {
    document.addEventListener("visibilitychange", fn);
    return () => document.removeEventListener("visibilitychange", fn);
  },
};

/**
 * Paces the stage animations under `root` until the returned stop function is called. An
 * animation that someone else pauses or moves (a test freezing the picture) is left to them.
 */
export function startFxPacer(
  root: Element,
  stepMs = FX_STEP_MS,
  clock: PacerClock = pageClock,
): () => void {
  if (typeof root.getAnimations !== "function") return () => undefined;
  const paced = new WeakMap<Animation, Paced>();
  let timer: unknown = null;
  let stopped = false;

  const step = () => {
    const t = clock.now();
    for (const animation of root.getAnimations({ subtree: true })) {
      if (!isStageAnimation(animation)) continue;
      let state = paced.get(animation);
      if (!state) {
        const current = typeof animation.currentTime === "number" ? animation.currentTime : 0;
        state = { origin: t - current, given: null, released: false };
        paced.set(animation, state);
        animation.pause();
      } else if (state.released) {
        continue;
      } else if (animation.currentTime !== state.given || animation.playState !== "paused") {
        state.released = true;
        continue;
      }
      animation.currentTime = t - state.origin;
      state.given = typeof animation.currentTime === "number" ? animation.currentTime : null;
    }
  };

  const schedule = () => {
    if (stopped || timer !== null || clock.hidden()) return;
    timer = clock.setTimer(() => {
      timer = null;
      if (stopped || clock.hidden()) return;
      step();
      schedule();
    }, stepMs);
  };

  const stopListening = clock.onVisibilityChange(() => {
    if (clock.hidden()) {
      if (timer !== null) clock.clearTimer(timer);
      timer = null;
    } else {
      step();
      schedule();
    }
  });
  step();
  schedule();

  return () => {
    stopped = true;
    stopListening();
    if (timer !== null) clock.clearTimer(timer);
    timer = null;
  };
}
