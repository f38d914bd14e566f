// The walkthrough tour's steps, its completion flag and the geometry of the
// highlight and the card: plain rules, apart from the view.
import { readSetting, writeSetting } from "../storage";

export interface TourStep {
  id: string;
  /** The `data-tour` value of the region the step points at; none shows the card centred. */
  anchor: string | null;
  title: string;
  description: string;
  tip: string | null;
}

export const TOUR_STEPS: readonly TourStep[] = [
  {
    id: "welcome",
    anchor: null,
    title: "Welcome to Velto Console",
    description:
      "Let's take a quick 30-second tour of the controls so you can build services, switch themes, and project slides smoothly.",
    tip: "You can reopen this walkthrough anytime from File → Walkthrough Tour.",
  },
  {
    id: "file-menu",
    anchor: "file-menu",
    title: "File & Quick Add",
    description:
      "Quickly create a New Song, New Program, or New Theme, or save, export, and import portable .velto service packages.",
    tip: "Shortcut: Alt+F opens the File menu, Ctrl+S saves your program.",
  },
  {
    id: "mode-tabs",
    anchor: "mode-tabs",
    title: "Console Modes",
    description:
      "Switch between Show (live projection), Edit (song lyrics & sections), Themes (stage backgrounds & typography), and Bible (5-language offline scripture reader).",
    tip: "Shortcut: Press F7 anytime to jump straight into Bible mode.",
  },
  {
    id: "program-switcher",
    anchor: "program-switcher",
    title: "Active Program",
    description:
      "Your active service lives here. Click the dropdown to switch between saved services or create, rename, duplicate, and delete programs.",
    tip: null,
  },
  {
    id: "sidebar-tabs",
    anchor: "sidebar-tabs",
    title: "Setlist & Library",
    description:
      "Setlist is your service run order — click a song to load its slides, drag to reorder, or use the palette icon to theme an individual song. Switch to Library to add songs, PowerPoint decks, or media.",
    tip: "In the Themes tab, clicking a Setlist song previews it safely without firing it live.",
  },
  {
    id: "slide-grid",
    anchor: "slide-grid",
    title: "Slide Grid & Quick Themes",
    description:
      "Click slides to project them live, switch between Grid / Table / Text views, or click Theme ▾ to preview and apply saved themes to This Song, the Whole Program, or Live Only.",
    tip: "Shortcuts: Space or → for next slide, ← for previous slide.",
  },
  {
    id: "output-column",
    anchor: "output-column",
    title: "Live Output & Overlays",
    description:
      "Monitor what your audience sees in real time, clear slide text, trigger Blackout, open or assign Audience monitors, share a browser audience link, and toggle Overlays (logos & banners).",
    tip: null,
  },
  {
    id: "cloud-sync",
    anchor: "cloud-sync",
    title: "Workspaces & Cloud Sync",
    description:
      "Switch between your Personal workspace and shared church team workspaces, and sync your songs and programs automatically across devices.",
    tip: null,
  },
  {
    id: "remote-audience",
    anchor: "remote-audience",
    title: "Phone Remote & Audience Output",
    description:
      "Open Remote to display a PIN-protected QR clicker for worship leaders on their phone, or click Audience (Ctrl+Shift+O) to open/close the projector output window.",
    tip: null,
  },
  {
    id: "shortcuts",
    anchor: null,
    title: "You're Ready to Run Live!",
    description:
      "Key booth shortcuts: Space / → Next slide · ← Previous slide · Ctrl+Shift+O Toggle Audience · F7 Bible mode · Ctrl+S Save program.",
    tip: "Need a refresher later? Open File → Walkthrough Tour anytime to replay this guide.",
  },
];

export const TOUR_COMPLETED_KEY = "velto.walkthrough.completed.v1";
/** The console opens the tour this long after it is mounted, unless it was completed. */
export const TOUR_START_DELAY_MS = 350;

export const HIGHLIGHT_PADDING = 8;
export const CARD_WIDTH = 460;
export const WINDOW_MARGIN = 16;
export const CARD_HEIGHT = 290;
export const CARD_GAP = 12;

/** Completed only when the stored text is exactly "true". */
export function isTourCompleted(): boolean {
  return readSetting(TOUR_COMPLETED_KEY) === "true";
}

export function markTourCompleted(): void {
  writeSetting(TOUR_COMPLETED_KEY, "true");
}

/** The step at `index`; an index outside the list gives the first step. */
export function tourStepAt(index: number): TourStep {
  return TOUR_STEPS[index] ?? TOUR_STEPS[0];
}

export interface Rect {
  top: number;
  left: number;
  width: number;
  height: number;
}

/** The highlight around an anchor's box in the viewport; none for a box that is not drawn. */
export function highlightRect(
  box: Rect | null,
  windowWidth: number,
  windowHeight: number,
): Rect | null {
  if (!box || (box.width === 0 && box.height === 0)) return null;
  return {
    top: Math.max(4, box.top - HIGHLIGHT_PADDING),
    left: Math.max(4, box.left - HIGHLIGHT_PADDING),
    width: Math.min(windowWidth - 8, box.width + 2 * HIGHLIGHT_PADDING),
    height: Math.min(windowHeight - 8, box.height + 2 * HIGHLIGHT_PADDING),
  };
}

export interface CardPlace {
  /** Centred in the window (no highlight); top and left are then not used. */
  centred: boolean;
  top: number;
  left: number;
  width: number;
}

/** Where the card goes: below the highlight, else right of it, else left, else above. */
export function cardPlacement(highlight: Rect | null, W: number, H: number): CardPlace {
  if (!highlight) {
    const width = Math.round(Math.min(520, W - 2 * WINDOW_MARGIN));
    return {
      centred: true,
      top: Math.round((H - CARD_HEIGHT) / 2),
      left: Math.round((W - width) / 2),
      width,
    };
  }
  const b = Math.min(CARD_WIDTH, W - 2 * WINDOW_MARGIN);
  const bottom = highlight.top + highlight.height;
  const rightEdge = highlight.left + highlight.width;
  const below = H - bottom;
  const right = W - rightEdge;
  const left = highlight.left;
  const sideTop = Math.min(H - CARD_HEIGHT - WINDOW_MARGIN, Math.max(WINDOW_MARGIN, highlight.top));
  let place: { top: number; left: number };
  if (below >= CARD_HEIGHT + WINDOW_MARGIN) {
    place = {
      top: bottom + CARD_GAP,
      left: Math.min(W - b - WINDOW_MARGIN, Math.max(WINDOW_MARGIN, highlight.left)),
    };
  } else if (right >= b + 20) {
    place = { top: sideTop, left: rightEdge + CARD_GAP };
  } else if (left >= b + 20) {
    place = { top: sideTop, left: highlight.left - b - CARD_GAP };
  } else {
    place = {
      top: Math.max(
        WINDOW_MARGIN,
        Math.min(H - CARD_HEIGHT - WINDOW_MARGIN, highlight.top - CARD_HEIGHT - CARD_GAP),
      ),
      left: Math.max(WINDOW_MARGIN, (W - b) / 2),
    };
  }
  return {
    centred: false,
    top: Math.round(place.top),
    left: Math.round(place.left),
    width: Math.round(b),
  };
}
