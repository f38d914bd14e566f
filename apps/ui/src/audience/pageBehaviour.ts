// Document-level behaviour of the audience window: no selection or drag, a
// cursor that hides after two seconds of stillness, typed characters swallowed,
// and a double-click that toggles full screen.
import { isInsideShell } from "../api/client";
import { windowsToggleAudienceFullscreen } from "../api/commands";

export const CURSOR_HIDE_MS = 2000;

/** Whether a key press is swallowed: a single character typed without Ctrl, Meta or Alt. */
export function swallowsKey(
  event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey">,
): boolean {
  return Array.from(event.key).length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey;
}

export function installAudiencePageBehaviour(doc: Document = document): () => void {
  const win = doc.defaultView ?? window;
  doc.documentElement.classList.add("audience-output");
  const prevent = (event: Event) => event.preventDefault();
  doc.addEventListener("selectstart", prevent);
  doc.addEventListener("dragstart", prevent);

  let timer: ReturnType<typeof setTimeout> | undefined;
  const showCursor = () => {
    doc.documentElement.style.cursor = "";
    if (timer !== undefined) clearTimeout(timer);
    timer = setTimeout(() => {
      doc.documentElement.style.cursor = "none";
    }, CURSOR_HIDE_MS);
  };
  showCursor();
  doc.addEventListener("mousemove", showCursor);
  doc.addEventListener("mousedown", showCursor);

  const onKey = (event: KeyboardEvent) => {
    if (swallowsKey(event)) event.preventDefault();
  };
  win.addEventListener("keydown", onKey);

  const onDoubleClick = () => {
    windowsToggleAudienceFullscreen().catch((error) => {
      console.warn("toggle audience fullscreen failed", error);
    });
  };
  const inside = isInsideShell();
  if (inside) win.addEventListener("dblclick", onDoubleClick);

  return () => {
    if (timer !== undefined) clearTimeout(timer);
    doc.removeEventListener("selectstart", prevent);
    doc.removeEventListener("dragstart", prevent);
    doc.removeEventListener("mousemove", showCursor);
    doc.removeEventListener("mousedown", showCursor);
    win.removeEventListener("keydown", onKey);
    if (inside) win.removeEventListener("dblclick", onDoubleClick);
  };
}
