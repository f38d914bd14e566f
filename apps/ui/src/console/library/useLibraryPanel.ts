// The library panel's controller for React: one while the panel is shown (its category,
// selection and open dialog go with it), bound to the show store and the media commands.
import { useState, useSyncExternalStore } from "react";
import { mediaAddToProgram, mediaImportPptxDialog, libraryGetSong } from "../../api/commands";
import { logFailure } from "../store/storeCore";
import { useShowStore } from "../store/useShow";
import { useReportFailure } from "../useReportFailure";
import type { LibraryController, LibraryView } from "./libraryController";
import { createLibraryController } from "./libraryController";

export type LibraryPanelState = LibraryController & LibraryView;

export function useLibraryPanel(): LibraryPanelState {
  const store = useShowStore();
  const report = useReportFailure();
  const [controller] = useState(() =>
    createLibraryController({
      store,
      getSong: (id) => libraryGetSong({ id }),
      importPptx: () => mediaImportPptxDialog(),
      addMediaToProgram: (mediaId) => mediaAddToProgram({ mediaId, title: null }),
      confirm: (question) => window.confirm(question),
      report,
      log: logFailure,
    }),
  );
  const view = useSyncExternalStore(controller.subscribe, controller.view, controller.view);
  return { ...controller, ...view };
}
