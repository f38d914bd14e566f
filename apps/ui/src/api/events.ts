// Names of the shell events the pages subscribe to or emit.
export const LIVE_STATE_EVENT = "live://state";
export const LIVE_AUDIENCE_EVENT = "live://audience";
export const WINDOWS_AUDIENCE_EVENT = "windows://audience";
export const WINDOWS_STAGE_LOOK_EVENT = "windows://stage-look";
export const PROGRAM_PACKAGE_EVENT = "program://package";
export const YOUTUBE_PROGRESS_EVENT = "media://youtube-progress";
export const READY_EVENT = "velto://ready";
export const BOOT_ERROR_EVENT = "velto://boot-error";
export const VIDEO_MUTE_EVENT = "live://video-mute";
/** The console took a slide live ({seq}: the live state it made); an ended video plays again. */
export const LIVE_TAKE_EVENT = "live://take";
export const PING_EVENT = "system://ping";

/** Local-storage key under which the console keeps the video mute flag. */
export const VIDEO_MUTED_STORAGE_KEY = "velto.videoMuted";

/**
 * Local-storage key under which the console names the next slide's video (absent: none); the
 * audience pages load it ahead.
 */
export const VIDEO_PRELOAD_STORAGE_KEY = "velto.videoPreload";

/**
 * Local-storage key under which the audience page reports how its video or track plays (a
 * PlaybackReport); the console's preview follows it.
 */
export const AUDIENCE_PLAYBACK_STORAGE_KEY = "velto.audiencePlayback";
