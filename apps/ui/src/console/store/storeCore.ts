// The store's machinery: the current state, dispatch through the reducer,
// listeners and named timers (command results come read by their wrappers). The
// operation modules (live, programs, songs, media, windows, start-up) build on it.
import { errorMessage, isInsideShell } from "../../api/client";
import { deriveShowState, initialShowState, showReducer } from "./showState";
import type { ShowAction, ShowState } from "./showState";

export interface StoreCore {
  getState: () => ShowState;
  dispatch: (action: ShowAction) => ShowState;
  subscribe: (listener: () => void) => () => void;
  /** Runs `fn` after `ms`, replacing a pending timer of the same name. */
  after: (name: string, ms: number, fn: () => void) => void;
  /** Whether commands may be called (inside the desktop application). */
  inside: () => boolean;
  /** Asks the operator; false when declined. */
  confirm: (question: string) => boolean;
  dispose: () => void;
  readonly disposed: boolean;
}

export interface CoreOptions {
  inside?: () => boolean;
  confirm?: (question: string) => boolean;
}

export function createStoreCore(options: CoreOptions = {}): StoreCore {
  let state = initialShowState;
  let disposed = false;
  const listeners = new Set<() => void>();
  const timers = new Map<string, ReturnType<typeof setTimeout>>();
  return {
    getState: () => state,
    dispatch(action) {
      const next = showReducer(state, action);
      if (next !== state) {
        state = deriveShowState(state, next);
        for (const listener of [...listeners]) listener();
      }
      return state;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    after(name, ms, fn) {
      const pending = timers.get(name);
      if (pending !== undefined) clearTimeout(pending);
      timers.set(
        name,
        setTimeout(() => {
          timers.delete(name);
          if (!disposed) fn();
        }, ms),
      );
    },
    inside: options.inside ?? isInsideShell,
    confirm:
      options.confirm ??
      ((question) => (typeof window.confirm === "function" ? window.confirm(question) : false)),
    dispose() {
      disposed = true;
      for (const timer of timers.values()) clearTimeout(timer);
      timers.clear();
      listeners.clear();
    },
    get disposed() {
      return disposed;
    },
  };
}

/** Logs a failure of background work under its fixed text. */
export function logFailure(text: string, error: unknown): void {
  console.error(text, errorMessage(error));
}
