// Rules of the stage-look editor's tiles and preview text: which tile shows as
// active, the media grid's filter and captions, what the preview shows and when the
// preview-ready notice is due. Pure functions.
import type {
  LiveSnapshotView,
  MediaItemView,
  ProgramView,
  SlideTextStylePayload,
  SongBackgroundPayload,
  SongPresentationView,
  StageThemeView,
} from "../../api/types";
import { formatMegabytes, sameBackground } from "../../render/backgrounds";
import type { StageMetrics } from "../../render/stageGeometry";
import type { DraftState } from "./draftRules";
import { SAMPLE_TEXT } from "./draftRules";

/** The background the tiles compare with: the draft's when dirty, else the live one. */
export function currentTileBackground(
  draft: Pick<DraftState, "dirty" | "background">,
  live: LiveSnapshotView | null | undefined,
): SongBackgroundPayload | null {
  if (draft.dirty) return draft.background;
  const bg = live?.background?.background;
  return bg && typeof bg === "object" && typeof bg.kind === "string" ? bg : null;
}

export function withSliders(
  background: SongBackgroundPayload,
  dim: number,
  blur: number,
): SongBackgroundPayload {
  return { ...background, dim, blur };
}

/** A preset or colour tile: its background with the slider values equals the current one. */
export function backgroundTileActive(
  tile: SongBackgroundPayload,
  current: SongBackgroundPayload | null,
  dim: number,
  blur: number,
): boolean {
  return current !== null && sameBackground(withSliders(tile, dim, blur), current);
}

/** The "Custom" colour tile is active whenever the current background is a colour. */
export function customTileActive(current: SongBackgroundPayload | null): boolean {
  return current?.kind === "color";
}

export function mediaTileActive(
  mediaId: string,
  current: SongBackgroundPayload | null,
  dim: number,
  blur: number,
): boolean {
  return (
    current?.kind === "media" &&
    current.ref === mediaId &&
    (current.dim ?? 0) === dim &&
    (current.blur ?? 0) === blur
  );
}

/** Same background once both take the slider values, and the same text style. */
export function themeTileActive(
  theme: StageThemeView,
  current: SongBackgroundPayload | null,
  draftTextStyle: SlideTextStylePayload,
  dim: number,
  blur: number,
): boolean {
  if (!current) return false;
  return (
    sameBackground(withSliders(theme.background, dim, blur), withSliders(current, dim, blur)) &&
    JSON.stringify(theme.textStyle) === JSON.stringify(draftTextStyle)
  );
}

/** Media whose id or content hash contains the search text (lower case, trimmed). */
export function mediaMatches(item: MediaItemView, search: string): boolean {
  const needle = search.trim().toLowerCase();
  if (needle === "") return true;
  return item.id.toLowerCase().includes(needle) || item.sha256.toLowerCase().includes(needle);
}

/** "image · 1.5 MB" ("?" for an unknown size). */
export function mediaCaption(item: MediaItemView): string {
  return `${item.kind} · ${formatMegabytes(item.bytes)} MB`;
}

export interface PreviewContent {
  title: string;
  text: string;
  blackout: boolean;
  cleared: boolean;
}

/** Whether the selected song is the song of the program entry on air. */
export function songOnAir(
  songId: string | null,
  live: LiveSnapshotView | null | undefined,
  program: ProgramView | null | undefined,
): boolean {
  if (!songId || !live) return false;
  const entries = program?.entries ?? live.entries;
  return entries[live.state.entryIndex]?.songId === songId;
}

/** The preview's title and what it shows. */
export function previewContent(
  presentation: SongPresentationView | null | undefined,
  live: LiveSnapshotView | null | undefined,
  program: ProgramView | null | undefined,
): PreviewContent {
  const song = presentation?.song ?? null;
  const title = song ? `PREVIEW · ${song.title}` : "LIVE PREVIEW";
  const onAir = songOnAir(song?.id ?? null, live, program);
  if (song && !onAir) {
    return {
      title,
      text: presentation?.flatSlides[0]?.text ?? "",
      blackout: false,
      cleared: false,
    };
  }
  const state = live?.state;
  let text = SAMPLE_TEXT;
  if (state && !state.blackout && !state.slideCleared) {
    const liveText = live?.cues.liveText;
    if (liveText && liveText.trim() !== "") text = liveText;
  }
  return {
    title,
    text,
    blackout: onAir && !!state?.blackout,
    cleared: onAir && !state?.blackout && !!state?.slideCleared,
  };
}

/** The key of one set of preview measures; the notice is sent when it changes. */
export function previewReadyKey(metrics: StageMetrics, hasSnapshot: boolean): string {
  const { frameW, frameH, stageW, stageH, scale } = metrics;
  return `${frameW}:${frameH}:${stageW}:${stageH}:${scale}:${hasSnapshot ? 1 : 0}`;
}
