// What the operator sees when start-up failed: the back end's own words and two
// ways on, "Retry" (reload the console, which boots again) and "Quit".
import { useEffect, useRef } from "react";
import { ownWindow } from "../../bridge/shellBridge";

export interface BootErrorScreenProps {
  message: string;
  onRetry?: () => void;
  onQuit?: () => void;
}

function reload() {
  window.location.reload();
}

function quit() {
  const win = ownWindow();
  if (!win) return;
  win.close().catch((error) => console.error("[splash] close failed:", error));
}

export function BootErrorScreen({
  message,
  onRetry = reload,
  onQuit = quit,
}: BootErrorScreenProps) {
  const retry = useRef<HTMLButtonElement>(null);
  useEffect(() => retry.current?.focus(), []);
  return (
    <div
      role="alert"
      aria-label="Velto could not start"
      tabIndex={-1}
      className="fixed inset-0 z-[1000] flex items-center justify-center bg-black text-fg"
    >
      <div className="flex max-w-[28rem] flex-col items-center gap-5 px-6 text-center">
        <h1 className="text-title font-semibold">Velto could not start</h1>
        <p className="text-body break-words text-fg-2">{message}</p>
        <div className="flex gap-3">
          <button
            ref={retry}
            type="button"
            onClick={onRetry}
            className="min-h-hit-min rounded-control bg-live px-5 text-label font-semibold text-live-on hover:bg-live-hover focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-focus"
          >
            Retry
          </button>
          <button
            type="button"
            onClick={onQuit}
            className="min-h-hit-min rounded-control border border-line-strong bg-surface-2 px-5 text-label text-fg hover:bg-surface-3 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-focus"
          >
            Quit
          </button>
        </div>
      </div>
    </div>
  );
}
