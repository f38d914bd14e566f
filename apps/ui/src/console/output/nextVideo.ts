// The video of the slide cued next, which the audience windows load ahead so that it is on
// screen the moment it goes live. The slide is the snapshot's cued position; its background
// follows the live engine's rules: a background override or a cleared media layer stays on
// screen whatever the slide, else the slide's own background, else its song's.
import type {
  LiveSnapshotView,
  MediaItemView,
  PresentationSlideView,
  SongBackgroundPayload,
} from "../../api/types";
import { effectiveBackgroundFor } from "../../render/backgrounds";

export interface NextSlide {
  songId: string;
  slideIndex: number;
  /** The next slide belongs to the live entry, whose slides the snapshot carries. */
  sameEntry: boolean;
}

/** The slide the snapshot cues next, or null when the next step cannot bring a new background. */
export function nextSlideOf(live: LiveSnapshotView | null): NextSlide | null {
  if (!live) return null;
  const { state } = live;
  if (state.mediaCleared || live.background?.source === "override") return null;
  const entry = live.entries[state.nextEntryIndex];
  if (!entry) return null;
  const sameEntry = state.nextEntryIndex === state.entryIndex;
  // At the program's end the cue stays on the live slide: nothing comes next.
  if (sameEntry && state.nextSlideIndex === state.slideIndex && !state.slideCleared) return null;
  return { songId: entry.songId, slideIndex: state.nextSlideIndex, sameEntry };
}

/** The video address of the slide's background: its own, else its song's; null for any other. */
export function nextVideoOf(
  slide: PresentationSlideView | undefined,
  songBackground: SongBackgroundPayload | null,
  mediaItems: readonly MediaItemView[],
): string | null {
  const effective =
    slide?.background ??
    (songBackground ? effectiveBackgroundFor(songBackground, "song", mediaItems) : null);
  const background = effective?.background;
  if (!effective || background?.kind !== "media" || !effective.mediaUrl) return null;
  const kind =
    effective.mediaKind ?? mediaItems.find((item) => item.id === background.ref)?.kind ?? null;
  return kind === "video" ? effective.mediaUrl : null;
}
