// Rules of the video download dialog: the progress record read from the event, the bar's
// width, and when a download may start.
import { finite, oneOf, optional, orElse, readOr, record, text } from "../store/checks";

export interface YoutubeProgress {
  stage: "preparing" | "downloading" | "importing";
  percent: number | null;
  message: string;
}

/** What the dialog shows from the moment a download starts until the first report. */
export const STARTING_PROGRESS: YoutubeProgress = {
  stage: "preparing",
  percent: null,
  message: "Starting YouTube download...",
};

const progressRecord = record<YoutubeProgress>({
  stage: oneOf("preparing", "downloading", "importing"),
  percent: orElse(optional(finite), null),
  message: text,
});

/** A "media://youtube-progress" payload, or null when it is not one. */
export function readProgress(payload: unknown): YoutubeProgress | null {
  return readOr(payload, progressRecord) ?? null;
}

/** The bar's width in percent: the reported share kept within 4..100, 35 while none is known. */
export function progressWidth(percent: number | null): number {
  if (percent === null) return 35;
  return Math.min(100, Math.max(4, percent));
}

/** A download starts only from a non-blank address and while none runs. */
export function canDownload(url: string, busy: boolean): boolean {
  return !busy && url.trim() !== "";
}
