// The operator console page: the boot store around everything, the console
// mounted beneath the splash from the start, the tooltip layer once the splash
// has gone.
import { startTransition, useEffect, useState } from "react";
import type { ReactNode } from "react";
import { BootProvider } from "./boot/BootProvider";
import { ConsoleMount } from "./boot/ConsoleMount";
import { Splash } from "./boot/Splash";
import { useBoot } from "./boot/useBoot";
import { CloudAutoSync } from "./cloud/CloudAutoSync";
import { ConsoleGate } from "./ConsoleGate";
import { ConsoleFrame } from "./frame/ConsoleFrame";
import { ConsoleModeProvider } from "./shared/ConsoleModeProvider";
import { ConsoleRoutes } from "./frame/ConsoleRoutes";
import { NextVideoPreload } from "./output/NextVideoPreload";
import { ShowProvider } from "./store/ShowProvider";
import { TooltipLayer } from "../controls/TooltipLayer";

/**
 * The console is drawn right after the splash's first frame, as a transition: React draws it in
 * slices, so the window is revealed at once and the answers of the store's start-up reads are
 * taken while the console is being drawn, not after.
 */
function Deferred({ children }: { children: ReactNode }) {
  const [shown, setShown] = useState(false);
  useEffect(() => startTransition(() => setShown(true)), []);
  return shown ? children : null;
}

function Tooltips() {
  return useBoot().phase === "done" ? <TooltipLayer /> : null;
}

export function ConsolePage() {
  return (
    <BootProvider>
      <ConsoleMount>
        <Deferred>
          <ConsoleRoutes
            console={
              <ShowProvider surface="console">
                <ConsoleModeProvider>
                  <ConsoleGate>
                    <ConsoleFrame />
                    <CloudAutoSync />
                    <NextVideoPreload />
                  </ConsoleGate>
                </ConsoleModeProvider>
              </ShowProvider>
            }
          />
        </Deferred>
      </ConsoleMount>
      <Splash />
      <Tooltips />
    </BootProvider>
  );
}
