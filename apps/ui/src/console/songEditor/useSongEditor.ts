// The song editor's controller for React: one per opening, bound to the back end's commands
// and the show store. A new preview is drawn as a transition, so a key typed meanwhile shows
// first; the preview's look follows the store (the live text style, the media list).
import { startTransition, useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { isInsideShell } from "../../api/client";
import {
  libraryAutoSliceLyrics,
  libraryGetSong,
  libraryGetSongBackground,
  libraryGetSongTextStyle,
  libraryPreviewLyrics,
  lyricsConfigGet,
  settingsGet,
} from "../../api/commands";
import type {
  EffectiveBackgroundView,
  SlideGroupView,
  SlideTextStylePayload,
} from "../../api/types";
import {
  defaultEffectiveBackground,
  effectiveBackgroundFor,
  mediaKindOf,
} from "../../render/backgrounds";
import { defaultSlideTextStyle } from "../../render/textStyle";
import { useShow, useShowStore } from "../store/useShow";
import type {
  SongEditorController,
  SongEditorOpening,
  SongEditorView,
} from "./songEditorController";
import { createSongEditorController } from "./songEditorController";

export type SongEditorPanel = SongEditorController &
  SongEditorView & {
    groups: readonly SlideGroupView[];
    background: EffectiveBackgroundView;
    mediaKind: string | null;
    textStyle: SlideTextStylePayload;
  };

export function useSongEditor(opening: SongEditorOpening): SongEditorPanel {
  const store = useShowStore();
  const { mediaItems, liveStyle } = useShow((s) => ({
    mediaItems: s.mediaItems,
    liveStyle: s.live?.textStyle.style ?? null,
  }));
  const [controller] = useState(() =>
    createSongEditorController(
      {
        inside: isInsideShell(),
        settingsGet: () => settingsGet(),
        lyricsConfigGet: () => lyricsConfigGet(),
        getSong: (id) => libraryGetSong({ id }),
        getSongTextStyle: (songId) => libraryGetSongTextStyle({ songId }),
        getSongBackground: (songId) => libraryGetSongBackground({ songId }),
        previewLyrics: (query) => libraryPreviewLyrics(query),
        autoSliceLyrics: (query) => libraryAutoSliceLyrics(query),
        confirm: (question) => window.confirm(question),
      },
      opening,
    ),
  );
  const view = useSyncExternalStore(controller.subscribe, controller.view, controller.view);
  const [groups, setGroups] = useState<readonly SlideGroupView[]>(controller.preview);
  useEffect(
    () => controller.subscribePreview(() => startTransition(() => setGroups(controller.preview()))),
    [controller],
  );
  useEffect(() => controller.start(), [controller]);
  useEffect(() => controller.loadBackground(), [controller, mediaItems]);

  const { storedBackground, songStyle } = view;
  const background = useMemo(
    () =>
      storedBackground
        ? effectiveBackgroundFor(storedBackground, "song", mediaItems)
        : defaultEffectiveBackground,
    [storedBackground, mediaItems],
  );
  const mediaKind = mediaKindOf(background, store.mediaKindForId) ?? null;
  const textStyle = liveStyle ?? songStyle ?? defaultSlideTextStyle;
  return { ...controller, ...view, groups, background, mediaKind, textStyle };
}
