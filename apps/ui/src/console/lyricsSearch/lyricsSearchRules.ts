// Rules of the online lyrics search dialog: the request built from the query, the failure
// read from a rejection, the preview lines of a match, the keyboard highlight, and the
// dialog's stored size.
import type { LyricsSearchHitView } from "../../api/types";
import { finite, listKeeping, optional, orElse, readOr, record, text } from "../store/checks";
import { readNumberSetting, writeNumberSetting } from "../storage";

export const MAX_QUERY_CHARS = 200;
export const PREVIEW_LINES = 6;
export const UNAVAILABLE_MESSAGE = "Lyrics search is unavailable right now";
export const REPLACE_LYRICS_QUESTION = "Replace current lyrics with the selected match?";

export interface SearchFailure {
  code: string;
  message: string;
}

export type SearchStatus =
  | { kind: "idle" }
  | { kind: "loading" }
  | { kind: "results"; hits: LyricsSearchHitView[] }
  | { kind: "empty" }
  | { kind: "error"; failure: SearchFailure };

/** The search request, or null when the trimmed title is empty (nothing is sent then). */
export function searchRequest(
  title: string,
  artist: string,
): { title: string; artist: string | null } | null {
  const t = title.trim();
  if (t === "") return null;
  const a = artist.trim();
  return { title: t, artist: a === "" ? null : a };
}

const failureRecord = record<SearchFailure>({ code: text, message: text });

/**
 * The failure a rejected search carries: a record with a code and a message, or its JSON
 * text; anything else (a broken connection to the back end) reads as "unavailable".
 */
export function searchFailure(error: unknown): SearchFailure {
  let value = error;
  if (typeof error === "string") {
    try {
      value = JSON.parse(error);
    } catch {
      value = null;
    }
  }
  return readOr(value, failureRecord) ?? { code: "unavailable", message: UNAVAILABLE_MESSAGE };
}

const hitRecord = record<LyricsSearchHitView>({
  id: finite,
  title: text,
  artist: orElse(text, ""),
  album: orElse(optional(text), null),
  lyrics: orElse(text, ""),
});

/** The matches of an answer; malformed ones are left out. */
export function searchHits(answer: unknown): LyricsSearchHitView[] {
  return readOr(answer, listKeeping(hitRecord)) ?? [];
}

/** The status an answered search shows. */
export function answeredStatus(hits: LyricsSearchHitView[]): SearchStatus {
  return hits.length > 0 ? { kind: "results", hits } : { kind: "empty" };
}

/** The first non-blank lines of a match's lyrics, trimmed, or "(no preview)". */
export function previewText(lyrics: string): string {
  const lines = lyrics
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter((l) => l !== "")
    .slice(0, PREVIEW_LINES);
  return lines.length > 0 ? lines.join("\n") : "(no preview)";
}

/** The highlight after Down (+1) or Up (-1), kept within the list. */
export function movedHighlight(index: number, step: 1 | -1, count: number): number {
  if (count <= 0) return 0;
  return Math.min(count - 1, Math.max(0, index + step));
}

// ---- size -----------------------------------------------------------------------------------

export const WIDTH_KEY = "velto.findLyrics.width";
export const HEIGHT_KEY = "velto.findLyrics.height";
export const DEFAULT_WIDTH = 640;
export const DEFAULT_HEIGHT = 560;
export const MIN_WIDTH = 480;
export const MAX_WIDTH = 960;
export const MIN_HEIGHT = 360;

/** 70% of the window height, rounded (700 when no window size is known). */
export function maxHeightFor(windowHeight: number | null | undefined): number {
  return windowHeight && windowHeight > 0 ? Math.round(windowHeight * 0.7) : 700;
}

export interface DialogSize {
  width: number;
  height: number;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The stored size: the width as stored, the height kept within 360..maxHeight. */
export function readDialogSize(maxHeight: number): DialogSize {
  return {
    width: readNumberSetting(WIDTH_KEY) ?? DEFAULT_WIDTH,
    height: clamp(readNumberSetting(HEIGHT_KEY) ?? DEFAULT_HEIGHT, MIN_HEIGHT, maxHeight),
  };
}

export function storeDialogSize(size: DialogSize): void {
  writeNumberSetting(WIDTH_KEY, size.width);
  writeNumberSetting(HEIGHT_KEY, size.height);
}

/** The size while a handle is dragged by (dx, dy) from `start`. */
export function resizedDialog(
  start: DialogSize,
  dx: number,
  dy: number,
  axes: "width" | "height" | "both",
  maxHeight: number,
): DialogSize {
  return {
    width: axes === "height" ? start.width : clamp(start.width + dx, MIN_WIDTH, MAX_WIDTH),
    height: axes === "width" ? start.height : clamp(start.height + dy, MIN_HEIGHT, maxHeight),
  };
}

/** What inserting a match does to the editor's fields, or null when the operator declined. */
export function insertedFields(
  current: { title: string; artist: string; lyrics: string },
  match: LyricsSearchHitView,
  confirm: (question: string) => boolean,
): { title: string; artist: string; lyrics: string } | null {
  const existing = current.lyrics.trim();
  if (existing !== "" && existing !== "[Verse 1]" && !confirm(REPLACE_LYRICS_QUESTION)) return null;
  return {
    lyrics: match.lyrics.replace(/\s+$/, ""),
    title: current.title.trim() === "" ? match.title : current.title,
    artist: current.artist.trim() === "" ? match.artist : current.artist,
  };
}
