// The frame's slots: the places where views that later work fills are mounted.
// Each slot is one component here, so that filling it is one change in one place.
import { useState } from "react";
import { Layers, Share2 } from "lucide-react";
import type { SongDetailView } from "../../api/types";
import { BiblePanel } from "../bible/BiblePanel";
import { NextUpCard } from "../cards/NextUpCard";
import { ScreenOverlaysPanel } from "../overlays/ScreenOverlaysPanel";
import { ShareAudienceDialog } from "../remote/ShareAudienceDialog";
import { StageLookEditor } from "../stageLook/StageLookEditor";
import { LibraryPanel } from "../library/LibraryPanel";
import { SongEditor } from "../songEditor/SongEditor";
import { useShow, useShowStore } from "../store/useShow";

/** The File menu (save, export, import program; the walkthrough tour). */
export function FileMenuSlot() {
  return (
    <div data-tour="file-menu" className="flex items-center">
      <button
        type="button"
        id="console-file-menu-trigger"
        disabled
        className="min-h-hit-min rounded-control px-3 text-label text-fg-3"
      >
        File
      </button>
    </div>
  );
}

/** The library panel of the left column's Library tab. */
export function LibraryPanelSlot({
  onShowInSetlist,
}: {
  onShowInSetlist: (songId: string) => void;
}) {
  return <LibraryPanel onShowInSetlist={onShowInSetlist} />;
}

/** The OUTPUT column: audience preview, live stepping, blackout, output windows. */
export function OutputColumnSlot({ onOpenThemes }: { onOpenThemes: () => void }) {
  void onOpenThemes;
  const cues = useShow((s) => s.live?.cues ?? null);
  const [overlaysOpen, setOverlaysOpen] = useState(false);
  const [shareOpen, setShareOpen] = useState(false);
  return (
    <aside
      aria-label="Output"
      data-tour="output-column"
      className="flex min-h-0 flex-col gap-3 overflow-y-auto p-3"
    >
      <span className="text-micro font-semibold tracking-caps text-fg-2">OUTPUT</span>
      <NextUpCard text={cues?.nextText ?? null} group={cues?.nextGroup} compact />
      <button
        type="button"
        data-tooltip="Logos and text banners over every screen"
        onClick={() => setOverlaysOpen(true)}
        className="flex min-h-hit-min items-center justify-center gap-1.5 rounded-control border border-line bg-surface-2 px-3 text-label text-fg-2 hover:bg-surface-3 hover:text-fg [&_svg]:size-4"
      >
        <Layers aria-hidden="true" />
        Overlays
      </button>
      <button
        type="button"
        data-tooltip="Share Audience view via URL or QR code"
        onClick={() => setShareOpen(true)}
        className="flex min-h-hit-min items-center justify-center gap-1.5 rounded-control border border-line bg-surface-2 px-3 text-label text-fg-2 hover:bg-surface-3 hover:text-fg [&_svg]:size-4"
      >
        <Share2 aria-hidden="true" />
        Share
      </button>
      {overlaysOpen ? <ScreenOverlaysPanel onClose={() => setOverlaysOpen(false)} /> : null}
      {shareOpen ? <ShareAudienceDialog onClose={() => setShareOpen(false)} /> : null}
    </aside>
  );
}

/** The stage-look editor embedded in Themes mode. */
export function ThemesModeSlot({ onPopOut }: { onPopOut: () => void }) {
  return <StageLookEditor variant="embedded" onPopOut={onPopOut} />;
}

/** The Bible mode panel (it owns its id "console-mode-panel"). */
export function BibleModeSlot() {
  return <BiblePanel />;
}

/** The song editor embedded in Edit mode, given the loaded song. */
export function SongEditorSlot({ song, onClose }: { song: SongDetailView; onClose: () => void }) {
  const store = useShowStore();
  return (
    <SongEditor
      mode="edit"
      form="embedded"
      song={song}
      onClose={onClose}
      onSave={(v) => store.updateSong(song.id, v.title, v.artist, v.lyrics, v.linesPerSlide)}
    />
  );
}
