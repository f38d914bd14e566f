// What the OUTPUT column shows, derived from the live snapshot and the program:
// plain rules, apart from the view.
import type {
  LiveCommandPayload,
  LiveSnapshotView,
  MonitorInfo,
  ProgramView,
  SongSummaryView,
} from "../../api/types";
import { VIDEO_MUTED_STORAGE_KEY } from "../../api/events";
import { readSetting, writeSetting } from "../storage";

/** A zero-width space: a media slide's picture has no text, but it is on air. */
const MEDIA_TEXT = "\u200B";

export interface OutputPicture {
  /** The snapshot exists and belongs to the current program. */
  counts: boolean;
  blackout: boolean;
  cleared: boolean;
  liveText: string | null;
  mediaEntry: boolean;
  shownText: string | null;
  onAir: boolean;
  slideTextVisible: boolean;
  nextText: string | null;
  nextGroup: string | null;
}

export function outputPicture(
  live: LiveSnapshotView | null,
  program: ProgramView | null,
  songs: readonly SongSummaryView[],
): OutputPicture {
  const counts = live !== null && program !== null && live.programId === program.programId;
  const blackout = counts && live.state.blackout;
  const cleared = counts && live.state.slideCleared;
  const liveText = counts && !blackout && !cleared ? (live.cues.liveText ?? null) : null;
  const songId = counts ? program.entries[live.state.entryIndex]?.songId : undefined;
  const mediaEntry =
    songId !== undefined && songs.some((song) => song.id === songId && song.artist === "Media");
  const shownText = mediaEntry && liveText !== null ? MEDIA_TEXT : liveText;
  return {
    counts,
    blackout,
    cleared,
    liveText,
    mediaEntry,
    shownText,
    onAir: shownText !== null && !blackout,
    slideTextVisible: counts && !blackout && !cleared && (live.cues.liveText ?? "") !== "",
    nextText: counts && !blackout ? (live.cues.nextText ?? null) : null,
    nextGroup: counts ? (live.cues.nextGroup ?? null) : null,
  };
}

/** The blackout command of the column's buttons: off only while a counted snapshot is dark. */
export function blackoutToggle(picture: OutputPicture): LiveCommandPayload {
  return { type: "blackout", on: !(picture.counts && picture.blackout) };
}

export const CLEAR_SLIDE: LiveCommandPayload = { type: "clear_layer", layer: "slide" };

/** "Display 2 (1920×1080, primary)". */
export function monitorLabel(monitor: MonitorInfo, position: number): string {
  return `Display ${position + 1} (${monitor.width}×${monitor.height}${monitor.isPrimary ? ", primary" : ""})`;
}

/** The preview's video plays with sound only for a media slide while no audience window is
 *  open and the operator has not muted video. */
export function previewVideoMuted(
  settingMuted: boolean,
  audienceOpen: boolean,
  openWindows: number,
  mediaEntry: boolean,
): boolean {
  return settingMuted || audienceOpen || openWindows > 0 || !mediaEntry;
}

/** The operator's video mute: stored as "true" or "false"; anything else is unmuted. */
export function readVideoMuted(): boolean {
  return readSetting(VIDEO_MUTED_STORAGE_KEY) === "true";
}

export function writeVideoMuted(muted: boolean): void {
  writeSetting(VIDEO_MUTED_STORAGE_KEY, muted ? "true" : "false");
}

/** The monitor a window row offers first: its own number when that is a monitor, else the
 *  chosen one. */
export function rowMonitor(windowNumber: number, monitorCount: number, selected: number): number {
  return windowNumber < monitorCount ? windowNumber : selected;
}
