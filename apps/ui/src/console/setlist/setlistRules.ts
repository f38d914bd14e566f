// Rules of the setlist and the program switcher: entry markers, the drop position
// of a drag, the reordered ids, program filtering and texts. Pure functions.
import type { LiveSnapshotView, ProgramSummaryView, ProgramView } from "../../api/types";
import { isEntryLive, nextEntryIndexOf } from "../store/showRules";

export interface EntryMarkers {
  selected: boolean;
  played: boolean;
  live: boolean;
  next: boolean;
}

export function entryMarkers(
  index: number,
  program: ProgramView,
  live: LiveSnapshotView | null,
  selectedEntryIndex: number,
): EntryMarkers {
  return {
    selected: index === selectedEntryIndex,
    // Played is judged against the snapshot whatever program it belongs to.
    played: !!live && index < live.state.entryIndex,
    live: isEntryLive(program.programId, live, index),
    next: nextEntryIndexOf(live, program.entries.length) === index,
  };
}

/**
 * Whether a row click takes the entry live: a played entry of the program the live
 * output shows, outside Themes mode. (A snapshot of another program says nothing about
 * this program's entries: the click then only selects.)
 */
export function rowClickGoesLive(
  index: number,
  program: ProgramView,
  live: LiveSnapshotView | null,
  themesMode: boolean,
): boolean {
  return (
    !themesMode && !!live && live.programId === program.programId && index < live.state.entryIndex
  );
}

export const DRAG_THRESHOLD_PX = 5;

/**
 * The drop index for a pointer at `y`: the first row (from the top) with a height whose
 * vertical middle lies below the pointer, else the last row.
 */
export function dropIndex(rows: ReadonlyArray<{ top: number; height: number }>, y: number): number {
  const found = rows.findIndex((row) => row.height > 0 && row.top + row.height / 2 > y);
  return found >= 0 ? found : Math.max(0, rows.length - 1);
}

/** The entry ids after moving the one at `from` to `to`. */
export function reorderedIds(ids: readonly string[], from: number, to: number): string[] {
  const out = [...ids];
  const [moved] = out.splice(from, 1);
  out.splice(to, 0, moved);
  return out;
}

export const PROGRAM_SEARCH_FROM = 6;

/** Programs whose title contains the trimmed search text, ignoring case. */
export function filterPrograms(
  programs: readonly ProgramSummaryView[],
  search: string,
): ProgramSummaryView[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return [...programs];
  return programs.filter((p) => p.title.toLowerCase().includes(needle));
}

/** "{n} item" or "{n} items". */
export function itemCount(n: number): string {
  return `${n} ${n === 1 ? "item" : "items"}`;
}

/** The update time as short month, day, hour and two-digit minute in the user's locale. */
export function updatedText(updatedAt: number, locale?: string): string {
  return new Date(updatedAt).toLocaleString(locale, {
    month: "short",
    day: "numeric",
    hour: "numeric",
    minute: "2-digit",
  });
}

export function deleteQuestion(title: string): string {
  return `Delete "${title}"? This cannot be undone.`;
}

export function duplicateDropQuestion(title: string): string {
  return `"${title}" is already in the setlist. Add again?`;
}

export type ApplyScope = "song" | "program" | "live";

/** The scope that applies: a scope that has nothing to act on falls back. */
export function effectiveScope(
  chosen: ApplyScope,
  hasSong: boolean,
  programHasSongs: boolean,
): ApplyScope {
  if (chosen === "song" && !hasSong) return programHasSongs ? "program" : "live";
  if (chosen === "program" && !programHasSongs) return hasSong ? "song" : "live";
  return chosen;
}

/** The status text after applying a theme. */
export function appliedText(scope: ApplyScope, songs: number): string {
  if (scope === "song") return "Applied to Song";
  if (scope === "live") return "Applied to Live";
  return `Applied to ${songs} ${songs === 1 ? "song" : "songs"}`;
}

export const DEFAULT_PROGRAM_NAME = "New Service";
export const PROGRAM_NAME_REQUIRED = "Program name is required.";
export const PROGRAM_SAVE_FAILED = "Could not save program.";
