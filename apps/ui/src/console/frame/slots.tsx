// The views the frame mounts in its header, left column, centre and output column, one component
// each, so the frame itself stays a layout that knows none of their stores or props.
import type { SongDetailView } from "../../api/types";
import { BiblePanel } from "../bible/BiblePanel";
import { FileMenu } from "../fileMenu/FileMenu";
import { StageLookEditor } from "../stageLook/StageLookEditor";
import { LibraryPanel } from "../library/LibraryPanel";
import { OutputColumn } from "../output/OutputColumn";
import { SongEditor } from "../songEditor/SongEditor";
import { useShowStore } from "../store/useShow";

/** The File menu (add entries, save, export, import program; the walkthrough tour). */
export function FileMenuSlot({ onToggleTour }: { onToggleTour?: () => void }) {
  return (
    <div data-tour="file-menu" className="flex items-center">
      <FileMenu onToggleTour={onToggleTour} />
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
export function OutputColumnSlot() {
  return <OutputColumn />;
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
