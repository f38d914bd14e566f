// Shown at load and on every mouse move or touch anywhere on the page; hidden once the page
// has been still for `hideAfterMs`.
import { useEffect, useState } from "react";

export const FULLSCREEN_BUTTON_HIDE_MS = 2500;

export function useAutoHide(hideAfterMs = FULLSCREEN_BUTTON_HIDE_MS): boolean {
  const [shown, setShown] = useState(true);
  useEffect(() => {
    let timer = setTimeout(() => setShown(false), hideAfterMs);
    const wake = () => {
      setShown(true);
      clearTimeout(timer);
      timer = setTimeout(() => setShown(false), hideAfterMs);
    };
    document.addEventListener("mousemove", wake);
    document.addEventListener("touchstart", wake, { passive: true });
    return () => {
      clearTimeout(timer);
      document.removeEventListener("mousemove", wake);
      document.removeEventListener("touchstart", wake);
    };
  }, [hideAfterMs]);
  return shown;
}
