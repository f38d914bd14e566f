// The operator console page: the boot store around everything, the console
// mounted beneath the splash from the start, the tooltip layer once the splash
// has gone.
import { BootProvider } from "./boot/BootProvider";
import { ConsoleMount } from "./boot/ConsoleMount";
import { Splash } from "./boot/Splash";
import { useBoot } from "./boot/useBoot";
import { ConsoleGate } from "./ConsoleGate";
import { ConsoleFrame } from "./frame/ConsoleFrame";
import { ConsoleModeProvider } from "./frame/ConsoleModeProvider";
import { ConsoleRoutes } from "./frame/ConsoleRoutes";
import { ShowProvider } from "./store/ShowProvider";
import { TooltipLayer } from "../controls/TooltipLayer";

function Tooltips() {
  return useBoot().phase === "done" ? <TooltipLayer /> : null;
}

export function ConsolePage() {
  return (
    <BootProvider>
      <ConsoleMount>
        <ConsoleRoutes
          console={
            <ShowProvider surface="console">
              <ConsoleModeProvider>
                <ConsoleGate>
                  <ConsoleFrame />
                </ConsoleGate>
              </ConsoleModeProvider>
            </ShowProvider>
          }
        />
      </ConsoleMount>
      <Splash />
      <Tooltips />
    </BootProvider>
  );
}
