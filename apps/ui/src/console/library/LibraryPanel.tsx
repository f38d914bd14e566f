// The library panel of the console's left column: songs (search as you type, add to
// the setlist, drag to the setlist, edit, delete) and Media & Slides (PowerPoint and
// custom decks, images and videos, their import and selection). It opens the song
// editor, the custom slide deck editor and the media preview.
import { memo, useCallback, useMemo, useRef, useState } from "react";
import type { DragEvent } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import {
  Check,
  CheckSquare,
  CloudDownload,
  FileSliders,
  ImagePlus,
  LayoutTemplate,
  ListPlus,
  Music,
  Pencil,
  Plus,
  Search,
  Square,
  Trash2,
  X,
} from "lucide-react";
import { errorMessage, isCancelError } from "../../api/client";
import { libraryGetSong, mediaAddToProgram, mediaImportPptxDialog } from "../../api/commands";
import type { MediaItemView, SongSummaryView } from "../../api/types";
import { resolveMediaUrl } from "../../api/mediaUrl";
import { IconButton } from "../../controls/IconButton";
import { formatMegabytes } from "../../render/backgrounds";
import { DeckEditor } from "../deckEditor/DeckEditor";
import { SONG_ID_DRAG_TYPE } from "../setlist/Setlist";
import { SongEditor } from "../songEditor/SongEditor";
import { YoutubeDialog } from "../youtube/YoutubeDialog";
import type { SongEditorSong } from "../songEditor/SongEditor";
import { logFailure } from "../store/storeCore";
import { useShow, useShowStore } from "../store/useShow";
import { useReportFailure } from "../useReportFailure";
import type { MediaSelection } from "./libraryRules";
import {
  DELETE_MEDIA_QUESTION,
  NO_SELECTION,
  addAgainQuestion,
  deleteAllQuestion,
  deleteDeckQuestion,
  deleteSelectedQuestion,
  deleteSongQuestion,
  everythingSelected,
  libraryLists,
  mediaCaption,
  selectedForDeletion,
  setlistSongIds,
  songKind,
  toggleSelectAll,
  toggled,
} from "./libraryRules";

type Category = "songs" | "media";
type Dialog =
  | { kind: "song"; mode: "create" }
  | { kind: "song"; mode: "edit"; song: SongEditorSong }
  | { kind: "deck"; deck: SongSummaryView | null }
  | { kind: "preview"; item: MediaItemView }
  | { kind: "youtube" }
  | null;

/** Height of one song row in px (the list is drawn in windows of rows of this height). */
export const SONG_ROW_PX = 48;

const PILL =
  "inline-flex items-center gap-1 rounded-chip px-2 py-0.5 text-micro font-medium [&_svg]:size-3.5";

export function LibraryPanel({ onShowInSetlist }: { onShowInSetlist?: (songId: string) => void }) {
  const store = useShowStore();
  const report = useReportFailure();
  const { songs, mediaItems, program, searchQuery, liveSource } = useShow((s) => ({
    songs: s.songs,
    mediaItems: s.mediaItems,
    program: s.program,
    searchQuery: s.searchQuery,
    liveSource: s.live?.background.source ?? null,
  }));
  const [category, setCategory] = useState<Category>("songs");
  const [selection, setSelection] = useState<MediaSelection>(NO_SELECTION);
  const [dialog, setDialog] = useState<Dialog>(null);

  const lists = useMemo(() => libraryLists(songs), [songs]);
  const inSetlist = useMemo(() => setlistSongIds(program), [program]);

  const addToSetlist = useCallback(
    (song: SongSummaryView) => {
      if (inSetlist.has(song.id)) {
        if (onShowInSetlist) {
          onShowInSetlist(song.id);
          return;
        }
        if (!window.confirm(addAgainQuestion(song.title))) return;
      }
      store.addSongToPlaylist(song.id).catch(report);
    },
    [inSetlist, onShowInSetlist, store, report],
  );

  const edit = useCallback(
    (song: SongSummaryView) => {
      if (songKind(song.artist) === "custom") {
        setDialog({ kind: "deck", deck: song });
        return;
      }
      libraryGetSong({ id: song.id })
        .then((detail) => {
          setDialog({
            kind: "song",
            mode: "edit",
            song: { id: song.id, title: song.title, artist: song.artist, lyrics: detail.lyrics },
          });
        })
        .catch(report);
    },
    [report],
  );

  const removeSong = useCallback(
    (song: SongSummaryView) => {
      const question =
        songKind(song.artist) === "song"
          ? deleteSongQuestion(song.title)
          : deleteDeckQuestion(song.title);
      if (!window.confirm(question)) return;
      store.deleteSong(song.id).catch(report);
    },
    [store, report],
  );

  const importPptx = async () => {
    try {
      const song = await mediaImportPptxDialog();
      await store.refreshMediaItems();
      await store.refreshSongs();
      await store.addSongToPlaylist(song.id);
    } catch (error) {
      if (isCancelError(error)) return;
      logFailure("pptx import failed", error);
      store.showToast({
        kind: "error",
        message: `PowerPoint import failed: ${errorMessage(error)}`,
      });
    }
  };

  const addMediaToProgram = async (item: MediaItemView) => {
    try {
      const song = await mediaAddToProgram({ mediaId: item.id, title: null });
      if (liveSource === "override") await store.liveClearBackground();
      await store.refreshSongs();
      await store.addSongToPlaylist(song.id);
    } catch (error) {
      logFailure("add media to program failed", error);
      store.showToast({
        kind: "error",
        message: `Adding to the program failed: ${errorMessage(error)}`,
      });
    }
  };

  const deleteMany = async (decks: string[], media: string[]) => {
    setSelection(NO_SELECTION);
    try {
      for (const id of decks) await store.deleteSong(id);
      for (const id of media) await store.deleteMediaItem(id);
    } catch (error) {
      report(error);
    }
  };

  const songCount = lists.songs.length;
  const mediaCount = lists.decks.length + mediaItems.length;

  return (
    <section aria-label="Library" className="flex min-h-0 flex-1 flex-col">
      <div className="flex items-center justify-between gap-2 px-3 pt-3">
        <span className="text-micro font-semibold tracking-caps text-fg-2">LIBRARY</span>
        {category === "songs" ? (
          <button
            type="button"
            data-tooltip="Create a new song in Library"
            onClick={() => setDialog({ kind: "song", mode: "create" })}
            className="inline-flex min-h-hit-min items-center gap-1 rounded-pill border border-live/50 bg-live/15 px-3 text-label text-live-fg hover:bg-live/25 [&_svg]:size-4"
          >
            <Plus aria-hidden="true" />
            New Song
          </button>
        ) : (
          <div className="flex items-center">
            <IconButton
              label="Create custom slide deck"
              icon={<LayoutTemplate />}
              onClick={() => setDialog({ kind: "deck", deck: null })}
            />
            <IconButton
              label="Import PowerPoint (.pptx)"
              icon={<FileSliders />}
              onClick={() => void importPptx()}
            />
            <IconButton
              label="Download YouTube video"
              icon={<CloudDownload />}
              onClick={() => setDialog({ kind: "youtube" })}
            />
            <IconButton
              label="Import image or video"
              icon={<ImagePlus />}
              onClick={() => void store.importMediaFile().catch(report)}
            />
          </div>
        )}
      </div>
      <div
        role="tablist"
        aria-label="Library categories"
        className="mx-3 mt-2 flex rounded-control bg-surface-2 p-0.5"
      >
        {(
          [
            ["songs", `Songs (${songCount})`],
            ["media", `Media & Slides (${mediaCount})`],
          ] as const
        ).map(([id, label]) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={category === id}
            onClick={() => setCategory(id)}
            className={`flex-1 rounded-chip py-1.5 text-label ${category === id ? "bg-surface-3 text-fg" : "text-fg-3 hover:text-fg"}`}
          >
            {label}
          </button>
        ))}
      </div>
      {category === "songs" ? (
        <>
          <label className="relative mx-3 mt-2 block">
            <span className="sr-only">Search library</span>
            <Search
              aria-hidden="true"
              className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-fg-3"
            />
            <input
              type="search"
              aria-label="Search library"
              placeholder="Search..."
              value={searchQuery}
              onChange={(e) => store.setSearchQuery(e.target.value)}
              className="min-h-hit-min w-full rounded-control border border-line bg-surface-2 pr-3 pl-8 text-body text-fg"
            />
          </label>
          <SongRows
            songs={lists.songs}
            inSetlist={inSetlist}
            onAdd={addToSetlist}
            onEdit={edit}
            onDelete={removeSong}
          />
        </>
      ) : (
        <MediaTab
          decks={lists.decks}
          media={mediaItems}
          inSetlist={inSetlist}
          selection={selection}
          onSelection={setSelection}
          onAdd={addToSetlist}
          onEdit={edit}
          onDeleteDeck={removeSong}
          onDeleteMedia={(item) => {
            if (window.confirm(DELETE_MEDIA_QUESTION)) store.deleteMediaItem(item.id).catch(report);
          }}
          onDeleteSelected={() => {
            const chosen = selectedForDeletion(selection, lists.decks, mediaItems);
            const n = chosen.decks.length + chosen.media.length;
            if (n === 0 || !window.confirm(deleteSelectedQuestion(n))) return;
            void deleteMany(chosen.decks, chosen.media);
          }}
          onDeleteAll={() => {
            const n = lists.decks.length + mediaItems.length;
            if (n === 0 || !window.confirm(deleteAllQuestion(n))) return;
            void deleteMany(
              lists.decks.map((d) => d.id),
              mediaItems.map((m) => m.id),
            );
          }}
          onAddMedia={(item) => void addMediaToProgram(item)}
          onPreview={(item) => setDialog({ kind: "preview", item })}
        />
      )}
      {dialog?.kind === "song" ? (
        <SongEditor
          mode={dialog.mode}
          song={dialog.mode === "edit" ? dialog.song : undefined}
          onClose={() => setDialog(null)}
          onSave={(v) =>
            dialog.mode === "edit"
              ? store.updateSong(dialog.song.id, v.title, v.artist, v.lyrics, v.linesPerSlide)
              : store.createSong(v.title, v.artist, v.lyrics, v.linesPerSlide)
          }
        />
      ) : null}
      {dialog?.kind === "deck" ? (
        <DeckEditor deck={dialog.deck} onClose={() => setDialog(null)} />
      ) : null}
      {dialog?.kind === "youtube" ? <YoutubeDialog onClose={() => setDialog(null)} /> : null}
      {dialog?.kind === "preview" ? (
        <MediaPreview item={dialog.item} onClose={() => setDialog(null)} />
      ) : null}
    </section>
  );
}

function SetlistButton({
  song,
  inSetlist,
  onAdd,
}: {
  song: SongSummaryView;
  inSetlist: boolean;
  onAdd: (song: SongSummaryView) => void;
}) {
  return inSetlist ? (
    <button
      type="button"
      data-tooltip={`Open ${song.title} in Setlist`}
      aria-label={`Open ${song.title} in Setlist`}
      onClick={() => onAdd(song)}
      className={`${PILL} bg-emerald-500/15 text-emerald-300`}
    >
      <Check aria-hidden="true" />
      In Setlist
    </button>
  ) : (
    <button
      type="button"
      data-tooltip={`Add ${song.title} to Setlist`}
      aria-label={`Add ${song.title} to Setlist`}
      onClick={() => onAdd(song)}
      className={`${PILL} bg-live/15 text-live-fg`}
    >
      <Plus aria-hidden="true" />
      Add
    </button>
  );
}

interface RowActions {
  onAdd: (song: SongSummaryView) => void;
  onEdit: (song: SongSummaryView) => void;
  onDelete: (song: SongSummaryView) => void;
}

const SongRow = memo(function SongRow({
  song,
  inSetlist,
  onAdd,
  onEdit,
  onDelete,
}: RowActions & { song: SongSummaryView; inSetlist: boolean }) {
  const onDragStart = (event: DragEvent) => {
    event.dataTransfer.setData(SONG_ID_DRAG_TYPE, song.id);
    event.dataTransfer.effectAllowed = "copy";
  };
  return (
    <div
      draggable
      onDragStart={onDragStart}
      data-song-id={song.id}
      className="group flex h-full items-center gap-2 rounded-control px-2 hover:bg-surface-2"
    >
      <div className="min-w-0 flex-1">
        <div className="truncate text-body text-fg">{song.title}</div>
        {song.artist ? <div className="truncate text-micro text-fg-3">{song.artist}</div> : null}
      </div>
      <SetlistButton song={song} inSetlist={inSetlist} onAdd={onAdd} />
      <IconButton
        label={`Edit ${song.title}`}
        icon={<Pencil />}
        onClick={() => onEdit(song)}
        className="opacity-55 group-hover:opacity-100 [&_svg]:size-4"
      />
      <IconButton
        label={`Delete ${song.title}`}
        icon={<Trash2 />}
        onClick={() => onDelete(song)}
        className="text-warn-fg opacity-55 group-hover:opacity-100 [&_svg]:size-4"
      />
    </div>
  );
});

/** The songs, drawn only where the list is scrolled to (a library may hold many thousands). */
function SongRows({
  songs,
  inSetlist,
  ...actions
}: RowActions & { songs: readonly SongSummaryView[]; inSetlist: ReadonlySet<string> }) {
  const scrollRef = useRef<HTMLDivElement>(null);
  // The virtualizer's functions are read fresh on every render; this list is not memoised.
  // eslint-disable-next-line react-hooks/incompatible-library
  const rows = useVirtualizer({
    count: songs.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => SONG_ROW_PX,
    overscan: 8,
    getItemKey: (index) => songs[index]?.id ?? index,
  });
  return (
    <div
      ref={scrollRef}
      role="list"
      aria-label="Songs"
      data-song-count={songs.length}
      className="mt-2 min-h-0 flex-1 overflow-y-auto px-1.5 pb-2"
    >
      <div className="relative w-full" style={{ height: `${rows.getTotalSize()}px` }}>
        {rows.getVirtualItems().map((row) => {
          const song = songs[row.index];
          return (
            <div
              key={row.key}
              role="listitem"
              className="absolute top-0 left-0 w-full"
              style={{ height: `${row.size}px`, transform: `translateY(${row.start}px)` }}
            >
              <SongRow song={song} inSetlist={inSetlist.has(song.id)} {...actions} />
            </div>
          );
        })}
      </div>
    </div>
  );
}

function MediaTab({
  decks,
  media,
  inSetlist,
  selection,
  onSelection,
  onAdd,
  onEdit,
  onDeleteDeck,
  onDeleteMedia,
  onDeleteSelected,
  onDeleteAll,
  onAddMedia,
  onPreview,
}: {
  decks: readonly SongSummaryView[];
  media: readonly MediaItemView[];
  inSetlist: ReadonlySet<string>;
  selection: MediaSelection;
  onSelection: (selection: MediaSelection) => void;
  onAdd: (song: SongSummaryView) => void;
  onEdit: (song: SongSummaryView) => void;
  onDeleteDeck: (song: SongSummaryView) => void;
  onDeleteMedia: (item: MediaItemView) => void;
  onDeleteSelected: () => void;
  onDeleteAll: () => void;
  onAddMedia: (item: MediaItemView) => void;
  onPreview: (item: MediaItemView) => void;
}) {
  const all = everythingSelected(selection, decks, media);
  const chosen = selectedForDeletion(selection, decks, media);
  const selectedCount = chosen.decks.length + chosen.media.length;
  return (
    <div className="mt-2 flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto px-3 pb-3">
      {decks.length + media.length > 0 ? (
        <div className="flex flex-wrap items-center gap-2">
          <button
            type="button"
            onClick={() => onSelection(toggleSelectAll(selection, decks, media))}
            className="inline-flex min-h-hit-min items-center gap-1 rounded-control px-2 text-label text-fg-2 hover:bg-surface-2 [&_svg]:size-4"
          >
            {all ? (
              <CheckSquare aria-hidden="true" className="text-live" />
            ) : (
              <Square aria-hidden="true" />
            )}
            {all ? "Clear" : "Select all"}
          </button>
          {selectedCount > 0 ? (
            <button
              type="button"
              onClick={onDeleteSelected}
              className="min-h-hit-min rounded-control border border-warn bg-warn-bg px-2 text-label text-warn-fg"
            >
              {`Delete (${selectedCount})`}
            </button>
          ) : null}
          <button
            type="button"
            onClick={onDeleteAll}
            className="min-h-hit-min rounded-control px-2 text-label text-fg-2 hover:bg-surface-2"
          >
            Delete all
          </button>
        </div>
      ) : null}
      <section aria-label="PowerPoint Slides" className="flex flex-col gap-1">
        <h3 className="text-micro font-semibold tracking-caps text-fg-2">{`PowerPoint Slides (${decks.length})`}</h3>
        {decks.length === 0 ? (
          <p className="text-label text-fg-3">
            No PowerPoint decks imported yet. Click the slides icon above to import a .pptx file.
          </p>
        ) : (
          <ul className="flex flex-col gap-1">
            {decks.map((deck) => {
              const picked = selection.decks.has(deck.id);
              return (
                <li
                  key={deck.id}
                  data-song-id={deck.id}
                  className="group flex items-center gap-2 rounded-control px-1 hover:bg-surface-2"
                >
                  <IconButton
                    label={`Select ${deck.title}`}
                    aria-pressed={picked}
                    icon={picked ? <CheckSquare className="text-live" /> : <Square />}
                    onClick={() =>
                      onSelection({ ...selection, decks: toggled(selection.decks, deck.id) })
                    }
                    className="[&_svg]:size-4"
                  />
                  <FileSliders aria-hidden="true" className="size-4 shrink-0 text-fg-3" />
                  <span className="min-w-0 flex-1 truncate text-body">{deck.title}</span>
                  <SetlistButton song={deck} inSetlist={inSetlist.has(deck.id)} onAdd={onAdd} />
                  <IconButton
                    label={`Edit ${deck.title}`}
                    icon={<Pencil />}
                    onClick={() => onEdit(deck)}
                    className="opacity-55 group-hover:opacity-100 [&_svg]:size-4"
                  />
                  <IconButton
                    label={`Delete ${deck.title}`}
                    icon={<Trash2 />}
                    onClick={() => onDeleteDeck(deck)}
                    className="text-warn-fg opacity-55 group-hover:opacity-100 [&_svg]:size-4"
                  />
                </li>
              );
            })}
          </ul>
        )}
      </section>
      <section aria-label="Images & Videos" className="flex flex-col gap-1">
        <h3 className="text-micro font-semibold tracking-caps text-fg-2">{`Images & Videos (${media.length})`}</h3>
        {media.length === 0 ? (
          <p className="text-label text-fg-3">No images or videos imported yet.</p>
        ) : (
          <ul className="grid grid-cols-2 gap-2">
            {media.map((item) => {
              const picked = selection.media.has(item.id);
              const url = resolveMediaUrl(item.url) ?? undefined;
              return (
                <li
                  key={item.id}
                  data-media-id={item.id}
                  className={`relative flex flex-col gap-1 rounded-control border p-1 ${picked ? "border-live ring-2 ring-live/40" : "border-line"}`}
                >
                  <IconButton
                    label={`Select media ${item.id}`}
                    aria-pressed={picked}
                    icon={picked ? <CheckSquare className="text-live" /> : <Square />}
                    onClick={() =>
                      onSelection({ ...selection, media: toggled(selection.media, item.id) })
                    }
                    className="absolute top-1 left-1 z-10 bg-surface-1/70 [&_svg]:size-4"
                  />
                  <button
                    type="button"
                    data-tooltip="Preview media"
                    aria-label="Preview media"
                    onClick={() => onPreview(item)}
                    className="relative aspect-video overflow-hidden rounded-chip bg-stage"
                  >
                    {item.kind === "video" ? (
                      <video
                        src={url}
                        muted
                        preload="metadata"
                        className="size-full object-cover"
                      />
                    ) : item.kind === "audio" ? (
                      <Music aria-hidden="true" className="m-auto size-8 text-fg-3" />
                    ) : (
                      <img src={url} alt="" className="size-full object-cover" />
                    )}
                  </button>
                  <div className="flex items-center gap-1">
                    <span className="min-w-0 flex-1 truncate text-micro text-fg-3">
                      {mediaCaption(item, formatMegabytes(item.bytes))}
                    </span>
                    <IconButton
                      label="Add to program"
                      icon={<ListPlus />}
                      onClick={() => onAddMedia(item)}
                      className="text-live-fg [&_svg]:size-4"
                    />
                    <IconButton
                      label="Delete media"
                      icon={<Trash2 />}
                      onClick={() => onDeleteMedia(item)}
                      className="text-warn-fg [&_svg]:size-4"
                    />
                  </div>
                </li>
              );
            })}
          </ul>
        )}
      </section>
    </div>
  );
}

function MediaPreview({ item, onClose }: { item: MediaItemView; onClose: () => void }) {
  const url = resolveMediaUrl(item.url) ?? undefined;
  return (
    <div
      className="fixed inset-0 z-40 flex items-center justify-center bg-black/80"
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label="Media preview"
        className="relative flex w-full max-w-[48rem] flex-col items-center gap-3 rounded-card bg-surface-1 p-3"
      >
        <IconButton
          label="Close preview"
          icon={<X />}
          onClick={onClose}
          className="absolute top-1 right-1"
          autoFocus
          data-layer-close=""
        />
        {item.kind === "video" ? (
          <video src={url} controls autoPlay className="max-h-[75vh] max-w-full" />
        ) : item.kind === "audio" ? (
          <>
            <Music aria-hidden="true" className="size-16 text-fg-3" />
            <audio src={url} controls autoPlay />
          </>
        ) : (
          <img src={url} alt="Media preview" className="max-h-[75vh] max-w-full object-contain" />
        )}
      </div>
    </div>
  );
}
