// The song editor's lyrics column: the caption, the lyrics search's button and hint, the
// lyrics text and the note past the length limit.
import { Search } from "lucide-react";
import { LyricsField } from "./LyricsField";
import { lyricsLimitNote, lyricsPlaceholder } from "./songEditorRules";
import type { SongEditorPanel } from "./useSongEditor";

export function SongLyricsColumn({ editor, width }: { editor: SongEditorPanel; width: number }) {
  const { lyrics, searchAvailable } = editor;
  const limitNote = lyricsLimitNote(lyrics);
  const trimmed = lyrics.trim();
  const showSearchHint = searchAvailable && (trimmed === "" || trimmed === "[Verse 1]");
  return (
    <div className="flex min-h-0 flex-col gap-2" style={{ width: `${width}%` }}>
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
            onClick={editor.openSearch}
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
            onClick={editor.openSearch}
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
        onChange={editor.setLyrics}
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
  );
}
