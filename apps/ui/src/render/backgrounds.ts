// Background rules of the slide renderer: presets, constructors, equality,
// effective backgrounds and the classes a background draws with. Pure functions.
import type {
  BackgroundFit,
  EffectiveBackgroundView,
  MediaItemView,
  SongBackgroundPayload,
} from "../api/types";
import { HEX6 } from "./textStyle";

export { defaultEffectiveBackground } from "../api/lookDefaults";

export interface BackgroundPreset {
  id: string;
  label: string;
  washClass: string;
  fxClass?: string;
  animated: boolean;
  colorHex?: string;
}

export const backgroundPresets: readonly BackgroundPreset[] = Object.freeze(
  ["void", "navy", "signal", "mist", "aurora", "ember", "dawn", "ocean"].map((id) => ({
    id,
    label: id.charAt(0).toUpperCase() + id.slice(1),
    washClass: `velto-bg-${id}`,
    fxClass: `velto-fx-${id}`,
    animated: true,
  })),
);

export const solidBackgroundPresets: readonly BackgroundPreset[] = Object.freeze([
  {
    id: "black",
    label: "Black",
    washClass: "velto-bg-solid-black",
    animated: false,
    colorHex: "#0a0a0a",
  },
  {
    id: "white",
    label: "White",
    washClass: "velto-bg-solid-white",
    animated: false,
    colorHex: "#f5f5f5",
  },
]);

export function presetBackground(ref: string): SongBackgroundPayload {
  return { kind: "preset", ref, dim: 0, blur: 0, fit: "cover" };
}

export function colorBackground(hex: string, dim = 0, blur = 0): SongBackgroundPayload {
  return { kind: "color", ref: hex.toLowerCase(), dim, blur, fit: "cover" };
}

export function mediaBackground(
  mediaId: string,
  dim = 0,
  blur = 0,
  fit: BackgroundFit = "cover",
): SongBackgroundPayload {
  return { kind: "media", ref: mediaId, dim, blur, fit };
}

/** Equal kind, ref, dim, blur and fit; an absent dim or blur counts as 0, an absent fit as "cover". */
export function sameBackground(
  a: SongBackgroundPayload | null | undefined,
  b: SongBackgroundPayload | null | undefined,
): boolean {
  if (!a || !b) return a === b;
  return (
    a.kind === b.kind &&
    a.ref === b.ref &&
    (a.dim ?? 0) === (b.dim ?? 0) &&
    (a.blur ?? 0) === (b.blur ?? 0) &&
    (a.fit ?? "cover") === (b.fit ?? "cover")
  );
}

/** The effective background of a background, finding a media background's address and kind in the list. */
export function effectiveBackgroundFor(
  background: SongBackgroundPayload,
  source: string,
  mediaItems: readonly MediaItemView[],
): EffectiveBackgroundView {
  if (background.kind !== "media") return { background, mediaUrl: null, mediaKind: null, source };
  const item = mediaItems.find((candidate) => candidate.id === background.ref);
  return {
    background,
    mediaUrl: item ? item.url : null,
    mediaKind: item ? item.kind : null,
    source,
  };
}

/** The media kind of an effective background, falling back to a lookup by media id. */
export function mediaKindOf(
  effective: EffectiveBackgroundView | null | undefined,
  lookup?: (mediaId: string) => string | null | undefined,
): string | undefined {
  if (!effective) return undefined;
  if (effective.mediaKind) return effective.mediaKind;
  if (effective.background.kind === "media" && lookup)
    return lookup(effective.background.ref) ?? undefined;
  return undefined;
}

export function washClassFor(ref: string | null | undefined): string {
  const preset =
    backgroundPresets.find((p) => p.id === ref) ?? solidBackgroundPresets.find((p) => p.id === ref);
  if (preset) return preset.washClass;
  if (ref === "custom") return "velto-bg-custom";
  return "velto-bg-void";
}

export function fxClassFor(ref: string | null | undefined): string | undefined {
  const preset = backgroundPresets.find((p) => p.id === ref);
  if (preset) return preset.fxClass;
  if (ref === "custom") return "velto-fx-custom";
  return undefined;
}

/** Opacity of the dim layer: min(0.8, max(0, dim / 100)). */
export function dimOpacity(dim: number | null | undefined): number {
  const value = typeof dim === "number" && Number.isFinite(dim) ? dim : 0;
  return Math.min(0.8, Math.max(0, value / 100));
}

/** The colour a colour background paints, or undefined when its ref is no "#rrggbb". */
export function colorOf(ref: string | null | undefined): string | undefined {
  if (typeof ref !== "string") return undefined;
  const trimmed = ref.trim();
  return HEX6.test(trimmed) ? trimmed : undefined;
}

/** "?" for an absent, non-finite or negative byte count; otherwise megabytes with one decimal. */
export function formatMegabytes(bytes: number | null | undefined): string {
  if (typeof bytes !== "number" || !Number.isFinite(bytes) || bytes < 0) return "?";
  return (bytes / 1024 / 1024).toFixed(1);
}

/** The scale at which the 80 rem stage fills a box of the given width in rem. */
export function stageScaleForWidthRem(width: number): number {
  return width / 80;
}
