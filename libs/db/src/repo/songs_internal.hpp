// Song reads on an already locked connection, shared by the songs,
// arrangements and programs repositories.
//
// Thread-safety: REQUIRES the connection lock.
#pragma once

#include <string_view>

#include "velto/db/repo/songs.hpp"
#include "velto/db/statement.hpp"

struct sqlite3;

namespace velto::db {

// The columns every song read selects, in the order read_song_row expects.
inline constexpr std::string_view kSongColumns = "id, title, artist, lyrics, lines_per_slide";

// Reads a SongRow from columns first .. first + 4 of the current row.
DbResult<SongRow> read_song_row(const Statement& stmt, int first = 0);

DbResult<SongRow> get_song_locked(sqlite3* connection, std::string_view song_id);

// A song's live slide groups by position (?1: the song id), in the columns
// read_slide_group_row reads.
inline constexpr std::string_view kSongSlideGroupsSql =
    "SELECT id, name, color, kind, position, slide_count FROM slide_groups "
    "WHERE song_id = ?1 AND deleted_at IS NULL ORDER BY position";

// Reads a SlideGroupRow from columns id, name, color, kind, position,
// slide_count (0 .. 5) of the current row.
DbResult<SlideGroupRow> read_slide_group_row(const Statement& stmt);

}  // namespace velto::db
