// Holds the console beneath the splash: inert and invisible until the splash
// leaves, then fading in (faster after a short splash, without scaling when
// motion is reduced).
import type { ReactNode } from "react";
import { usePrefersReducedMotion } from "../../render/usePrefersReducedMotion";
import { useBoot } from "./useBoot";

export function ConsoleMount({ children }: { children?: ReactNode }) {
  const { phase, shortSplash } = useBoot();
  const reduced = usePrefersReducedMotion();
  const hidden = phase === "intro" || phase === "ready" || phase === "error";
  const classes = hidden
    ? ["vt-console-splash-inert"]
    : [
        "vt-console-enter",
        shortSplash ? "vt-console-fast" : "",
        shortSplash || reduced ? "vt-console-reduced" : "",
      ];
  return (
    <div className="vt-console-mount flex h-dvh flex-col">
      <div
        className={["flex min-h-0 flex-1 flex-col", ...classes].filter(Boolean).join(" ")}
        inert={hidden}
      >
        {children}
      </div>
    </div>
  );
}
