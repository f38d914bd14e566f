// The song editor's controller, in plain TypeScript: the typed fields and the lines per slide,
// what is loaded for the song, the live preview's requests, auto slice, the slide text
// write-back, the lyrics search's insert and the save. The back end's commands and the
// opener's save come in through SongEditorDeps, so the flows are tested without a page.
//
// The preview's groups are handed out apart from the rest (preview(), subscribePreview), so
// a view can draw a new preview at a lower priority than the keys being typed.
import { errorMessage } from "../../api/client";
import type {
  LyricsSearchHitView,
  SlideGroupView,
  SlideTextStylePayload,
  SongBackgroundPayload,
} from "../../api/types";
import { insertedFields } from "../lyricsSearch/lyricsSearchRules";
import {
  count,
  flag,
  listOf,
  optional,
  orElse,
  readOr,
  record,
  slideGroup,
  slideTextStyle,
  songBackground,
  text,
} from "../store/checks";
import { replaceSlideText } from "../store/replaceSlideText";
import { AUTO_SLICE_QUESTION } from "../store/songOps";
import { latestOnly } from "./latestOnly";
import {
  DEFAULT_LINES,
  NEW_SONG_LYRICS,
  PREVIEW_DEBOUNCE_MS,
  clampLines,
  slideAt,
} from "./songEditorRules";

export interface SongEditorValues {
  title: string;
  artist: string;
  lyrics: string;
  linesPerSlide: number;
}

export interface SongEditorSong {
  id: string;
  title: string;
  artist?: string | null;
  lyrics: string;
}

export interface SongEditorView {
  title: string;
  artist: string;
  lyrics: string;
  linesPerSlide: number;
  /** The song's stored background (edit mode), or null: the default look. */
  storedBackground: SongBackgroundPayload | null;
  /** The song's stored text style (edit mode), or null. */
  songStyle: SlideTextStylePayload | null;
  /** The flat index of the slide whose text is being edited, and of the focused slide. */
  editing: number | null;
  focused: number | null;
  saving: boolean;
  slicing: boolean;
  saveError: string | null;
  searchAvailable: boolean;
  searchOpen: boolean;
}

/** The back end's commands (their answers are read here) and the page's services. */
export interface SongEditorDeps {
  /** The page runs inside the application: without it nothing is loaded or previewed. */
  inside: boolean;
  settingsGet(): Promise<unknown>;
  lyricsConfigGet(): Promise<unknown>;
  getSong(id: string): Promise<unknown>;
  getSongTextStyle(songId: string): Promise<unknown>;
  getSongBackground(songId: string): Promise<unknown>;
  previewLyrics(query: { lyrics: string; linesPerSlide: number }): Promise<unknown>;
  autoSliceLyrics(query: { lyrics: string; linesPerSlide: number }): Promise<unknown>;
  confirm(question: string): boolean;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (timer: unknown) => void;
}

/** What the editor's opener does with it. */
export interface SongEditorOpener {
  /** The opener's save; a rejection keeps the editor open and shows its text. */
  onSave: (values: SongEditorValues) => Promise<unknown>;
  onClose: () => void;
}

export interface SongEditorOpening {
  mode: "create" | "edit";
  song?: SongEditorSong;
}

export interface SongEditorController {
  view: () => SongEditorView;
  subscribe: (listener: () => void) => () => void;
  /** The groups of the newest preview answer ([] before the first, and after a failure). */
  preview: () => readonly SlideGroupView[];
  subscribePreview: (listener: () => void) => () => void;
  /** Loads the lines per slide, the search's availability and the song's text style, and asks
   *  for the first preview; the returned function drops what is still on its way. */
  start: () => () => void;
  /** Loads the song's stored background (again whenever the media list changes). */
  loadBackground: () => () => void;
  setTitle: (title: string) => void;
  setArtist: (artist: string) => void;
  setLyrics: (lyrics: string) => void;
  stepLines: (delta: number) => void;
  autoSlice: () => Promise<void>;
  beginSlideEdit: (flat: number) => void;
  /** The slide text popover saved `edited` for the slide at `flat`. */
  saveSlideText: (flat: number, edited: string) => void;
  cancelSlideEdit: () => void;
  focusSlide: (flat: number) => void;
  openSearch: () => void;
  closeSearch: () => void;
  insertMatch: (match: LyricsSearchHitView) => void;
  /** Hands the fields to the opener's save; closes when it succeeds. */
  submit: (opener: SongEditorOpener) => Promise<void>;
  /** Escape in the dialog: with changes since opening it asks before closing and answers true
   *  (the key is taken); without, false. */
  escape: (opener: Pick<SongEditorOpener, "onClose">) => boolean;
}

const songLines = record({
  linesPerSlide: orElse(optional(count), null),
  effectiveLinesPerSlide: count,
});
const settings = record({ maxLinesPerSlide: count });
const lyricsConfig = record({ enabled: flag });
const sliced = record({ lyrics: text, changed: flag });
const previewGroups = listOf(slideGroup);

export const UNSAVED_SONG_QUESTION = "Close the song editor and discard your unsaved changes?";

export function createSongEditorController(
  deps: SongEditorDeps,
  { mode, song }: SongEditorOpening,
): SongEditorController {
  const songId = mode === "edit" ? (song?.id ?? null) : null;
  const listeners = new Set<() => void>();
  const previewListeners = new Set<() => void>();
  let view: SongEditorView = {
    title: song?.title ?? "",
    artist: song?.artist ?? "",
    lyrics: mode === "edit" ? (song?.lyrics ?? "") : NEW_SONG_LYRICS,
    linesPerSlide: DEFAULT_LINES,
    storedBackground: null,
    songStyle: null,
    editing: null,
    focused: null,
    saving: false,
    slicing: false,
    saveError: null,
    searchAvailable: false,
    searchOpen: false,
  };
  const opened = { title: view.title, artist: view.artist, lyrics: view.lyrics };
  let groups: readonly SlideGroupView[] = [];
  let generation = 0;
  // Previews are asked for only between start and stop: an answer that changes the text after
  // the editor closed sends nothing.
  let running = false;

  const showGroups = (answer: readonly SlideGroupView[]) => {
    groups = answer;
    for (const listener of [...previewListeners]) listener();
  };
  const previewer = latestOnly<{ lyrics: string; linesPerSlide: number }, SlideGroupView[]>({
    delayMs: PREVIEW_DEBOUNCE_MS,
    run: async (query) => readOr(await deps.previewLyrics(query), previewGroups) ?? [],
    onAnswer: showGroups,
    onFailure: () => showGroups([]),
    setTimer: deps.setTimer,
    clearTimer: deps.clearTimer,
  });
  const askPreview = () => {
    if (deps.inside && running)
      previewer.ask({ lyrics: view.lyrics, linesPerSlide: view.linesPerSlide });
  };

  /** Every change goes through here; a new text or line count asks for a new preview. */
  const set = (patch: Partial<SongEditorView>) => {
    const before = view;
    view = { ...view, ...patch };
    for (const listener of [...listeners]) listener();
    if (view.lyrics !== before.lyrics || view.linesPerSlide !== before.linesPerSlide) askPreview();
  };

  /** A load's answer is taken only while the start that asked for it is the current one. */
  const whileCurrent = (mine: number, apply: () => void) => {
    if (mine === generation) apply();
  };

  return {
    view: () => view,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    preview: () => groups,
    subscribePreview(listener) {
      previewListeners.add(listener);
      return () => previewListeners.delete(listener);
    },
    start() {
      const mine = ++generation;
      running = true;
      const stop = () => {
        if (mine !== generation) return;
        generation++;
        running = false;
        previewer.cancel();
      };
      if (!deps.inside) return stop;
      // The lines per slide: the general setting, replaced by the song's own value.
      const general = deps
        .settingsGet()
        .then((value) => readOr(value, settings)?.maxLinesPerSlide ?? DEFAULT_LINES)
        .catch(() => DEFAULT_LINES);
      const own = songId
        ? deps
            .getSong(songId)
            .then((value) => {
              const read = readOr(value, songLines);
              return read ? (read.linesPerSlide ?? read.effectiveLinesPerSlide) : null;
            })
            .catch(() => null)
        : Promise.resolve(null);
      void deps
        .lyricsConfigGet()
        .then((value) => readOr(value, lyricsConfig)?.enabled ?? false)
        .catch(() => false)
        .then((enabled) => whileCurrent(mine, () => set({ searchAvailable: enabled })));
      void Promise.all([general, own]).then(([fromSettings, fromSong]) =>
        whileCurrent(mine, () => set({ linesPerSlide: clampLines(fromSong ?? fromSettings) })),
      );
      if (songId) {
        void deps
          .getSongTextStyle(songId)
          .then((value) => readOr(value, slideTextStyle) ?? null)
          .catch(() => null)
          .then((style) => whileCurrent(mine, () => set({ songStyle: style })));
      }
      askPreview();
      return stop;
    },
    loadBackground() {
      let current = true;
      if (deps.inside && songId) {
        void deps
          .getSongBackground(songId)
          .then((value) => readOr(value, songBackground) ?? null)
          .catch(() => null)
          .then((stored) => {
            if (current) set({ storedBackground: stored });
          });
      }
      return () => {
        current = false;
      };
    },
    setTitle: (title) => set({ title }),
    setArtist: (artist) => set({ artist }),
    setLyrics: (lyrics) => set({ lyrics }),
    stepLines: (delta) => set({ linesPerSlide: clampLines(view.linesPerSlide + delta) }),
    async autoSlice() {
      if (!deps.inside || view.slicing) return;
      set({ slicing: true });
      try {
        const query = { lyrics: view.lyrics, linesPerSlide: view.linesPerSlide };
        const answer = readOr(await deps.autoSliceLyrics(query), sliced);
        if (answer && (!answer.changed || deps.confirm(AUTO_SLICE_QUESTION)))
          set({ lyrics: answer.lyrics });
      } catch {
        // a failed re-slice changes nothing
      } finally {
        set({ slicing: false });
      }
    },
    beginSlideEdit: (flat) => set({ editing: flat }),
    saveSlideText(flat, edited) {
      set({ editing: null });
      const at = slideAt(groups, flat);
      if (at) {
        try {
          set({
            lyrics: replaceSlideText(view.lyrics, view.linesPerSlide, at.group, at.slide, edited),
          });
        } catch {
          // the slide is no longer where the preview showed it: the text stays
        }
      }
      set({ focused: flat });
    },
    cancelSlideEdit: () => set({ editing: null }),
    focusSlide: (flat) => set({ focused: flat }),
    openSearch: () => set({ searchOpen: true }),
    closeSearch: () => set({ searchOpen: false }),
    insertMatch(match) {
      const { title, artist, lyrics } = view;
      const fields = insertedFields({ title, artist, lyrics }, match, (q) => deps.confirm(q));
      if (!fields) return;
      set({ ...fields, searchOpen: false });
    },
    async submit({ onSave, onClose }) {
      if (view.saving) return;
      set({ saving: true, saveError: null });
      const { title, artist, lyrics, linesPerSlide } = view;
      try {
        await onSave({ title, artist, lyrics, linesPerSlide });
        onClose();
      } catch (error) {
        // Nothing typed is lost: the editor stays open with its text and says why.
        set({ saveError: errorMessage(error) || "The song could not be saved.", saving: false });
      }
    },
    escape({ onClose }) {
      const { title, artist, lyrics } = view;
      if (title === opened.title && artist === opened.artist && lyrics === opened.lyrics)
        return false;
      if (deps.confirm(UNSAVED_SONG_QUESTION)) onClose();
      return true;
    },
  };
}
