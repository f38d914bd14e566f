// Layout rules of PPTX scenes: the padding that keeps an overhanging text box's
// text on the slide, font sizes, and the bisection that shrinks text to fit.
import type { PptxParagraph, PptxSlideElement } from "../api/types";

/** The fixed stage size the padding rule measures in, whatever the drawn size. */
export const PPTX_STAGE_W = 1280;
export const PPTX_STAGE_H = 720;
export const DEFAULT_FONT_SCALE = 1.3333;
export const DEFAULT_RUN_PT = 18;
export const MIN_FIT = 0.25;
export const FIT_STEPS = 8;

export interface Padding {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

export function isOnSlide(el: Pick<PptxSlideElement, "xPct" | "yPct" | "wPct" | "hPct">): boolean {
  return el.yPct < 100 && el.yPct + el.hPct > 0 && el.xPct < 100 && el.xPct + el.wPct > 0;
}

/** Padding of a text box in pixels: the overhang past each slide edge plus 4 / 8 pixels. */
export function textBoxPadding(
  el: Pick<PptxSlideElement, "xPct" | "yPct" | "wPct" | "hPct">,
): Padding {
  if (!isOnSlide(el)) return { top: 4, right: 8, bottom: 4, left: 8 };
  const left = el.xPct < 0 ? (-el.xPct / 100) * PPTX_STAGE_W : 0;
  const rightOver = ((el.xPct + el.wPct - 100) / 100) * PPTX_STAGE_W;
  const right = rightOver > 0 ? rightOver : 0;
  const top = el.yPct < 0 ? (-el.yPct / 100) * PPTX_STAGE_H : 0;
  const bottomOver = ((el.yPct + el.hPct - 100) / 100) * PPTX_STAGE_H;
  const bottom = bottomOver > 0 ? bottomOver : 0;
  return {
    top: Math.round(top) + 4,
    bottom: Math.round(bottom) + 4,
    left: Math.round(left) + 8,
    right: Math.round(right) + 8,
  };
}

export function fontScaleOf(scale: number | null | undefined): number {
  return typeof scale === "number" && Number.isFinite(scale) ? scale : DEFAULT_FONT_SCALE;
}

export function runPt(pt: number | null | undefined): number {
  return typeof pt === "number" && Number.isFinite(pt) ? pt : DEFAULT_RUN_PT;
}

/** The paragraph's base size in points: its first run's size, else 18. */
export function paragraphPt(paragraph: PptxParagraph): number {
  return runPt(paragraph.runs[0]?.fontSizePt);
}

/**
 * Scene pixels in CSS. A scene is laid out on a 1280 × 720 canvas, which is the 80 × 45 rem
 * stage: one canvas pixel is a sixteenth of a rem, so sizes keep their proportion to the
 * slide whatever root font size draws the stage (at 14 pixels a rem the stage is 1120 × 630
 * pixels, and canvas pixels taken as screen pixels would draw text 14 % too large).
 */
export function canvasLength(px: number): string {
  return px === 0 ? "0" : `${Number((px / 16).toFixed(5))}rem`;
}

/** A font size in CSS: pt × font scale canvas pixels × the box's fit factor. */
export function fittedFontSize(pt: number, fontScale: number): string {
  return `calc(${canvasLength(Number((pt * fontScale).toFixed(4)))} * var(--pptx-fit, 1))`;
}

/** The padding of a text box in CSS, in canvas pixels. */
export function paddingCss(padding: Padding): string {
  return [padding.top, padding.right, padding.bottom, padding.left].map(canvasLength).join(" ");
}

export function formatFit(factor: number): string {
  return factor.toFixed(4);
}

export type FitTest = (factor: number) => boolean;

/**
 * The largest tried factor at which the text fits: 1 when it fits at full size,
 * else eight bisection steps between 0.25 and 1; 0.25 when nothing fitted.
 * `fits` applies the factor (rounded to four decimals) and measures.
 */
export function searchFitFactor(fits: FitTest): number {
  if (fits(1)) return 1;
  let low = MIN_FIT;
  let high = 1;
  for (let step = 0; step < FIT_STEPS; step++) {
    const mid = (low + high) / 2;
    if (fits(Number(formatFit(mid)))) low = mid;
    else high = mid;
  }
  return Number(formatFit(low));
}

/** The fit test of a measured box: content within the available space plus one pixel. */
export function contentFits(
  content: { height: number; scrollWidth: number },
  available: { width: number; height: number },
): boolean {
  return content.height <= available.height + 1 && content.scrollWidth <= available.width + 1;
}

export function verticalJustify(
  align: string | null | undefined,
): "flex-start" | "center" | "flex-end" {
  return align === "center" ? "center" : align === "bottom" ? "flex-end" : "flex-start";
}

export function paragraphAlign(
  align: string | null | undefined,
): "left" | "center" | "right" | "justify" {
  return align === "center" || align === "right" || align === "justify" ? align : "left";
}
