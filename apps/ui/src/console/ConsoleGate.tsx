// The console behind the splash: tells the boot store it has mounted, holds the
// polite live region the boot store announces readiness in, and shows the frame.
// Outside the desktop application only a notice is shown.
import { useLayoutEffect } from "react";
import type { ReactNode } from "react";
import { isInsideShell } from "../api/client";
import { useBoot } from "./boot/useBoot";

export function ConsoleGate({ children }: { children?: ReactNode }) {
  const { markConsoleMounted, readyLiveRef } = useBoot();
  useLayoutEffect(() => markConsoleMounted(), [markConsoleMounted]);
  if (!isInsideShell()) {
    return (
      <main className="flex flex-1 items-center justify-center bg-surface-0 text-fg">
        <p className="text-label text-fg-3">
          The live console needs the Velto desktop application.
        </p>
      </main>
    );
  }
  return (
    <>
      <div
        ref={(element) => void (readyLiveRef.current = element)}
        aria-live="polite"
        className="sr-only"
      />
      {children}
    </>
  );
}
