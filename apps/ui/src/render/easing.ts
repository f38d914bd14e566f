// CSS easing functions evaluated in script, and where a keyframe animation stands along its
// keyframes at a given time: the stage's pacer uses them to know how far each background
// animation would move before moving it. Pure functions.

export type Easing = (x: number) => number;

const linear: Easing = (x) => x;

/** The CSS cubic-bezier(x1, y1, x2, y2) timing function. */
export function cubicBezier(x1: number, y1: number, x2: number, y2: number): Easing {
  const cx = 3 * x1;
  const bx = 3 * (x2 - x1) - cx;
  const ax = 1 - cx - bx;
  const cy = 3 * y1;
  const by = 3 * (y2 - y1) - cy;
  const ay = 1 - cy - by;
  const sampleX = (t: number) => ((ax * t + bx) * t + cx) * t;
  const sampleY = (t: number) => ((ay * t + by) * t + cy) * t;
  const slopeX = (t: number) => (3 * ax * t + 2 * bx) * t + cx;
  return (x) => {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    // Newton's method, then bisection where the slope is too flat for it.
    let t = x;
    for (let i = 0; i < 8; i++) {
      const err = sampleX(t) - x;
      if (Math.abs(err) < 1e-6) return sampleY(t);
      const d = slopeX(t);
      if (Math.abs(d) < 1e-6) break;
      t -= err / d;
    }
    let lo = 0;
    let hi = 1;
    t = x;
    for (let i = 0; i < 30; i++) {
      const v = sampleX(t);
      if (Math.abs(v - x) < 1e-6) break;
      if (v < x) lo = t;
      else hi = t;
      t = (lo + hi) / 2;
    }
    return sampleY(t);
  };
}

/** The CSS steps(n, position) timing function. */
export function steps(n: number, position: string): Easing {
  const count = Math.max(1, Math.floor(n));
  const jumps = position === "jump-both" ? count + 1 : position === "jump-none" ? count - 1 : count;
  const early = position === "start" || position === "jump-start" || position === "jump-both";
  return (x) => {
    if (x >= 1) return 1;
    const step = Math.floor(Math.max(0, x) * count) + (early ? 1 : 0);
    return Math.min(1, step / Math.max(1, jumps));
  };
}

const NAMED: Record<string, Easing> = {
  linear,
  ease: cubicBezier(0.25, 0.1, 0.25, 1),
  "ease-in": cubicBezier(0.42, 0, 1, 1),
  "ease-out": cubicBezier(0, 0, 0.58, 1),
  "ease-in-out": cubicBezier(0.42, 0, 0.58, 1),
  "step-start": steps(1, "start"),
  "step-end": steps(1, "end"),
};

/** The easing a CSS text names; linear for anything it cannot read. */
export function parseEasing(text: string | undefined): Easing {
  const css = (text ?? "linear").trim();
  const named = NAMED[css];
  if (named) return named;
  const bezier = /^cubic-bezier\(([^)]*)\)$/.exec(css);
  if (bezier) {
    const v = bezier[1].split(",").map(Number);
    if (v.length === 4 && v.every(Number.isFinite)) return cubicBezier(v[0], v[1], v[2], v[3]);
  }
  const stepped = /^steps\(\s*(\d+)\s*(?:,\s*([a-z-]+)\s*)?\)$/.exec(css);
  if (stepped) return steps(Number(stepped[1]), stepped[2] ?? "end");
  return linear;
}

export interface KeyframeTrack {
  /** Keyframe offsets, ascending from 0 to 1. */
  offsets: number[];
  /** The easing from each keyframe to the next. */
  easings: Easing[];
  duration: number;
  alternate: boolean;
}

/**
 * Where the animation stands at `time` (ms from its start), as the number of keyframe
 * segments behind it: segment k eased u of the way gives k + u. Two times give the same value
 * exactly when the animated style is the same at both.
 */
export function trackPosition(track: KeyframeTrack, time: number): number {
  const { offsets, easings, duration } = track;
  if (!(duration > 0) || offsets.length < 2) return 0;
  const iteration = Math.floor(Math.max(0, time) / duration);
  let x = (Math.max(0, time) - iteration * duration) / duration;
  if (track.alternate && iteration % 2 === 1) x = 1 - x;
  let k = 0;
  while (k < offsets.length - 2 && x >= offsets[k + 1]) k += 1;
  const span = offsets[k + 1] - offsets[k];
  const u = span > 0 ? (x - offsets[k]) / span : 1;
  return k + (easings[k] ?? linear)(Math.min(1, Math.max(0, u)));
}
