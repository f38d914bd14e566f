// The console's picture of the LAN server it started: the listen addresses and the session
// PIN, shared by the mobile remote and the shareable audience view. Opening either panel
// starts the server only when this console has none running, so phones and screens that are
// connected stay connected and their PIN stays good; a new PIN is asked for on purpose
// (renewPin), and stopping forgets the server. Plain TypeScript; the commands are passed in.
import type { LanStatusView } from "../../api/types";

export interface LanSessionView {
  /** The running server's addresses and PIN; null while none is known to run. */
  status: LanStatusView | null;
  starting: boolean;
  /** The last start's failure (the command's error), or null. */
  error: unknown;
  /** The listen address each panel's operator chose ("" for none), kept while the console lives. */
  chosen: Readonly<Record<SharePanel, string>>;
}

export type SharePanel = "remote" | "share";

export interface LanSessionCommands {
  start: () => Promise<LanStatusView>;
  stop: () => Promise<unknown>;
}

export interface LanSession {
  view: () => LanSessionView;
  subscribe: (listener: () => void) => () => void;
  /** Starts the server unless one started here is running (or starting). */
  ensureRunning: () => Promise<void>;
  /** Restarts the server with a new PIN: every phone and screen must use the new one. */
  renewPin: () => Promise<void>;
  /** Stops the server without waiting for it. */
  stop: () => void;
  choose: (panel: SharePanel, address: string) => void;
}

const NONE_CHOSEN = Object.freeze({ remote: "", share: "" });

export function createLanSession(commands: LanSessionCommands): LanSession {
  let view: LanSessionView = { status: null, starting: false, error: null, chosen: NONE_CHOSEN };
  let pending: Promise<void> | null = null;
  // Each start or stop gets a number; the answer of a start that a later one replaced is dropped.
  let generation = 0;
  const listeners = new Set<() => void>();
  const set = (next: LanSessionView) => {
    view = next;
    for (const listener of [...listeners]) listener();
  };

  const start = (): Promise<void> => {
    const mine = ++generation;
    set({ ...view, starting: true, error: null });
    const run = commands.start().then(
      (status) => {
        if (mine === generation) set({ ...view, status, starting: false, error: null });
      },
      // A failed start leaves no server: the one before it was stopped first.
      (error: unknown) => {
        if (mine === generation) set({ ...view, status: null, starting: false, error });
      },
    );
    pending = run;
    void run.then(() => {
      if (pending === run) pending = null;
    });
    return run;
  };

  return {
    view: () => view,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    ensureRunning() {
      if (view.starting && pending) return pending;
      if (view.status?.running) return Promise.resolve();
      return start();
    },
    renewPin: start,
    stop() {
      generation += 1;
      pending = null;
      set({ ...view, status: null, starting: false, error: null });
      commands.stop().catch((error: unknown) => console.warn("lan_stop failed", error));
    },
    choose(panel, address) {
      set({ ...view, chosen: { ...view.chosen, [panel]: address } });
    },
  };
}
