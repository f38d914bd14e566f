// The song library: search as you type, song edits, slide text edits with one
// step of undo, automatic re-slicing, and the sections the operator hides.
import {
  libraryAutoSliceLyrics,
  libraryCreateSong,
  libraryDeleteSong,
  libraryGetSong,
  librarySearchSongs,
  libraryListSongs,
  libraryUpdateSong,
  programGetCurrent,
} from "../../api/commands";
import type { SongSummaryView } from "../../api/types";
import { writeHiddenSections } from "../storage";
import type { ProgramHelpers } from "./programOps";
import { replaceSlideText } from "./replaceSlideText";
import type { Selection } from "./selection";
import type { StoreCore } from "./storeCore";
import { logFailure } from "./storeCore";

export const SEARCH_DEBOUNCE_MS = 200;
export const AUTO_SLICE_QUESTION =
  "Auto slice will rewrite slide breaks in the lyrics. Manual slide edits may be lost. Continue?";

export interface SongOps {
  setSearchQuery: (query: string) => void;
  refreshSongs: () => Promise<void>;
  createSong: (
    title: string,
    artist: string,
    lyrics: string,
    linesPerSlide?: number | null,
  ) => Promise<SongSummaryView | undefined>;
  updateSong: (
    id: string,
    title: string,
    artist: string,
    lyrics: string,
    linesPerSlide?: number | null,
  ) => Promise<void>;
  deleteSong: (id: string) => Promise<void>;
  editSlideText: (entryIndex: number, flatIndex: number, newText: string) => Promise<void>;
  autoSliceCurrentSong: (linesPerSlide: number) => Promise<void>;
  undoSlideTextEdit: () => Promise<boolean>;
  toggleSectionHidden: (key: string) => void;
}

const artistOrNull = (artist: string) => (artist.trim() !== "" ? artist : null);

export function createSongOps(
  core: StoreCore,
  selection: Selection,
  programs: ProgramHelpers,
): SongOps {
  let searchToken = 0;

  /** The live refresh after a lyrics change, when the selected entry's slide is on air. */
  const refreshLiveIfShowingSelected = async () => {
    const { live, program, selectedEntryIndex } = core.getState();
    if (
      live &&
      program &&
      live.programId === program.programId &&
      live.state.entryIndex === selectedEntryIndex &&
      !live.state.blackout &&
      !live.state.slideCleared
    ) {
      await programs.refreshLive();
    }
  };

  const ops: SongOps = {
    setSearchQuery(query) {
      core.dispatch({ type: "searchQueryChanged", query });
      core.after("search", SEARCH_DEBOUNCE_MS, () => {
        ops.refreshSongs().catch((error) => console.error("song search failed", error));
      });
    },

    async refreshSongs() {
      if (!core.inside()) return;
      const mine = ++searchToken;
      const query = core.getState().searchQuery;
      const songs =
        query.trim() !== "" ? await librarySearchSongs({ query }) : await libraryListSongs();
      // An older search that answers late never replaces a newer one's songs, and an answer
      // to text the operator has typed past is dropped (the newer text's search follows).
      if (mine === searchToken && core.getState().searchQuery === query)
        core.dispatch({ type: "songsLoaded", songs });
    },

    async createSong(title, artist, lyrics, linesPerSlide) {
      if (!core.inside()) return undefined;
      const song = await libraryCreateSong({
        title,
        artist: artistOrNull(artist),
        lyrics,
        linesPerSlide: linesPerSlide ?? null,
      });
      // The song exists from here on: a failed list refresh must not read as a failed create,
      // or a retry would make a second song.
      await ops.refreshSongs().catch((error) => logFailure("song list refresh failed", error));
      return song;
    },

    async updateSong(id, title, artist, lyrics, linesPerSlide) {
      if (!core.inside()) return;
      await libraryUpdateSong({
        id,
        title,
        artist: artistOrNull(artist),
        lyrics,
        linesPerSlide: linesPerSlide ?? null,
      });
      await ops.refreshSongs();
      if (core.getState().presentation?.song.id === id) {
        await selection.loadPresentation(core.getState().selectedEntryIndex);
      }
    },

    async deleteSong(id) {
      if (!core.inside()) return;
      core.dispatch({ type: "pinCleared" });
      await libraryDeleteSong({ id });
      await ops.refreshSongs();
      const program = await programGetCurrent();
      await programs.refreshLiveIfShowing(program.programId);
      await selection.setProgram(program, core.getState().selectedEntryIndex);
      programs.refreshProgramsLater();
    },

    async editSlideText(entryIndex, flatIndex, newText) {
      const { presentation } = core.getState();
      const slide = presentation?.flatSlides[flatIndex];
      if (!presentation || !slide || !core.inside()) return;
      const song = await libraryGetSong({ id: presentation.song.id });
      core.dispatch({ type: "undoTextSet", text: song.lyrics });
      const lyrics = replaceSlideText(
        song.lyrics,
        song.effectiveLinesPerSlide,
        slide.lyricGroupIndex,
        slide.lyricSlideIndex,
        newText,
      );
      await ops.updateSong(song.id, song.title, song.artist ?? "", lyrics);
      const { live, program } = core.getState();
      if (
        live &&
        program &&
        live.programId === program.programId &&
        live.state.entryIndex === entryIndex &&
        live.state.slideIndex === flatIndex &&
        !live.state.blackout &&
        !live.state.slideCleared
      ) {
        await programs.refreshLive();
      }
    },

    async autoSliceCurrentSong(linesPerSlide) {
      const { presentation } = core.getState();
      if (!presentation || !core.inside()) return;
      const song = await libraryGetSong({ id: presentation.song.id });
      const sliced = await libraryAutoSliceLyrics({ lyrics: song.lyrics, linesPerSlide });
      if (sliced.changed && !core.confirm(AUTO_SLICE_QUESTION)) return;
      await ops.updateSong(song.id, song.title, song.artist ?? "", sliced.lyrics, linesPerSlide);
      await refreshLiveIfShowingSelected();
    },

    async undoSlideTextEdit() {
      const { undoText, presentation } = core.getState();
      if (undoText === null || !presentation || !core.inside()) return false;
      core.dispatch({ type: "undoTextSet", text: null });
      const song = presentation.song;
      await ops.updateSong(song.id, song.title, song.artist ?? "", undoText);
      await refreshLiveIfShowingSelected();
      return true;
    },

    toggleSectionHidden(key) {
      const song = core.getState().presentation?.song;
      if (!song) return;
      const keys = new Set(core.getState().hiddenSectionKeys);
      if (keys.has(key)) keys.delete(key);
      else keys.add(key);
      core.dispatch({ type: "hiddenSectionsSet", keys });
      writeHiddenSections(song.id, keys);
    },
  };
  return ops;
}
