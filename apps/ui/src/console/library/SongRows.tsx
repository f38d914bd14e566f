// The Songs tab's list: one draggable row per song, drawn only where the list is scrolled to
// (a library may hold many thousands).
import { memo, useRef } from "react";
import type { DragEvent } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { Pencil, Trash2 } from "lucide-react";
import type { SongSummaryView } from "../../api/types";
import { IconButton } from "../../controls/IconButton";
import { SONG_ID_DRAG_TYPE } from "../shared/dragTypes";
import { SetlistButton } from "./SetlistButton";

/** Height of one song row in px (the list is drawn in windows of rows of this height). */
export const SONG_ROW_PX = 48;

export interface RowActions {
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

export function SongRows({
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
