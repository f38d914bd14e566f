// A counter that rises whenever the document finishes loading fonts. Text fitted before
// its web font arrived is measured again once it has (the face is usually wider than the
// fallback it was measured in). One listener serves every fitted box on the page.
import { useSyncExternalStore } from "react";

let epoch = 0;
const listeners = new Set<() => void>();

function bump() {
  epoch += 1;
  for (const listener of listeners) listener();
}

function fontSet(): FontFaceSet | undefined {
  return typeof document !== "undefined" ? document.fonts : undefined;
}

function subscribe(listener: () => void): () => void {
  const fonts = fontSet();
  if (listeners.size === 0 && fonts) fonts.addEventListener("loadingdone", bump);
  listeners.add(listener);
  // A load that was already under way when this box was first fitted.
  if (fonts && fonts.status === "loading") {
    const seen = epoch;
    void fonts.ready.then(() => {
      if (epoch === seen) bump();
    });
  }
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0 && fonts) fonts.removeEventListener("loadingdone", bump);
  };
}

const snapshot = () => epoch;

export function useFontEpoch(): number {
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}
