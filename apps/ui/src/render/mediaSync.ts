// The projector's media and the console's picture of it: the audience page reports what its
// video or track does, the console's preview follows the reports (playback.ts holds the rules).
import { followStep } from "./playback";
import type { PlaybackReport } from "./playback";

/** How the media of a stage plays against another window's: it reports, or it follows. */
export type PlaybackSync =
  | { kind: "report"; report: (report: PlaybackReport) => void }
  | { kind: "follow"; report: PlaybackReport | null };

/** While it plays, a report goes out at least this often (the follower's clock runs between). */
export const REPORT_EVERY_MS = 1000;

const CHANGES = [
  "loadedmetadata",
  "durationchange",
  "play",
  "playing",
  "pause",
  "seeked",
  "ended",
  "waiting",
] as const;

/**
 * Reports `media` (playing `url`) through `send`: at once, on every change a follower must see
 * (start, pause, seek, end, a stall while data is awaited) and once a second while it plays.
 * A stalled element counts as paused: its picture stands still. Returns the detach.
 */
export function reportPlayback(
  media: HTMLMediaElement,
  url: string,
  send: (report: PlaybackReport) => void,
): () => void {
  let last = 0;
  let stalled = false;
  const report = () => {
    last = Date.now();
    send({
      url,
      time: media.currentTime,
      duration: media.duration,
      paused: media.paused || stalled,
      ended: media.ended,
      at: last,
    });
  };
  const onChange = (event: Event) => {
    if (event.type === "waiting") stalled = true;
    else if (event.type === "playing" || event.type === "pause" || event.type === "ended")
      stalled = false;
    report();
  };
  const onTime = () => {
    if (Date.now() - last >= REPORT_EVERY_MS) report();
  };
  for (const type of CHANGES) media.addEventListener(type, onChange);
  media.addEventListener("timeupdate", onTime);
  report();
  return () => {
    for (const type of CHANGES) media.removeEventListener(type, onChange);
    media.removeEventListener("timeupdate", onTime);
  };
}

/** A media element kept where the reports say the projector's copy is. */
export interface Follower {
  update: (report: PlaybackReport | null) => void;
  dispose: () => void;
}

export function followPlayback(media: HTMLMediaElement): Follower {
  let latest: PlaybackReport | null = null;
  let seekLead = 0;
  let seekStarted: number | null = null;
  const apply = () => {
    if (!latest || media.readyState < 1) return;
    const step = followStep(
      { time: media.currentTime, paused: media.paused },
      latest,
      Date.now(),
      seekLead,
    );
    if (step.seekTo !== undefined) {
      seekStarted = performance.now();
      media.currentTime = step.seekTo;
    }
    if (step.play === true) startPlaying(media);
    if (step.play === false) media.pause();
  };
  const onSeeked = () => {
    if (seekStarted !== null && !media.paused) seekLead = (performance.now() - seekStarted) / 1000;
    seekStarted = null;
  };
  media.addEventListener("loadedmetadata", apply);
  media.addEventListener("seeked", onSeeked);
  return {
    update(report) {
      latest = report;
      apply();
    },
    dispose() {
      media.removeEventListener("loadedmetadata", apply);
      media.removeEventListener("seeked", onSeeked);
    },
  };
}

/**
 * Starts `media`. A start refused while it has sound (the engine's autoplay rule) is tried once
 * more muted; a second refusal is let be. Older engines throw instead of rejecting: async turns
 * either into a rejection.
 */
export function startPlaying(media: HTMLMediaElement): void {
  const start = async (): Promise<void> => media.play();
  start().catch(() => {
    if (media.muted) return;
    media.muted = true;
    start().catch(() => undefined);
  });
}

/**
 * Starts a muted video element that was moved here from where it was loaded ahead. WebKit's
 * GStreamer player does not move on such an element when it starts muted: it keeps its first
 * frame while it says it plays. It starts at volume 0 instead and is muted once its picture
 * moves. Returns what undoes the waiting (the element's mute is then the caller's again).
 */
export function startMovedMuted(media: HTMLMediaElement): () => void {
  const from = media.currentTime;
  media.muted = false;
  media.volume = 0;
  const onTime = () => {
    if (media.currentTime <= from) return;
    media.removeEventListener("timeupdate", onTime);
    media.muted = true;
    media.volume = 1;
  };
  media.addEventListener("timeupdate", onTime);
  startPlaying(media);
  return () => {
    media.removeEventListener("timeupdate", onTime);
    media.volume = 1;
  };
}
