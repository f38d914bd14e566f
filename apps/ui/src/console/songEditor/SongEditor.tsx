// The song editor: title, author and lyrics beside a live preview of the groups and
// slides the back end makes of them. A dialog (new song, edit from the library) or
// the console's Edit mode panel. It hands what was typed to its opener's save
// action; a failed save keeps the editor open with the text and shows the error.
import { startTransition, useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { FormEvent, KeyboardEvent, PointerEvent as ReactPointerEvent } from "react";
import { Maximize2, Minimize2, Minus, Plus, Scissors, Search } from "lucide-react";
import { errorMessage, isInsideShell } from "../../api/client";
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
import { DialogResizeGrips } from "../../controls/DialogResizeGrips";
import type { ResizeAxes } from "../../controls/DialogResizeGrips";
import { IconButton } from "../../controls/IconButton";
import { ResizeHandle } from "../../controls/ResizeHandle";
import { followDrag } from "../../controls/followDrag";
import {
  defaultEffectiveBackground,
  effectiveBackgroundFor,
  mediaKindOf,
} from "../../render/backgrounds";
import { defaultSlideTextStyle } from "../../render/textStyle";
import { LyricsSearchDialog } from "../lyricsSearch/LyricsSearchDialog";
import { insertedFields } from "../lyricsSearch/lyricsSearchRules";
import { songBackground } from "../store/checks";
import { replaceSlideText } from "../store/replaceSlideText";
import { AUTO_SLICE_QUESTION } from "../store/songOps";
import { useShow, useShowStore } from "../store/useShow";
import { LyricsField } from "./LyricsField";
import { PreviewGroups } from "./PreviewGroups";
import { latestOnly } from "./latestOnly";
import {
  DEFAULT_LINES,
  FOCUSABLE,
  MAX_LINES,
  MIN_LINES,
  NEW_SONG_LYRICS,
  PREVIEW_DEBOUNCE_MS,
  SPLIT_MAX,
  SPLIT_MIN,
  clampLines,
  draggedSize,
  lyricsLimitNote,
  lyricsPlaceholder,
  maximizedSize,
  nudgedSplit,
  readGeometry,
  slideAt,
  splitAt,
  storeMaximized,
  storeSize,
  storeSplit,
  storeThumb,
  trapTarget,
} from "./songEditorRules";
import type { Size } from "./songEditorRules";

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

export interface SongEditorProps {
  mode: "create" | "edit";
  /** The song being edited (edit mode). */
  song?: SongEditorSong;
  form?: "dialog" | "embedded";
  /** The opener's save; a rejection keeps the editor open and shows its text. */
  onSave: (values: SongEditorValues) => Promise<unknown>;
  onClose: () => void;
}

export const UNSAVED_SONG_QUESTION = "Close the song editor and discard your unsaved changes?";

const viewport = () =>
  typeof window === "undefined" ? null : { width: window.innerWidth, height: window.innerHeight };

export function SongEditor({ mode, song, form = "dialog", onSave, onClose }: SongEditorProps) {
  const store = useShowStore();
  const { mediaItems, liveStyle } = useShow((s) => ({
    mediaItems: s.mediaItems,
    liveStyle: s.live?.textStyle.style ?? null,
  }));
  const inside = isInsideShell();
  const songId = mode === "edit" ? (song?.id ?? null) : null;

  const [title, setTitle] = useState(song?.title ?? "");
  const [artist, setArtist] = useState(song?.artist ?? "");
  const [lyrics, setLyrics] = useState(mode === "edit" ? (song?.lyrics ?? "") : NEW_SONG_LYRICS);
  const [opened] = useState(() => ({ title, artist, lyrics }));
  const [lines, setLines] = useState(DEFAULT_LINES);
  const [groups, setGroups] = useState<SlideGroupView[]>([]);
  const [storedBackground, setStoredBackground] = useState<ReturnType<
    typeof songBackground
  > | null>(null);
  const [songStyle, setSongStyle] = useState<SlideTextStylePayload | null>(null);
  const [editing, setEditing] = useState<number | null>(null);
  const [focused, setFocused] = useState<number | null>(null);
  const [saving, setSaving] = useState(false);
  const [slicing, setSlicing] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const [searchAvailable, setSearchAvailable] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);
  const [geometry, setGeometry] = useState(() => readGeometry(viewport()));
  const [view, setView] = useState(viewport);
  const editorRef = useRef<HTMLElement>(null);
  const rowRef = useRef<HTMLDivElement>(null);

  // Loading: the lines per slide from the settings, then the song's own value, its look.
  useEffect(() => {
    if (!inside) return;
    let current = true;
    const fromSettings = settingsGet()
      .then((value) => value.maxLinesPerSlide)
      .catch(() => DEFAULT_LINES);
    const fromSong = songId
      ? libraryGetSong({ id: songId })
          .then((song) => song.linesPerSlide ?? song.effectiveLinesPerSlide)
          .catch(() => null)
      : Promise.resolve(null);
    lyricsConfigGet()
      .then((config) => current && setSearchAvailable(config.enabled))
      .catch(() => current && setSearchAvailable(false));
    void Promise.all([fromSettings, fromSong]).then(([general, own]) => {
      if (current) setLines(clampLines(own ?? general));
    });
    if (songId) {
      libraryGetSongTextStyle({ songId })
        .then((style) => current && setSongStyle(style))
        .catch(() => current && setSongStyle(null));
    }
    return () => {
      current = false;
    };
  }, [inside, songId]);

  // The song's stored background, again whenever the media list changes.
  useEffect(() => {
    if (!inside || !songId) return;
    let current = true;
    libraryGetSongBackground({ songId })
      .then((stored) => current && setStoredBackground(stored))
      .catch(() => current && setStoredBackground(null));
    return () => {
      current = false;
    };
  }, [inside, songId, mediaItems]);

  const background: EffectiveBackgroundView = useMemo(
    () =>
      storedBackground
        ? effectiveBackgroundFor(storedBackground, "song", mediaItems)
        : defaultEffectiveBackground,
    [storedBackground, mediaItems],
  );
  const mediaKind = mediaKindOf(background, store.mediaKindForId) ?? null;
  const textStyle = liveStyle ?? songStyle ?? defaultSlideTextStyle;

  // The preview: 250 ms after the last change; only the newest request's answer is taken. It
  // is drawn as a transition, so a key typed meanwhile shows first.
  const preview = useMemo(
    () =>
      latestOnly<{ lyrics: string; linesPerSlide: number }, SlideGroupView[]>({
        delayMs: PREVIEW_DEBOUNCE_MS,
        run: (query) => libraryPreviewLyrics(query),
        onAnswer: (answer) => startTransition(() => setGroups(answer)),
        onFailure: () => startTransition(() => setGroups([])),
      }),
    [],
  );
  useEffect(() => () => preview.cancel(), [preview]);
  useEffect(() => {
    if (inside) preview.ask({ lyrics, linesPerSlide: lines });
  }, [inside, preview, lyrics, lines]);

  useEffect(() => {
    const onResize = () => setView(viewport());
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);

  const autoSlice = async () => {
    if (!inside || slicing) return;
    setSlicing(true);
    try {
      const answer = await libraryAutoSliceLyrics({ lyrics, linesPerSlide: lines });
      if (!answer.changed || window.confirm(AUTO_SLICE_QUESTION)) setLyrics(answer.lyrics);
    } catch {
      // a failed re-slice changes nothing
    } finally {
      setSlicing(false);
    }
  };

  // The preview's callbacks stay the same function while the operator types.
  const latest = useRef({ groups, lyrics, lines });
  useEffect(() => {
    latest.current = { groups, lyrics, lines };
  });
  const saveSlideText = useCallback((flat: number, edited: string) => {
    setEditing(null);
    const { groups: shown, lyrics: text, lines: perSlide } = latest.current;
    const at = slideAt(shown, flat);
    if (at) {
      try {
        setLyrics(replaceSlideText(text, perSlide, at.group, at.slide, edited));
      } catch {
        // the slide is no longer where the preview showed it: the text stays
      }
    }
    setFocused(flat);
  }, []);
  const cancelSlideEdit = useCallback(() => setEditing(null), []);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    setSaving(true);
    setSaveError(null);
    try {
      await onSave({ title, artist, lyrics, linesPerSlide: lines });
      onClose();
    } catch (error) {
      // Nothing typed is lost: the editor stays open with its text and says why.
      setSaveError(errorMessage(error) || "The song could not be saved.");
      setSaving(false);
    }
  };

  // ---- geometry ----------------------------------------------------------------------
  const dialog = form === "dialog";
  const size: Size = geometry.maximized && view ? maximizedSize(view) : geometry.size;
  const setMaximized = (on: boolean) => {
    storeMaximized(on);
    if (!on) storeSize(geometry.size);
    setGeometry((g) => ({ ...g, maximized: on }));
  };
  const startResize = (axes: ResizeAxes) => (e: ReactPointerEvent) => {
    const start = size;
    let latest = start;
    const following = followDrag(
      e,
      (dx, dy) => {
        latest = draggedSize(start, dx, dy, axes);
        setGeometry((g) => ({ ...g, maximized: false, size: latest }));
      },
      () => storeSize(latest),
    );
    if (following && geometry.maximized) storeMaximized(false);
  };
  const startSplit = (e: ReactPointerEvent) => {
    const row = rowRef.current;
    if (!row) return;
    const rect = row.getBoundingClientRect();
    const x0 = e.clientX;
    let latest = geometry.split;
    followDrag(
      e,
      (dx) => {
        latest = splitAt(x0 + dx, rect.left, rect.width);
        setGeometry((g) => ({ ...g, split: latest }));
      },
      () => storeSplit(latest),
    );
  };
  const setSplit = (split: number) => {
    storeSplit(split);
    setGeometry((g) => ({ ...g, split }));
  };

  const insertMatch = (match: Parameters<typeof insertedFields>[1]) => {
    const fields = insertedFields({ title, artist, lyrics }, match, (q) => window.confirm(q));
    if (!fields) return;
    setLyrics(fields.lyrics);
    setTitle(fields.title);
    setArtist(fields.artist);
    setSearchOpen(false);
  };
  const limitNote = lyricsLimitNote(lyrics);
  const trimmedLyrics = lyrics.trim();
  const showSearchHint = searchAvailable && (trimmedLyrics === "" || trimmedLyrics === "[Verse 1]");

  const onKeyDown = (event: KeyboardEvent) => {
    // While the lyrics search is open, focus is its own.
    if (searchOpen) return;
    // Escape closes the dialog as Cancel does, but a hurried Escape never throws away what was
    // typed without asking.
    if (
      event.key === "Escape" &&
      dialog &&
      editorRef.current?.contains(event.target as Node) &&
      (title !== opened.title || artist !== opened.artist || lyrics !== opened.lyrics)
    ) {
      event.preventDefault();
      if (window.confirm(UNSAVED_SONG_QUESTION)) onClose();
      return;
    }
    // Keys typed in the slide text popover (drawn outside the editor) are its own.
    if (event.key !== "Tab" || !editorRef.current?.contains(event.target as Node)) return;
    const items = [...editorRef.current.querySelectorAll<HTMLElement>(FOCUSABLE)];
    const target = trapTarget(items, document.activeElement as HTMLElement | null, event.shiftKey);
    if (target) {
      event.preventDefault();
      target.focus();
    }
  };

  const editor = (
    <section
      ref={editorRef}
      aria-labelledby="song-dialog-title"
      onKeyDown={onKeyDown}
      {...(dialog ? { role: "dialog", "aria-modal": true } : {})}
      className={`relative flex min-h-0 flex-col gap-3 bg-surface-1 p-4 ${dialog ? "rounded-sheet border border-line-strong shadow-pop" : "flex-1"}`}
      style={
        dialog
          ? {
              width: `min(${size.width}px, calc(100vw - 2rem))`,
              height: `min(${size.height}px, calc(100vh - 2rem))`,
            }
          : undefined
      }
    >
      <form onSubmit={(e) => void submit(e)} className="flex min-h-0 flex-1 flex-col gap-3">
        <div className="flex items-center justify-between gap-2">
          <h2 id="song-dialog-title" className="text-title font-semibold">
            {mode === "create" ? "New song" : "Edit song"}
          </h2>
          {dialog ? (
            <IconButton
              label={geometry.maximized ? "Restore song dialog size" : "Maximize song dialog"}
              icon={geometry.maximized ? <Minimize2 /> : <Maximize2 />}
              onClick={() => setMaximized(!geometry.maximized)}
            />
          ) : null}
        </div>
        <div className="grid gap-3 min-[40rem]:grid-cols-2">
          <label className="flex flex-col gap-1 text-label text-fg-2">
            Title
            <input
              id="song-title"
              required
              maxLength={200}
              placeholder="Song title"
              value={title}
              onChange={(e) => setTitle(e.target.value)}
              className="min-h-hit-min rounded-control border border-line bg-surface-2 px-3 text-body text-fg"
            />
          </label>
          <label className="flex flex-col gap-1 text-label text-fg-2">
            Author
            <input
              id="song-artist"
              maxLength={200}
              placeholder="Artist or author (optional)"
              value={artist}
              onChange={(e) => setArtist(e.target.value)}
              className="min-h-hit-min rounded-control border border-line bg-surface-2 px-3 text-body text-fg"
            />
          </label>
        </div>
        <div ref={rowRef} className="flex min-h-0 flex-1">
          <div className="flex min-h-0 flex-col gap-2" style={{ width: `${geometry.split}%` }}>
            <div className="flex items-center justify-between gap-2">
              <label
                id="song-lyrics-label"
                htmlFor="song-lyrics"
                onClick={() => document.getElementById("song-lyrics")?.focus()}
                className="text-label text-fg-2"
              >
                Lyrics
              </label>
              {searchAvailable ? (
                <button
                  type="button"
                  data-tooltip="Search online for songs and auto-fill lyrics"
                  onClick={() => setSearchOpen(true)}
                  className="inline-flex min-h-hit-min items-center gap-1.5 rounded-control border border-live/50 bg-live/15 px-2.5 text-label text-live-fg hover:bg-live/25 [&_svg]:size-4"
                >
                  <Search aria-hidden="true" />
                  Search songs &amp; lyrics
                </button>
              ) : null}
            </div>
            {showSearchHint ? (
              <p className="flex flex-wrap items-center gap-1 rounded-control border border-line bg-surface-2 px-3 py-1.5 text-label text-fg-2">
                Search online by title or artist to fetch lyrics automatically.
                <button
                  type="button"
                  onClick={() => setSearchOpen(true)}
                  className="text-live-fg underline-offset-2 hover:underline"
                >
                  Find lyrics →
                </button>
              </p>
            ) : null}
            <LyricsField
              id="song-lyrics"
              labelledBy="song-lyrics-label"
              value={lyrics}
              placeholder={lyricsPlaceholder(searchAvailable)}
              onChange={setLyrics}
              invalid={Boolean(limitNote)}
              describedBy={limitNote ? "song-lyrics-limit" : undefined}
              className={`min-h-40 flex-1 overflow-hidden rounded-control border bg-surface-2 p-3 font-mono text-body text-fg ${limitNote ? "border-warn-fg" : "border-line"}`}
            />
            {limitNote ? (
              <p
                id="song-lyrics-limit"
                className="rounded-control bg-warn-bg px-3 py-1.5 text-label text-warn-fg"
              >
                {limitNote}
              </p>
            ) : null}
          </div>
          <ResizeHandle
            label="Resize lyrics and preview columns"
            value={Math.round(geometry.split)}
            min={SPLIT_MIN}
            max={SPLIT_MAX}
            onDragStart={startSplit}
            onNudge={(d) => setSplit(nudgedSplit(geometry.split, d))}
            onReset={() => setSplit(50)}
          />
          <div
            role="region"
            aria-label="Live slide preview"
            tabIndex={0}
            onKeyDown={(e) => {
              if (
                e.key === "Enter" &&
                editing === null &&
                focused !== null &&
                e.target !== e.currentTarget
              ) {
                e.preventDefault();
                setEditing(focused);
              }
            }}
            className="flex min-h-0 min-w-0 flex-1 flex-col gap-2"
          >
            <div className="flex flex-wrap items-center justify-between gap-2">
              <span className="text-label text-fg-2">Live slide preview</span>
              <input
                type="range"
                min={0}
                max={100}
                aria-label="Preview thumbnail size"
                title="Preview thumbnail size"
                value={geometry.thumb}
                onChange={(e) => {
                  const thumb = Number(e.target.value);
                  storeThumb(thumb);
                  setGeometry((g) => ({ ...g, thumb }));
                }}
                className="w-24"
              />
              <div role="group" aria-label="Lines per slide" className="flex items-center gap-1">
                <span className="hidden text-label text-fg-3 min-[40rem]:inline">Lines</span>
                <IconButton
                  label="Fewer lines per slide"
                  icon={<Minus />}
                  disabled={lines <= MIN_LINES || slicing}
                  onClick={() => setLines((n) => clampLines(n - 1))}
                />
                <span aria-live="polite" className="min-w-6 text-center text-body tabular-nums">
                  {lines}
                </span>
                <IconButton
                  label="More lines per slide"
                  icon={<Plus />}
                  disabled={lines >= MAX_LINES || slicing}
                  onClick={() => setLines((n) => clampLines(n + 1))}
                />
                <IconButton
                  label="Auto slice"
                  icon={<Scissors />}
                  disabled={slicing}
                  onClick={() => void autoSlice()}
                  className="border border-live/60 bg-live/15"
                />
              </div>
            </div>
            <PreviewGroups
              groups={groups}
              thumb={geometry.thumb}
              background={background}
              textStyle={textStyle}
              mediaKind={mediaKind}
              editing={editing}
              focused={focused}
              onBeginEdit={setEditing}
              onSaveEdit={saveSlideText}
              onCancelEdit={cancelSlideEdit}
              onFocus={setFocused}
            />
          </div>
        </div>
        {saveError ? (
          <p role="alert" className="rounded-control bg-warn-bg px-3 py-2 text-label text-warn-fg">
            {saveError}
          </p>
        ) : null}
        <div className="flex justify-end gap-2">
          <button
            type="button"
            onClick={onClose}
            {...(dialog ? { "data-layer-close": "" } : {})}
            className="min-h-hit-min rounded-control border border-line-strong bg-surface-2 px-4 text-label hover:bg-surface-3"
          >
            {dialog ? "Cancel" : "Back to Show"}
          </button>
          <button
            type="submit"
            disabled={saving}
            className="min-h-hit-min rounded-control bg-live px-4 text-label font-semibold text-live-on disabled:opacity-50"
          >
            {mode === "create" ? "Create" : "Save"}
          </button>
        </div>
      </form>
      {dialog && !geometry.maximized ? <DialogResizeGrips onStart={startResize} /> : null}
    </section>
  );

  const search = searchOpen ? (
    <LyricsSearchDialog
      initialTitle={title}
      initialArtist={artist}
      onInsert={insertMatch}
      onClose={() => setSearchOpen(false)}
    />
  ) : null;
  if (!dialog) {
    return (
      <>
        {editor}
        {search}
      </>
    );
  }
  return (
    <div className="fixed inset-0 z-40 flex items-center justify-center bg-surface-0/70">
      {editor}
      {search}
    </div>
  );
}
