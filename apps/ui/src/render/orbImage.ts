// Pre-blurred pictures of the stage's effect orbs. An orb is a fully rounded box of one
// colour blurred by 52px; blurring it on every frame is what made an animated stage expensive.
// Its blurred picture is computed once per size and colour (at a low resolution: a blur that
// wide holds no detail) and the orb then shows that picture, moved only by its transform.
// The pixel work is pure; `bakeOrb` puts the result on the element.

/** The blur of every orb, in CSS pixels of the stage. */
export const ORB_BLUR_PX = 52;
/** A Gaussian reaches below half a level of 255 beyond three standard deviations. */
const MARGIN_SIGMAS = 3;
/** Samples per standard deviation in the baked picture: plenty for a blur this smooth. */
const SAMPLES_PER_SIGMA = 6;
/** Supersampling of the rounded box's edge, per axis. */
const EDGE_SAMPLES = 2;

export interface OrbPixels {
  /** Picture size in pixels. */
  width: number;
  height: number;
  /** Straight (not premultiplied) RGBA, row by row. */
  data: Uint8ClampedArray;
  /** How far the picture reaches beyond the orb's box on every side, in CSS pixels. */
  marginPx: number;
}

/** Share of a sx × sy cell at (x0, y0) covered by a w × h box with corners rounded by min(w, h) / 2. */
function pillCoverage(
  x0: number,
  y0: number,
  sx: number,
  sy: number,
  w: number,
  h: number,
): number {
  const r = Math.min(w, h) / 2;
  // The centre line of the pill: a segment along its long side.
  const ax = w >= h ? r : w / 2;
  const bx = w >= h ? w - r : w / 2;
  const ay = w >= h ? h / 2 : r;
  const by = w >= h ? h / 2 : h - r;
  let inside = 0;
  for (let j = 0; j < EDGE_SAMPLES; j++) {
    for (let i = 0; i < EDGE_SAMPLES; i++) {
      const x = x0 + ((i + 0.5) / EDGE_SAMPLES) * sx;
      const y = y0 + ((j + 0.5) / EDGE_SAMPLES) * sy;
      const cx = Math.min(Math.max(x, ax), bx);
      const cy = Math.min(Math.max(y, ay), by);
      if ((x - cx) ** 2 + (y - cy) ** 2 <= r * r) inside += 1;
    }
  }
  return inside / (EDGE_SAMPLES * EDGE_SAMPLES);
}

function gaussianKernel(sigma: number): Float32Array {
  const radius = Math.ceil(sigma * MARGIN_SIGMAS);
  const kernel = new Float32Array(radius * 2 + 1);
  let sum = 0;
  for (let i = -radius; i <= radius; i++) {
    const v = Math.exp(-(i * i) / (2 * sigma * sigma));
    kernel[i + radius] = v;
    sum += v;
  }
  for (let i = 0; i < kernel.length; i++) kernel[i] /= sum;
  return kernel;
}

/** One pass of a separable blur over a w × h field, along x (dx = 1) or y (dx = w). */
function blurPass(src: Float32Array, w: number, h: number, kernel: Float32Array, alongX: boolean) {
  const out = new Float32Array(src.length);
  const radius = (kernel.length - 1) / 2;
  const lines = alongX ? h : w;
  const length = alongX ? w : h;
  const stride = alongX ? 1 : w;
  for (let line = 0; line < lines; line++) {
    const base = alongX ? line * w : line;
    for (let p = 0; p < length; p++) {
      let acc = 0;
      const from = Math.max(0, p - radius);
      const to = Math.min(length - 1, p + radius);
      for (let q = from; q <= to; q++) acc += src[base + q * stride] * kernel[q - p + radius];
      out[base + p * stride] = acc;
    }
  }
  return out;
}

/**
 * The blurred picture of an orb of w × h CSS pixels in the colour (r, g, b, alpha 0..1),
 * blurred by `blurPx` (the blur's standard deviation, as the CSS blur filter takes it).
 */
export function orbPixels(
  w: number,
  h: number,
  color: readonly [number, number, number, number],
  blurPx = ORB_BLUR_PX,
): OrbPixels {
  const sigma = Math.max(blurPx, 0.5);
  const marginPx = Math.ceil(sigma * MARGIN_SIGMAS);
  const spanX = w + 2 * marginPx;
  const spanY = h + 2 * marginPx;
  const width = Math.max(1, Math.ceil((spanX * SAMPLES_PER_SIGMA) / sigma));
  const height = Math.max(1, Math.ceil((spanY * SAMPLES_PER_SIGMA) / sigma));
  // CSS pixels per sample on each axis: the picture spans the padded box exactly.
  const sx = spanX / width;
  const sy = spanY / height;
  let field = new Float32Array(width * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      field[y * width + x] = pillCoverage(x * sx - marginPx, y * sy - marginPx, sx, sy, w, h);
    }
  }
  field = blurPass(field, width, height, gaussianKernel(sigma / sx), true);
  field = blurPass(field, width, height, gaussianKernel(sigma / sy), false);
  const data = new Uint8ClampedArray(width * height * 4);
  const [r, g, b, a] = color;
  for (let i = 0; i < field.length; i++) {
    data[i * 4] = r;
    data[i * 4 + 1] = g;
    data[i * 4 + 2] = b;
    data[i * 4 + 3] = Math.round(a * field[i] * 255);
  }
  return { width, height, data, marginPx };
}

/** A CSS colour as straight 8-bit RGB and alpha 0..1, as the page's canvas reads it. */
function resolveColor(
  css: string,
  ctx: CanvasRenderingContext2D,
): [number, number, number, number] | null {
  ctx.clearRect(0, 0, 1, 1);
  ctx.fillStyle = "#000";
  ctx.fillStyle = css;
  ctx.fillRect(0, 0, 1, 1);
  const [r, g, b, a] = ctx.getImageData(0, 0, 1, 1).data;
  if (a === 0) return null;
  return [r, g, b, a / 255];
}

/** The blur a background asks of its wash, in pixels: none for anything but a positive number. */
export function washBlurPx(blur: unknown): number {
  return typeof blur === "number" && Number.isFinite(blur) && blur > 0 ? blur : 0;
}

/**
 * The blur of an orb's picture when the wash around it is blurred by `washBlur` as well: two
 * Gaussian blurs in a row are one whose variance is the sum of theirs.
 */
export function orbBlurPx(washBlur = 0): number {
  return Math.hypot(ORB_BLUR_PX, washBlurPx(washBlur));
}

/** Pictures kept for reuse (a page shows a handful of presets; custom colours add more). */
const BAKED_LIMIT = 64;
const baked = new Map<string, { url: string; marginPx: number }>();

/**
 * Gives an orb element its pre-blurred picture, from its own laid-out size and background
 * colour, blurred further by the wash's own blur `washBlur`; false (and the orb keeps its CSS
 * blur) where the page has no 2D canvas.
 */
export function bakeOrb(orb: HTMLElement, washBlur = 0): boolean {
  const w = orb.offsetWidth;
  const h = orb.offsetHeight;
  if (w <= 0 || h <= 0) return false;
  // The orb's own colour shows only while it has no picture (a new preset may reuse the element).
  orb.removeAttribute("data-fx-baked");
  const css = getComputedStyle(orb).backgroundColor;
  const sigma = orbBlurPx(washBlur);
  const key = `${w}x${h} ${css} ${sigma}`;
  let entry = baked.get(key);
  if (!entry) {
    const canvas = document.createElement("canvas");
    canvas.width = 1;
    canvas.height = 1;
    const probe = canvas.getContext("2d", { willReadFrequently: true });
    if (!probe) return false;
    const color = resolveColor(css, probe);
    if (!color) return false;
    const pixels = orbPixels(w, h, color, sigma);
    canvas.width = pixels.width;
    canvas.height = pixels.height;
    const ctx = canvas.getContext("2d");
    if (!ctx) return false;
    const image = ctx.createImageData(pixels.width, pixels.height);
    image.data.set(pixels.data);
    ctx.putImageData(image, 0, 0);
    entry = { url: canvas.toDataURL("image/png"), marginPx: pixels.marginPx };
    if (baked.size >= BAKED_LIMIT) baked.clear();
    baked.set(key, entry);
  }
  orb.style.setProperty("--velto-fx-orb-image", `url("${entry.url}")`);
  orb.style.setProperty("--velto-fx-orb-margin", `${entry.marginPx}px`);
  orb.setAttribute("data-fx-baked", "1");
  return true;
}
