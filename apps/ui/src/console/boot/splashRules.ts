// Timing rules of the splash: the loader bar's progress per frame, the exit plan,
// and which input skips it. Pure functions of times in milliseconds.
import { splashExitAt } from "../store/bootWait";

export const LOADER_DELAY_MS = 240;
export const LOADER_MIN_RUN_MS = 200;
export const LOADER_CEILING = 0.9;
export const LOADER_TIME_CONSTANT_MS = 1200;
export const FINISH_MS = 250;
export const SKIP_FINISH_MS = 80;
export const SKIP_WAIT_MS = SKIP_FINISH_MS + 40;
export const READY_PHASE_MS = 100;
export const EXIT_MS = 600;
export const EXIT_FAST_MS = 300;
export const SHORT_WAIT_CAP_MS = 600;
export const REDUCED_INTRO_PROGRESS = 0.35;
export const FULL = 0.999;

export type LoaderMode = "intro" | "finish" | "skip-finish";

export interface LoaderState {
  mode: LoaderMode;
  /** Shown progress, 0..1; never decreases. */
  progress: number;
  /** Start time and starting progress of the current run to full. */
  run: { mode: LoaderMode; start: number; from: number } | null;
  /** Set once the run to full of the current mode reached FULL. */
  full: boolean;
}

export const initialLoader: LoaderState = { mode: "intro", progress: 0, run: null, full: false };

/** The loader after a mode change: a new mode starts a new run to full. */
export function setLoaderMode(state: LoaderState, mode: LoaderMode): LoaderState {
  if (state.mode === mode) return state;
  return { ...state, mode, run: null, full: false };
}

/** One display frame of the animated loader at time `now`, the splash live since `mountAt`. */
export function loaderFrame(state: LoaderState, now: number, mountAt: number): LoaderState {
  const finishFrom = mountAt + LOADER_DELAY_MS + LOADER_MIN_RUN_MS;
  const running = state.mode === "skip-finish" || (state.mode === "finish" && now >= finishFrom);
  if (!running) {
    const x = Math.max(0, now - mountAt - LOADER_DELAY_MS);
    const waiting = LOADER_CEILING * (1 - Math.exp(-x / LOADER_TIME_CONSTANT_MS));
    return { ...state, progress: Math.max(state.progress, Math.min(LOADER_CEILING, waiting)) };
  }
  const run = state.run ?? { mode: state.mode, start: now, from: state.progress };
  const duration = state.mode === "skip-finish" ? SKIP_FINISH_MS : FINISH_MS;
  const value = run.from + (1 - run.from) * Math.min(1, (now - run.start) / duration);
  const progress = Math.max(state.progress, value);
  return { ...state, run, progress, full: progress >= FULL };
}

/** The loader of the reduced form: 35 % while waiting, full as soon as it finishes. */
export function reducedLoader(mode: LoaderMode): LoaderState {
  return mode === "intro"
    ? { mode, progress: REDUCED_INTRO_PROGRESS, run: null, full: false }
    : { mode, progress: 1, run: null, full: true };
}

/** The fill's width: the progress in percent with four decimals. */
export function fillWidth(progress: number): string {
  return `${(Math.min(1, Math.max(0, progress)) * 100).toFixed(4)}%`;
}

export interface ExitPlan {
  /** Wait before phase "ready" (skipped exits go straight to "exiting"). */
  wait: number;
  /** Length of phase "exiting". */
  exiting: number;
  skipped: boolean;
}

export interface ExitInput {
  now: number;
  mountAt: number;
  readyAt: number | null;
  skipped: boolean;
  forced: boolean;
  serviceInProgress: boolean;
  reduced: boolean;
}

/** How the splash leaves, from the moment its exit begins. */
export function exitPlan(input: ExitInput): ExitPlan {
  if (input.skipped) return { wait: 0, exiting: EXIT_FAST_MS, skipped: true };
  const short = input.serviceInProgress || input.reduced;
  let wait = input.forced
    ? 0
    : Math.max(0, splashExitAt(input.mountAt, input.readyAt ?? input.now) - input.now);
  if (short) wait = Math.min(wait, SHORT_WAIT_CAP_MS);
  const exiting = short || input.forced ? EXIT_FAST_MS : EXIT_MS;
  return { wait, exiting, skipped: false };
}

/** Whether a key press skips the splash: Escape, Enter or Space. */
export function isSkipKey(key: string): boolean {
  return key === "Escape" || key === "Enter" || key === " " || key === "Spacebar";
}
