// Sizing of the stage-look window's preview: the fitted 16:9 box, and the bounds of
// the handle the operator drags between preview and controls. CSS pixels.

export interface Size {
  width: number;
  height: number;
}

/** Room the controls below the preview keep in the fitted size. */
export const FIT_RESERVE = 200;
export const DRAG_MIN = 110;
/** The pane height counts as this before it is measured. */
export const UNMEASURED_PANE = 720;
/** The dragged height's reserve below the preview. */
export const DRAG_RESERVE = 268;
export const DRAG_DEFAULT = 220;
export const NUDGE_PX = 24;
export const CONTROLS_MIN = 260;

/** The 16:9 preview fitted into a pane of w × h. */
export function fitPreview(w: number, h: number): Size {
  if (!(w > 0) || !(h > 0)) return { width: 0, height: 0 };
  const room = Math.max(0, h - FIT_RESERVE);
  let size: Size;
  if ((w * 9) / 16 <= room) size = { width: w, height: (w * 9) / 16 };
  else size = { width: (room * 16) / 9, height: room };
  if (size.height > h / 2) {
    const height = Math.floor(h / 2);
    size = { width: Math.round((height * 16) / 9), height };
  }
  return size;
}

/** The largest height the handle allows in a pane of that height (0: not measured yet). */
export function dragMax(paneHeight: number): number {
  const h = paneHeight > 0 ? paneHeight : UNMEASURED_PANE;
  return Math.max(DRAG_MIN, h - DRAG_RESERVE);
}

/** A dragged or nudged height kept in bounds, with its 16:9 width (at most the pane's width). */
export function draggedPreview(height: number, paneWidth: number, paneHeight: number): Size {
  const kept = Math.min(Math.max(height, DRAG_MIN), dragMax(paneHeight));
  const width = Math.round((kept * 16) / 9);
  return { width: paneWidth > 0 ? Math.min(width, paneWidth) : width, height: kept };
}

/** The height at a drag's start plus the pointer's vertical travel. */
export function dragHeight(startHeight: number | null, travel: number): number {
  return (startHeight ?? DRAG_DEFAULT) + travel;
}
