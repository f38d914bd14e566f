// Paces the stage's background animations. Their keyframes, timings and easings stay the
// style sheet's, but the browser no longer plays them on every display frame: the pacer holds
// each one paused and moves a stage's animations to the current time only once one of them has
// come far enough along its keyframes for the change to show at the size the stage is drawn.
// The motions are slow and soft (15 to 24 s a sweep of blurred light), so a projector's stage
// costs a few repaints a second instead of sixty, a slide miniature one every few seconds, and
// more only while a motion is quick. Between steps the page sleeps: the pacer's one timer is set
// for the next step that is due, not for a regular look. While the page is hidden (window
// minimised or hidden) nothing moves and nothing is drawn.
import { parseEasing, trackPosition } from "./easing";
import type { KeyframeTrack } from "./easing";

/** The shortest time between two steps of a stage drawn at full size (the fastest it steps). */
export const FX_CHECK_MS = 50;
/** The longest a stage drawn at full size stands still while anything moves at all. */
export const FX_MAX_STILL_MS = 1000;
/**
 * How far along its keyframes an orb may come between two steps of a stage drawn at full size:
 * a fortieth of a sweep, a level or two of brightness where an orb's soft edge passes.
 */
export const FX_STEP_SHARE = 0.025;
/** The on-screen width (CSS pixels) of a stage drawn at full size: 80 rem at the 14 px root. */
export const FX_FULL_WIDTH_PX = 1120;
/**
 * The most a small stage stretches its steps: a miniature a few rem wide moves its orbs eight
 * times as far along their sweeps between two steps as a projector does, the same few pixels.
 */
export const FX_MAX_SIZE_FACTOR = 8;

/**
 * The grain's dots are 3 px apart on a stage drawn at full size; on a stage drawn at a third of
 * that or smaller they fall between the screen's pixels, and its jumps change nothing to see.
 */
export const FX_GRAIN_SEEN_UP_TO_FACTOR = 3;
/**
 * A stage drawn smaller than full size steps on the page's shared beat, twice a second at
 * most: its steps fall together with the other small stages' (the console shows many) into one
 * repaint each, whose fixed cost (the page's rendering update, the copy to the window) is most
 * of what a small step costs.
 */
export const FX_SHARED_BEAT_MS = 500;

/**
 * How many times longer a stage `widthPx` wide on screen waits between steps than one drawn at
 * full size: a motion moves it that many times fewer pixels. 1 for full size and larger, and
 * for a width that cannot be read.
 */
export function stageSizeFactor(widthPx: number): number {
  if (!(widthPx > 0)) return 1;
  return Math.min(FX_MAX_SIZE_FACTOR, Math.max(1, FX_FULL_WIDTH_PX / widthPx));
}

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
  grain: boolean;
}

/** The animations of one stage, stepped together. */
interface Stage {
  /** The stage's root element; null for animations outside any stage (all stepped as one). */
  root: Element | null;
  members: Array<[Animation, Paced]>;
  /** How many times longer than a full-size stage it waits between steps. */
  factor: number;
  /** The page time of its next step. */
  due: number;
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

/** A running pacer: calling it stops it; `rescan` makes it look for new or gone animations. */
export type FxPacer = (() => void) & { rescan(): void };

/** The stage root holding an animation's element, when there is one. */
function stageRootOf(animation: Animation): Element | null {
  // A test's stand-in animations may have an effect without a target, or no effect at all.
  const effect = animation.effect as Partial<KeyframeEffect> | null;
  const target: Partial<Element> | null | undefined = effect?.target;
  return typeof target?.closest === "function" ? target.closest(".velto-stage-root") : null;
}

function onScreenWidth(root: Element | null): number {
  if (!root || typeof root.getBoundingClientRect !== "function") return 0;
  return root.getBoundingClientRect().width;
}

/**
 * When a stage's next step is due after a step at `t`: the first moment (looked at in steps of
 * its shortest wait) at which one of its animations has come its share along its keyframes,
 * and at the latest its longest stillness after `t`. An animation whose keyframes cannot be
 * read steps at every chance.
 */
function nextDue(stage: Stage, t: number): number {
  const wait = FX_CHECK_MS * stage.factor;
  const latest = t + FX_MAX_STILL_MS * stage.factor;
  const share = FX_STEP_SHARE * stage.factor;
  for (const [, s] of stage.members) {
    if (!s.track || s.given === null) return onBeat(stage, t + FX_CHECK_MS);
  }
  const from = stage.members.map(([, s]) => trackPosition(s.track!, s.given!));
  const weights = stage.members.map(([, s]) =>
    s.grain && stage.factor > FX_GRAIN_SEEN_UP_TO_FACTOR ? 0 : s.weight,
  );
  for (let at = t + wait; at < latest; at += wait) {
    for (let i = 0; i < stage.members.length; i++) {
      const s = stage.members[i][1];
      const moved = Math.abs(trackPosition(s.track!, at - s.origin) - from[i]) * weights[i];
      // (A share reached exactly counts, whatever the rounding of the positions.)
      if (moved >= share - 1e-9) {
        return onBeat(stage, at);
      }
    }
  }
  return onBeat(stage, latest);
}

/** A step time moved onto the shared beat for a stage drawn smaller than full size. */
function onBeat(stage: Stage, at: number): number {
  if (stage.factor <= 1) return at;
  return Math.ceil(at / FX_SHARED_BEAT_MS) * FX_SHARED_BEAT_MS;
}

/**
 * Paces the stage animations of `root` until the returned function is called. An animation
 * that someone else pauses or moves (a test freezing the picture) is left to them. The pacer
 * looks for animations when it starts, when the page is shown again and when `rescan` is
 * called (a stage was added, changed or removed); in between it sleeps until a step is due.
 */
export function startFxPacer(root: AnimationSource, clock: PacerClock = pageClock): FxPacer {
  const paced = new WeakMap<Animation, Paced>();
  let stages: Stage[] = [];
  let timer: unknown = null;
  let stopped = false;
  const canScan = typeof root.getAnimations === "function";

  /**
   * Takes over the stage animations of the page (a new one stands where it is) and groups them
   * by stage. Every animation is read before any is paused: a read after a pause makes the
   * browser bring the page's style up to date first, once per animation, and a console that
   * shows hundreds of slides holds thousands of them.
   */
  const scan = (t: number) => {
    if (!canScan) return;
    const found = root.getAnimations({ subtree: true }).filter(isStageAnimation);
    const fresh: Array<[Animation, number, KeyframeTrack | null]> = [];
    for (const animation of found) {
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
        grain: animationName(animation) === "velto-fx-grain",
      });
    }
    const before = new Map(stages.map((stage) => [stage.root, stage]));
    const byRoot = new Map<Element | null, Stage>();
    for (const animation of found) {
      const state = paced.get(animation);
      if (!state || state.released) continue;
      const key = stageRootOf(animation);
      let stage = byRoot.get(key);
      if (!stage) {
        stage = {
          root: key,
          members: [],
          factor: stageSizeFactor(onScreenWidth(key)),
          due: -Infinity,
        };
        byRoot.set(key, stage);
      }
      stage.members.push([animation, state]);
    }
    stages = [...byRoot.values()];
    for (const stage of stages) {
      const old = before.get(stage.root);
      // A stage that keeps its animations keeps its plan; anything new looks at once.
      const same =
        old !== undefined &&
        old.members.length === stage.members.length &&
        old.members.every(([a], i) => a === stage.members[i][0]);
      stage.due = same ? old.due : t;
    }
  };

  /** Drops the animations someone else has taken over since the pacer last gave them a time. */
  const prune = (stage: Stage) => {
    stage.members = stage.members.filter(([animation, state]) => {
      if (state.released) return false;
      if (animation.currentTime !== state.given || animation.playState !== "paused") {
        state.released = true;
        return false;
      }
      return true;
    });
  };

  const step = (t: number, force: boolean) => {
    // On a beat where a stage drawn smaller than full size steps, the other small stages whose
    // steps are near come early to share its repaint (by up to a beat and their shortest wait).
    const small = (s: Stage) => s.factor > 1;
    const beat = stages.some((s) => small(s) && s.due <= t);
    const dueNow = stages.filter(
      (s) =>
        force ||
        s.due <= t ||
        (beat && small(s) && s.due <= t + FX_SHARED_BEAT_MS + FX_CHECK_MS * (s.factor - 1)),
    );
    for (const stage of dueNow) prune(stage);
    const moving = dueNow.filter((stage) => stage.members.length > 0);
    for (const stage of moving) stage.factor = stageSizeFactor(onScreenWidth(stage.root));
    // All moved, then all read back (a read between two moves costs a style update each).
    for (const stage of moving) {
      for (const [animation, state] of stage.members) animation.currentTime = t - state.origin;
    }
    for (const stage of moving) {
      for (const [animation, state] of stage.members) {
        state.given = typeof animation.currentTime === "number" ? animation.currentTime : null;
      }
      stage.due = nextDue(stage, t);
    }
    stages = stages.filter((stage) => stage.members.length > 0);
  };

  const schedule = () => {
    if (timer !== null) clock.clearTimer(timer);
    timer = null;
    if (stopped || clock.hidden() || stages.length === 0) return;
    const now = clock.now();
    let at = Math.min(...stages.map((stage) => stage.due));
    if (at < holdUntil) at = holdUntil;
    timer = clock.setTimer(
      () => {
        timer = null;
        if (stopped || clock.hidden()) return;
        const t = clock.now();
        if (t >= holdUntil) step(t, false);
        schedule();
      },
      Math.max(0, at - now),
    );
  };

  const look = (force: boolean) => {
    if (stopped || clock.hidden()) return;
    const t = clock.now();
    scan(t);
    if (force || t >= holdUntil) step(t, force);
    schedule();
  };

  const stopListening = clock.onVisibilityChange(() => {
    if (clock.hidden()) {
      if (timer !== null) clock.clearTimer(timer);
      timer = null;
    } else {
      look(true);
    }
  });
  look(false);

  const stop = () => {
    stopped = true;
    stopListening();
    if (timer !== null) clock.clearTimer(timer);
    timer = null;
    stages = [];
  };
  return Object.assign(stop, { rescan: () => look(false) });
}

let shared: FxPacer | null = null;
let sharedUsers = 0;
let rescanQueued = false;

/**
 * Has the page's pacer look for new or gone animations soon (a stage was added or changed what
 * it draws). Several calls in one go cost one look, after the browser has applied them.
 */
export function wakeFxPacer(): void {
  if (!shared || rescanQueued) return;
  rescanQueued = true;
  queueMicrotask(() => {
    rescanQueued = false;
    shared?.rescan();
  });
}

let motionWatched = false;

/** The system's motion setting starts or stops the style sheet's animations: look again then. */
function watchMotionSetting(): void {
  if (motionWatched || typeof matchMedia !== "function") return;
  motionWatched = true;
  matchMedia("(prefers-reduced-motion: reduce)").addEventListener?.("change", wakeFxPacer);
}

/**
 * Keeps the page's one pacer running while a stage that moves is shown: every stage of the page
 * (the console shows many) is paced by the same timer, over the document's animations. Returns
 * the release; the pacer stops when the last stage lets go.
 */
export function retainFxPacer(): () => void {
  if (typeof document === "undefined") return () => undefined;
  sharedUsers += 1;
  if (shared) wakeFxPacer();
  else {
    shared = startFxPacer(document);
    watchMotionSetting();
  }
  let released = false;
  return () => {
    if (released) return;
    released = true;
    sharedUsers -= 1;
    if (sharedUsers === 0 && shared) {
      shared();
      shared = null;
    } else {
      wakeFxPacer();
    }
  };
}
