// Rules of the song editor: its starting text, the lines-per-slide range, the
// flat index of a preview slide, the dialog's stored geometry and its clamps.
import type { SlideGroupView } from "../../api/types";
import { readNumberSetting, readSetting, writeNumberSetting, writeSetting } from "../storage";

export const NEW_SONG_LYRICS = "[Verse 1]\n";
export const PREVIEW_DEBOUNCE_MS = 250;
export const MIN_LINES = 1;
export const MAX_LINES = 12;
export const DEFAULT_LINES = 2;
export const EMPTY_PREVIEW_TEXT = "Use [Verse 1] headers for groups.";

export const clampLines = (n: number) =>
  Math.min(MAX_LINES, Math.max(MIN_LINES, Math.round(Number.isFinite(n) ? n : DEFAULT_LINES)));

/** The most characters a song's lyrics may hold (the library refuses more). */
export const MAX_LYRICS_CHARS = 20000;

/**
 * How many characters the lyrics hold, counted as the library counts them (each character
 * once, also one written with two UTF-16 units), without building a copy of the text.
 */
export function lyricsCharCount(lyrics: string): number {
  let count = lyrics.length;
  for (let i = 0; i < lyrics.length; i += 1) {
    const unit = lyrics.charCodeAt(i);
    if (unit >= 0xd800 && unit <= 0xdbff) {
      const next = lyrics.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        count -= 1;
        i += 1;
      }
    }
  }
  return count;
}

const wholeNumber = new Intl.NumberFormat("en-US");

/** The note beside the lyrics while they are longer than the library takes; null within it. */
export function lyricsLimitNote(lyrics: string): string | null {
  const over = lyricsCharCount(lyrics) - MAX_LYRICS_CHARS;
  if (over <= 0) return null;
  const characters = over === 1 ? "character" : "characters";
  return `Lyrics can hold at most ${wholeNumber.format(MAX_LYRICS_CHARS)} characters; this text is ${wholeNumber.format(over)} ${characters} over.`;
}

/** Whether the lyrics hold nothing typed yet (blank or only the starting header). */
export const lyricsUntouched = (lyrics: string) => {
  const t = lyrics.trim();
  return t === "" || t === "[Verse 1]";
};

export function lyricsPlaceholder(searchAvailable: boolean): string {
  return `[Verse 1]\n${searchAvailable ? "Enter lyrics here, or search online above..." : "Enter lyrics here..."}`;
}

/** The group index and the slide index within it of flat slide `flat`, or null. */
export function slideAt(
  groups: readonly SlideGroupView[],
  flat: number,
): { group: number; slide: number } | null {
  let first = 0;
  for (let g = 0; g < groups.length; g += 1) {
    const n = groups[g].slideTexts.length;
    if (flat >= first && flat < first + n) return { group: g, slide: flat - first };
    first += n;
  }
  return null;
}

/** Card minimum width in rem for thumbnail size s (0..100). */
export const cardMinRem = (thumb: number) => 11 + (thumb / 100) * 15;

// ---- preview rows ---------------------------------------------------------------------

/**
 * The columns of a grid of cards at least `minPx` wide with `gapPx` between them in a row
 * `widthPx` wide (the style sheet's auto-fill of equal columns); at least one.
 */
export function previewColumns(widthPx: number, minPx: number, gapPx: number): number {
  if (!(widthPx > 0) || !(minPx > 0)) return 1;
  return Math.max(1, Math.floor((widthPx + gapPx) / (minPx + gapPx)));
}

export interface PreviewSlide {
  text: string;
  flatIndex: number;
}

/**
 * One row of the preview as it is drawn: a group's chip, or a row of its cards (the last row
 * of a group keeps the space before the next group).
 */
export type PreviewRow =
  | { kind: "chip"; key: string; name: string; color: string }
  | { kind: "cards"; key: string; color: string; slides: PreviewSlide[]; last: boolean };

/** The rows of the preview's groups in `columns` columns, slides numbered across the groups. */
export function previewRows(groups: readonly SlideGroupView[], columns: number): PreviewRow[] {
  const rows: PreviewRow[] = [];
  const perRow = Math.max(1, Math.floor(columns));
  let flat = 0;
  groups.forEach((group, g) => {
    const color = group.color || "bg-group-verse";
    rows.push({ kind: "chip", key: `${g}-chip`, name: group.name, color });
    const texts = group.slideTexts;
    for (let start = 0; start < texts.length; start += perRow) {
      const slides = texts
        .slice(start, start + perRow)
        .map((text, i) => ({ text, flatIndex: flat + start + i }));
      rows.push({
        kind: "cards",
        key: `${g}-${start}`,
        color,
        slides,
        last: start + perRow >= texts.length,
      });
    }
    flat += texts.length;
  });
  return rows;
}

/** The row that holds flat slide `flat`, or -1. */
export function rowOfSlide(rows: readonly PreviewRow[], flat: number): number {
  return rows.findIndex(
    (row) =>
      row.kind === "cards" &&
      row.slides[0].flatIndex <= flat &&
      flat <= row.slides[row.slides.length - 1].flatIndex,
  );
}

// ---- dialog geometry ----------------------------------------------------------------

export const KEYS = {
  width: "velto.songDialog.width",
  height: "velto.songDialog.height",
  maximized: "velto.songDialog.maximized",
  split: "velto.songDialog.splitRatio",
  thumb: "velto.songDialog.thumbMin",
  thumbOld: "velto.songDialog.previewThumbSize",
} as const;

export const W_MIN = 720;
export const W_MAX = 1600;
export const H_MIN = 520;
export const H_MAX = 1000;
export const SPLIT_MIN = 25;
export const SPLIT_MAX = 75;

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export interface Size {
  width: number;
  height: number;
}

export interface Viewport {
  width: number;
  height: number;
}

/** 85% of the window, clamped; 1200 by 800 when the window size is unknown. */
export function defaultDialogSize(view: Viewport | null): Size {
  if (!view || !(view.width > 0) || !(view.height > 0)) return { width: 1200, height: 800 };
  return {
    width: clamp(Math.round(view.width * 0.85), W_MIN, W_MAX),
    height: clamp(Math.round(view.height * 0.85), H_MIN, H_MAX),
  };
}

export function maximizedSize(view: Viewport): Size {
  return {
    width: clamp(Math.min(view.width - 32, W_MAX), W_MIN, W_MAX),
    height: clamp(Math.min(view.height - 32, H_MAX), H_MIN, H_MAX),
  };
}

/** A size dragged from a handle: the start size plus the travel along the handle's axes, clamped. */
export function draggedSize(
  start: Size,
  dx: number,
  dy: number,
  axes: "width" | "height" | "both",
): Size {
  return {
    width: axes === "height" ? start.width : clamp(Math.round(start.width + dx), W_MIN, W_MAX),
    height: axes === "width" ? start.height : clamp(Math.round(start.height + dy), H_MIN, H_MAX),
  };
}

export interface StoredGeometry {
  size: Size;
  maximized: boolean;
  split: number;
  thumb: number;
}

/** The stored geometry; width and height are used as read (no clamping). */
export function readGeometry(view: Viewport | null): StoredGeometry {
  const fallback = defaultDialogSize(view);
  const split = readNumberSetting(KEYS.split);
  const thumb = readNumberSetting(KEYS.thumb) ?? readNumberSetting(KEYS.thumbOld);
  return {
    size: {
      width: readNumberSetting(KEYS.width) ?? fallback.width,
      height: readNumberSetting(KEYS.height) ?? fallback.height,
    },
    maximized: readSetting(KEYS.maximized) === "1",
    split: split === null ? 50 : clamp(split, SPLIT_MIN, SPLIT_MAX),
    thumb: thumb === null ? 74 : clamp(thumb, 0, 100),
  };
}

export function storeSize(size: Size): void {
  writeNumberSetting(KEYS.width, size.width);
  writeNumberSetting(KEYS.height, size.height);
}

export const storeMaximized = (on: boolean) => writeSetting(KEYS.maximized, on ? "1" : "0");
export const storeSplit = (split: number) => writeNumberSetting(KEYS.split, split);
export const storeThumb = (thumb: number) => writeNumberSetting(KEYS.thumb, thumb);

/** The split share at the pointer's position across the editing row, in percent, clamped. */
export function splitAt(pointerX: number, rowLeft: number, rowWidth: number): number {
  if (!(rowWidth > 0)) return 50;
  return clamp(((pointerX - rowLeft) / rowWidth) * 100, SPLIT_MIN, SPLIT_MAX);
}

export const nudgedSplit = (split: number, direction: -1 | 1) =>
  clamp(split + direction * 2, SPLIT_MIN, SPLIT_MAX);
