// Program-entry writes on an already locked connection, used by the songs
// repository inside its own transaction.
//
// Thread-safety: REQUIRES the connection lock.
#pragma once

#include <cstdint>
#include <string_view>

#include "velto/db/error.hpp"

struct sqlite3;

namespace velto::db {

// Soft-deletes every live entry naming the song, in all programs and
// workspaces; no program row is touched. Returns the number of entries.
DbResult<int> delete_program_entries_of_song_locked(sqlite3* connection, std::string_view song_id,
                                                    std::int64_t now);

}  // namespace velto::db
