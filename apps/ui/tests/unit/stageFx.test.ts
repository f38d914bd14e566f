import { describe, expect, it, vi } from "vitest";
import { ORB_BLUR_PX, orbBlurPx, orbPixels, washBlurPx } from "../../src/render/orbImage";
import {
  FX_CHECK_MS,
  FX_HOLD_MS,
  FX_MAX_SIZE_FACTOR,
  FX_MAX_STILL_MS,
  FX_SHARED_BEAT_MS,
  holdFxSteps,
  isStageAnimation,
  startFxPacer,
} from "../../src/render/fxPacer";
import type { PacerClock } from "../../src/render/fxPacer";
import { KEEP_PAINTED_MS, keepPainted } from "../../src/render/keepPainted";
import { cubicBezier, parseEasing, steps, trackPosition } from "../../src/render/easing";

describe("orbPixels", () => {
  const alphaAt = (p: ReturnType<typeof orbPixels>, x: number, y: number) =>
    p.data[(y * p.width + x) * 4 + 3];

  it("keeps the orb's colour and spreads its alpha without losing any", () => {
    // A blur moves coverage around but keeps its total: the picture's summed alpha equals
    // the rounded box's area times the colour's alpha.
    const w = 400;
    const h = 200;
    const p = orbPixels(w, h, [28, 105, 227, 0.5], 52);
    const cellArea = ((w + 2 * p.marginPx) / p.width) * ((h + 2 * p.marginPx) / p.height);
    let mass = 0;
    for (let i = 0; i < p.width * p.height; i++) {
      expect([p.data[i * 4], p.data[i * 4 + 1], p.data[i * 4 + 2]]).toEqual([28, 105, 227]);
      mass += (p.data[i * 4 + 3] / 255) * cellArea;
    }
    const r = h / 2;
    const pillArea = (w - h) * h + Math.PI * r * r;
    expect(Math.abs(mass / (0.5 * pillArea) - 1)).toBeLessThan(0.02);
  });

  it("fades to nothing at the picture's edge and peaks at the centre, symmetrically", () => {
    const p = orbPixels(650, 328, [255, 255, 255, 1], 52);
    expect(p.marginPx).toBe(156);
    const cx = Math.floor(p.width / 2);
    const cy = Math.floor(p.height / 2);
    expect(alphaAt(p, 0, cy)).toBeLessThanOrEqual(1);
    expect(alphaAt(p, cx, 0)).toBeLessThanOrEqual(1);
    // 328 px tall against a blur of 52: the middle keeps most of its cover.
    expect(alphaAt(p, cx, cy)).toBeGreaterThan(240);
    for (const [x, y] of [
      [10, cy],
      [cx, 10],
      [30, 30],
    ]) {
      expect(alphaAt(p, p.width - 1 - x, y)).toBe(alphaAt(p, x, y));
      expect(alphaAt(p, x, p.height - 1 - y)).toBe(alphaAt(p, x, y));
    }
  });

  it("draws a small orb as a faint blur: its peak is far below the colour's alpha", () => {
    const p = orbPixels(60, 60, [255, 0, 0, 1], 52);
    let peak = 0;
    for (let i = 0; i < p.width * p.height; i++) peak = Math.max(peak, p.data[i * 4 + 3]);
    expect(peak).toBeGreaterThan(20);
    expect(peak).toBeLessThan(128);
  });
});

describe("orb blur on a blurred wash", () => {
  it("adds the wash's blur to the orb's as one Gaussian (variances add); ignores a bad blur", () => {
    expect(orbBlurPx(0)).toBe(ORB_BLUR_PX);
    expect(orbBlurPx(39)).toBeCloseTo(65, 9); // 52 = 4 x 13, 39 = 3 x 13
    for (const bad of [-4, Number.NaN, Number.POSITIVE_INFINITY, "12", null, undefined]) {
      expect(washBlurPx(bad)).toBe(0);
    }
    expect(washBlurPx(12)).toBe(12);
  });

  it("bakes a wider, fainter picture for the stronger blur, with the same total alpha", () => {
    const color = [200, 100, 50, 0.5] as const;
    const plain = orbPixels(300, 200, color);
    const blurred = orbPixels(300, 200, color, orbBlurPx(24));
    expect(blurred.marginPx).toBeGreaterThan(plain.marginPx);
    const peak = (p: ReturnType<typeof orbPixels>) =>
      p.data[(Math.floor(p.height / 2) * p.width + Math.floor(p.width / 2)) * 4 + 3];
    expect(peak(blurred)).toBeLessThan(peak(plain));
    // Total alpha in CSS pixels: each sample covers (span / samples) squared.
    const total = (p: ReturnType<typeof orbPixels>) => {
      let sum = 0;
      for (let i = 3; i < p.data.length; i += 4) sum += p.data[i];
      const cell = ((300 + 2 * p.marginPx) / p.width) * ((200 + 2 * p.marginPx) / p.height);
      return sum * cell;
    };
    expect(total(blurred) / total(plain)).toBeCloseTo(1, 1);
  });
});

describe("easing", () => {
  it("evaluates the CSS timing functions the stage uses", () => {
    const inOut = parseEasing("ease-in-out");
    expect(inOut(0)).toBe(0);
    expect(inOut(0.5)).toBeCloseTo(0.5, 4);
    expect(inOut(1)).toBe(1);
    expect(inOut(0.25)).toBeLessThan(0.25);
    // The orbs' and the leak's curve does most of its way at once: nearly half in a tenth of the time.
    const quick = parseEasing("cubic-bezier(0.16, 1, 0.3, 1)");
    expect(quick(0.1)).toBeGreaterThan(0.45);
    expect(quick(0.9)).toBeGreaterThan(0.99);
    expect(cubicBezier(0.25, 0.1, 0.25, 1)(0.5)).toBeCloseTo(0.8024, 3);
    expect([0, 0.49, 0.5, 0.99, 1].map(steps(2, "end"))).toEqual([0, 0, 0.5, 0.5, 1]);
    expect([0, 0.5, 0.99].map(parseEasing("steps(2, start)"))).toEqual([0.5, 1, 1]);
    expect(parseEasing("nonsense")(0.3)).toBe(0.3);
  });

  it("places an alternating animation along its keyframes", () => {
    const track = {
      offsets: [0, 1],
      easings: [parseEasing("linear")],
      duration: 1000,
      alternate: true,
    };
    expect([0, 250, 1000, 1250, 2000, 2500].map((t) => trackPosition(track, t))).toEqual([
      0, 0.25, 1, 0.75, 0, 0.5,
    ]);
    // The grain: three keyframes, two jumps a cycle.
    const grain = {
      offsets: [0, 0.5, 1],
      easings: [steps(2, "end"), steps(2, "end"), steps(2, "end")],
      duration: 9000,
      alternate: false,
    };
    expect([0, 2000, 2250, 4500, 6750, 8999, 9000].map((t) => trackPosition(grain, t))).toEqual([
      0, 0, 0.5, 1, 1.5, 1.5, 0,
    ]);
  });
});

class FakeAnimation {
  currentTime: number | null;
  playState: AnimationPlayState = "running";
  effect: unknown;
  constructor(
    public animationName: string,
    at: number,
    duration = 10000,
    easing = "linear",
  ) {
    this.currentTime = at;
    this.effect = {
      getTiming: () => ({ duration, direction: "normal" }),
      getKeyframes: () => [
        { computedOffset: 0, easing },
        { computedOffset: 1, easing: "linear" },
      ],
    };
  }
  pause() {
    this.playState = "paused";
  }
}

function fakeClock() {
  let now = 1000;
  let hidden = false;
  let timers = 0;
  let timer: { fn: () => void; at: number } | null = null;
  let onVisibility: (() => void) | null = null;
  const clock: PacerClock = {
    now: () => now,
    hidden: () => hidden,
    setTimer: (fn, ms) => {
      timers += 1;
      return (timer = { fn, at: now + ms });
    },
    clearTimer: (handle) => {
      if (timer === handle) timer = null;
    },
    onVisibilityChange: (fn) => {
      onVisibility = fn;
      return () => (onVisibility = null);
    },
  };
  return {
    clock,
    pending: () => timer !== null,
    /** How many timers the pacer has set: each one wakes the page. */
    timers: () => timers,
    listening: () => onVisibility !== null,
    advance(ms: number) {
      const end = now + ms;
      while (timer && timer.at <= end) {
        const { fn, at } = timer;
        now = at;
        timer = null;
        fn();
      }
      now = end;
    },
    setHidden(value: boolean) {
      hidden = value;
      onVisibility?.();
    },
  };
}

function rootWith(animations: FakeAnimation[]) {
  return { getAnimations: () => animations } as unknown as Element;
}

/** Puts a fake animation on a stage drawn `widthPx` wide on screen. */
function onStage(animation: FakeAnimation, widthPx: number) {
  const stage = { getBoundingClientRect: () => ({ width: widthPx }) };
  (animation.effect as { target?: unknown }).target = { closest: () => stage };
  return animation;
}

describe("startFxPacer", () => {
  it("knows the stage's animations by name", () => {
    const named = (name: string) => new FakeAnimation(name, 0) as unknown as Animation;
    expect(
      ["velto-bg-drift", "velto-fx-orb-a", "velto-fx-grain", "velto-text-swap-in", "spin"].map(
        (n) => isStageAnimation(named(n)),
      ),
    ).toEqual([true, true, true, false, false]);
    expect(isStageAnimation({ currentTime: 0 } as unknown as Animation)).toBe(false);
  });

  it("holds the stage animations paused and steps them all once one has moved far enough", () => {
    // A 10 s linear orb sweep: a fortieth of it is 250 ms.
    const orb = new FakeAnimation("velto-fx-orb-a", 250);
    const drift = new FakeAnimation("velto-bg-drift", 100, 22000);
    const other = new FakeAnimation("spin", 250);
    const t = fakeClock();
    const stop = startFxPacer(rootWith([orb, drift, other]), t.clock);
    expect([orb.playState, drift.playState, other.playState]).toEqual([
      "paused",
      "paused",
      "running",
    ]);
    expect(orb.currentTime).toBe(250);
    t.advance(200);
    expect(orb.currentTime).toBe(250);
    t.advance(FX_CHECK_MS);
    expect(orb.currentTime).toBe(500);
    // Every held animation moves with the step, to the same page time.
    expect(drift.currentTime).toBe(350);
    stop();
    expect(t.pending()).toBe(false);
    expect(t.listening()).toBe(false);
    t.advance(5000);
    expect(orb.currentTime).toBe(500);
  });

  it("steps rarely while motions are slow and often while they are quick", () => {
    // The orbs' curve: quick at the start of a sweep, slow at its end.
    const orb = new FakeAnimation("velto-fx-orb-a", 0, 18000, "cubic-bezier(0.16, 1, 0.3, 1)");
    const t = fakeClock();
    startFxPacer(rootWith([orb]), t.clock);
    const stepsIn = (ms: number) => {
      let count = 0;
      let last = orb.currentTime;
      for (let i = 0; i < ms / FX_CHECK_MS; i++) {
        t.advance(FX_CHECK_MS);
        if (orb.currentTime !== last) count += 1;
        last = orb.currentTime;
      }
      return count;
    };
    const early = stepsIn(1000);
    t.advance(10000);
    const late = stepsIn(4000);
    expect(early).toBeGreaterThanOrEqual(8);
    // Late in the sweep it barely moves: only the once-a-second step.
    expect(late).toBeLessThanOrEqual(4000 / FX_MAX_STILL_MS);
    expect(late).toBeGreaterThanOrEqual(3);
  });

  it("takes no step while a slide change is drawn, and catches up after it", () => {
    // A 10 s linear orb sweep: a step is due every 250 ms.
    const orb = new FakeAnimation("velto-fx-orb-a", 0);
    const t = fakeClock();
    const stop = startFxPacer(rootWith([orb]), t.clock);
    t.advance(200);
    holdFxSteps(FX_HOLD_MS, t.clock.now());
    t.advance(FX_HOLD_MS - 1);
    expect(orb.currentTime).toBe(0);
    t.advance(FX_CHECK_MS);
    expect(orb.currentTime).toBeGreaterThanOrEqual(200 + FX_HOLD_MS - 1);
    // A hold that has passed holds nothing.
    const stepped = orb.currentTime ?? 0;
    t.advance(300);
    expect(orb.currentTime).toBeGreaterThan(stepped);
    stop();
    holdFxSteps(0, Number.NEGATIVE_INFINITY);
  });

  it("stops while the page is hidden and catches up when it is shown", () => {
    const leak = new FakeAnimation("velto-fx-leak", 0);
    const t = fakeClock();
    startFxPacer(rootWith([leak]), t.clock);
    t.advance(1000);
    const shown = leak.currentTime;
    expect(shown).toBeGreaterThan(0);
    t.setHidden(true);
    expect(t.pending()).toBe(false);
    t.advance(5000);
    expect(leak.currentTime).toBe(shown);
    t.setHidden(false);
    expect(leak.currentTime).toBe(6000);
    expect(t.pending()).toBe(true);
  });

  it("leaves an animation that someone else has moved, and takes over new ones when told", () => {
    const orb = new FakeAnimation("velto-fx-orb-b", 0);
    const list = [orb];
    const t = fakeClock();
    const pacer = startFxPacer(rootWith(list), t.clock);
    orb.currentTime = 6500; // frozen from outside
    t.advance(2000);
    expect(orb.currentTime).toBe(6500);
    const grain = new FakeAnimation("velto-fx-grain", 40);
    list.push(grain);
    // A stage that starts drawing a moving effect tells the pacer to look.
    pacer.rescan();
    t.advance(FX_CHECK_MS);
    expect(grain.playState).toBe("paused");
    expect(grain.currentTime).toBe(40);
    t.advance(FX_MAX_STILL_MS);
    expect(grain.currentTime).toBeGreaterThan(40);
    expect(orb.currentTime).toBe(6500);
  });

  it("sleeps until a step is due, and sets no timer while nothing moves", () => {
    // A 10 s linear orb sweep: a step is due every 250 ms.
    const orb = new FakeAnimation("velto-fx-orb-a", 0);
    const t = fakeClock();
    startFxPacer(rootWith([orb]), t.clock);
    t.advance(5000);
    expect(orb.currentTime).toBe(5000);
    expect(t.timers()).toBeLessThanOrEqual(5000 / 250 + 1);

    // Reduced motion: the style sheet runs no stage animation, so there is nothing to wait for.
    const still = fakeClock();
    startFxPacer(rootWith([new FakeAnimation("spin", 0)]), still.clock);
    still.advance(5000);
    expect(still.pending()).toBe(false);
    expect(still.timers()).toBe(0);
  });

  it("steps a stage by the pixels its motion moves: a miniature far less often than a projector", () => {
    const cases = [
      { widthPx: 1280, min: 36, max: 41 }, // the audience window: every 250 ms of a 10 s sweep
      { widthPx: 560, min: 16, max: 21 }, // the console's live preview: half as often
      { widthPx: 140, min: 4, max: 7 }, // a slide miniature: an eighth
    ];
    const animations = cases.map((c) => onStage(new FakeAnimation("velto-fx-orb-a", 0), c.widthPx));
    const t = fakeClock();
    startFxPacer(rootWith(animations), t.clock);
    const steps = animations.map(() => 0);
    for (let i = 0; i < 10000 / FX_CHECK_MS; i++) {
      const before = animations.map((a) => a.currentTime);
      t.advance(FX_CHECK_MS);
      animations.forEach((a, n) => {
        if (a.currentTime !== before[n]) steps[n] += 1;
      });
    }
    cases.forEach((c, n) => {
      expect(steps[n], `${c.widthPx} px`).toBeGreaterThanOrEqual(c.min);
      expect(steps[n], `${c.widthPx} px`).toBeLessThanOrEqual(c.max);
    });
  });

  it("steps small stages together on the page's shared beat", () => {
    // Three miniatures whose orbs sweep in 9 s, each from another place along it.
    const small = [0, 700, 1400].map((at) =>
      onStage(new FakeAnimation("velto-fx-orb-a", at, 9000), 140),
    );
    const t = fakeClock();
    startFxPacer(rootWith(small), t.clock);
    const moments = new Set<number>();
    for (let i = 0; i < 20000 / FX_CHECK_MS; i++) {
      const before = small.map((a) => a.currentTime);
      t.advance(FX_CHECK_MS);
      if (small.some((a, n) => a.currentTime !== before[n])) moments.add(t.clock.now());
    }
    const offBeat = [...moments].filter((m) => m % FX_SHARED_BEAT_MS !== 0);
    expect(offBeat).toEqual([]);
    // Mostly one repaint for the three of them, not one each (about 33 in 20 s).
    expect(moments.size).toBeLessThanOrEqual(18);
  });

  it("moves the grain only where its dots are large enough to see", () => {
    const jumps = (widthPx: number) => {
      const grain = onStage(new FakeAnimation("velto-fx-grain", 0, 9000, "steps(2, end)"), widthPx);
      const t = fakeClock();
      startFxPacer(rootWith([grain]), t.clock);
      let count = 0;
      for (let i = 0; i < 27000 / FX_CHECK_MS; i++) {
        const before = grain.currentTime;
        t.advance(FX_CHECK_MS);
        if (grain.currentTime !== before) count += 1;
      }
      return count;
    };
    // At full size it jumps every 4.5 s (and the still stage steps once a second between).
    expect(jumps(1280)).toBeGreaterThanOrEqual(6);
    // A miniature's grain jumps only with the rest of its stage: here, its longest stillness.
    expect(jumps(140)).toBeLessThanOrEqual(27000 / (FX_MAX_STILL_MS * FX_MAX_SIZE_FACTOR) + 1);
  });

  it("brings the page's style up to date a few times per step, not once per animation", () => {
    // A page whose animations share one style: a read after a pause or a move updates it.
    const page = { dirty: false, updates: 0 };
    const read = () => {
      if (page.dirty) page.updates += 1;
      page.dirty = false;
    };
    const pageAnimation = (name: string) => {
      const a = new FakeAnimation(name, 100);
      let time: number | null = 100;
      const effect = a.effect as { getTiming: () => unknown; getKeyframes: () => unknown };
      a.effect = {
        getTiming: () => (read(), effect.getTiming()),
        getKeyframes: () => (read(), effect.getKeyframes()),
      };
      Object.defineProperty(a, "currentTime", {
        get: () => (read(), time),
        set: (v: number | null) => ((page.dirty = true), (time = v)),
      });
      a.pause = () => ((page.dirty = true), (a.playState = "paused"));
      return a;
    };
    // Three hundred slide miniatures, each with its orbs and grain.
    const list = Array.from({ length: 300 }, (_, i) =>
      pageAnimation(i % 2 ? "velto-fx-orb-a" : "velto-fx-grain"),
    );
    const t = fakeClock();
    startFxPacer(rootWith(list), t.clock);
    expect(list.every((a) => a.playState === "paused")).toBe(true);
    expect(page.updates).toBeLessThanOrEqual(2);
    page.updates = 0;
    t.advance(FX_MAX_STILL_MS);
    expect(list.every((a) => a.currentTime! > 100)).toBe(true);
    expect(page.updates).toBeLessThanOrEqual(2 * (FX_MAX_STILL_MS / FX_CHECK_MS));
  });
});

describe("keepPainted", () => {
  const clock = () => {
    let tick: (() => void) | null = null;
    let cleared = false;
    return {
      setInterval: (fn: () => void) => {
        tick = fn;
        return 1;
      },
      clearInterval: () => {
        cleared = true;
      },
      fire: () => tick?.(),
      cleared: () => cleared,
    };
  };

  it("repaints the mark once just after each ten seconds in which the engine keeps a store", () => {
    // The engine throws an inactive window's backing store away 10 s after its first paint.
    let every = 0;
    const stop = keepPainted(document, undefined, {
      setInterval: (_fn, ms) => ((every = ms), 1),
      clearInterval: () => undefined,
    });
    stop();
    expect(every).toBeGreaterThan(10_000);
    expect(every).toBeLessThanOrEqual(10_500);
  });

  it("flips a mark that draws nothing while the page is seen, and takes it away on stop", () => {
    const c = clock();
    const stop = keepPainted(document, KEEP_PAINTED_MS, c);
    const mark = document.querySelector<HTMLElement>(".velto-keep-painted");
    expect(mark?.getAttribute("aria-hidden")).toBe("true");
    const flips: boolean[] = [];
    for (let i = 0; i < 3; i++) {
      c.fire();
      flips.push(mark?.hasAttribute("data-flip") ?? false);
    }
    expect(flips).toEqual([true, false, true]);

    // A hidden page is not drawn: nothing flips.
    const visibility = vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    c.fire();
    expect(mark?.hasAttribute("data-flip")).toBe(true);
    visibility.mockRestore();

    stop();
    expect(c.cleared()).toBe(true);
    expect(document.querySelector(".velto-keep-painted")).toBeNull();
  });
});
