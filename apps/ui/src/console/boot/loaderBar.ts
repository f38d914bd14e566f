// Draws the splash's loader bar: its fill's width is set directly on every
// display frame (no transition), and drawing stops once the bar is full.
import type { LoaderMode, LoaderState } from "./splashRules";
import { fillWidth, initialLoader, loaderFrame, reducedLoader, setLoaderMode } from "./splashRules";

export interface FrameClock {
  now: () => number;
  request: (callback: () => void) => number;
  cancel: (handle: number) => void;
}

export const browserFrames: FrameClock = {
  now: () => performance.now(),
  request: (callback) => requestAnimationFrame(callback),
  cancel: (handle) => cancelAnimationFrame(handle),
};

export class LoaderBar {
  private state: LoaderState = initialLoader;
  private mountAt: number | null = null;
  private fill: HTMLElement | null = null;
  private frame: number | null = null;
  private waiters: Array<() => void> = [];

  constructor(
    private readonly reduced: () => boolean,
    private readonly clock: FrameClock = browserFrames,
  ) {}

  attach(fill: HTMLElement | null): void {
    this.fill = fill;
    this.paint();
  }

  get progress(): number {
    return this.state.progress;
  }

  /** Starts the bar; the splash went live at `mountAt`. */
  start(mountAt: number): void {
    this.mountAt = mountAt;
    this.schedule();
  }

  /** Switches the mode; resolves once the bar is full in that mode. */
  setMode(mode: LoaderMode): Promise<void> {
    this.state = setLoaderMode(this.state, mode);
    const done = new Promise<void>((resolve) => this.waiters.push(resolve));
    this.schedule();
    return done;
  }

  stop(): void {
    if (this.frame !== null) this.clock.cancel(this.frame);
    this.frame = null;
  }

  private schedule() {
    if (this.mountAt === null) return;
    if (this.state.full) {
      this.settle();
      return;
    }
    if (this.reduced()) {
      this.state = reducedLoader(this.state.mode);
      this.paint();
      this.settle();
      return;
    }
    if (this.frame === null) this.frame = this.clock.request(() => this.draw());
  }

  private draw() {
    this.frame = null;
    if (this.mountAt === null) return;
    if (this.reduced()) {
      this.schedule();
      return;
    }
    this.state = loaderFrame(this.state, this.clock.now(), this.mountAt);
    this.paint();
    if (this.state.full) {
      this.settle();
      return;
    }
    this.frame = this.clock.request(() => this.draw());
  }

  /** A full bar releases every wait, also one for an earlier mode (a skip overtakes a finish). */
  private settle() {
    if (!this.state.full) return;
    for (const resolve of this.waiters.splice(0)) resolve();
  }

  private paint() {
    if (this.fill) this.fill.style.width = fillWidth(this.state.progress);
  }
}
