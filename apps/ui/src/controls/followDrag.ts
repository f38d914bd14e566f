// Following a drag started by a pointer press, on the window so it goes on outside the grip.
import type { PointerEvent as ReactPointerEvent } from "react";

/**
 * Follows the left-button drag that `press` starts: `move` gets the pointer's offset from the
 * press at each move, `end` (when given) runs once on release, or when the system takes the
 * pointer away (a cancelled pointer sends no release). Returns false (and follows nothing) for
 * another button.
 */
export function followDrag(
  press: ReactPointerEvent,
  move: (dx: number, dy: number) => void,
  end: () => void = () => undefined,
): boolean {
  if (press.button !== 0) return false;
  press.preventDefault();
  const x0 = press.clientX;
  const y0 = press.clientY;
  const onMove = (ev: PointerEvent) => move(ev.clientX - x0, ev.clientY - y0);
  const onUp = () => {
    window.removeEventListener("pointermove", onMove);
    window.removeEventListener("pointerup", onUp);
    window.removeEventListener("pointercancel", onUp);
    end();
  };
  window.addEventListener("pointermove", onMove);
  window.addEventListener("pointerup", onUp);
  window.addEventListener("pointercancel", onUp);
  return true;
}
