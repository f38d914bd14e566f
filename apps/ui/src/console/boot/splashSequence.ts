// The splash from creation to its end: reveal the operator window, wait for the
// back end (and the mounted console and fonts), run the loader to full, leave at
// the planned time; or show the start-up error. The operator may skip it. Plain
// TypeScript over injected clocks and window operations, so every path is tested
// with fake timers.
import type { ShellOwnWindow } from "../../bridge/shellBridge";
import { WindowStateFlags } from "../../bridge/shellBridge";
import type { BackendReady } from "../store/bootWait";
import { SLOW_NOTICE_MS, SPLASH_MAX_MS } from "../store/bootWait";
import type { BootPhase } from "./BootProvider";
import type { LoaderMode } from "./splashRules";
import {
  exitPlan,
  LOADER_DELAY_MS,
  LOADER_MIN_RUN_MS,
  READY_PHASE_MS,
  SKIP_WAIT_MS,
} from "./splashRules";

/** Size, position, maximised and full screen. */
export const RESTORE_FLAGS =
  WindowStateFlags.size |
  WindowStateFlags.position |
  WindowStateFlags.maximized |
  WindowStateFlags.fullscreen;
export const MIN_WINDOW_PX = 200;
export const FALLBACK_SIZE = { width: 1366, height: 768 } as const;
export const PACE_MS = 16;
export const SIZE_ATTEMPTS = 200;
export const VISIBLE_CHECKS = 240;

export interface SplashView {
  live: boolean;
  fast: boolean;
  slowNotice: boolean;
  exitBegun: boolean;
}

export interface SplashDeps {
  now: () => number;
  sleep: (ms: number) => Promise<void>;
  nextFrame: () => Promise<void>;
  ownWindow: ShellOwnWindow | undefined;
  quickStatus: () => Promise<{ kind: string; serviceInProgress?: boolean } | undefined>;
  bootComplete: () => Promise<BackendReady>;
  backendReady: () => Promise<BackendReady>;
  reducedMotion: () => boolean;
  /** Sets the loader's mode; resolves once it is full. */
  loader: (mode: LoaderMode) => Promise<void>;
  startLoader: (mountAt: number) => void;
  /** Brings every finite animation inside the splash to its end. */
  finishAnimations: () => void;
  focus: () => void;
  setPhase: (phase: BootPhase) => void;
  setServiceInProgress: (value: boolean) => void;
  shortSplash: () => boolean;
  setBootError: (message: string) => void;
  announceReady: () => void;
  onView: (view: SplashView) => void;
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

export class SplashSequence {
  private view: SplashView = { live: false, fast: false, slowNotice: false, exitBegun: false };
  private mountAt = 0;
  private readyAt: number | null = null;
  private skipped = false;
  private backendKnownReady = false;
  private serviceInProgress = false;
  private phase: BootPhase = "intro";

  constructor(private readonly deps: SplashDeps) {}

  /** Runs the quick look and the reveal; the boot wait starts once the splash is live. */
  start(): void {
    void this.quickLook();
    void this.reveal();
  }

  get state(): Readonly<SplashView> {
    return this.view;
  }

  /** A skip key or a press inside the splash. */
  skip(): void {
    if (this.phase === "error" || this.phase === "done" || this.phase === "exiting") return;
    if (this.view.exitBegun || this.skipped) return;
    this.skipped = true;
    this.update({ fast: true });
    if (this.view.live) void this.carryOutSkip();
  }

  private update(change: Partial<SplashView>) {
    this.view = { ...this.view, ...change };
    this.deps.onView(this.view);
  }

  private setPhase(phase: BootPhase) {
    this.phase = phase;
    this.deps.setPhase(phase);
  }

  private async quickLook() {
    try {
      const status = await this.deps.quickStatus();
      if (status?.kind === "ready" && status.serviceInProgress === true) {
        this.serviceInProgress = true;
        this.deps.setServiceInProgress(true);
      }
    } catch {
      // a failed look changes nothing
    }
  }

  private async reveal() {
    const win = this.deps.ownWindow;
    if (win) {
      try {
        await win.restoreState(RESTORE_FLAGS);
      } catch (error) {
        console.warn("[splash] restoreStateCurrent failed:", error);
      }
      await this.checkSize(win);
      try {
        await win.show();
        await this.waitVisible(win);
      } catch (error) {
        console.warn("[splash] reveal failed:", error);
        return;
      }
    }
    this.mountAt = this.deps.now();
    this.deps.startLoader(this.mountAt);
    this.update({ live: true });
    this.deps.focus();
    void this.bootWait();
    if (this.skipped) void this.carryOutSkip();
  }

  private async checkSize(win: ShellOwnWindow) {
    for (let attempt = 0; attempt < SIZE_ATTEMPTS; attempt += 1) {
      let size: { width: number; height: number };
      try {
        size = await win.innerSize();
      } catch (error) {
        console.warn("[splash] innerSize check failed:", error);
        await this.deps.sleep(PACE_MS);
        continue;
      }
      if (size.width >= MIN_WINDOW_PX && size.height >= MIN_WINDOW_PX) return;
      try {
        if (await win.isVisible()) await win.hide();
      } catch (error) {
        console.warn("[splash] hide stub window failed:", error);
      }
      try {
        await win.setSize(FALLBACK_SIZE.width, FALLBACK_SIZE.height);
      } catch (error) {
        console.warn("[splash] setSize fallback failed:", error);
      }
      await this.deps.sleep(PACE_MS);
    }
  }

  private async waitVisible(win: ShellOwnWindow) {
    for (let check = 0; check < VISIBLE_CHECKS; check += 1) {
      if (await win.isVisible()) {
        await this.deps.nextFrame();
        await this.deps.nextFrame();
        return;
      }
      await this.deps.sleep(PACE_MS);
    }
  }

  private async bootWait() {
    void this.deps.sleep(SLOW_NOTICE_MS).then(() => {
      if (!this.view.exitBegun) this.update({ slowNotice: true });
    });
    void this.deps.sleep(SPLASH_MAX_MS).then(async () => {
      if (this.view.exitBegun) return;
      await this.deps.loader("finish");
      void this.beginExit({ forced: true });
    });

    let ready: BackendReady;
    try {
      ready = await this.deps.bootComplete();
    } catch (error) {
      if (!this.view.exitBegun) {
        this.deps.setBootError(messageOf(error));
        this.setPhase("error");
      }
      return;
    }
    this.backendKnownReady = true;
    this.serviceInProgress = ready.serviceInProgress;
    this.deps.setServiceInProgress(ready.serviceInProgress);
    if (this.skipped) return;

    const finishFrom = this.mountAt + LOADER_DELAY_MS + LOADER_MIN_RUN_MS;
    while (this.deps.now() < finishFrom) {
      await this.deps.sleep(PACE_MS);
      if (this.view.exitBegun || this.skipped) return;
    }
    await this.deps.loader("finish");
    if (this.view.exitBegun || this.skipped) return;
    this.readyAt = this.deps.now();
    void this.beginExit({});
  }

  private async carryOutSkip() {
    this.deps.finishAnimations();
    if (!this.backendKnownReady) {
      try {
        await this.deps.backendReady();
      } catch {
        return; // the boot wait shows the error
      }
      this.backendKnownReady = true;
    }
    await Promise.race([this.deps.loader("skip-finish"), this.deps.sleep(SKIP_WAIT_MS)]);
    void this.beginExit({ skipped: true });
  }

  private async beginExit({ forced = false, skipped = false }) {
    // The start-up error screen stays until the operator retries or quits: neither the time
    // limit nor a late loader step may take it away and show the console as if ready.
    if (this.view.exitBegun || this.phase === "error") return;
    this.update({ exitBegun: true, slowNotice: false });
    try {
      const plan = exitPlan({
        now: this.deps.now(),
        mountAt: this.mountAt,
        readyAt: this.readyAt,
        skipped,
        forced,
        serviceInProgress: this.serviceInProgress || this.deps.shortSplash(),
        reduced: this.deps.reducedMotion(),
      });
      if (!plan.skipped) {
        if (plan.wait > 0) await this.deps.sleep(plan.wait);
        this.setPhase("ready");
        await this.deps.sleep(READY_PHASE_MS);
      }
      this.setPhase("exiting");
      await this.deps.sleep(plan.exiting);
      this.deps.announceReady();
      this.setPhase("done");
    } catch (error) {
      this.deps.setBootError(messageOf(error));
      this.setPhase("error");
    }
  }
}
