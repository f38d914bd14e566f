// Applying a stage theme's look to a song, to every song of the program, or to the
// live output only, and the background a theme's tile draws.
import type {
  EffectiveBackgroundView,
  MediaItemView,
  ProgramView,
  SlideTextStylePayload,
  SongBackgroundPayload,
  StageThemeView,
} from "../../api/types";
import { defaultEffectiveBackground, effectiveBackgroundFor } from "../../render/backgrounds";
import { distinctSongIds } from "../shared/programSongs";

/** The store operations a look is applied through. */
export interface LookTarget {
  setSongDefaultBackground: (songId: string, background: SongBackgroundPayload) => Promise<void>;
  setSongDefaultTextStyle: (songId: string, style: SlideTextStylePayload) => Promise<void>;
  liveClearBackground: () => Promise<void>;
  liveClearTextStyle: () => Promise<void>;
  liveSetBackground: (background: SongBackgroundPayload) => Promise<void>;
  liveSetTextStyle: (style: SlideTextStylePayload) => Promise<void>;
  getState: () => { program: ProgramView | null };
}

/**
 * Stores the look as the song's default, then clears the live overrides so that the
 * new default reaches the live output. Each step waits for the one before.
 */
export async function applyLookToSong(
  store: LookTarget,
  songId: string,
  background: SongBackgroundPayload,
  style: SlideTextStylePayload,
): Promise<void> {
  await store.setSongDefaultBackground(songId, background);
  await store.setSongDefaultTextStyle(songId, style);
  await store.liveClearBackground();
  await store.liveClearTextStyle();
}

/** The same for every distinct song of the current program; resolves with their number. */
export async function applyLookToProgram(
  store: LookTarget,
  background: SongBackgroundPayload,
  style: SlideTextStylePayload,
): Promise<number> {
  const songIds = distinctSongIds(store.getState().program);
  for (const songId of songIds) {
    await store.setSongDefaultBackground(songId, background);
    await store.setSongDefaultTextStyle(songId, style);
  }
  await store.liveClearBackground();
  await store.liveClearTextStyle();
  return songIds.length;
}

/** The look as a live override only. */
export async function applyLookToLive(
  store: LookTarget,
  background: SongBackgroundPayload,
  style: SlideTextStylePayload,
): Promise<void> {
  await store.liveSetTextStyle(style);
  await store.liveSetBackground(background);
}

/** A theme tile's background; a media theme whose media is gone draws the void preset. */
export function themePreviewBackground(
  theme: StageThemeView,
  mediaItems: readonly MediaItemView[],
): EffectiveBackgroundView {
  const bg = theme.background;
  if (bg.kind === "media" && !mediaItems.some((item) => item.id === bg.ref)) {
    return {
      ...defaultEffectiveBackground,
      background: { ...defaultEffectiveBackground.background, dim: bg.dim, blur: bg.blur },
      source: "theme_missing_media",
    };
  }
  return effectiveBackgroundFor(bg, "theme", mediaItems);
}
