// The deck editor's controller for React: one per opening, bound to the back end's commands
// and the show store; the image choices follow the store's media list.
import { useEffect, useState, useSyncExternalStore } from "react";
import { customSlideSave, librarySongPresentation } from "../../api/commands";
import type { SongSummaryView } from "../../api/types";
import { useShow, useShowStore } from "../store/useShow";
import type { DeckEditorController, DeckEditorView } from "./deckEditorController";
import { createDeckEditorController } from "./deckEditorController";
import { imageOptions } from "./deckRules";

export type DeckEditorPanel = DeckEditorController &
  DeckEditorView & {
    /** The library's images, for the image selects. */
    options: Array<{ url: string; label: string }>;
  };

export function useDeckEditor(deck: SongSummaryView | null): DeckEditorPanel {
  const store = useShowStore();
  const mediaItems = useShow((s) => s.mediaItems);
  const [controller] = useState(() =>
    createDeckEditorController(
      {
        store,
        loadScenes: async (songId) => {
          const presentation = await librarySongPresentation({ songId, arrangementId: null });
          return presentation.flatSlides.flatMap((slide) => (slide.scene ? [slide.scene] : []));
        },
        save: (saved) => customSlideSave(saved),
        confirm: (question) => window.confirm(question),
      },
      deck,
    ),
  );
  const view = useSyncExternalStore(controller.subscribe, controller.view, controller.view);
  useEffect(() => controller.start(), [controller]);
  return { ...controller, ...view, options: imageOptions(mediaItems) };
}
