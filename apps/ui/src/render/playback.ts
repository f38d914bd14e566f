// How far the projector's video or track has played, as the audience page reports it and the
// console's preview follows it. The preview runs no clock of its own while an audience window
// plays the media: it takes the reported position, advanced by the time since the report, and
// corrects its own element only when that has drifted. Pure functions.

/** One report of the media the audience page plays. */
export interface PlaybackReport {
  /** The media address played (the form the page loads). */
  url: string;
  /** Seconds played when the report was made. */
  time: number;
  /** The length in seconds; NaN while it is not known. */
  duration: number;
  paused: boolean;
  ended: boolean;
  /** When the report was made (ms since the epoch, the clock every page shares). */
  at: number;
}

const finite = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value);

/** The report a stored text holds, or null when it holds none. */
export function readPlaybackReport(text: string | null | undefined): PlaybackReport | null {
  if (typeof text !== "string" || text === "") return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const r = value as Record<string, unknown>;
  if (typeof r.url !== "string" || r.url === "" || !finite(r.time) || !finite(r.at)) return null;
  if (typeof r.paused !== "boolean" || typeof r.ended !== "boolean") return null;
  return {
    url: r.url,
    time: Math.max(0, r.time),
    duration: finite(r.duration) && r.duration > 0 ? r.duration : Number.NaN,
    paused: r.paused,
    ended: r.ended,
    at: r.at,
  };
}

/** The stored text of a report (an unknown length is left out). */
export function writePlaybackReport(report: PlaybackReport): string {
  const { url, time, duration, paused, ended, at } = report;
  return JSON.stringify({
    url,
    time: Math.round(time * 1000) / 1000,
    ...(finite(duration) ? { duration } : {}),
    paused,
    ended,
    at: Math.round(at),
  });
}

/** Whether the media is moving: neither paused nor ended. */
export function isPlaying(report: PlaybackReport): boolean {
  return !report.paused && !report.ended;
}

/** Where the reported media is at the moment `now`: the report's position, advanced while it plays. */
export function positionAt(report: PlaybackReport, now: number): number {
  if (report.ended && finite(report.duration)) return report.duration;
  const moved = isPlaying(report) ? Math.max(0, now - report.at) / 1000 : 0;
  const position = report.time + moved;
  return finite(report.duration) ? Math.min(position, report.duration) : position;
}

/** How far a follower may be off before it is put right (seconds). */
export const FOLLOW_TOLERANCE_S = 0.3;

export interface FollowStep {
  /** Seek to this position (seconds), when set. */
  seekTo?: number;
  /** Start (true) or stop (false) playing, when set. */
  play?: boolean;
}

/**
 * What a following element should do now to show what the report says: `time` and `paused` are
 * its own state; `seekLead` is how long its last seek took (a seek of a playing element lands
 * that much later, so it aims that much ahead).
 */
export function followStep(
  own: { time: number; paused: boolean },
  report: PlaybackReport,
  now: number,
  seekLead = 0,
): FollowStep {
  const playing = isPlaying(report);
  const target = positionAt(report, now);
  const step: FollowStep = {};
  if (playing !== !own.paused) step.play = playing;
  const drift = Math.abs(own.time - target);
  if (playing ? drift > FOLLOW_TOLERANCE_S : drift > 0.05) {
    const lead = playing ? Math.min(Math.max(seekLead, 0), 2) : 0;
    const aim = target + lead;
    step.seekTo = finite(report.duration) ? Math.min(aim, report.duration) : aim;
  }
  return step;
}

/** The newest of two reports for `url` (either may be null or for another address). */
export function newerReport(
  current: PlaybackReport | null,
  next: PlaybackReport | null,
  url: string | null | undefined,
): PlaybackReport | null {
  const mine = (r: PlaybackReport | null) => (r && url && r.url === url ? r : null);
  const a = mine(current);
  const b = mine(next);
  if (!a) return b;
  if (!b) return a;
  return b.at >= a.at ? b : a;
}
