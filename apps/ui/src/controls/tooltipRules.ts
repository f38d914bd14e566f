// Rules of the tooltip layer: which element a pointer or focus event offers a
// tooltip for, how its text splits into a label and a shortcut, and where the
// tooltip goes. Pure functions (the target lookup only reads and moves attributes).

export const OPEN_DELAY_MS = 240;
export const WARM_WINDOW_MS = 320;
export const EXIT_ANIMATION_MS = 100;
export const VIEWPORT_MARGIN = 8;
export const GAP = 8;
export const ARROW_INSET = 10;

export interface TooltipText {
  label: string;
  shortcut: string | null;
}

/** The attributes that give an element a tooltip. */
export function tooltipAttributes(
  label: string,
  shortcut?: string | null,
): { "data-tooltip": string; "data-tooltip-shortcut"?: string } {
  return shortcut
    ? { "data-tooltip": label, "data-tooltip-shortcut": shortcut }
    : { "data-tooltip": label };
}

/**
 * The nearest element (the start itself or an ancestor) with "data-tooltip" or
 * "title"; a title moves into "data-tooltip" (so the system tooltip never shows).
 * Only an element whose tooltip text is not blank counts.
 */
export function tooltipTarget(start: Element | null): HTMLElement | null {
  const found = start?.closest<HTMLElement>("[data-tooltip], [title]") ?? null;
  if (!found) return null;
  const title = found.getAttribute("title");
  if (title !== null) {
    found.setAttribute("data-tooltip", title);
    found.removeAttribute("title");
  }
  return (found.getAttribute("data-tooltip") ?? "").trim() !== "" ? found : null;
}

const SHORTCUT_WORDS = /^(Space|Enter|Esc|Escape|Left|Right|Up|Down)\b/;

/** Whether a parenthesised text reads as a keyboard shortcut. */
export function looksLikeShortcut(text: string): boolean {
  if (/^(ctrl|alt|shift|meta)\+/i.test(text)) return true;
  if (/^F\d{1,2}\b/.test(text)) return true;
  if (SHORTCUT_WORDS.test(text)) return true;
  return /^[A-Za-z0-9.]$/.test(text);
}

/** The label and shortcut of a tooltip from its two attributes. */
export function tooltipText(tooltip: string | null, shortcut: string | null): TooltipText | null {
  const label = (tooltip ?? "").trim();
  if (label === "") return null;
  const explicit = (shortcut ?? "").trim();
  if (explicit !== "") return { label, shortcut: explicit };
  const match = /^(.*\S)\s+\(([^()]{1,28})\)$/.exec(label);
  if (match && looksLikeShortcut(match[2].trim())) {
    return { label: match[1].trim(), shortcut: match[2].trim() };
  }
  return { label, shortcut: null };
}

export interface Box {
  top: number;
  bottom: number;
  left: number;
  width: number;
}

export interface TooltipPlacement {
  top: number;
  left: number;
  side: "above" | "below";
  /** The arrow's distance from the tooltip's left edge. */
  arrow: number;
}

/** Where a tooltip of w × h goes for a target box, in a viewport of vw × vh. */
export function placeTooltip(
  target: Box,
  w: number,
  h: number,
  vw: number,
  vh: number,
): TooltipPlacement {
  const above = target.top >= h + 2 * VIEWPORT_MARGIN;
  const top = above
    ? Math.max(VIEWPORT_MARGIN, target.top - h - GAP)
    : Math.min(vh - h - VIEWPORT_MARGIN, target.bottom + GAP);
  const centre = target.left + target.width / 2;
  const left = Math.min(
    Math.max(VIEWPORT_MARGIN, vw - w - VIEWPORT_MARGIN),
    Math.max(VIEWPORT_MARGIN, centre - w / 2),
  );
  const arrow = Math.min(
    Math.max(ARROW_INSET, centre - left),
    Math.max(ARROW_INSET, w - ARROW_INSET),
  );
  return { top, left, side: above ? "above" : "below", arrow };
}
