// Keeps a window's picture ready for its next change. Without a GPU, WebKitGTK paints a page
// into a backing store that the application process holds, and throws that store away ten
// seconds after it was first drawn into; the page's next change then repaints the whole window
// instead of what changed, and a slide change that comes after a quiet spell (the usual case
// in a service) waits for it. A one-pixel mark that never shows is repainted a few times a
// second, so a store that was thrown away is rebuilt while nothing is waiting for it.

/** How often the mark is repainted while the page can be seen. */
export const KEEP_PAINTED_MS = 250;

export interface KeepPaintedClock {
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

const pageClock: KeepPaintedClock = {
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
};

/**
 * Adds the mark to `doc` and repaints it every `everyMs` while the document is visible.
 * Returns the stop function, which takes the mark away again.
 */
export function keepPainted(
  doc: Document = document,
  everyMs: number = KEEP_PAINTED_MS,
  clock: KeepPaintedClock = pageClock,
): () => void {
  const mark = doc.createElement("div");
  mark.className = "velto-keep-painted";
  mark.setAttribute("aria-hidden", "true");
  doc.body.appendChild(mark);
  const timer = clock.setInterval(() => {
    if (doc.visibilityState === "hidden") return;
    mark.toggleAttribute("data-flip");
  }, everyMs);
  return () => {
    clock.clearInterval(timer);
    mark.remove();
  };
}
