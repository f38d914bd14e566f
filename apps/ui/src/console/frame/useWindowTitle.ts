import { useEffect } from "react";
import { isInsideShell } from "../../api/client";
import { ownWindow } from "../../bridge/shellBridge";
import { useShow } from "../store/useShow";
import { windowTitle } from "./frameRules";

/** Keeps the operator window's title in step with the program and what is live. */
export function useWindowTitle(): void {
  const { live, program } = useShow((s) => ({ live: s.live, program: s.program }));
  const title = windowTitle(live, program);
  useEffect(() => {
    if (!isInsideShell()) return;
    // Set again for every new snapshot, even when the text is unchanged.
    ownWindow()
      ?.setTitle(title)
      .catch((error) => console.error("[LiveNowStatus] setTitle failed:", error));
  }, [title, live, program?.programId]);
}
