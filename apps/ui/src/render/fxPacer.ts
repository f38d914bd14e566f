// Paces the stage's background animations. Their keyframes, timings and easings stay the
// style sheet's, but the browser no longer plays them on every display frame: the pacer holds
// each one paused and moves them all to the current time only once one of them has come far
// enough along its keyframes for the change to show. The motions are slow and soft (15 to 24 s
// a sweep of blurred light), so a projector's stage costs a few repaints a second instead of
// sixty, and more only while a motion is quick. While the page is hidden (window minimised or
// hidden) nothing moves and nothing is drawn.
import { parseEasing, trackPosition } from "./easing";
import type { KeyframeTrack } from "./easing";

/** How often the pacer looks whether a step is due (the fastest it steps). */
export const FX_CHECK_MS = 50;
/** The longest the stage stands still while anything moves at all. */
export const FX_MAX_STILL_MS = 1000;
/**
 * How far along its keyframes an orb may come between two steps: a fortieth of a sweep, a
 * level or two of brightness where an orb's soft edge passes.
 */
export const FX_STEP_SHARE = 0.025;

/**
 * How much a whole sweep of each animation changes the picture, against an orb's sweep: the
 * washes drift soft gradients, the small orb moves little, the leak's light is faint.
 */
const SWEEP_WEIGHT: Record<string, number> = {
  "velto-bg-drift": 0.25,
  "velto-fx-orb-a": 1,
  "velto-fx-orb-b": 1,
  "velto-fx-orb-c": 0.3,
  "velto-fx-leak": 0.8,
  "velto-fx-grain": 1,
};

function animationName(animation: Animation): string | undefined {
  const name = (animation as Partial<CSSAnimation>).animationName;
  return typeof name === "string" ? name : undefined;
}

/** Whether an animation is one of the stage background's (washes, orbs, leak, grain). */
export function isStageAnimation(animation: Animation): boolean {
  const name = animationName(animation);
  return name !== undefined && (name.startsWith("velto-fx-") || name === "velto-bg-drift");
}

/** An animation's keyframe track, as its effect reports it; null when it reports none. */
export function readTrack(animation: Animation): KeyframeTrack | null {
  const effect = animation.effect as KeyframeEffect | null;
  if (!effect || typeof effect.getKeyframes !== "function") return null;
  const timing = effect.getTiming();
  const duration = typeof timing.duration === "number" ? timing.duration : 0;
  const frames = effect.getKeyframes();
  if (frames.length < 2 || !(duration > 0)) return null;
  return {
    offsets: frames.map((f, i) => f.computedOffset ?? f.offset ?? i / (frames.length - 1)),
    easings: frames.map((f) => parseEasing(f.easing)),
    duration,
    alternate: timing.direction === "alternate" || timing.direction === "alternate-reverse",
  };
}

/**
 * How long the background stands still after the stage's content changes: a new slide is
 * drawn alone, not together with a step of the whole background (which costs several times
 * as much to draw), and no step starts drawing while it is handed to the screen.
 */
export const FX_HOLD_MS = 150;

/** The page time until which no step is taken. */
let holdUntil = -Infinity;

/** Keeps every paced stage of the page still for `ms` from `now` (a slide is being drawn). */
export function holdFxSteps(ms: number = FX_HOLD_MS, now: number = performance.now()): void {
  holdUntil = now + ms;
}

interface Paced {
  /** The page time at which the animation's time was 0. */
  origin: number;
  /** The time the pacer last gave it; another value means someone else has taken it over. */
  given: number | null;
  released: boolean;
  track: KeyframeTrack | null;
  weight: number;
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

/** Where the pacer finds the animations: the document, or a part of it. */
export interface AnimationSource {
  getAnimations(options?: GetAnimationsOptions): Animation[];
}

/**
 * Paces the stage animations of `root` until the returned stop function is called. An
 * animation that someone else pauses or moves (a test freezing the picture) is left to them.
 */
export function startFxPacer(root: AnimationSource, clock: PacerClock = pageClock): () => void {
  if (typeof root.getAnimations !== "function") return () => undefined;
  const paced = new WeakMap<Animation, Paced>();
  let timer: unknown = null;
  let stopped = false;
  let lastStep = -Infinity;

  /**
   * The stage animations the pacer holds, taking over any new one (it stands where it is).
   * Every animation is read before any is paused: a read after a pause makes the browser bring
   * the page's style up to date first, once per animation, and a console that shows hundreds
   * of slides holds thousands of them.
   */
  const held = (t: number): Array<[Animation, Paced]> => {
    const stage = root.getAnimations({ subtree: true }).filter(isStageAnimation);
    const fresh: Array<[Animation, number, KeyframeTrack | null]> = [];
    for (const animation of stage) {
      if (paced.has(animation)) continue;
      const current = typeof animation.currentTime === "number" ? animation.currentTime : 0;
      fresh.push([animation, current, readTrack(animation)]);
    }
    for (const [animation] of fresh) animation.pause();
    for (const [animation, current, track] of fresh) {
      paced.set(animation, {
        origin: t - current,
        given: typeof animation.currentTime === "number" ? animation.currentTime : null,
        released: false,
        track,
        weight: SWEEP_WEIGHT[animationName(animation) ?? ""] ?? 1,
      });
    }
    const list: Array<[Animation, Paced]> = [];
    for (const animation of stage) {
      const state = paced.get(animation);
      if (!state || state.released) continue;
      if (animation.currentTime !== state.given || animation.playState !== "paused") {
        state.released = true;
        continue;
      }
      list.push([animation, state]);
    }
    return list;
  };

  /** Whether some animation has come far enough since its last step for the change to show. */
  const due = (list: Array<[Animation, Paced]>, t: number): boolean => {
    if (t - lastStep >= FX_MAX_STILL_MS) return true;
    return list.some(([, s]) => {
      if (!s.track || s.given === null) return true;
      const moved = trackPosition(s.track, t - s.origin) - trackPosition(s.track, s.given);
      return Math.abs(moved) * s.weight >= FX_STEP_SHARE;
    });
  };

  const check = (force: boolean) => {
    const t = clock.now();
    const list = held(t);
    if (list.length === 0 || (!force && (t < holdUntil || !due(list, t)))) return;
    // All moved, then all read back (a read between two moves costs a style update each).
    for (const [animation, state] of list) animation.currentTime = t - state.origin;
    for (const [animation, state] of list) {
      state.given = typeof animation.currentTime === "number" ? animation.currentTime : null;
    }
    lastStep = t;
  };

  const schedule = () => {
    if (stopped || timer !== null || clock.hidden()) return;
    timer = clock.setTimer(() => {
      timer = null;
      if (stopped || clock.hidden()) return;
      check(false);
      schedule();
    }, FX_CHECK_MS);
  };

  const stopListening = clock.onVisibilityChange(() => {
    if (clock.hidden()) {
      if (timer !== null) clock.clearTimer(timer);
      timer = null;
    } else {
      check(true);
      schedule();
    }
  });
  check(false);
  schedule();

  return () => {
    stopped = true;
    stopListening();
    if (timer !== null) clock.clearTimer(timer);
    timer = null;
  };
}

let sharedStop: (() => void) | null = null;
let sharedUsers = 0;

/**
 * Keeps the page's one pacer running while a stage is shown: every stage of the page (the
 * console shows many) is paced by the same timer, over the document's animations. Returns the
 * release; the pacer stops when the last stage lets go.
 */
export function retainFxPacer(): () => void {
  if (typeof document === "undefined") return () => undefined;
  sharedUsers += 1;
  sharedStop ??= startFxPacer(document);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    sharedUsers -= 1;
    if (sharedUsers === 0 && sharedStop) {
      sharedStop();
      sharedStop = null;
    }
  };
}
