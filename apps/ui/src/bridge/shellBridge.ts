// The page's only door to the desktop shell. The shell injects its script
// interface as the frozen object `window.__VELTO__` at document start (documented
// in app/shell/BRIDGE.md); this module wraps it so the rest of the pages never
// touch the global. Outside the desktop application the global is undefined.

/** What an event handler receives: the payload is the only field the pages read. */
export interface ShellEventEnvelope<T = unknown> {
  event: string;
  id?: number;
  payload: T;
}

export type ShellEventHandler<T = unknown> = (envelope: ShellEventEnvelope<T>) => void;

/** Operations on the page's own window (sizes in physical pixels). */
export interface ShellOwnWindow {
  restoreState(flags: number): Promise<void>;
  saveState(flags: number): Promise<void>;
  innerSize(): Promise<{ width: number; height: number }>;
  isVisible(): Promise<boolean>;
  show(): Promise<void>;
  hide(): Promise<void>;
  setSize(width: number, height: number): Promise<void>;
  setTitle(title: string): Promise<void>;
  close(): Promise<void>;
}

/** Flags of `restoreState` / `saveState`. */
export const WindowStateFlags = {
  size: 1,
  position: 2,
  maximized: 4,
  visible: 8,
  decorations: 16,
  fullscreen: 32,
} as const;

/** The object the shell injects. `invoke` rejects with the command's error value. */
export interface InjectedShell {
  readonly inside: boolean;
  readonly label: string;
  /** Why audio and video cannot play in this application (null or absent while they can). */
  readonly mediaProblem?: string | null;
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: ShellEventHandler): Promise<() => Promise<void>>;
  emit(event: string, payload?: unknown): Promise<void>;
  readonly window: ShellOwnWindow;
}

declare global {
  interface Window {
    __VELTO__?: InjectedShell;
  }
}

/** The injected interface, or undefined outside the application. */
export function injectedShell(): InjectedShell | undefined {
  if (typeof window === "undefined") return undefined;
  return window.__VELTO__;
}

function requireShell(): InjectedShell {
  const shell = injectedShell();
  if (!shell) throw new Error("not running inside the Velto desktop application");
  return shell;
}

/** True when the shell's marker is present and true; any failure counts as false. */
export function shellMarkerPresent(): boolean {
  try {
    const shell = injectedShell();
    return !!shell && shell.inside === true;
  } catch {
    return false;
  }
}

/** Why audio and video cannot play, as the shell found at start-up; null while they can. */
export function shellMediaProblem(): string | null {
  try {
    const problem = injectedShell()?.mediaProblem;
    return typeof problem === "string" && problem.trim() !== "" ? problem : null;
  } catch {
    return null;
  }
}

/** Whether the shell says its media player can play (it says so, or why not, in every page). */
export function shellMediaPlayable(): boolean {
  try {
    const shell = injectedShell();
    return !!shell && "mediaProblem" in shell && shell.mediaProblem === null;
  } catch {
    return false;
  }
}

/** This window's label ("operator", "stage-look", "audience-N"); undefined outside the shell. */
export function shellWindowLabel(): string | undefined {
  try {
    return injectedShell()?.label;
  } catch {
    return undefined;
  }
}

export async function shellInvoke(
  command: string,
  args: Record<string, unknown>,
): Promise<unknown> {
  return requireShell().invoke(command, args);
}

/**
 * Subscribes and resolves with an unsubscribe function. The bridge already stops
 * local delivery before it asks the shell to drop the listener; the guard here
 * keeps that promise for any bridge.
 */
export async function shellListen<T>(
  event: string,
  handler: ShellEventHandler<T>,
): Promise<() => Promise<void>> {
  const shell = requireShell();
  let active = true;
  const unlisten = await shell.listen(event, (envelope) => {
    if (active) handler(envelope as ShellEventEnvelope<T>);
  });
  return async () => {
    if (!active) return;
    active = false;
    await unlisten();
  };
}

export async function shellEmit(event: string, payload: unknown): Promise<void> {
  await requireShell().emit(event, payload);
}

/** The page's own window operations, or undefined outside the shell. */
export function ownWindow(): ShellOwnWindow | undefined {
  return injectedShell()?.window;
}
