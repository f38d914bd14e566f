// The media library, song default looks, and the program file actions.
import { errorMessage, isCancelError } from "../../api/client";
import {
  librarySetSongBackground,
  librarySetSongTextStyle,
  mediaDelete,
  mediaImportDialog,
  mediaList,
  programExportDialog,
  programGetCurrent,
  programImportDialog,
  programOpen,
  programSave,
} from "../../api/commands";
import type { SlideTextStylePayload, SongBackgroundPayload } from "../../api/types";
import type { ProgramMenuId } from "./programFiles";
import { programFileErrorMessage } from "./programFiles";
import type { ProgramHelpers } from "./programOps";
import type { Selection } from "./selection";
import type { AppToast } from "./showState";
import type { StoreCore } from "./storeCore";
import { logFailure } from "./storeCore";

export const TOAST_MS = 5000;
export const SAVE_FLASH_MS = 2000;

export interface MediaOps {
  refreshMediaItems: () => Promise<void>;
  importMediaFile: () => Promise<void>;
  deleteMediaItem: (mediaId: string) => Promise<void>;
  mediaKindForId: (mediaId: string) => string | null;
  setSongDefaultBackground: (songId: string, background: SongBackgroundPayload) => Promise<void>;
  setSongDefaultTextStyle: (songId: string, style: SlideTextStylePayload) => Promise<void>;
  runMainMenuAction: (id: ProgramMenuId) => Promise<void>;
  /** Shows the application toast for 5000 ms (a blank message shows nothing). */
  showToast: (toast: AppToast) => void;
}

export function createMediaOps(
  core: StoreCore,
  selection: Selection,
  programs: ProgramHelpers,
  refreshPrograms: () => Promise<void>,
): MediaOps {
  const showToast = (toast: AppToast) => {
    core.dispatch({ type: "toastShown", toast });
    core.after("toast", TOAST_MS, () => core.dispatch({ type: "toastShown", toast: null }));
  };

  const refreshMediaItems = async () => {
    if (!core.inside()) return;
    try {
      core.dispatch({
        type: "mediaLoaded",
        items: await mediaList(),
      });
    } catch (error) {
      logFailure("media list failed", error);
    }
  };

  const save = async () => {
    const saved = await programSave();
    const program = await programGetCurrent();
    core.dispatch({ type: "programSet", program, index: core.getState().selectedEntryIndex });
    core.dispatch({
      type: "programSaved",
      programId: program.programId,
      updatedAt: saved.updatedAt,
    });
    showToast({ kind: "success", message: "Program saved" });
  };

  const exportProgram = async () => {
    await programExportDialog();
    showToast({ kind: "success", message: "Program exported" });
  };

  const importProgram = async () => {
    const imported = await programImportDialog();
    const program = await programOpen({ programId: imported.programId });
    await selection.setProgram(program, 0);
    await refreshPrograms();
    await refreshMediaItems();
    programs.refreshLive().catch((error) => logFailure("live refresh after import failed", error));
    showToast({ kind: "success", message: `Imported ${imported.title}` });
  };

  return {
    refreshMediaItems,

    async importMediaFile() {
      if (!core.inside()) return;
      try {
        await mediaImportDialog();
        await refreshMediaItems();
      } catch (error) {
        // A dismissed file dialog says nothing; a refused file is shown with the back end's text.
        if (isCancelError(error)) return;
        logFailure("media import failed", error);
        showToast({ kind: "error", message: errorMessage(error) });
      }
    },

    async deleteMediaItem(mediaId) {
      if (!core.inside()) return;
      await mediaDelete({ id: mediaId });
      await refreshMediaItems();
    },

    mediaKindForId(mediaId) {
      return core.getState().mediaItems.find((item) => item.id === mediaId)?.kind ?? null;
    },

    async setSongDefaultBackground(songId, background) {
      if (!core.inside()) return;
      const stored = await librarySetSongBackground({ songId, background });
      if (core.getState().presentation?.song.id === songId) {
        core.dispatch({ type: "songBackgroundSet", background: stored });
      }
    },

    async setSongDefaultTextStyle(songId, style) {
      if (!core.inside()) return;
      await librarySetSongTextStyle({ songId, style });
    },

    async runMainMenuAction(id) {
      if (!core.inside()) return;
      core.dispatch({ type: "packageBusySet", busy: true });
      try {
        if (id === "save") await save();
        else if (id === "export") await exportProgram();
        else await importProgram();
      } catch (error) {
        const message = programFileErrorMessage(error);
        if (message !== null) showToast({ kind: "error", message });
      } finally {
        core.dispatch({ type: "packageBusySet", busy: false });
      }
    },

    showToast,
  };
}
