// Rules of the screen overlays panel: new overlays, the saved form, position
// buttons, dragging maths, list edits and how an incoming list meets the one being
// edited. Pure functions over plain data.
import type { MediaItemView, StageOverlayPayload, StageOverlayView } from "../../api/types";

/** A new overlay's id: a random UUID when offered, else "ov-" + time + "-" + five base-36 characters. */
export function newOverlayId(
  now: number = Date.now(),
  random: () => number = Math.random,
  uuid: (() => string) | null = globalThis.crypto?.randomUUID?.bind(globalThis.crypto) ?? null,
): string {
  if (uuid) return uuid();
  let tail = "";
  for (let i = 0; i < 5; i += 1) tail += Math.floor(random() * 36).toString(36);
  return `ov-${now}-${tail}`;
}

export function newTextOverlay(id: string): StageOverlayView {
  return {
    id,
    name: "Text Overlay",
    kind: "text",
    enabled: true,
    xPct: 5,
    yPct: 82,
    wPct: 90,
    hPct: 12,
    opacity: 100,
    mediaId: null,
    mediaUrl: null,
    text: "Welcome to Worship",
    fontSizePt: 28,
    color: "#ffffff",
    backgroundColor: "#000000",
    backgroundOpacity: 60,
    align: "center",
    bold: true,
  };
}

export function newLogoOverlay(id: string, image: MediaItemView): StageOverlayView {
  return {
    id,
    name: "Logo Overlay",
    kind: "image",
    enabled: true,
    xPct: 82,
    yPct: 5,
    wPct: 14,
    hPct: 14,
    opacity: 95,
    mediaId: image.id,
    mediaUrl: image.url,
    text: null,
    fontSizePt: null,
    color: null,
    backgroundColor: null,
    backgroundOpacity: null,
    align: null,
    bold: null,
  };
}

export function imageItems(items: readonly MediaItemView[]): MediaItemView[] {
  return items.filter((item) => item.kind === "image");
}

/** The seventeen saved fields, in their order, without the drawing-only `mediaUrl`. */
export function savedForm(overlay: StageOverlayView): StageOverlayPayload {
  return {
    id: overlay.id,
    name: overlay.name,
    kind: overlay.kind,
    enabled: overlay.enabled,
    xPct: overlay.xPct,
    yPct: overlay.yPct,
    wPct: overlay.wPct,
    hPct: overlay.hPct,
    opacity: overlay.opacity,
    mediaId: overlay.mediaId ?? null,
    text: overlay.text ?? null,
    fontSizePt: overlay.fontSizePt ?? null,
    color: overlay.color ?? null,
    backgroundColor: overlay.backgroundColor ?? null,
    backgroundOpacity: overlay.backgroundOpacity ?? null,
    align: overlay.align ?? null,
    bold: overlay.bold ?? null,
  };
}

export type PositionPreset =
  "Top Left" | "Top Right" | "Bottom Left" | "Bottom Right" | "Lower Third";

export const POSITION_PRESETS: readonly PositionPreset[] = [
  "Top Left",
  "Top Right",
  "Bottom Left",
  "Bottom Right",
  "Lower Third",
];

/** The overlay moved (and for "Lower Third" resized) by a position button. */
export function placeOverlay(overlay: StageOverlayView, preset: PositionPreset): StageOverlayView {
  const w = overlay.wPct;
  const h = overlay.hPct;
  const at = (x: number, y: number, size?: { wPct: number; hPct: number }) => ({
    ...overlay,
    ...size,
    xPct: Math.max(0, Math.round(x)),
    yPct: Math.max(0, Math.round(y)),
  });
  switch (preset) {
    case "Top Left":
      return at(3, 4);
    case "Top Right":
      return at(100 - w - 3, 4);
    case "Bottom Left":
      return at(3, 100 - h - 4);
    case "Bottom Right":
      return at(100 - w - 3, 100 - h - 4);
    case "Lower Third":
      return at(5, 82, { wPct: 90, hPct: 12 });
  }
}

export interface DragStart {
  pointerX: number;
  pointerY: number;
  canvasWidth: number;
  canvasHeight: number;
  xPct: number;
  yPct: number;
}

const clamp = (value: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, value));

/** The overlay's corner after the pointer moved to (x, y): percent, one decimal, within −20..98. */
export function dragPosition(
  start: DragStart,
  x: number,
  y: number,
): { xPct: number; yPct: number } {
  const dx = ((x - start.pointerX) / Math.max(1, start.canvasWidth)) * 100;
  const dy = ((y - start.pointerY) / Math.max(1, start.canvasHeight)) * 100;
  return {
    xPct: Math.round(clamp(start.xPct + dx, -20, 98) * 10) / 10,
    yPct: Math.round(clamp(start.yPct + dy, -20, 98) * 10) / 10,
  };
}

/** The selection kept when its overlay is still listed, else the first overlay, else none. */
export function keptSelection(
  list: readonly StageOverlayView[],
  selected: string | null,
): string | null {
  if (selected !== null && list.some((o) => o.id === selected)) return selected;
  return list[0]?.id ?? null;
}

// Fields of one overlay to change; the others stay as they are.
export type OverlayPatch = Partial<StageOverlayView>;

export function patchOverlay(
  list: readonly StageOverlayView[],
  id: string,
  patch: OverlayPatch,
): StageOverlayView[] {
  return list.map((o) => (o.id === id ? { ...o, ...patch } : o));
}

export function hideAll(list: readonly StageOverlayView[]): StageOverlayView[] {
  return list.map((o) => (o.enabled ? { ...o, enabled: false } : o));
}

/** The field of an overlay being typed in. */
export interface EditingField {
  id: string;
  field: keyof StageOverlayView;
}

/**
 * The list a panel shows when a saved list arrives: the saved list, except that the
 * field being typed in keeps what the operator has typed so far.
 */
export function mergeIncoming(
  incoming: readonly StageOverlayView[],
  working: readonly StageOverlayView[],
  editing: EditingField | null,
): StageOverlayView[] {
  if (editing === null) return [...incoming];
  const mine = working.find((o) => o.id === editing.id);
  if (!mine) return [...incoming];
  return incoming.map((o) =>
    o.id === editing.id ? { ...o, [editing.field]: mine[editing.field] } : o,
  );
}

/** "Size (pt)": an empty or zero entry becomes 28. */
export function fontSizeFromInput(value: string): number {
  const n = Number(value);
  return value.trim() === "" || !Number.isFinite(n) || n === 0 ? 28 : n;
}

/** "Image 2 (148 KB)". */
export function imageOptionLabel(n: number, bytes: number): string {
  return `Image ${n} (${Math.round(bytes / 1024)} KB)`;
}
