// The songs of a program, for every view that applies something to them (the setlist's theme
// selector, the stage-look editor's header and its themes).
import type { ProgramView } from "../../api/types";

/** The distinct non-empty song ids of a program, in entry order. */
export function distinctSongIds(program: ProgramView | null | undefined): string[] {
  const seen = new Set<string>();
  for (const entry of program?.entries ?? []) if (entry.songId) seen.add(entry.songId);
  return [...seen];
}
