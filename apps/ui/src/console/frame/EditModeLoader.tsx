// Edit mode: loads the presented song and hands it to the song editor.
import { useEffect, useState } from "react";
import { isInsideShell } from "../../api/client";
import { libraryGetSong } from "../../api/commands";
import type { SongDetailView } from "../../api/types";
import { SongEditorSlot } from "./slots";

type Loaded = { songId: string; song: SongDetailView | null } | null;

export function EditModeLoader({ songId, onBack }: { songId: string; onBack: () => void }) {
  const [loaded, setLoaded] = useState<Loaded>(null);
  useEffect(() => {
    let current = true;
    if (!isInsideShell()) return;
    void libraryGetSong({ id: songId })
      .catch(() => null)
      .then((song) => {
        if (current) setLoaded({ songId, song });
      });
    return () => {
      current = false;
    };
  }, [songId]);

  const failed = !isInsideShell() || (loaded?.songId === songId && loaded.song === null);
  if (failed) {
    return (
      <div className="flex flex-1 flex-col items-center justify-center gap-3">
        <p className="text-label text-fg-2">Could not load this song.</p>
        <button
          type="button"
          onClick={onBack}
          className="min-h-hit-min rounded-control border border-line-strong bg-surface-2 px-4 text-label hover:bg-surface-3"
        >
          Back to Show
        </button>
      </div>
    );
  }
  if (!loaded || loaded.songId !== songId || !loaded.song) {
    return (
      <main
        aria-busy="true"
        aria-label="Loading song editor"
        className="flex flex-1 items-center justify-center"
      >
        <p className="text-label text-fg-3">Loading song…</p>
      </main>
    );
  }
  return <SongEditorSlot song={loaded.song} onClose={onBack} />;
}
