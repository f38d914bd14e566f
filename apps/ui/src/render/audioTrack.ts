// Rules of an audio track shown on a stage: how far it has played and how that reads on the
// operator's previews. Pure functions.

/** The played part of a track, 0 to 1; 0 while its length is unknown. */
export function playedFraction(time: number, duration: number): number {
  if (!Number.isFinite(duration) || duration <= 0 || !Number.isFinite(time)) return 0;
  return Math.min(1, Math.max(0, time / duration));
}

/** A time in seconds as "m:ss", "h:mm:ss" from an hour on; "–:––" when it is not known. */
export function formatClock(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return "–:––";
  const whole = Math.floor(seconds);
  const s = String(whole % 60).padStart(2, "0");
  const minutes = Math.floor(whole / 60);
  if (minutes < 60) return `${minutes}:${s}`;
  return `${Math.floor(minutes / 60)}:${String(minutes % 60).padStart(2, "0")}:${s}`;
}

/** "elapsed / length", or the elapsed time alone while the length is unknown (a stream). */
export function progressLabel(time: number, duration: number): string {
  const played = formatClock(Number.isFinite(time) ? Math.max(0, time) : 0);
  if (!Number.isFinite(duration) || duration <= 0) return played;
  return `${played} / ${formatClock(duration)}`;
}
