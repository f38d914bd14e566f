// The run order of the current program: select an entry, take a played entry live
// again, reorder by dragging, add songs dropped from the library, remove entries,
// and apply a saved theme to an entry's song.
import { memo, useRef, useState } from "react";
import type { PointerEvent as ReactPointerEvent } from "react";
import { Check, GripVertical, Palette, Plus, X } from "lucide-react";
import type { LiveSnapshotView, ProgramEntryView, StageThemeView } from "../../api/types";
import { BackgroundSwatch } from "../../controls/BackgroundSwatch";
import { IconButton } from "../../controls/IconButton";
import { useOptionalConsoleMode } from "../shared/ConsoleModeProvider";
import { applyLookToSong, themePreviewBackground } from "../stageLook/themes";
import { useOptionalStageThemes } from "../stageLook/StageThemesProvider";
import { useShow, useShowStore } from "../store/useShow";
import { useReportFailure } from "../useReportFailure";
import type { EntryMarkers } from "./setlistRules";
import {
  DRAG_THRESHOLD_PX,
  dropIndex,
  duplicateDropQuestion,
  entryMarkers,
  reorderedIds,
  rowClickGoesLive,
} from "./setlistRules";
import { useDismiss } from "./useDismiss";
import { SONG_ID_DRAG_TYPE } from "../shared/dragTypes";

/** What a drop of a library song does (on the run order, or on the sidebar's Setlist tab). */
export function useSongDrop(): (event: React.DragEvent) => void {
  const store = useShowStore();
  const report = useReportFailure();
  // Read at the drop, so the views that accept drops do not redraw on every library search.
  return (event) => {
    event.preventDefault();
    const songId = event.dataTransfer.getData(SONG_ID_DRAG_TYPE);
    if (!songId) return;
    const { songs, program } = store.getState();
    const entries = program?.entries ?? [];
    const song = songs.find((s) => s.id === songId);
    if (song && entries.some((entry) => entry.songId === songId)) {
      if (!window.confirm(duplicateDropQuestion(song.title))) return;
    }
    store.addSongToPlaylist(songId).catch(report);
  };
}

interface Drag {
  from: number;
  startY: number;
  dragging: boolean;
  over: number;
}

export function Setlist({ onOpenLibrary }: { onOpenLibrary?: () => void }) {
  const store = useShowStore();
  const report = useReportFailure();
  const mode = useOptionalConsoleMode()?.activeMode ?? "show";
  const { program, live, selectedEntryIndex } = useShow((s) => ({
    program: s.program,
    live: s.live,
    selectedEntryIndex: s.selectedEntryIndex,
  }));
  const [drag, setDrag] = useState<Drag | null>(null);
  const swallowClick = useRef(false);
  const listRef = useRef<HTMLOListElement>(null);
  const entries = program?.entries ?? [];

  const onRowClick = (index: number) => {
    if (swallowClick.current) {
      swallowClick.current = false;
      return;
    }
    if (program && rowClickGoesLive(index, program, live, mode === "themes")) {
      store.goToSlide(index, 0).catch(report);
    } else {
      store.selectEntry(index).catch(report);
    }
  };

  const startDrag = (index: number, event: ReactPointerEvent) => {
    if (entries.length < 2 || event.button !== 0) return;
    if ((event.target as HTMLElement).closest("[data-row-action]")) return;
    const state: Drag = { from: index, startY: event.clientY, dragging: false, over: index };
    setDrag(state);
    const rows = () =>
      [...(listRef.current?.querySelectorAll<HTMLElement>("[data-entry-row]") ?? [])].map((row) => {
        const box = row.getBoundingClientRect();
        return { top: box.top, height: box.height };
      });
    const move = (e: PointerEvent) => {
      if (!state.dragging && Math.abs(e.clientY - state.startY) < DRAG_THRESHOLD_PX) return;
      state.dragging = true;
      swallowClick.current = true;
      state.over = dropIndex(rows(), e.clientY);
      setDrag({ ...state });
    };
    const end = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", end);
      window.removeEventListener("pointercancel", end);
      setDrag(null);
      if (state.dragging && state.over !== state.from) {
        const ids = reorderedIds(
          entries.map((entry) => entry.id),
          state.from,
          state.over,
        );
        store.reorderPlaylist(ids).catch(report);
      }
      // The click that ends the gesture is swallowed, then clicks count again.
      setTimeout(() => (swallowClick.current = false), 0);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", end);
    window.addEventListener("pointercancel", end);
  };

  const onDrop = useSongDrop();

  return (
    <section
      aria-label="Setlist"
      className="flex min-h-0 flex-1 flex-col"
      onDragOver={(e) => e.preventDefault()}
      onDrop={onDrop}
    >
      <div className="flex items-center justify-between px-3 pt-3 pb-2">
        <span className="text-micro font-semibold tracking-caps text-fg-2">Run Order</span>
        {entries.length > 1 ? <span className="text-micro text-fg-3">Drag to reorder</span> : null}
      </div>
      {entries.length === 0 ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-1 px-6 text-center">
          <p className="text-label font-medium text-fg-2">Setlist is empty</p>
          <p className="text-micro text-fg-3">
            Add songs, slides, or media from the Library to build this service.
          </p>
        </div>
      ) : (
        <ol ref={listRef} className="min-h-0 flex-1 overflow-y-auto px-2 pb-2">
          {entries.map((entry, index) => (
            <SetlistRow
              key={entry.id}
              entry={entry}
              index={index}
              markers={entryMarkers(index, program!, live, selectedEntryIndex)}
              drag={drag}
              onPointerDown={startDrag}
              onClick={onRowClick}
              live={live}
            />
          ))}
        </ol>
      )}
      <div className="border-t border-line p-3">
        <button
          type="button"
          onClick={onOpenLibrary}
          className="flex min-h-hit w-full items-center justify-center gap-2 rounded-control bg-live text-label font-semibold text-live-on hover:bg-live-hover"
        >
          <Plus className="size-4" />
          Add from Library
        </button>
      </div>
    </section>
  );
}

interface RowProps {
  entry: ProgramEntryView;
  index: number;
  markers: EntryMarkers;
  drag: Drag | null;
  live: LiveSnapshotView | null;
  onPointerDown: (index: number, event: ReactPointerEvent) => void;
  onClick: (index: number) => void;
}

const SetlistRow = memo(function SetlistRow({
  entry,
  index,
  markers,
  drag,
  onPointerDown,
  onClick,
}: RowProps) {
  const store = useShowStore();
  const report = useReportFailure();
  const themes = useOptionalStageThemes()?.themes ?? [];
  const dragged = drag?.dragging && drag.from === index;
  const target = drag?.dragging && drag.over === index && drag.from !== index;
  const edge = target
    ? drag.over < drag.from
      ? "shadow-[inset_0_2px_0_var(--color-live)]"
      : "shadow-[inset_0_-2px_0_var(--color-live)]"
    : "";
  return (
    <li
      data-entry-row
      onPointerDown={(e) => onPointerDown(index, e)}
      style={{ contentVisibility: "auto", containIntrinsicSize: "auto 2.75rem" }}
      className={`group/row flex min-h-hit items-center gap-1 rounded-control ${markers.selected ? "border-l-4 border-live bg-surface-3" : "border-l-4 border-transparent hover:bg-surface-2"} ${markers.played ? "opacity-60" : ""} ${dragged ? "opacity-50 outline outline-1 outline-live" : ""} ${edge}`}
    >
      <GripVertical aria-hidden="true" className="size-4 shrink-0 cursor-grab text-fg-faint" />
      <button
        type="button"
        aria-current={markers.selected ? true : undefined}
        onClick={() => onClick(index)}
        className="flex min-h-hit min-w-0 flex-1 items-center gap-2 text-left"
      >
        <span className="w-6 shrink-0 text-right text-micro text-fg-3 tabular-nums">
          {markers.played ? <Check aria-label="Played" className="ml-auto size-3.5" /> : index + 1}
        </span>
        {markers.live ? (
          <span
            role="img"
            aria-label="Live"
            data-tooltip="Live on this song"
            className="size-2 shrink-0 rounded-full bg-live"
          />
        ) : null}
        {markers.next ? (
          <span
            role="img"
            aria-label="Next"
            data-tooltip="Next playlist item"
            className="size-2 shrink-0 rounded-full border-2 border-fg-2"
          />
        ) : null}
        <span className="truncate text-label text-fg">{entry.songTitle}</span>
      </button>
      {themes.length > 0 ? (
        <ThemeMenu
          entry={entry}
          themes={themes}
          apply={(theme) => applyLookToSong(store, entry.songId, theme.background, theme.textStyle)}
        />
      ) : null}
      <span data-row-action>
        <IconButton
          label={`Remove ${entry.songTitle} from setlist`}
          icon={<X />}
          className="min-h-8 min-w-8 opacity-0 group-focus-within/row:opacity-100 group-hover/row:opacity-100 [&_svg]:size-4"
          onClick={() => {
            store.removePlaylistEntry(entry.id).catch(report);
          }}
        />
      </span>
    </li>
  );
});

function ThemeMenu({
  entry,
  themes,
  apply,
}: {
  entry: ProgramEntryView;
  themes: readonly StageThemeView[];
  apply: (theme: StageThemeView) => Promise<void>;
}) {
  const [open, setOpen] = useState(false);
  const report = useReportFailure();
  const mediaItems = useShow((s) => s.mediaItems);
  const boxRef = useRef<HTMLSpanElement>(null);
  useDismiss(open, boxRef, () => setOpen(false));
  return (
    <span ref={boxRef} data-row-action className="relative">
      <IconButton
        label={`Apply theme to ${entry.songTitle}`}
        icon={<Palette />}
        aria-expanded={open}
        className="min-h-8 min-w-8 opacity-0 group-focus-within/row:opacity-100 group-hover/row:opacity-100 [&_svg]:size-4"
        onClick={() => setOpen(!open)}
      />
      {open ? (
        <div
          role="menu"
          aria-label={`Themes for ${entry.songTitle}`}
          className="velto-popover-enter absolute top-full right-0 z-50 mt-1 w-60 rounded-card border border-line bg-surface-2 p-2 shadow-xl"
        >
          <p className="mb-1.5 truncate px-1 text-micro text-fg-3">Theme for {entry.songTitle}</p>
          <div className="max-h-[14rem] overflow-y-auto">
            {themes.map((theme) => (
              <button
                key={theme.id}
                type="button"
                role="menuitem"
                onClick={() => {
                  setOpen(false);
                  apply(theme).catch(report);
                }}
                className="flex w-full items-center gap-2 rounded-control p-1.5 text-left text-label hover:bg-surface-3"
              >
                <BackgroundSwatch
                  effective={themePreviewBackground(theme, mediaItems)}
                  className="aspect-video w-12 shrink-0 rounded-chip"
                >
                  <span
                    className="absolute inset-0 flex items-center justify-center text-micro"
                    style={{ color: theme.textStyle.color || "#ffffff" }}
                  >
                    Aa
                  </span>
                </BackgroundSwatch>
                <span className="truncate">{theme.name}</span>
              </button>
            ))}
          </div>
        </div>
      ) : null}
    </span>
  );
}
