// Rules of the show-mode slide views: the view mode setting, card sizes, which slide
// is live in the presented entry, the background the cards draw, the table summary,
// and keyboard stepping. Pure functions.
import type {
  EffectiveBackgroundView,
  LiveSnapshotView,
  ProgramView,
  SongBackgroundPayload,
  SongPresentationView,
} from "../../api/types";
import { defaultEffectiveBackground, mediaKindOf, sameBackground } from "../../render/backgrounds";

export type SlideViewMode = "Grid" | "Table" | "Text";
export const VIEW_MODES: readonly SlideViewMode[] = ["Grid", "Table", "Text"];
export const VIEW_KEY = "velto.show.view";
export const DEFAULT_THUMB_SIZE = 58;

/** The stored view mode; anything but the three names reads as "Grid". */
export function viewModeFrom(stored: string | null): SlideViewMode {
  return (VIEW_MODES as readonly string[]).includes(stored ?? "")
    ? (stored as SlideViewMode)
    : "Grid";
}

/** The smallest card width in rem for a size setting 0..100: 11 to 26. */
export function cardMinWidthRem(size: number): number {
  return 11 + (Math.min(100, Math.max(0, size)) / 100) * 15;
}

/** The slide on air in the presented entry, or null. */
export function liveFlatIndex(live: LiveSnapshotView | null, entryIndex: number): number | null {
  if (!live) return null;
  const { state } = live;
  if (state.entryIndex !== entryIndex || state.blackout || state.slideCleared) return null;
  return state.slideIndex;
}

/** A media slide added from the library: its artist is exactly "Media". */
export function isMediaSong(presentation: SongPresentationView | null): boolean {
  return presentation?.song.artist === "Media";
}

function isDefaultBackground(background: SongBackgroundPayload | undefined): boolean {
  return !background || sameBackground(background, defaultEffectiveBackground.background);
}

/**
 * The background the cards of the presented song draw (unless a slide has its own):
 * the live background when it applies to this song (an override, or this song is live),
 * the song's own background when it is not the default; a media song prefers its own.
 */
export function viewBackground(
  presentation: SongPresentationView | null,
  songBackground: EffectiveBackgroundView | null,
  live: LiveSnapshotView | null,
  program: ProgramView | null,
): EffectiveBackgroundView {
  const liveApplies =
    !!live &&
    (live.background.source === "override" ||
      (!!presentation &&
        program?.entries[live.state.entryIndex]?.songId === presentation.song.id &&
        live.programId === program?.programId));
  const own =
    songBackground && !isDefaultBackground(songBackground.background) ? songBackground : null;
  const liveBackground = liveApplies && live ? live.background : null;
  if (isMediaSong(presentation)) return own ?? liveBackground ?? defaultEffectiveBackground;
  return liveBackground ?? own ?? defaultEffectiveBackground;
}

/** The media kind a background is drawn with. */
export function backgroundMediaKind(
  background: EffectiveBackgroundView,
  kindForId: (mediaId: string) => string | null,
): string | undefined {
  return mediaKindOf(background, kindForId);
}

/** One line of a slide for the table: its first two non-empty lines joined with " · ". */
export function slideSummary(text: string): string {
  const lines = text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== "");
  if (lines.length === 0) return text.trim() === "" ? "(empty)" : text.trim();
  return lines.slice(0, 2).join(" · ");
}

/** The slide an arrow key moves the focus to among the navigable slides, or null. */
export function stepFocus(
  navigable: readonly number[],
  focused: number | null,
  direction: 1 | -1,
): number | null {
  if (navigable.length === 0) return null;
  const at = focused === null ? 0 : Math.max(0, navigable.indexOf(focused));
  return navigable[Math.min(navigable.length - 1, Math.max(0, at + direction))];
}

/** The tooltip of a section chip; the first nine carry their digit. */
export function chipTooltip(label: string, position: number): string {
  const base = `${label}: click to stage, Shift+click or double-click for live, Alt+click to hide`;
  return position <= 9 ? `${base} (${position})` : base;
}
