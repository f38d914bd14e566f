// A song's or deck's setlist button: "In Setlist" (shows it there) or "Add".
import { Check, Plus } from "lucide-react";
import type { SongSummaryView } from "../../api/types";

const PILL =
  "inline-flex items-center gap-1 rounded-chip px-2 py-0.5 text-micro font-medium [&_svg]:size-3.5";

export function SetlistButton({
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
