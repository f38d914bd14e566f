// Where the slide text popover goes: under its card, or above it when there is no
// room below, always 8 px inside the window. Pure functions.

export const POPOVER_MIN_W = 280;
export const POPOVER_MIN_H = 200;
const MARGIN = 8;
const GAP = 6;

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** The largest size the window allows: 90 % of its width and 75 % of its height, less 16 px. */
export function maxPopoverSize(vw: number, vh: number): { width: number; height: number } {
  return { width: 0.9 * vw - 16, height: 0.75 * vh - 16 };
}

/** The preferred size on opening: twice the card, at least 280 × 200. */
export function preferredPopoverSize(anchor: Rect): { width: number; height: number } {
  return {
    width: Math.max(POPOVER_MIN_W, anchor.width * 2),
    height: Math.max(POPOVER_MIN_H, anchor.height * 2),
  };
}

export function placePopover(
  anchor: Rect,
  preferred: { width: number; height: number },
  vw: number,
  vh: number,
): Rect {
  const max = maxPopoverSize(vw, vh);
  const width = Math.max(POPOVER_MIN_W, Math.min(preferred.width, max.width));
  const height = Math.max(POPOVER_MIN_H, Math.min(preferred.height, max.height));
  let left = anchor.left + anchor.width / 2 - width / 2;
  let top = anchor.top + anchor.height + GAP;
  if (top + height > vh - MARGIN) {
    top = anchor.top - height - GAP;
    if (top < MARGIN) top = MARGIN;
  }
  left = Math.min(Math.max(MARGIN, left), vw - width - MARGIN);
  top = Math.min(Math.max(MARGIN, top), vh - height - MARGIN);
  return { left, top, width, height };
}

/** A size after dragging the grip by (dx, dy) from `start`, within the minimum and maximum. */
export function resizedPopover(
  start: { width: number; height: number },
  dx: number,
  dy: number,
  vw: number,
  vh: number,
): { width: number; height: number } {
  const max = maxPopoverSize(vw, vh);
  return {
    width: Math.min(Math.max(POPOVER_MIN_W, start.width + dx), Math.max(POPOVER_MIN_W, max.width)),
    height: Math.min(
      Math.max(POPOVER_MIN_H, start.height + dy),
      Math.max(POPOVER_MIN_H, max.height),
    ),
  };
}
