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

/** What "New Song" needs of the store. */
export interface NewSongSteps<V> {
  create: (values: V) => Promise<{ id: string } | undefined>;
  update: (id: string, values: V) => Promise<void>;
  add: (id: string) => Promise<void>;
}

/**
 * The save of "New Song": create the song, then add it to the program. Once the song exists a
 * retry (after the add failed) updates that song with what the editor holds now and adds it,
 * so a retry never makes a second song. One per opening of the song editor.
 */
export function newSongSave<V>(steps: NewSongSteps<V>): (values: V) => Promise<void> {
  let made: string | null = null;
  return async (values) => {
    if (made === null) {
      const song = await steps.create(values);
      if (!song) return;
      made = song.id;
    } else {
      await steps.update(made, values);
    }
    await steps.add(made);
  };
}
