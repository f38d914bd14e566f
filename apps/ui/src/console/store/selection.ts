// Which program and entry the console shows, and the presentation of that entry.
// Loads race: only the answer of the newest load is taken, so a quick second
// selection never ends up showing the first one's song.
import { libraryGetSongBackground, librarySongPresentation } from "../../api/commands";
import type {
  LiveSnapshotView,
  ProgramView,
  SongBackgroundPayload,
  SongPresentationView,
} from "../../api/types";
import { readHiddenSections } from "../storage";
import type { StoreCore } from "./storeCore";

export interface Selection {
  /** Loads the presentation of entry `index` of `program` (the current one by default). */
  loadPresentation: (index: number, program?: ProgramView | null) => Promise<void>;
  /** `selectedEntryIndex` := index (pinned or not), then its presentation. */
  select: (index: number, pinned: boolean) => Promise<void>;
  /** The current program with the entry to select (clamped), then that entry's presentation. */
  setProgram: (program: ProgramView | null, index: number) => Promise<void>;
  /**
   * Takes a snapshot (the sequence rule applies to event snapshots) and lets the
   * selection follow the live entry unless pinned; a presentation that follows is
   * loaded in the background (failures logged).
   */
  applySnapshot: (snapshot: LiveSnapshotView, fromEvent: boolean) => void;
}

export function createSelection(core: StoreCore): Selection {
  let token = 0;

  const loadPresentation = async (
    index: number,
    program: ProgramView | null = core.getState().program,
  ) => {
    const mine = ++token;
    if (!program) return;
    const entry = program.entries[index];
    if (!entry) {
      takePresentation(mine, null, null);
      return;
    }
    const songId = entry.songId;
    const [presentation, background] = await Promise.all([
      librarySongPresentation({ songId, arrangementId: null }),
      libraryGetSongBackground({ songId }).catch(() => null),
    ]);
    takePresentation(mine, presentation, background);
  };

  const takePresentation = (
    mine: number,
    presentation: SongPresentationView | null,
    background: SongBackgroundPayload | null,
  ) => {
    if (mine !== token || core.disposed) return;
    const before = core.getState().presentation?.song.id ?? null;
    core.dispatch({ type: "presentationLoaded", presentation, background });
    const after = presentation?.song.id ?? null;
    if (before !== after) {
      core.dispatch({
        type: "hiddenSectionsSet",
        keys: after ? readHiddenSections(after) : new Set(),
      });
    }
  };

  const select = (index: number, pinned: boolean) => {
    core.dispatch({ type: "entrySelected", index, pinned });
    return loadPresentation(core.getState().selectedEntryIndex);
  };

  const setProgram = (program: ProgramView | null, index: number) => {
    const before = core.getState().program?.programId;
    if (program && before !== undefined && before !== program.programId) {
      // A pin names an entry of the program it was set in.
      core.dispatch({ type: "pinCleared" });
    }
    core.dispatch({ type: "programSet", program, index });
    return loadPresentation(core.getState().selectedEntryIndex, program);
  };

  const applySnapshot = (snapshot: LiveSnapshotView, fromEvent: boolean) => {
    const before = core.getState().selectedEntryIndex;
    const after = core.dispatch({ type: "snapshotTaken", snapshot, fromEvent, follow: true });
    if (after.selectedEntryIndex !== before) {
      loadPresentation(after.selectedEntryIndex).catch((error) =>
        console.error("presentation load failed", error),
      );
    }
  };

  return { loadPresentation, select, setProgram, applySnapshot };
}
