// The custom slide deck editor's controller, in plain TypeScript: the title, the slides and
// the selection, the deck's load (a deck that fails to load is not opened blank and cannot be
// saved), every edit, and the save with what it refreshes. The commands and the show store
// come in through DeckEditorDeps, so the flows are tested without a page.
import { errorMessage } from "../../api/client";
import type {
  MediaItemView,
  PptxSlideElement,
  PptxSlideScene,
  SongSummaryView,
} from "../../api/types";
import type { DeckState, TextEdit } from "./deckRules";
import {
  ADDED_TEXT,
  DEFAULT_DECK_TITLE,
  addElement,
  addSlide,
  deleteElement,
  deleteSlide,
  duplicateSlide,
  editText,
  images,
  newImageElement,
  newTextElement,
  openedDeck,
  pickSlide,
  savedTitle,
  updateElement,
  updateSlide,
} from "./deckRules";

export const UNSAVED_QUESTION = "Close the deck editor and discard your unsaved changes?";

export type DeckLoad =
  { status: "loading" } | { status: "ready" } | { status: "failed"; message: string };

export interface DeckEditorView {
  title: string;
  deck: DeckState;
  load: DeckLoad;
  /** Edited since opening. */
  dirty: boolean;
  saving: boolean;
  /** The last save's (or media import's) failure. */
  error: string | null;
}

/** What the editor needs of the page's show store. */
export interface DeckEditorStore {
  refreshSongs: () => Promise<void>;
  addSongToPlaylist: (songId: string) => Promise<void>;
  selectEntry: (index: number) => Promise<void>;
  refreshLiveOutput: () => Promise<void>;
  importMediaFile: () => Promise<void>;
  getState: () => {
    mediaItems: readonly MediaItemView[];
    presentation: { song: { id: string } } | null;
    selectedEntryIndex: number;
    live: { state: { entryIndex: number } } | null;
    program: { entries: readonly { songId: string }[] } | null;
  };
}

export interface DeckEditorDeps {
  store: DeckEditorStore;
  /** The deck's slide scenes, in order (its song presentation's flat slides that have one). */
  loadScenes: (deckId: string) => Promise<PptxSlideScene[]>;
  save: (deck: {
    id: string | null;
    title: string;
    slides: PptxSlideScene[];
  }) => Promise<SongSummaryView>;
  confirm: (question: string) => boolean;
}

export interface DeckEditorController {
  view: () => DeckEditorView;
  subscribe: (listener: () => void) => () => void;
  /** Loads the deck (nothing to load for a new one); the returned function drops every answer
   *  still on its way. */
  start: () => () => void;
  /** Loads again after a failed load. */
  retry: () => void;
  setTitle: (title: string) => void;
  addSlide: () => void;
  pickSlide: (index: number) => void;
  duplicateSlide: (index: number) => void;
  deleteSlide: (index: number) => void;
  addText: () => void;
  /** Adds the library's first image, or, with none, starts the media import. */
  addImage: () => void;
  select: (index: number | null) => void;
  /** Replaces the element at `index` (a drag, a move or a size). */
  setElement: (index: number, element: PptxSlideElement) => void;
  setBackgroundColor: (color: string) => void;
  setBackgroundImage: (url: string | null) => void;
  /** Rewrites the selected text element (its text, font, alignment or list style). */
  editSelectedText: (edit: TextEdit) => void;
  setSelected: (element: PptxSlideElement) => void;
  deleteSelected: () => void;
  /** Closes, asking first when a loaded deck has unsaved edits. */
  close: (onClose: () => void) => void;
  save: (addToPlaylist: boolean, onClose: () => void) => Promise<void>;
}

export function createDeckEditorController(
  deps: DeckEditorDeps,
  deck: SongSummaryView | null,
): DeckEditorController {
  const { store } = deps;
  const listeners = new Set<() => void>();
  const deckId = deck?.id ?? null;
  let view: DeckEditorView = {
    title: deck ? deck.title : DEFAULT_DECK_TITLE,
    deck: openedDeck(null),
    load: deck ? { status: "loading" } : { status: "ready" },
    dirty: false,
    saving: false,
    error: null,
  };
  // The id the next save goes to: a new deck has one from its first save on, so a retry after a
  // later step failed saves that deck again instead of making a second one.
  let savedId = deckId;
  let loads = 0;

  const set = (patch: Partial<DeckEditorView>) => {
    view = { ...view, ...patch };
    for (const listener of [...listeners]) listener();
  };
  /** A change of the slides; `edits` false for a change of what is shown or selected only. */
  const change = (next: (s: DeckState) => DeckState, edits = true) =>
    set(edits ? { deck: next(view.deck), dirty: true } : { deck: next(view.deck) });
  const withSelected = (apply: (index: number) => void) => {
    if (view.deck.selected !== null) apply(view.deck.selected);
  };

  const start = () => {
    const mine = ++loads;
    if (deckId) {
      deps.loadScenes(deckId).then(
        (scenes) => {
          if (mine === loads) set({ deck: openedDeck(scenes), load: { status: "ready" } });
        },
        (failure: unknown) => {
          if (mine === loads) set({ load: { status: "failed", message: errorMessage(failure) } });
        },
      );
    }
    return () => {
      loads++;
    };
  };

  return {
    view: () => view,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    start,
    retry() {
      set({ load: { status: "loading" } });
      start();
    },
    setTitle: (title) => set({ title, dirty: true }),
    addSlide: () => change(addSlide),
    pickSlide: (index) => change((s) => pickSlide(s, index), false),
    duplicateSlide: (index) => change((s) => duplicateSlide(s, index)),
    deleteSlide: (index) => change((s) => deleteSlide(s, index)),
    addText: () => change((s) => addElement(s, newTextElement(ADDED_TEXT))),
    addImage() {
      const first = images(store.getState().mediaItems)[0];
      if (!first) {
        store.importMediaFile().catch((failure: unknown) => set({ error: errorMessage(failure) }));
        return;
      }
      change((s) => addElement(s, newImageElement(first.url)));
    },
    select: (index) => change((s) => ({ ...s, selected: index }), false),
    setElement: (index, element) => change((s) => updateElement(s, index, () => element)),
    setBackgroundColor: (color) =>
      change((s) => updateSlide(s, (slide) => ({ ...slide, backgroundColor: color }))),
    setBackgroundImage: (url) =>
      change((s) => updateSlide(s, (slide) => ({ ...slide, backgroundImageUrl: url }))),
    editSelectedText: (edit) =>
      withSelected((index) => change((s) => updateElement(s, index, (el) => editText(el, edit)))),
    setSelected: (element) =>
      withSelected((index) => change((s) => updateElement(s, index, () => element))),
    deleteSelected: () => withSelected((index) => change((s) => deleteElement(s, index))),
    close(onClose) {
      if (view.dirty && view.load.status === "ready" && !deps.confirm(UNSAVED_QUESTION)) return;
      onClose();
    },
    async save(addToPlaylist, onClose) {
      if (view.saving || view.load.status !== "ready") return;
      set({ error: null, saving: true });
      try {
        const saved = await deps.save({
          id: savedId,
          title: savedTitle(view.title),
          slides: view.deck.slides,
        });
        savedId = saved.id;
        await store.refreshSongs();
        const { presentation, selectedEntryIndex } = store.getState();
        if (addToPlaylist) await store.addSongToPlaylist(saved.id);
        else if (presentation?.song.id === saved.id) await store.selectEntry(selectedEntryIndex);
        // The audience sees the new slides when this deck is on air.
        const { live, program } = store.getState();
        const liveEntry = live ? program?.entries[live.state.entryIndex] : undefined;
        if (liveEntry?.songId === saved.id) await store.refreshLiveOutput();
        set({ saving: false });
        onClose();
      } catch (failure) {
        set({ error: errorMessage(failure) || "The deck could not be saved.", saving: false });
      }
    },
  };
}
