// Geometry of the fixed 80 × 45 rem stage scaled into a box.

export const STAGE_W_REM = 80;
export const STAGE_H_REM = 45;

export interface StageMetrics {
  width: number;
  height: number;
  frameW: number;
  frameH: number;
  scale: number;
  stageW: number;
  stageH: number;
}

/** The root font size in pixels, 16 when it cannot be read. */
export function rootFontSizePx(): number {
  if (typeof document === "undefined" || typeof getComputedStyle !== "function") return 16;
  const value = parseFloat(getComputedStyle(document.documentElement).fontSize);
  return Number.isFinite(value) && value > 0 ? value : 16;
}

/** Metrics of a box of w × h pixels, or undefined while either side is 0 or less. */
export function measureStage(w: number, h: number, rootPx: number): StageMetrics | undefined {
  if (!(w > 0) || !(h > 0)) return undefined;
  let scale = w / (STAGE_W_REM * rootPx);
  if (!(scale > 0)) scale = 1;
  return {
    width: w,
    height: h,
    frameW: w,
    frameH: h,
    scale,
    stageW: STAGE_W_REM * rootPx * scale,
    stageH: STAGE_H_REM * rootPx * scale,
  };
}
