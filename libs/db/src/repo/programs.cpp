#include "repo/programs_internal.hpp"

#include "velto/db/statement.hpp"

namespace velto::db {

DbResult<int> delete_program_entries_of_song_locked(sqlite3* connection, std::string_view song_id,
                                                    std::int64_t now) {
  return execute(connection,
                 "UPDATE program_entries SET deleted_at = ?1, updated_at = ?1 WHERE song_id = ?2 AND deleted_at IS NULL",
                 now, song_id);
}

}  // namespace velto::db
