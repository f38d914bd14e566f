// The library panel of the console's left column: songs (search as you type, add to
// the setlist, drag to the setlist, edit, delete) and Media & Slides (PowerPoint and
// custom decks, images and videos, their import and selection). It opens the song
// editor, the custom slide deck editor and the media preview. Its state and actions are
// libraryController's; the views here only draw them.
import { useCallback, useMemo } from "react";
import { CloudDownload, FileSliders, ImagePlus, LayoutTemplate, Plus, Search } from "lucide-react";
import type { SongSummaryView } from "../../api/types";
import { IconButton } from "../../controls/IconButton";
import { DeckEditor } from "../deckEditor/DeckEditor";
import { SongEditor } from "../songEditor/SongEditor";
import { YoutubeDialog } from "../youtube/YoutubeDialog";
import { useShow, useShowStore } from "../store/useShow";
import { MediaPreview } from "./MediaPreview";
import { MediaTab } from "./MediaTab";
import { SongRows } from "./SongRows";
import { libraryLists, setlistSongIds } from "./libraryRules";
import type { LibraryPanelState } from "./useLibraryPanel";
import { useLibraryPanel } from "./useLibraryPanel";

export { SONG_ROW_PX } from "./SongRows";

export function LibraryPanel({ onShowInSetlist }: { onShowInSetlist?: (songId: string) => void }) {
  const store = useShowStore();
  const panel = useLibraryPanel();
  const { songs, mediaItems, program, searchQuery } = useShow((s) => ({
    songs: s.songs,
    mediaItems: s.mediaItems,
    program: s.program,
    searchQuery: s.searchQuery,
  }));
  const lists = useMemo(() => libraryLists(songs), [songs]);
  const inSetlist = useMemo(() => setlistSongIds(program), [program]);
  const { addToSetlist: add, edit, removeSong, category } = panel;
  const addToSetlist = useCallback(
    (song: SongSummaryView) => add(song, onShowInSetlist),
    [add, onShowInSetlist],
  );
  const onEdit = useCallback((song: SongSummaryView) => void edit(song), [edit]);
  const tabs = [
    ["songs", `Songs (${lists.songs.length})`],
    ["media", `Media & Slides (${lists.decks.length + mediaItems.length})`],
  ] as const;

  return (
    <section aria-label="Library" className="flex min-h-0 flex-1 flex-col">
      <div className="flex items-center justify-between gap-2 px-3 pt-3">
        <span className="text-micro font-semibold tracking-caps text-fg-2">LIBRARY</span>
        {category === "songs" ? (
          <button
            type="button"
            data-tooltip="Create a new song in Library"
            onClick={() => panel.open({ kind: "song", mode: "create" })}
            className="inline-flex min-h-hit-min items-center gap-1 rounded-pill border border-live/50 bg-live/15 px-3 text-label text-live-fg hover:bg-live/25 [&_svg]:size-4"
          >
            <Plus aria-hidden="true" />
            New Song
          </button>
        ) : (
          <MediaActions panel={panel} />
        )}
      </div>
      <div
        role="tablist"
        aria-label="Library categories"
        className="mx-3 mt-2 flex rounded-control bg-surface-2 p-0.5"
      >
        {tabs.map(([id, label]) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={category === id}
            onClick={() => panel.setCategory(id)}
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
            onEdit={onEdit}
            onDelete={removeSong}
          />
        </>
      ) : (
        <MediaTab
          panel={panel}
          decks={lists.decks}
          media={mediaItems}
          inSetlist={inSetlist}
          onAdd={addToSetlist}
        />
      )}
      <LibraryDialogs panel={panel} />
    </section>
  );
}

/** The Media & Slides tab's header actions: new deck, PowerPoint, YouTube, image or video. */
function MediaActions({ panel }: { panel: LibraryPanelState }) {
  return (
    <div className="flex items-center">
      <IconButton
        label="Create custom slide deck"
        icon={<LayoutTemplate />}
        onClick={() => panel.open({ kind: "deck", deck: null })}
      />
      <IconButton
        label="Import PowerPoint (.pptx)"
        icon={<FileSliders />}
        onClick={() => void panel.importPptx()}
      />
      <IconButton
        label="Download YouTube video"
        icon={<CloudDownload />}
        onClick={() => panel.open({ kind: "youtube" })}
      />
      <IconButton label="Import image or video" icon={<ImagePlus />} onClick={panel.importMedia} />
    </div>
  );
}

function LibraryDialogs({ panel }: { panel: LibraryPanelState }) {
  const { dialog, closeDialog } = panel;
  switch (dialog?.kind) {
    case "song":
      return (
        <SongEditor
          mode={dialog.mode}
          song={dialog.mode === "edit" ? dialog.song : undefined}
          onClose={closeDialog}
          onSave={panel.saveSong}
        />
      );
    case "deck":
      return <DeckEditor deck={dialog.deck} onClose={closeDialog} />;
    case "youtube":
      return <YoutubeDialog onClose={closeDialog} />;
    case "preview":
      return <MediaPreview item={dialog.item} onClose={closeDialog} />;
    default:
      return null;
  }
}
