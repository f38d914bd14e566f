// The stored live-state row: the single row (id 1) of table `live_state` that
// lets the live output survive a restart.
//
// Not stored: the scripture run and the two counts (entry_count,
// slide_count), rebuilt from the program on load. `seq` is an unsigned 64-bit
// counter kept in SQLite's signed 64-bit integer by its bit pattern (the
// largest value is stored as -1). The four indices are stored as their low 32
// bits, signed. A stored override that does not read is dropped silently.
//
// Thread-safety: each function holds the connection lock only for its own
// statement. Safe from any thread; the row holds whatever was written last.
#pragma once

#include <optional>
#include <string>

#include "velto/core/live.hpp"
#include "velto/db/database.hpp"
#include "velto/db/error.hpp"
#include "velto/db/statement.hpp"

namespace velto::db {

// The stored state; when there is no row yet, the default state, which is
// saved (without a program id) before it is returned.
DbResult<core::LiveState> load_live_state(const Database& db);

// Writes the whole row. The stored program id is `program_id`, not the
// state's own field.
DbResult<void> save_live_state(const Database& db, const std::optional<std::string>& program_id,
                               const core::LiveState& state);

// Maps one row of the read statement (program_id, entry_index, slide_index,
// next_entry_index, next_slide_index, blackout, slide_cleared, media_cleared,
// background_override_json, text_override_json, seq, live_entry_id,
// next_entry_id) to a state.
DbResult<core::LiveState> read_live_state_row(const Statement& stmt);

}  // namespace velto::db
