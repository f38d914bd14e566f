// The Media & Slides tab: the selection bar, the PowerPoint and custom decks, and the images
// and videos as tiles.
import { CheckSquare, FileSliders, ListPlus, Music, Pencil, Square, Trash2 } from "lucide-react";
import type { MediaItemView, SongSummaryView } from "../../api/types";
import { resolveMediaUrl } from "../../api/mediaUrl";
import { IconButton } from "../../controls/IconButton";
import { formatMegabytes } from "../../render/backgrounds";
import { SetlistButton } from "./SetlistButton";
import { everythingSelected, mediaCaption, selectedForDeletion } from "./libraryRules";
import type { LibraryPanelState } from "./useLibraryPanel";

interface MediaTabProps {
  panel: LibraryPanelState;
  decks: readonly SongSummaryView[];
  media: readonly MediaItemView[];
  inSetlist: ReadonlySet<string>;
  onAdd: (song: SongSummaryView) => void;
}

export function MediaTab({ panel, decks, media, inSetlist, onAdd }: MediaTabProps) {
  return (
    <div className="mt-2 flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto px-3 pb-3">
      {decks.length + media.length > 0 ? (
        <SelectionBar panel={panel} decks={decks} media={media} />
      ) : null}
      <DeckSection panel={panel} decks={decks} inSetlist={inSetlist} onAdd={onAdd} />
      <MediaSection panel={panel} media={media} />
    </div>
  );
}

function SelectionBar({ panel, decks, media }: Pick<MediaTabProps, "panel" | "decks" | "media">) {
  const all = everythingSelected(panel.selection, decks, media);
  const chosen = selectedForDeletion(panel.selection, decks, media);
  const selectedCount = chosen.decks.length + chosen.media.length;
  return (
    <div className="flex flex-wrap items-center gap-2">
      <button
        type="button"
        onClick={panel.toggleSelectAll}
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
          onClick={() => void panel.deleteSelected()}
          className="min-h-hit-min rounded-control border border-warn bg-warn-bg px-2 text-label text-warn-fg"
        >
          {`Delete (${selectedCount})`}
        </button>
      ) : null}
      <button
        type="button"
        onClick={() => void panel.deleteAll()}
        className="min-h-hit-min rounded-control px-2 text-label text-fg-2 hover:bg-surface-2"
      >
        Delete all
      </button>
    </div>
  );
}

function DeckSection({
  panel,
  decks,
  inSetlist,
  onAdd,
}: Pick<MediaTabProps, "panel" | "decks" | "inSetlist" | "onAdd">) {
  return (
    <section aria-label="PowerPoint Slides" className="flex flex-col gap-1">
      <h3 className="text-micro font-semibold tracking-caps text-fg-2">{`PowerPoint Slides (${decks.length})`}</h3>
      {decks.length === 0 ? (
        <p className="text-label text-fg-3">
          No PowerPoint decks imported yet. Click the slides icon above to import a .pptx file.
        </p>
      ) : (
        <ul className="flex flex-col gap-1">
          {decks.map((deck) => {
            const picked = panel.selection.decks.has(deck.id);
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
                  onClick={() => panel.toggleDeck(deck.id)}
                  className="[&_svg]:size-4"
                />
                <FileSliders aria-hidden="true" className="size-4 shrink-0 text-fg-3" />
                <span className="min-w-0 flex-1 truncate text-body">{deck.title}</span>
                <SetlistButton song={deck} inSetlist={inSetlist.has(deck.id)} onAdd={onAdd} />
                <IconButton
                  label={`Edit ${deck.title}`}
                  icon={<Pencil />}
                  onClick={() => void panel.edit(deck)}
                  className="opacity-55 group-hover:opacity-100 [&_svg]:size-4"
                />
                <IconButton
                  label={`Delete ${deck.title}`}
                  icon={<Trash2 />}
                  onClick={() => panel.removeSong(deck)}
                  className="text-warn-fg opacity-55 group-hover:opacity-100 [&_svg]:size-4"
                />
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

function MediaSection({ panel, media }: Pick<MediaTabProps, "panel" | "media">) {
  return (
    <section aria-label="Images & Videos" className="flex flex-col gap-1">
      <h3 className="text-micro font-semibold tracking-caps text-fg-2">{`Images & Videos (${media.length})`}</h3>
      {media.length === 0 ? (
        <p className="text-label text-fg-3">No images or videos imported yet.</p>
      ) : (
        <ul className="grid grid-cols-2 gap-2">
          {media.map((item) => (
            <MediaTile
              key={item.id}
              item={item}
              picked={panel.selection.media.has(item.id)}
              panel={panel}
            />
          ))}
        </ul>
      )}
    </section>
  );
}

function MediaTile({
  item,
  picked,
  panel,
}: {
  item: MediaItemView;
  picked: boolean;
  panel: LibraryPanelState;
}) {
  const url = resolveMediaUrl(item.url) ?? undefined;
  return (
    <li
      data-media-id={item.id}
      className={`relative flex flex-col gap-1 rounded-control border p-1 ${picked ? "border-live ring-2 ring-live/40" : "border-line"}`}
    >
      <IconButton
        label={`Select media ${item.id}`}
        aria-pressed={picked}
        icon={picked ? <CheckSquare className="text-live" /> : <Square />}
        onClick={() => panel.toggleMedia(item.id)}
        className="absolute top-1 left-1 z-10 bg-surface-1/70 [&_svg]:size-4"
      />
      <button
        type="button"
        data-tooltip="Preview media"
        aria-label="Preview media"
        onClick={() => panel.open({ kind: "preview", item })}
        className="relative aspect-video overflow-hidden rounded-chip bg-stage"
      >
        {item.kind === "video" ? (
          <video src={url} muted preload="metadata" className="size-full object-cover" />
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
          onClick={() => void panel.addMediaToProgram(item)}
          className="text-live-fg [&_svg]:size-4"
        />
        <IconButton
          label="Delete media"
          icon={<Trash2 />}
          onClick={() => panel.deleteMedia(item)}
          className="text-warn-fg [&_svg]:size-4"
        />
      </div>
    </li>
  );
}
