// The library panel's controller, in plain TypeScript: the chosen category, the deck and
// media selection, which dialog is open, and every action on songs, decks and media (add to
// the setlist, edit, delete, the imports, "Add to program"). The show store, the commands
// and the page's questions and reports come in through LibraryDeps, so the flows are tested
// without a page.
import { errorMessage, isCancelError } from "../../api/client";
import type { MediaItemView, SongSummaryView } from "../../api/types";
import { count, optional, orElse, readOr, record, text } from "../store/checks";
import type { ShowState } from "../store/showState";
import type { MediaSelection } from "./libraryRules";
import {
  DELETE_MEDIA_QUESTION,
  NO_SELECTION,
  addAgainQuestion,
  deleteAllQuestion,
  deleteDeckQuestion,
  deleteSelectedQuestion,
  deleteSongQuestion,
  libraryLists,
  selectedForDeletion,
  setlistSongIds,
  songKind,
  toggleSelectAll,
  toggled,
} from "./libraryRules";

export type LibraryCategory = "songs" | "media";

/** The song being edited: its summary with the lyrics fetched for it. */
export interface EditedSong {
  id: string;
  title: string;
  artist?: string | null;
  lyrics: string;
}

export type LibraryDialog =
  | { kind: "song"; mode: "create" }
  | { kind: "song"; mode: "edit"; song: EditedSong }
  | { kind: "deck"; deck: SongSummaryView | null }
  | { kind: "preview"; item: MediaItemView }
  | { kind: "youtube" }
  | null;

export interface LibraryView {
  category: LibraryCategory;
  selection: MediaSelection;
  dialog: LibraryDialog;
}

/** What the panel needs of the page's show store. */
export interface LibraryStore {
  getState: () => Pick<ShowState, "songs" | "mediaItems" | "program" | "live">;
  addSongToPlaylist: (songId: string) => Promise<void>;
  deleteSong: (id: string) => Promise<void>;
  deleteMediaItem: (mediaId: string) => Promise<void>;
  refreshSongs: () => Promise<void>;
  refreshMediaItems: () => Promise<void>;
  liveClearBackground: () => Promise<void>;
  importMediaFile: () => Promise<void>;
  createSong: (
    title: string,
    artist: string,
    lyrics: string,
    linesPerSlide?: number | null,
  ) => Promise<unknown>;
  updateSong: (
    id: string,
    title: string,
    artist: string,
    lyrics: string,
    linesPerSlide?: number | null,
  ) => Promise<void>;
  showToast: (toast: { kind: "error"; message: string }) => void;
}

export interface LibraryDeps {
  store: LibraryStore;
  /** `library_get_song` for a song's lyrics (its answer is read here). */
  getSong: (id: string) => Promise<unknown>;
  /** `media_import_pptx_dialog`: the file dialog and the import; the new deck's summary. */
  importPptx: () => Promise<SongSummaryView>;
  /** `media_add_to_program`: a media slide of the item; its summary. */
  addMediaToProgram: (mediaId: string) => Promise<SongSummaryView>;
  confirm: (question: string) => boolean;
  /** Shows a failed operation to the operator (the application toast). */
  report: (error: unknown) => void;
  /** Logs a failure of background work under its fixed text. */
  log: (text: string, error: unknown) => void;
}

export interface LibraryController {
  view: () => LibraryView;
  subscribe: (listener: () => void) => () => void;
  setCategory: (category: LibraryCategory) => void;
  open: (dialog: LibraryDialog) => void;
  closeDialog: () => void;
  /** Adds a song or deck to the setlist; one already there is shown there by `showInSetlist`
   *  when the console offers it, else added again only when the operator says so. */
  addToSetlist: (song: SongSummaryView, showInSetlist?: (songId: string) => void) => void;
  /** Opens a custom deck in the deck editor, anything else in the song editor with its lyrics. */
  edit: (song: SongSummaryView) => Promise<void>;
  removeSong: (song: SongSummaryView) => void;
  /** The song editor's save: a new song, or the edited one. */
  saveSong: (values: {
    title: string;
    artist: string;
    lyrics: string;
    linesPerSlide: number;
  }) => Promise<unknown>;
  importPptx: () => Promise<void>;
  importMedia: () => void;
  addMediaToProgram: (item: MediaItemView) => Promise<void>;
  deleteMedia: (item: MediaItemView) => void;
  toggleDeck: (id: string) => void;
  toggleMedia: (id: string) => void;
  toggleSelectAll: () => void;
  deleteSelected: () => Promise<void>;
  deleteAll: () => Promise<void>;
}

const songDetail = record({
  id: text,
  title: text,
  artist: orElse(optional(text), null),
  lyrics: text,
  effectiveLinesPerSlide: count,
});

export function createLibraryController(deps: LibraryDeps): LibraryController {
  const { store } = deps;
  const listeners = new Set<() => void>();
  let view: LibraryView = { category: "songs", selection: NO_SELECTION, dialog: null };

  const set = (patch: Partial<LibraryView>) => {
    view = { ...view, ...patch };
    for (const listener of [...listeners]) listener();
  };
  const decksAndMedia = () => {
    const { songs, mediaItems } = store.getState();
    return { decks: libraryLists(songs).decks, media: mediaItems };
  };
  /** Deletes decks, then media, one after the other; the selection is cleared first. */
  const deleteMany = async (decks: readonly string[], media: readonly string[]) => {
    set({ selection: NO_SELECTION });
    try {
      for (const id of decks) await store.deleteSong(id);
      for (const id of media) await store.deleteMediaItem(id);
    } catch (error) {
      deps.report(error);
    }
  };

  return {
    view: () => view,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setCategory: (category) => set({ category }),
    open: (dialog) => set({ dialog }),
    closeDialog: () => set({ dialog: null }),
    addToSetlist(song, showInSetlist) {
      if (setlistSongIds(store.getState().program).has(song.id)) {
        if (showInSetlist) {
          showInSetlist(song.id);
          return;
        }
        if (!deps.confirm(addAgainQuestion(song.title))) return;
      }
      store.addSongToPlaylist(song.id).catch(deps.report);
    },
    async edit(song) {
      if (songKind(song.artist) === "custom") {
        set({ dialog: { kind: "deck", deck: song } });
        return;
      }
      try {
        const detail = readOr(await deps.getSong(song.id), songDetail);
        if (!detail) throw new Error("library_get_song answered unexpectedly");
        const edited = {
          id: song.id,
          title: song.title,
          artist: song.artist,
          lyrics: detail.lyrics,
        };
        set({ dialog: { kind: "song", mode: "edit", song: edited } });
      } catch (error) {
        deps.report(error);
      }
    },
    removeSong(song) {
      const question =
        songKind(song.artist) === "song"
          ? deleteSongQuestion(song.title)
          : deleteDeckQuestion(song.title);
      if (!deps.confirm(question)) return;
      store.deleteSong(song.id).catch(deps.report);
    },
    saveSong(v) {
      const { dialog } = view;
      return dialog?.kind === "song" && dialog.mode === "edit"
        ? store.updateSong(dialog.song.id, v.title, v.artist, v.lyrics, v.linesPerSlide)
        : store.createSong(v.title, v.artist, v.lyrics, v.linesPerSlide);
    },
    async importPptx() {
      try {
        const song = await deps.importPptx();
        await store.refreshMediaItems();
        await store.refreshSongs();
        await store.addSongToPlaylist(song.id);
      } catch (error) {
        if (isCancelError(error)) return;
        deps.log("pptx import failed", error);
        store.showToast({
          kind: "error",
          message: `PowerPoint import failed: ${errorMessage(error)}`,
        });
      }
    },
    importMedia: () => void store.importMediaFile().catch(deps.report),
    async addMediaToProgram(item) {
      try {
        const song = await deps.addMediaToProgram(item.id);
        // The media slide's own background shows, not an override left on air.
        if (store.getState().live?.background.source === "override")
          await store.liveClearBackground();
        await store.refreshSongs();
        await store.addSongToPlaylist(song.id);
      } catch (error) {
        deps.log("add media to program failed", error);
        store.showToast({
          kind: "error",
          message: `Adding to the program failed: ${errorMessage(error)}`,
        });
      }
    },
    deleteMedia(item) {
      if (deps.confirm(DELETE_MEDIA_QUESTION)) store.deleteMediaItem(item.id).catch(deps.report);
    },
    toggleDeck: (id) =>
      set({ selection: { ...view.selection, decks: toggled(view.selection.decks, id) } }),
    toggleMedia: (id) =>
      set({ selection: { ...view.selection, media: toggled(view.selection.media, id) } }),
    toggleSelectAll() {
      const { decks, media } = decksAndMedia();
      set({ selection: toggleSelectAll(view.selection, decks, media) });
    },
    async deleteSelected() {
      const { decks, media } = decksAndMedia();
      const chosen = selectedForDeletion(view.selection, decks, media);
      const n = chosen.decks.length + chosen.media.length;
      if (n === 0 || !deps.confirm(deleteSelectedQuestion(n))) return;
      await deleteMany(chosen.decks, chosen.media);
    },
    async deleteAll() {
      const { decks, media } = decksAndMedia();
      const n = decks.length + media.length;
      if (n === 0 || !deps.confirm(deleteAllQuestion(n))) return;
      await deleteMany(
        decks.map((d) => d.id),
        media.map((m) => m.id),
      );
    },
  };
}
