// The stage-look editor's draft: a look the operator builds against the preview
// before it reaches a song, the program or the live output. Starts from the live
// look, follows the selected song's defaults, and is applied through the page's
// show store.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useReducer,
  useRef,
} from "react";
import type { ReactNode } from "react";
import { isInsideShell } from "../../api/client";
import { libraryGetSongBackground, libraryGetSongTextStyle } from "../../api/commands";
import type {
  EffectiveBackgroundView,
  SlideTextStylePayload,
  SongBackgroundPayload,
} from "../../api/types";
import { useShow, useShowStore } from "../store/useShow";
import type { DraftAction, DraftState } from "./draftRules";
import { draftReducer, initialDraft, liveLook, previewLook } from "./draftRules";

export interface StageLookDraftValue {
  dirty: boolean;
  draftBackground: SongBackgroundPayload;
  draftTextStyle: SlideTextStylePayload;
  clearBackgroundOverride: boolean;
  clearTextStyleOverride: boolean;
  songBackground: SongBackgroundPayload | null;
  songTextStyle: SlideTextStylePayload | null;
  previewBackground: EffectiveBackgroundView | null;
  previewTextStyle: SlideTextStylePayload;
  previewMediaKind: string | null;
  patchDraftBackground: (background: SongBackgroundPayload) => void;
  patchDraftTextStyle: (style: SlideTextStylePayload) => void;
  setDimBlur: (dim: number, blur: number) => void;
  /** A theme's whole look into the draft. */
  loadLook: (background: SongBackgroundPayload, style: SlideTextStylePayload) => void;
  requestClearBackgroundOverride: () => void;
  requestClearTextStyleOverride: () => void;
  /** Sets (or clears) the live overrides; rejects with the back end's error. */
  applyDraft: () => Promise<void>;
  revertDraft: () => void;
  refreshSongDefaults: () => Promise<void>;
}

const DraftContext = createContext<StageLookDraftValue | null>(null);

export function StageLookDraftProvider({ children }: { children?: ReactNode }) {
  const store = useShowStore();
  const { live, presentation, mediaItems } = useShow((s) => ({
    live: s.live,
    presentation: s.presentation,
    mediaItems: s.mediaItems,
  }));
  const [draft, dispatch] = useReducer(draftReducer, store.getState().live, (l) =>
    initialDraft(liveLook(l)),
  );
  const draftRef = useRef<DraftState>(draft);
  useEffect(() => {
    draftRef.current = draft;
  });
  const songId = presentation?.song.id ?? null;
  const songIdRef = useRef(songId);
  useEffect(() => {
    songIdRef.current = songId;
  });

  const refreshSongDefaults = useCallback(async () => {
    const id = songIdRef.current;
    if (!isInsideShell() || id === null) {
      dispatch({ type: "songDefaultsCleared" });
      return;
    }
    const [background, style] = await Promise.all([
      libraryGetSongBackground({ songId: id }).catch(() => null),
      libraryGetSongTextStyle({ songId: id }).catch(() => null),
    ]);
    // A read for a song that is no longer selected is dropped.
    if (songIdRef.current !== id) return;
    dispatch({
      type: "songDefaultsLoaded",
      background,
      textStyle: style,
      live: liveLook(store.getState().live),
    });
  }, [store]);

  // The selected song's defaults, again whenever the selection changes.
  useEffect(() => {
    void refreshSongDefaults();
  }, [songId, refreshSongDefaults]);

  // A clean draft without a selected song follows the live look.
  const liveBackground = live?.background ?? null;
  const liveTextStyle = live?.textStyle ?? null;
  useEffect(() => {
    dispatch({
      type: "liveChanged",
      live: liveLook(store.getState().live),
      songSelected: songId !== null,
    });
  }, [liveBackground, liveTextStyle, songId, store]);

  const applyDraft = useCallback(async () => {
    const d = draftRef.current;
    if (!d.dirty) return;
    if (d.clearTextStyleOverride) await store.liveClearTextStyle();
    else await store.liveSetTextStyle(d.textStyle);
    if (d.clearBackgroundOverride) await store.liveClearBackground();
    else await store.liveSetBackground(d.background);
    dispatch({ type: "reset", look: liveLook(store.getState().live) });
  }, [store]);

  const revertDraft = useCallback(
    () => dispatch({ type: "reverted", live: liveLook(store.getState().live) }),
    [store],
  );

  const actions = useMemo(() => {
    const run = (action: DraftAction) => dispatch(action);
    return {
      patchDraftBackground: (background: SongBackgroundPayload) =>
        run({ type: "backgroundPatched", background }),
      patchDraftTextStyle: (style: SlideTextStylePayload) =>
        run({ type: "textStylePatched", style }),
      setDimBlur: (dim: number, blur: number) => run({ type: "dimBlurSet", dim, blur }),
      loadLook: (background: SongBackgroundPayload, textStyle: SlideTextStylePayload) =>
        run({ type: "lookLoaded", look: { background, textStyle } }),
      requestClearBackgroundOverride: () => run({ type: "backgroundOverrideCleared" }),
      requestClearTextStyleOverride: () => run({ type: "textStyleOverrideCleared" }),
    };
  }, []);

  const preview = useMemo(() => previewLook(draft, live, mediaItems), [draft, live, mediaItems]);
  const value = useMemo<StageLookDraftValue>(
    () => ({
      dirty: draft.dirty,
      draftBackground: draft.background,
      draftTextStyle: draft.textStyle,
      clearBackgroundOverride: draft.clearBackgroundOverride,
      clearTextStyleOverride: draft.clearTextStyleOverride,
      songBackground: draft.songBackground,
      songTextStyle: draft.songTextStyle,
      previewBackground: preview.background,
      previewTextStyle: preview.textStyle,
      previewMediaKind: preview.mediaKind,
      ...actions,
      applyDraft,
      revertDraft,
      refreshSongDefaults,
    }),
    [draft, preview, actions, applyDraft, revertDraft, refreshSongDefaults],
  );
  return <DraftContext value={value}>{children}</DraftContext>;
}

export function useStageLookDraft(): StageLookDraftValue {
  const value = useContext(DraftContext);
  if (!value) throw new Error("useStageLookDraft must be used within StageLookDraftProvider");
  return value;
}

export function useOptionalStageLookDraft(): StageLookDraftValue | null {
  return useContext(DraftContext);
}
