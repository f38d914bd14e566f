// The boot store of the console page: the splash phase, whether the back end came
// up during a service (short splash), the console-mounted signal, the start-up
// error, and the polite announcement once the console is usable.
import { createContext, useCallback, useMemo, useRef, useState } from "react";
import type { ReactNode, RefObject } from "react";
import { isInsideShell } from "../../api/client";
import { createMountSignal } from "../store/bootWait";

export type BootPhase = "intro" | "ready" | "exiting" | "done" | "error";

export const READY_ANNOUNCEMENT = "Velto is ready";

export interface BootContextValue {
  phase: BootPhase;
  setPhase: (phase: BootPhase) => void;
  serviceInProgress: boolean;
  setServiceInProgress: (value: boolean) => void;
  /** The splash runs its short form (equal to `serviceInProgress`). */
  shortSplash: boolean;
  markConsoleMounted: () => void;
  consoleMountedPromise: Promise<void>;
  /** True only in phase "done": the console's global shortcuts act only then. */
  bootHotkeysEnabled: boolean;
  readyLiveRef: RefObject<HTMLElement | null>;
  announceReady: () => void;
  bootError: string | null;
  setBootError: (message: string | null) => void;
}

export const BootContext = createContext<BootContextValue | null>(null);

export interface BootProviderProps {
  children?: ReactNode;
  /** Whether the page runs inside the application; asked once by default. */
  inside?: boolean;
}

export function BootProvider({ children, inside }: BootProviderProps) {
  const [phase, setPhase] = useState<BootPhase>(() =>
    (inside ?? isInsideShell()) ? "intro" : "done",
  );
  const [serviceInProgress, setServiceInProgress] = useState(false);
  const [bootError, setBootError] = useState<string | null>(null);
  const [mounted] = useState(createMountSignal);
  const readyLiveRef = useRef<HTMLElement | null>(null);

  const announceReady = useCallback(() => {
    if (readyLiveRef.current) readyLiveRef.current.textContent = READY_ANNOUNCEMENT;
  }, []);

  const value = useMemo<BootContextValue>(
    () => ({
      phase,
      setPhase,
      serviceInProgress,
      setServiceInProgress,
      shortSplash: serviceInProgress,
      markConsoleMounted: mounted.mark,
      consoleMountedPromise: mounted.promise,
      bootHotkeysEnabled: phase === "done",
      readyLiveRef,
      announceReady,
      bootError,
      setBootError,
    }),
    [phase, serviceInProgress, bootError, mounted, announceReady],
  );
  return <BootContext value={value}>{children}</BootContext>;
}
