// Copies a text to the clipboard (its outcome is not awaited) and says "copied" for 1500 ms.
import { useEffect, useRef, useState } from "react";

export const COPIED_MS = 1500;

export function useCopied(): { copied: boolean; copy: (text: string) => void } {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = (text: string) => {
    try {
      navigator.clipboard?.writeText(text).catch(() => undefined);
    } catch {
      // no clipboard: nothing is reported
    }
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };
  return { copied, copy };
}
