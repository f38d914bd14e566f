// The Bible panel's controller: its state, the back-end calls and what their answers
// do. Every answer is checked before it reaches the state; an answer for an older
// choice, or one that arrives after the panel went away, is dropped.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { errorMessage, isInsideShell } from "../../api/client";
import {
  bibleAddToPlaylist,
  bibleChapterVerses,
  bibleClearLive,
  bibleListBooks,
  bibleListTranslations,
  bibleParseRef,
  bibleSearch,
  bibleSendLive,
} from "../../api/commands";
import type { BibleVerseView } from "../../api/types";
import { useShowStore } from "../store/useShow";
import type { BibleAction, BiblePanelState } from "./biblePanelState";
import { biblePanelReducer, initialBiblePanelState, sendRequest } from "./biblePanelState";
import { bookName, nextTranslation, passageLabel } from "./bibleRules";

export const SEARCH_LIMIT = 60;

export interface BiblePanelActions {
  dispatch: (action: BibleAction) => void;
  /** Sends `verses` (the selection by default) of the shown chapter live. */
  send: (verses?: readonly number[]) => Promise<void>;
  clear: () => Promise<void>;
  addToPlaylist: () => Promise<void>;
  queue: () => void;
  jump: () => Promise<void>;
  cycleTranslation: () => void;
  doubleClickVerse: (verse: number) => void;
}

export function useBiblePanel(): [BiblePanelState, BiblePanelActions] {
  const store = useShowStore();
  const [state, setState] = useState(initialBiblePanelState);
  // The newest state, updated with each dispatch, so that a send right after a step
  // reads the step's chapter and the busy flag holds between two quick presses.
  const ref = useRef(initialBiblePanelState);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const dispatch = useCallback((action: BibleAction) => {
    if (!alive.current) return;
    ref.current = biblePanelReducer(ref.current, action);
    setState(ref.current);
  }, []);
  const fail = useCallback(
    (error: unknown) => dispatch({ type: "errorSet", error: errorMessage(error) }),
    [dispatch],
  );

  // 1. Both lists when the panel is shown and whenever the translation changes.
  useEffect(() => {
    if (!isInsideShell()) return;
    let current = true;
    Promise.all([bibleListTranslations(), bibleListBooks()]).then(
      ([translations, books]) => {
        if (current) dispatch({ type: "listsLoaded", translations, books });
      },
      (error) => {
        if (current) fail(error);
      },
    );
    return () => {
      current = false;
    };
  }, [state.translation, dispatch, fail]);

  // 2. The chapter's verses whenever translation, book or chapter change.
  useEffect(() => {
    if (!isInsideShell()) return;
    let current = true;
    const request = {
      translation: state.translation,
      bookSlug: state.book,
      chapter: state.chapter,
    };
    bibleChapterVerses(request).then(
      (verses) => {
        if (current) dispatch({ type: "versesLoaded", verses });
      },
      (error) => {
        if (current) fail(error);
      },
    );
    return () => {
      current = false;
    };
  }, [state.translation, state.book, state.chapter, dispatch, fail]);

  const send = useCallback(
    async (verses: readonly number[] = ref.current.selection) => {
      const at = ref.current;
      if (verses.length === 0 || at.busy || !isInsideShell()) return;
      dispatch({ type: "busySet", busy: true });
      dispatch({ type: "errorSet", error: null });
      try {
        await bibleSendLive(sendRequest(at, verses));
        const label = passageLabel(bookName(at.books, at.book), at.chapter, verses, at.translation);
        dispatch({
          type: "sent",
          item: {
            id: String(Date.now()),
            label,
            translation: at.translation,
            book: at.book,
            chapter: at.chapter,
            verses: [...verses],
          },
        });
        dispatch({ type: "statusSet", status: `Live: ${label}` });
      } catch (error) {
        fail(error);
      } finally {
        dispatch({ type: "busySet", busy: false });
      }
    },
    [dispatch, fail],
  );

  // 13. A pending send is taken once its chapter is chosen and a verse list is shown.
  const hasVerses = state.verses.length > 0;
  useEffect(() => {
    const pending = ref.current.pending;
    if (!pending || pending.chapter !== state.chapter || !hasVerses) return;
    dispatch({ type: "pendingTaken" });
    void send(pending.verses);
  }, [state.chapter, hasVerses, state.pending, dispatch, send]);

  const actions = useMemo<BiblePanelActions>(
    () => ({
      dispatch,
      send,

      async clear() {
        if (!isInsideShell()) return;
        dispatch({ type: "errorSet", error: null });
        try {
          await bibleClearLive();
          dispatch({ type: "statusSet", status: "Scripture cleared" });
        } catch (error) {
          fail(error);
        }
      },

      async addToPlaylist() {
        const at = ref.current;
        if (at.selection.length === 0 || at.busy || !isInsideShell()) return;
        dispatch({ type: "busySet", busy: true });
        dispatch({ type: "errorSet", error: null });
        try {
          const song = await bibleAddToPlaylist(sendRequest(at, at.selection));
          await store.refreshSongs();
          await store.addSongToPlaylist(song.id);
          dispatch({ type: "statusSet", status: `Added "${song.title}" to playlist` });
        } catch (error) {
          fail(error);
        } finally {
          dispatch({ type: "busySet", busy: false });
        }
      },

      queue() {
        const at = ref.current;
        if (at.selection.length === 0) return;
        dispatch({
          type: "queued",
          item: {
            id: String(Date.now()),
            label: passageLabel(
              bookName(at.books, at.book),
              at.chapter,
              at.selection,
              at.translation,
            ),
            translation: at.translation,
            book: at.book,
            chapter: at.chapter,
            verses: [...at.selection],
          },
        });
      },

      async jump() {
        const input = ref.current.query.trim();
        if (input === "" || !isInsideShell()) return;
        dispatch({ type: "errorSet", error: null });
        dispatch({ type: "searchStarted" });
        try {
          const reference = await bibleParseRef({ input });
          if (reference) {
            dispatch({ type: "referenceFound", reference });
          } else {
            const results: BibleVerseView[] = await bibleSearch({
              translation: ref.current.translation,
              query: input,
              limit: SEARCH_LIMIT,
            });
            dispatch({ type: "searchAnswered", results });
          }
        } catch (error) {
          fail(error);
        } finally {
          dispatch({ type: "searchEnded" });
        }
      },

      cycleTranslation() {
        const next = nextTranslation(ref.current.translations, ref.current.translation);
        if (next !== null) dispatch({ type: "translationChosen", translation: next });
      },

      doubleClickVerse(verse) {
        dispatch({ type: "verseSolo", verse });
        void send([verse]);
      },
    }),
    [dispatch, fail, send, store],
  );

  return [state, actions];
}
