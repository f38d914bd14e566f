// Rules of the console frame: the column widths, the live-now text and the window
// title. Pure functions.
import type { LiveSnapshotView, ProgramView } from "../../api/types";
import { isPlaceholderText } from "../../render/textStyle";
import type { ConsoleMode } from "../shared/ConsoleModeProvider";

export const CONSOLE_MODES: readonly ConsoleMode[] = ["show", "edit", "themes", "bible"];
export const MODE_LABELS: Record<ConsoleMode, string> = {
  show: "Show",
  edit: "Edit",
  themes: "Themes",
  bible: "Bible",
};

export const LEFT_MIN = 16;
export const LEFT_MAX = 32;
export const RIGHT_MIN = 18;
export const RIGHT_MAX = 42;
export const RIGHT_DEFAULT = 28.5;
export const CENTRE_MIN = 24;
export const SPLITTER_PX = 8;
export const NUDGE_REM = 0.5;
export const LEFT_KEY = "velto.console.leftRem";
export const RIGHT_KEY = "velto.console.rightRem";

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

/** The left column's default: 18 % of the window, at least 20 rem, within 16..32. */
export function defaultLeftRem(windowWidth: number, rootPx: number): number {
  return clamp(Math.max(20, (windowWidth * 0.18) / rootPx), LEFT_MIN, LEFT_MAX);
}

/** Widths at start: the stored ones (clamped) or the defaults. */
export function initialWidths(
  storedLeft: number | null,
  storedRight: number | null,
  windowWidth: number,
  rootPx: number,
): { left: number; right: number } {
  return {
    left: clamp(storedLeft ?? defaultLeftRem(windowWidth, rootPx), LEFT_MIN, LEFT_MAX),
    right: clamp(storedRight ?? RIGHT_DEFAULT, RIGHT_MIN, RIGHT_MAX),
  };
}

/**
 * A new width for one column, kept within its limits and leaving the centre at least
 * 24 rem and each splitter 8 px of a body row `rowPx` wide. When the room is below the
 * minimum, the room wins.
 */
export function roomClamp(
  side: "left" | "right",
  wanted: number,
  other: number,
  rowPx: number,
  rootPx: number,
): number {
  const [min, max] = side === "left" ? [LEFT_MIN, LEFT_MAX] : [RIGHT_MIN, RIGHT_MAX];
  const room = (rowPx - (other * rootPx + CENTRE_MIN * rootPx + 2 * SPLITTER_PX)) / rootPx;
  const upper = Math.min(max, room);
  return Math.min(upper, Math.max(min, wanted));
}

/** Whether the live snapshot shows something (no blackout, not cleared, a scene or text). */
export function liveShowsSomething(live: LiveSnapshotView | null | undefined): boolean {
  if (!live || live.state.blackout || live.state.slideCleared) return false;
  return !!live.cues.liveScene || !isPlaceholderText(live.cues.liveText);
}

/** The title of the live song, when it belongs to the open program (or none is open). */
export function liveSongTitle(
  live: LiveSnapshotView | null | undefined,
  program: ProgramView | null | undefined,
): string | null {
  if (!live || !liveShowsSomething(live)) return null;
  if (program && live.programId !== program.programId) return null;
  const title = live.entries[live.state.entryIndex]?.songTitle?.trim() ?? "";
  return title === "" ? null : title;
}

/** The open program's title, else the live snapshot's, else none. */
export function programTitleOf(
  live: LiveSnapshotView | null | undefined,
  program: ProgramView | null | undefined,
): string | null {
  const own = program?.title.trim() ?? "";
  if (own !== "") return own;
  const fromLive = live?.programTitle.trim() ?? "";
  return fromLive === "" ? null : fromLive;
}

/** The operator window's title: "Velto", with " · " and the program and the live song when known. */
export function windowTitle(
  live: LiveSnapshotView | null | undefined,
  program: ProgramView | null | undefined,
): string {
  return ["Velto", programTitleOf(live, program), liveSongTitle(live, program)]
    .filter((part): part is string => !!part)
    .join(" · ");
}

/** The live-now text: the program label, and " · " and the live song when there is one. */
export function liveNowText(
  live: LiveSnapshotView | null | undefined,
  program: ProgramView | null | undefined,
): { label: string; song: string | null; combined: string } {
  const label = programTitleOf(live, program) ?? "Program";
  const song = liveSongTitle(live, program);
  return { label, song, combined: song ? `${label} · ${song}` : label };
}

/** The next available mode from `current` in `direction`, Edit skipped while unavailable. */
export function stepMode(
  current: ConsoleMode,
  direction: 1 | -1 | "first" | "last",
  editAvailable: boolean,
): ConsoleMode {
  const modes = CONSOLE_MODES.filter((mode) => mode !== "edit" || editAvailable);
  if (direction === "first") return modes[0];
  if (direction === "last") return modes[modes.length - 1];
  const at = Math.max(0, modes.indexOf(current));
  return modes[(at + direction + modes.length) % modes.length];
}
