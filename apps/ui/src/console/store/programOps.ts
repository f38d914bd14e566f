// Programs and the playlist (the entries of the current program).
import {
  liveRefreshAfterProgramChange,
  programAddEntry,
  programCreate,
  programDelete,
  programDuplicate,
  programGetCurrent,
  programList,
  programOpen,
  programRemoveEntry,
  programRename,
  programReorderEntries,
} from "../../api/commands";
import type { ProgramView } from "../../api/types";
import type { Selection } from "./selection";
import type { StoreCore } from "./storeCore";
import { logFailure } from "./storeCore";

export interface ProgramOps {
  refreshPrograms: () => Promise<void>;
  /**
   * Reads the current program again and shows it, on the live entry when the live output shows
   * that program: for when the back end made another program current (a cloud restore does).
   */
  refreshCurrentProgram: () => Promise<void>;
  openProgram: (programId: string) => Promise<void>;
  createProgram: (title: string) => Promise<void>;
  renameProgram: (programId: string, title: string) => Promise<void>;
  duplicateProgram: (programId: string) => Promise<void>;
  deleteProgram: (programId: string) => Promise<void>;
  /** Shows entry `index` in the slide views and pins the selection there. */
  selectEntry: (index: number) => Promise<void>;
  addSongToPlaylist: (songId: string) => Promise<void>;
  reorderPlaylist: (entryIds: string[]) => Promise<void>;
  removePlaylistEntry: (entryId: string) => Promise<void>;
  /** Re-reads the live output after its program's content changed (`live_refresh_after_program_change`). */
  refreshLiveOutput: () => Promise<void>;
}

export interface ProgramHelpers {
  /** `live_refresh_after_program_change`; its snapshot becomes `live` (no follow). */
  refreshLive: () => Promise<void>;
  /** The refresh when `live` belongs to `programId`. */
  refreshLiveIfShowing: (programId: string) => Promise<void>;
  /** `program_list` in the background; a failure is logged. */
  refreshProgramsLater: () => void;
}

export function createProgramHelpers(core: StoreCore, ops: () => ProgramOps): ProgramHelpers {
  const refreshLive = async () => {
    const snapshot = await liveRefreshAfterProgramChange();
    core.dispatch({ type: "snapshotTaken", snapshot, fromEvent: false, follow: false });
  };
  return {
    refreshLive,
    refreshLiveIfShowing: async (programId) => {
      if (core.getState().live?.programId === programId) await refreshLive();
    },
    refreshProgramsLater: () => {
      ops()
        .refreshPrograms()
        .catch((error) => logFailure("program list refresh failed", error));
    },
  };
}

export function createProgramOps(core: StoreCore, selection: Selection): ProgramOps {
  const helpers = createProgramHelpers(core, () => ops);
  /**
   * Create, duplicate and delete load the resulting program into the live engine without an
   * event; reading the live state afterwards keeps the live markers about the right program.
   */
  const followLiveProgram = async () => {
    try {
      const snapshot = await liveRefreshAfterProgramChange();
      selection.applySnapshot(snapshot, false);
    } catch (error) {
      logFailure("live refresh after program change failed", error);
    }
  };
  // A playlist edit: the answer becomes the shown program, the live state follows when it shows
  // this program, and the program list is refreshed in the background.
  const editPlaylist = async (
    send: () => Promise<ProgramView>,
    order: "viewFirst" | "liveFirst",
  ) => {
    if (!core.inside()) return;
    core.dispatch({ type: "pinCleared" });
    const program = await send();
    const show = () => selection.setProgram(program, core.getState().selectedEntryIndex);
    if (order === "liveFirst") await helpers.refreshLiveIfShowing(program.programId);
    await show();
    if (order === "viewFirst") await helpers.refreshLiveIfShowing(program.programId);
    helpers.refreshProgramsLater();
  };

  const ops: ProgramOps = {
    async refreshPrograms() {
      if (!core.inside()) return;
      const programs = await programList();
      core.dispatch({ type: "programsLoaded", programs });
    },

    async refreshCurrentProgram() {
      if (!core.inside()) return;
      const program = await programGetCurrent();
      const { live } = core.getState();
      const index = live?.programId === program.programId ? live.state.entryIndex : 0;
      await selection.setProgram(program, index);
    },

    async openProgram(programId) {
      if (!core.inside()) return;
      const program = await programOpen({ programId });
      await selection.setProgram(program, 0);
      await ops.refreshPrograms();
      try {
        const snapshot = await liveRefreshAfterProgramChange();
        selection.applySnapshot(snapshot, false);
      } catch (error) {
        logFailure("live refresh after program open failed", error);
      }
    },

    async createProgram(title) {
      if (!core.inside()) return;
      const program = await programCreate({ title });
      await selection.setProgram(program, 0);
      await ops.refreshPrograms();
      await followLiveProgram();
    },

    async renameProgram(programId, title) {
      if (!core.inside()) return;
      const program = await programRename({ programId, title });
      await selection.setProgram(program, core.getState().selectedEntryIndex);
      await ops.refreshPrograms();
    },

    async duplicateProgram(programId) {
      if (!core.inside()) return;
      const program = await programDuplicate({ programId });
      await selection.setProgram(program, 0);
      await ops.refreshPrograms();
      await followLiveProgram();
    },

    async deleteProgram(programId) {
      if (!core.inside()) return;
      const program = await programDelete({ programId });
      await selection.setProgram(program, 0);
      await ops.refreshPrograms();
      await followLiveProgram();
    },

    selectEntry(index) {
      return selection.select(index, true);
    },

    addSongToPlaylist(songId) {
      return editPlaylist(() => programAddEntry({ songId }), "viewFirst");
    },

    reorderPlaylist(entryIds) {
      return editPlaylist(() => programReorderEntries({ entryIds }), "viewFirst");
    },

    removePlaylistEntry(entryId) {
      // The live state is refreshed first: the removed entry may be the one on screen.
      return editPlaylist(() => programRemoveEntry({ entryId }), "liveFirst");
    },

    async refreshLiveOutput() {
      if (!core.inside()) return;
      await helpers.refreshLive();
    },
  };
  return ops;
}
