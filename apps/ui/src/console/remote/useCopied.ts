// Copies a text to the clipboard and says how it went for 1500 ms: "copied" once the write has
// succeeded, "failed" when it was refused or no clipboard is offered (the operator then copies
// the link by hand). A newer copy replaces the outcome of an older one.
import { useEffect, useRef, useState } from "react";

export const COPIED_MS = 1500;

export type CopyOutcome = "copied" | "failed" | null;

export function useCopied(): { outcome: CopyOutcome; copy: (text: string) => void } {
  const [outcome, setOutcome] = useState<CopyOutcome>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const serial = useRef(0);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      clearTimeout(timer.current);
    };
  }, []);
  const show = (mine: number, next: CopyOutcome) => {
    if (!alive.current || mine !== serial.current) return;
    setOutcome(next);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setOutcome(null), COPIED_MS);
  };
  const copy = (text: string) => {
    const mine = ++serial.current;
    let written: Promise<void>;
    try {
      written = navigator.clipboard
        ? navigator.clipboard.writeText(text)
        : Promise.reject(new Error("no clipboard"));
    } catch (error) {
      written = Promise.reject(error);
    }
    written.then(
      () => show(mine, "copied"),
      (error: unknown) => {
        console.warn("copy to clipboard failed", error);
        show(mine, "failed");
      },
    );
  };
  return { outcome, copy };
}
