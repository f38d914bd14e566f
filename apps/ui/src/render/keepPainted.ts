// Keeps a window's picture ready for its next change. Without a GPU, WebKitGTK paints a page
// into a backing store that the application process holds, and, while the window is not the
// active one (an audience window always), throws that store away ten seconds after the first
// paint into it; the page's next change then repaints the whole window instead of what
// changed, and a slide change that comes after a quiet spell (the usual case in a service)
// waits for it. A one-pixel mark that never shows is repainted just after each of those ten
// seconds: the store thrown away is rebuilt at once, while nothing is waiting for it, and the
// rebuild starts the next ten seconds. Between two of them the page paints nothing of its own.

/** How often the mark is repainted while the page can be seen: just after the engine's discard. */
export const KEEP_PAINTED_MS = 10_400;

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
