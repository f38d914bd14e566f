// Rules of the library panel: which list a song belongs to, what counts as in the
// setlist, the panel's questions, and the deck and media selection.
import type { MediaItemView, ProgramView, SongSummaryView } from "../../api/types";

export type SongKind = "song" | "pptx" | "custom" | "media";

/** A song is told apart from decks and media slides by the exact text of its artist. */
export function songKind(artist: string | null | undefined): SongKind {
  if (artist === "PowerPoint") return "pptx";
  if (artist === "Custom") return "custom";
  if (artist === "Media") return "media";
  return "song";
}

export const isDeck = (song: SongSummaryView) => {
  const kind = songKind(song.artist);
  return kind === "pptx" || kind === "custom";
};

export interface LibraryLists {
  songs: SongSummaryView[];
  decks: SongSummaryView[];
}

/** The Songs tab's rows and the "PowerPoint Slides" rows, in the store's order; media slides in neither. */
export function libraryLists(songs: readonly SongSummaryView[]): LibraryLists {
  const lists: LibraryLists = { songs: [], decks: [] };
  for (const song of songs) {
    const kind = songKind(song.artist);
    if (kind === "song") lists.songs.push(song);
    else if (kind !== "media") lists.decks.push(song);
  }
  return lists;
}

export function setlistSongIds(program: ProgramView | null): ReadonlySet<string> {
  return new Set((program?.entries ?? []).map((entry) => entry.songId));
}

export const quoted = (title: string) => `"${title}"`;

export const addAgainQuestion = (title: string) =>
  `${quoted(title)} is already in the setlist. Add again?`;
export const deleteSongQuestion = (title: string) => `Delete ${quoted(title)} from Library?`;
export const deleteDeckQuestion = (title: string) => `Delete ${quoted(title)}?`;
export const DELETE_MEDIA_QUESTION = "Delete this media item?";
export const deleteSelectedQuestion = (n: number) =>
  `Delete ${n} selected item(s)? This cannot be undone.`;
export const deleteAllQuestion = (n: number) =>
  `Delete ALL ${n} PowerPoint decks and media items? This cannot be undone.`;

export interface MediaSelection {
  decks: ReadonlySet<string>;
  media: ReadonlySet<string>;
}

export const NO_SELECTION: MediaSelection = { decks: new Set(), media: new Set() };

export function everythingSelected(
  selection: MediaSelection,
  decks: readonly SongSummaryView[],
  media: readonly MediaItemView[],
): boolean {
  return (
    decks.length + media.length > 0 &&
    decks.every((deck) => selection.decks.has(deck.id)) &&
    media.every((item) => selection.media.has(item.id))
  );
}

/** "Select all" selects every deck and media item; when all are selected it clears both. */
export function toggleSelectAll(
  selection: MediaSelection,
  decks: readonly SongSummaryView[],
  media: readonly MediaItemView[],
): MediaSelection {
  if (everythingSelected(selection, decks, media)) return NO_SELECTION;
  return { decks: new Set(decks.map((d) => d.id)), media: new Set(media.map((m) => m.id)) };
}

export function toggled(set: ReadonlySet<string>, id: string): ReadonlySet<string> {
  const next = new Set(set);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}

/**
 * What "Delete (n)" removes: the selected ids that are still listed, decks first. Ids of items
 * that left the lists meanwhile (a refresh, a search) are not sent.
 */
export function selectedForDeletion(
  selection: MediaSelection,
  decks: readonly SongSummaryView[],
  media: readonly MediaItemView[],
): { decks: string[]; media: string[] } {
  return {
    decks: decks.filter((d) => selection.decks.has(d.id)).map((d) => d.id),
    media: media.filter((m) => selection.media.has(m.id)).map((m) => m.id),
  };
}

/** The media tile's caption: "{kind} · {size}". */
export function mediaCaption(item: MediaItemView, size: string): string {
  return `${item.kind} · ${size}`;
}
