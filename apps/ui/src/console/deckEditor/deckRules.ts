// Rules of the custom slide deck editor: new slides and elements, the text of a
// text element and its rewriting, list styles, moving and resizing in percent of
// the slide, the slide list's edits and the dialog's dragged size. Pure data in,
// new data out; the editor's slides are exactly the scenes it saves.
import type {
  MediaItemView,
  PptxParagraph,
  PptxRun,
  PptxSlideElement,
  PptxSlideScene,
} from "../../api/types";

export const DEFAULT_DECK_TITLE = "Custom Slide Deck";
export const NEW_SLIDE_TEXT = "Custom Slide";
export const ADDED_TEXT = "Add your text";
export const DEFAULT_BACKGROUND = "#0f172a";
export const DEFAULT_FONT_SCALE = 1.3333;

export const FONT_FAMILIES = [
  "Inter",
  "Calibri",
  "Arial",
  "Segoe UI",
  "Helvetica",
  "Montserrat",
  "Lato",
  "Open Sans",
  "Source Sans 3",
  "Verdana",
  "Tahoma",
  "Trebuchet MS",
  "Georgia",
  "Times New Roman",
  "Cambria",
  "Garamond",
  "Palatino",
  "Rockwell",
  "Impact",
  "Courier New",
  "Consolas",
] as const;

export const FONT_SIZE_PRESETS = [14, 18, 24, 28, 32, 36, 42, 48, 54, 60, 72, 84, 96, 120] as const;
export const FONT_MIN = 10;
export const FONT_MAX = 160;
export const DEFAULT_FONT_PT = 42;

export type ListStyle = "none" | "disc" | "circle" | "square" | "dash" | "numbered";

export const LIST_STYLES: ReadonlyArray<{ style: ListStyle; label: string }> = [
  { style: "none", label: "No bullets" },
  { style: "disc", label: "• Bullet list" },
  { style: "circle", label: "◦ Hollow bullets" },
  { style: "square", label: "▪ Square bullets" },
  { style: "dash", label: "– Dash list" },
  { style: "numbered", label: "1. Numbered list" },
];

export function bulletFor(style: ListStyle, index: number): string | null {
  switch (style) {
    case "disc":
      return "• ";
    case "circle":
      return "◦ ";
    case "square":
      return "▪ ";
    case "dash":
      return "– ";
    case "numbered":
      return `${index + 1}. `;
    default:
      return null;
  }
}

export function listStyleOf(bullet: string | null | undefined): ListStyle {
  if (bullet === null || bullet === undefined || bullet === "") return "none";
  if (/^\d+[.)]\s*$/.test(bullet)) return "numbered";
  if (bullet.includes("◦")) return "circle";
  if (bullet.includes("▪")) return "square";
  if (bullet.includes("–") || bullet.includes("-")) return "dash";
  return "disc";
}

export const defaultRun = (text = ""): PptxRun => ({
  text,
  fontSizePt: DEFAULT_FONT_PT,
  fontFamily: "Inter",
  bold: true,
  italic: false,
  color: "#ffffff",
  highlightColor: null,
});

export function newTextElement(text: string): PptxSlideElement {
  return {
    kind: "text",
    xPct: 10,
    yPct: 35,
    wPct: 80,
    hPct: 30,
    fillColor: null,
    imageUrl: null,
    verticalAlign: "center",
    paragraphs: [{ align: "center", bullet: null, runs: [defaultRun(text)] }],
  };
}

export function newImageElement(imageUrl: string): PptxSlideElement {
  return {
    kind: "image",
    xPct: 25,
    yPct: 15,
    wPct: 50,
    hPct: 55,
    fillColor: null,
    imageUrl,
    verticalAlign: null,
    paragraphs: [],
  };
}

export function newSlide(): PptxSlideScene {
  return {
    backgroundColor: DEFAULT_BACKGROUND,
    backgroundImageUrl: null,
    fontScale: DEFAULT_FONT_SCALE,
    elements: [newTextElement(NEW_SLIDE_TEXT)],
  };
}

export const images = (media: readonly MediaItemView[]) => media.filter((m) => m.kind === "image");

/** "Image {n} ({k} KB)" for each image media item, n from 1 in the list's order. */
export function imageOptions(
  media: readonly MediaItemView[],
): Array<{ url: string; label: string }> {
  return images(media).map((item, i) => ({
    url: item.url,
    label: `Image ${i + 1} (${Math.round((item.bytes || 0) / 1024)} KB)`,
  }));
}

// ---- text of a text element ------------------------------------------------------------

/** The element's text: each paragraph's runs concatenated, paragraphs joined with "\n". */
export function elementText(element: PptxSlideElement): string {
  return element.paragraphs.map((p) => p.runs.map((r) => r.text).join("")).join("\n");
}

export type RunChange = Partial<
  Pick<PptxRun, "fontFamily" | "fontSizePt" | "bold" | "italic" | "color" | "highlightColor">
>;

export interface TextEdit {
  text?: string;
  listStyle?: ListStyle;
  align?: string;
  run?: RunChange;
}

/**
 * Rewrites the whole element: one paragraph per line of the text, all with the first
 * paragraph's alignment (or the given one), the bullet of the list style for its index and
 * one run in the first run's format with the change applied.
 */
export function editText(element: PptxSlideElement, edit: TextEdit): PptxSlideElement {
  const first: PptxParagraph = element.paragraphs[0] ?? {
    align: "center",
    bullet: null,
    runs: [defaultRun("")],
  };
  const run: PptxRun = first.runs[0] ?? defaultRun("");
  const text = edit.text ?? elementText(element);
  const style = edit.listStyle ?? listStyleOf(first.bullet);
  const align = edit.align ?? first.align;
  const format: Omit<PptxRun, "text"> = {
    fontSizePt: run.fontSizePt ?? null,
    fontFamily: run.fontFamily ?? null,
    bold: run.bold,
    italic: run.italic,
    color: run.color ?? null,
    highlightColor: run.highlightColor ?? null,
    ...edit.run,
  };
  return {
    ...element,
    paragraphs: text.split("\n").map((line, i) => ({
      align,
      bullet: bulletFor(style, i),
      runs: [{ ...format, text: line }],
    })),
  };
}

export type TextCase = "upper" | "lower" | "title";

export function changeCase(text: string, to: TextCase): string {
  if (to === "upper") return text.toUpperCase();
  if (to === "lower") return text.toLowerCase();
  return text.replace(
    /(^|[^\p{L}\p{N}])([\p{L}\p{N}])/gu,
    (_m, before: string, ch: string) => `${before}${ch.toUpperCase()}`,
  );
}

/** The font size typed into the number field: empty or zero counts as 42, clamped 10..160. */
export function typedFontSize(raw: string): number {
  const n = Number(raw);
  if (raw.trim() === "" || !Number.isFinite(n) || n === 0) return DEFAULT_FONT_PT;
  return Math.min(FONT_MAX, Math.max(FONT_MIN, n));
}

export const steppedFontSize = (pt: number, step: number) =>
  Math.min(FONT_MAX, Math.max(FONT_MIN, pt + step));

// ---- geometry ------------------------------------------------------------------------------

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const tenth = (v: number) => Math.round(v * 10) / 10;

/** Travel in percent of the canvas. */
export function travelPct(dxPx: number, dyPx: number, widthPx: number, heightPx: number) {
  return { dx: (dxPx / Math.max(1, widthPx)) * 100, dy: (dyPx / Math.max(1, heightPx)) * 100 };
}

export function moved(start: PptxSlideElement, dx: number, dy: number): PptxSlideElement {
  return {
    ...start,
    xPct: tenth(clamp(start.xPct + dx, -10, 96)),
    yPct: tenth(clamp(start.yPct + dy, -10, 96)),
  };
}

export function resized(start: PptxSlideElement, dx: number, dy: number): PptxSlideElement {
  return {
    ...start,
    wPct: tenth(clamp(start.wPct + dx, 5, 100)),
    hPct: tenth(clamp(start.hPct + dy, 5, 100)),
  };
}

/** The dialog's dragged size; it stays centred, so it grows by twice the travel. */
export function dialogSize(
  start: { width: number; height: number },
  dx: number,
  dy: number,
  view: { width: number; height: number },
) {
  return {
    width: Math.round(Math.max(780, Math.min(view.width - 24, start.width + 2 * dx))),
    height: Math.round(Math.max(520, Math.min(view.height - 24, start.height + 2 * dy))),
  };
}

// ---- the slide list --------------------------------------------------------------------

export interface DeckState {
  slides: PptxSlideScene[];
  current: number;
  selected: number | null;
}

const firstElement = (slide: PptxSlideScene | undefined) =>
  slide && slide.elements.length > 0 ? 0 : null;

export function addSlide(state: DeckState): DeckState {
  const slides = [...state.slides, newSlide()];
  return { slides, current: slides.length - 1, selected: 0 };
}

export function pickSlide(state: DeckState, index: number): DeckState {
  return { ...state, current: index, selected: firstElement(state.slides[index]) };
}

export function duplicateSlide(state: DeckState, index: number): DeckState {
  const copy = structuredClone(state.slides[index]);
  const slides = [...state.slides.slice(0, index + 1), copy, ...state.slides.slice(index + 1)];
  return { ...state, slides, current: index + 1 };
}

/** Removes a slide (never the last one left); the current number stays, clamped. */
export function deleteSlide(state: DeckState, index: number): DeckState {
  if (state.slides.length <= 1) return state;
  const slides = state.slides.filter((_, i) => i !== index);
  return { slides, current: Math.min(state.current, slides.length - 1), selected: null };
}

export function updateSlide(
  state: DeckState,
  change: (slide: PptxSlideScene) => PptxSlideScene,
): DeckState {
  const slides = state.slides.map((slide, i) => (i === state.current ? change(slide) : slide));
  return { ...state, slides };
}

export function updateElement(
  state: DeckState,
  index: number,
  change: (element: PptxSlideElement) => PptxSlideElement,
): DeckState {
  return updateSlide(state, (slide) => ({
    ...slide,
    elements: slide.elements.map((el, i) => (i === index ? change(el) : el)),
  }));
}

export function addElement(state: DeckState, element: PptxSlideElement): DeckState {
  const next = updateSlide(state, (slide) => ({
    ...slide,
    elements: [...slide.elements, element],
  }));
  return { ...next, selected: next.slides[next.current].elements.length - 1 };
}

export function deleteElement(state: DeckState, index: number): DeckState {
  const next = updateSlide(state, (slide) => ({
    ...slide,
    elements: slide.elements.filter((_, i) => i !== index),
  }));
  return { ...next, selected: null };
}

/** The deck as opened: its scenes, or one new slide for a new deck. */
export function openedDeck(scenes: PptxSlideScene[] | null): DeckState {
  if (!scenes || scenes.length === 0) return { slides: [newSlide()], current: 0, selected: 0 };
  return { slides: scenes, current: 0, selected: firstElement(scenes[0]) };
}

export const savedTitle = (title: string) => title.trim() || DEFAULT_DECK_TITLE;
