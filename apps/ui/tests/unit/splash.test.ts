import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BootPhase } from "../../src/console/boot/BootProvider";
import { LoaderBar } from "../../src/console/boot/loaderBar";
import type { FrameClock } from "../../src/console/boot/loaderBar";
import {
  exitPlan,
  fillWidth,
  initialLoader,
  isSkipKey,
  loaderFrame,
  setLoaderMode,
} from "../../src/console/boot/splashRules";
import {
  FALLBACK_SIZE,
  RESTORE_FLAGS,
  SplashSequence,
} from "../../src/console/boot/splashSequence";
import type { SplashDeps } from "../../src/console/boot/splashSequence";
import type { ShellOwnWindow } from "../../src/bridge/shellBridge";
import type { BackendReady } from "../../src/console/store/bootWait";

describe("loader bar rules", () => {
  it("follows the waiting curve towards 0.9 from 240 ms after going live", () => {
    expect(loaderFrame(initialLoader, 240, 0).progress).toBe(0);
    const at = loaderFrame(initialLoader, 240 + 1200, 0).progress;
    expect(at).toBeCloseTo(0.9 * (1 - Math.exp(-1)), 6);
    expect(loaderFrame(initialLoader, 100000, 0).progress).toBeLessThanOrEqual(0.9);
  });

  it("runs to full in 250 ms once finishing, but not before 440 ms after going live", () => {
    let state = setLoaderMode(loaderFrame(initialLoader, 300, 0), "finish");
    state = loaderFrame(state, 400, 0);
    expect(state.run).toBeNull();
    state = loaderFrame(state, 440, 0);
    const from = state.run!.from;
    state = loaderFrame(state, 565, 0);
    expect(state.progress).toBeCloseTo(from + (1 - from) * 0.5, 6);
    expect(state.full).toBe(false);
    state = loaderFrame(state, 690, 0);
    expect(state.full).toBe(true);
  });

  it("never goes backwards and a skip finishes in 80 ms", () => {
    let state = loaderFrame(initialLoader, 3000, 0);
    const before = state.progress;
    state = loaderFrame(setLoaderMode(state, "skip-finish"), 3000, 0);
    expect(state.progress).toBeGreaterThanOrEqual(before);
    expect(loaderFrame(state, 3080, 0).full).toBe(true);
  });

  it("writes the width with four decimals", () => {
    expect(fillWidth(0.123456)).toBe("12.3456%");
    expect(fillWidth(2)).toBe("100.0000%");
  });

  it.each([
    ["Escape", true],
    ["Enter", true],
    [" ", true],
    ["Spacebar", true],
    ["a", false],
    ["Tab", false],
  ])("key %j skips: %s", (key, expected) => {
    expect(isSkipKey(key)).toBe(expected);
  });
});

describe("exit plan", () => {
  const base = {
    now: 500,
    mountAt: 0,
    readyAt: 500,
    skipped: false,
    forced: false,
    serviceInProgress: false,
    reduced: false,
  };
  it.each([
    ["a normal start", {}, { wait: 1100, exiting: 600, skipped: false }],
    ["a late back end", { now: 5100, readyAt: 5000 }, { wait: 0, exiting: 600, skipped: false }],
    [
      "a service in progress",
      { serviceInProgress: true },
      { wait: 600, exiting: 300, skipped: false },
    ],
    ["reduced motion", { reduced: true }, { wait: 600, exiting: 300, skipped: false }],
    [
      "the forced exit",
      { forced: true, now: 10000, readyAt: null },
      { wait: 0, exiting: 300, skipped: false },
    ],
    ["a skip", { skipped: true }, { wait: 0, exiting: 300, skipped: true }],
  ])("%s", (_name, change, expected) => {
    expect(exitPlan({ ...base, ...change })).toEqual(expected);
  });
});

describe("splash sequence", () => {
  let phases: Array<[BootPhase, number]>;
  let errors: string[];
  let announced: number[];
  let backend: { resolve: (r: BackendReady) => void; reject: (e: Error) => void };
  let windowCalls: string[];
  let loaderModes: string[];
  let fullAfter: number;

  const ownWindow = (size = { width: 1366, height: 768 }): ShellOwnWindow => {
    let visible = false;
    return {
      restoreState: async (flags) => void windowCalls.push(`restore ${flags}`),
      saveState: async () => undefined,
      innerSize: async () => (windowCalls.push("innerSize"), size),
      isVisible: async () => visible,
      show: async () => {
        windowCalls.push("show");
        visible = true;
      },
      hide: async () => void windowCalls.push("hide"),
      setSize: async (w, h) => {
        windowCalls.push(`setSize ${w}x${h}`);
        size = { width: w, height: h };
      },
      setTitle: async () => undefined,
      close: async () => undefined,
    };
  };

  function sequence(over: Partial<SplashDeps> = {}) {
    const bootComplete = new Promise<BackendReady>((resolve, reject) => {
      backend = { resolve, reject };
    });
    return new SplashSequence({
      now: () => Date.now(),
      sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
      nextFrame: () => new Promise((resolve) => setTimeout(resolve, 16)),
      ownWindow: ownWindow(),
      quickStatus: async () => ({ kind: "pending" }),
      bootComplete: () => bootComplete,
      backendReady: () => bootComplete,
      reducedMotion: () => false,
      loader: (mode) => {
        loaderModes.push(mode);
        return new Promise((resolve) => setTimeout(resolve, fullAfter));
      },
      startLoader: () => undefined,
      finishAnimations: () => undefined,
      focus: () => undefined,
      setPhase: (phase) => phases.push([phase, Date.now()]),
      setServiceInProgress: () => undefined,
      shortSplash: () => false,
      setBootError: (message) => errors.push(message),
      announceReady: () => announced.push(Date.now()),
      onView: () => undefined,
      ...over,
    });
  }

  /** Starts the sequence and returns the moment it went live. */
  async function goLive(splash: SplashSequence) {
    splash.start();
    for (let i = 0; i < 50 && !splash.state.live; i += 1) await vi.advanceTimersByTimeAsync(1);
    expect(splash.state.live).toBe(true);
    return Date.now();
  }

  beforeEach(() => {
    vi.useFakeTimers({ now: 0 });
    phases = [];
    errors = [];
    announced = [];
    windowCalls = [];
    loaderModes = [];
    fullAfter = 250;
  });
  afterEach(() => vi.useRealTimers());

  it("restores the geometry, shows the window and then goes live", async () => {
    const splash = sequence();
    await goLive(splash);
    expect(windowCalls).toEqual([`restore ${RESTORE_FLAGS}`, "innerSize", "show"]);
    expect(RESTORE_FLAGS).toBe(39);
  });

  it("sets a too small window to 1366 × 768 before showing it", async () => {
    const splash = sequence({ ownWindow: ownWindow({ width: 150, height: 900 }) });
    await goLive(splash);
    expect(windowCalls).toEqual([
      `restore ${RESTORE_FLAGS}`,
      "innerSize",
      `setSize ${FALLBACK_SIZE.width}x${FALLBACK_SIZE.height}`,
      "innerSize",
      "show",
    ]);
  });

  it("with a back end ready at once: ready at 1600 ms, exiting at 1700, done at 2300", async () => {
    const splash = sequence();
    const live = await goLive(splash);
    backend.resolve({ serviceInProgress: false });
    await vi.advanceTimersByTimeAsync(3000);
    expect(phases.map(([p, t]) => [p, t - live])).toEqual([
      ["ready", 1600],
      ["exiting", 1700],
      ["done", 2300],
    ]);
    expect(announced).toEqual([live + 2300]);
  });

  it("with a back end ready after 5000 ms: the slow notice, then ready 100 ms after the loader is full", async () => {
    const splash = sequence();
    const live = await goLive(splash);
    await vi.advanceTimersByTimeAsync(4000);
    expect(splash.state.slowNotice).toBe(true);
    await vi.advanceTimersByTimeAsync(1000 - (Date.now() - live - 4000));
    backend.resolve({ serviceInProgress: false });
    await vi.advanceTimersByTimeAsync(2000);
    const ready = phases.find(([p]) => p === "ready")![1] - live;
    expect(ready).toBeGreaterThanOrEqual(5000 + 250 + 100);
    expect(ready).toBeLessThan(5000 + 250 + 100 + 20);
    expect(splash.state.slowNotice).toBe(false);
  });

  it("leaves on its own after 10000 ms when the back end never answers, exiting in 300 ms", async () => {
    const splash = sequence();
    const live = await goLive(splash);
    await vi.advanceTimersByTimeAsync(11000);
    expect(phases.map(([p, t]) => [p, t - live])).toEqual([
      ["ready", 10250],
      ["exiting", 10350],
      ["done", 10650],
    ]);
    backend.reject(new Error("database open failed: late"));
    await vi.advanceTimersByTimeAsync(10);
    expect(errors).toEqual([]);
  });

  it("shows the start-up error instead of exiting", async () => {
    const splash = sequence();
    await goLive(splash);
    backend.reject(new Error("database open failed: sqlite: file is not a database"));
    await vi.advanceTimersByTimeAsync(100);
    expect(errors).toEqual(["database open failed: sqlite: file is not a database"]);
    expect(phases.map(([p]) => p)).toEqual(["error"]);
    splash.skip();
    await vi.advanceTimersByTimeAsync(1000);
    expect(phases.map(([p]) => p)).toEqual(["error"]);
    // The 10 s limit passes too: the error screen stays.
    await vi.advanceTimersByTimeAsync(11000);
    expect(phases.map(([p]) => p)).toEqual(["error"]);
  });

  it("a skip before the window shows waits for it, then for the back end, then exits in 300 ms", async () => {
    fullAfter = 80;
    const splash = sequence();
    splash.skip();
    const live = await goLive(splash);
    expect(splash.state.fast).toBe(true);
    await vi.advanceTimersByTimeAsync(500);
    expect(phases).toEqual([]);
    backend.resolve({ serviceInProgress: false });
    await vi.advanceTimersByTimeAsync(1000);
    expect(loaderModes).toContain("skip-finish");
    const exiting = phases.find(([p]) => p === "exiting")![1];
    expect(phases.map(([p]) => p)).toEqual(["exiting", "done"]);
    expect(phases[1][1] - exiting).toBe(300);
    expect(exiting - live).toBeLessThan(500 + 120 + 10);
  });

  it("runs the short form during a service: at most 600 ms of waiting and a 300 ms exit", async () => {
    const splash = sequence({ shortSplash: () => true });
    const live = await goLive(splash);
    backend.resolve({ serviceInProgress: true });
    await vi.advanceTimersByTimeAsync(3000);
    const [ready, exiting, done] = phases.map(([, t]) => t - live);
    expect(ready).toBeLessThanOrEqual(440 + 16 + 250 + 600);
    expect(exiting - ready).toBe(100);
    expect(done - exiting).toBe(300);
  });
});

describe("loader bar drawing", () => {
  let now: number;
  let frames: Array<() => void>;
  const clock: FrameClock = {
    now: () => now,
    request: (callback) => frames.push(callback),
    cancel: () => undefined,
  };
  const tick = (ms: number) => {
    now += ms;
    const due = frames.splice(0);
    for (const frame of due) frame();
  };

  beforeEach(() => {
    now = 0;
    frames = [];
  });

  it("sets the fill width on each frame, reports full once and stops drawing", async () => {
    const fill = document.createElement("div");
    const bar = new LoaderBar(() => false, clock);
    bar.attach(fill);
    bar.start(0);
    tick(1000);
    expect(parseFloat(fill.style.width)).toBeGreaterThan(0);
    let full = false;
    const done = bar.setMode("finish").then(() => (full = true));
    for (let i = 0; i < 20; i += 1) tick(16);
    await done;
    expect(full).toBe(true);
    expect(parseFloat(fill.style.width)).toBe(100);
    expect(frames).toHaveLength(0);
  });

  it("stands still in the reduced form: 35 %, then full at once", async () => {
    const fill = document.createElement("div");
    const bar = new LoaderBar(() => true, clock);
    bar.attach(fill);
    bar.start(0);
    expect(parseFloat(fill.style.width)).toBe(35);
    await bar.setMode("finish");
    expect(parseFloat(fill.style.width)).toBe(100);
    expect(frames).toHaveLength(0);
  });
});
