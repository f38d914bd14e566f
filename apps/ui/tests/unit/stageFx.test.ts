import { describe, expect, it } from "vitest";
import { orbPixels } from "../../src/render/orbImage";
import { isStageAnimation, startFxPacer } from "../../src/render/fxPacer";
import type { PacerClock } from "../../src/render/fxPacer";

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
    expect(mass / (0.5 * pillArea)).toBeCloseTo(1, 2);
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

class FakeAnimation {
  currentTime: number | null;
  playState: AnimationPlayState = "running";
  constructor(
    public animationName: string,
    at: number,
  ) {
    this.currentTime = at;
  }
  pause() {
    this.playState = "paused";
  }
}

function fakeClock() {
  let now = 1000;
  let hidden = false;
  let timer: { fn: () => void; at: number } | null = null;
  let onVisibility: (() => void) | null = null;
  const clock: PacerClock = {
    now: () => now,
    hidden: () => hidden,
    setTimer: (fn, ms) => (timer = { fn, at: now + ms }),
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
    listening: () => onVisibility !== null,
    advance(ms: number) {
      now += ms;
      while (timer && timer.at <= now) {
        const { fn } = timer;
        timer = null;
        fn();
      }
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

  it("holds the stage animations paused and moves them to the page time at each step", () => {
    const orb = new FakeAnimation("velto-fx-orb-a", 250);
    const other = new FakeAnimation("spin", 250);
    const t = fakeClock();
    const stop = startFxPacer(rootWith([orb, other]), 100, t.clock);
    expect(orb.playState).toBe("paused");
    expect(other.playState).toBe("running");
    expect(orb.currentTime).toBe(250);
    t.advance(99);
    expect(orb.currentTime).toBe(250);
    t.advance(1);
    expect(orb.currentTime).toBe(350);
    t.advance(1000);
    // One step per timer: the time is the page's, not a count of steps.
    expect(orb.currentTime).toBe(1350);
    stop();
    expect(t.pending()).toBe(false);
    expect(t.listening()).toBe(false);
    t.advance(500);
    expect(orb.currentTime).toBe(1350);
  });

  it("stops stepping while the page is hidden and catches up when it is shown", () => {
    const leak = new FakeAnimation("velto-fx-leak", 0);
    const t = fakeClock();
    startFxPacer(rootWith([leak]), 100, t.clock);
    t.advance(100);
    expect(leak.currentTime).toBe(100);
    t.setHidden(true);
    expect(t.pending()).toBe(false);
    t.advance(5000);
    expect(leak.currentTime).toBe(100);
    t.setHidden(false);
    expect(leak.currentTime).toBe(5100);
    expect(t.pending()).toBe(true);
  });

  it("leaves an animation that someone else has moved, and picks up new ones", () => {
    const orb = new FakeAnimation("velto-fx-orb-b", 0);
    const list = [orb];
    const t = fakeClock();
    startFxPacer(rootWith(list), 100, t.clock);
    orb.currentTime = 6500; // frozen from outside
    t.advance(100);
    expect(orb.currentTime).toBe(6500);
    const grain = new FakeAnimation("velto-fx-grain", 40);
    list.push(grain);
    t.advance(100);
    expect(grain.playState).toBe("paused");
    expect(grain.currentTime).toBe(40);
    t.advance(100);
    expect(grain.currentTime).toBe(140);
    expect(orb.currentTime).toBe(6500);
  });
});
