// The File menu's entries in menu order and its keyboard movement: plain rules,
// apart from the view.
import type { ProgramMenuId, ProgramMenuItem } from "../store/programFiles";
import { programMenuItems } from "../store/programFiles";

export type AddEntryId = "new-song" | "new-program" | "new-theme";

export type FileMenuEntry =
  | { kind: "add"; id: AddEntryId; label: string }
  | { kind: "action"; id: ProgramMenuId; label: string; shortcut: string }
  | { kind: "tour"; id: "tour"; label: string };

export const ADD_ENTRIES: readonly FileMenuEntry[] = [
  { kind: "add", id: "new-song", label: "New Song" },
  { kind: "add", id: "new-program", label: "New Program" },
  { kind: "add", id: "new-theme", label: "New Theme" },
];

export const TOUR_ENTRY: FileMenuEntry = { kind: "tour", id: "tour", label: "Walkthrough Tour" };

/** The entries in menu order: the three Add entries, the program file actions, the tour. */
export function fileMenuEntries(
  actions: readonly ProgramMenuItem[] = programMenuItems,
  withTour = true,
): FileMenuEntry[] {
  return [
    ...ADD_ENTRIES,
    ...actions.map((item): FileMenuEntry => ({ kind: "action", ...item })),
    ...(withTour ? [TOUR_ENTRY] : []),
  ];
}

/** The focused index after a key inside the open menu, or null for a key that does not move. */
export function menuFocusAfter(key: string, index: number, count: number): number | null {
  if (count <= 0) return null;
  switch (key) {
    case "ArrowDown":
      return (index + 1) % count;
    case "ArrowUp":
      return (index - 1 + count) % count;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}
