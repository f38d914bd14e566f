// The program commands: list, open, create, rename, copy and delete programs, add, remove and
// reorder the entries of the program open in the console, and mark it saved.
//
// They keep three things in step: the program open in the console (AppState's current-program
// slot), the setting `current_program_id`, and the program loaded in the live engine. Switching
// the open program (create, open, duplicate, delete of the open one) always runs: library change,
// setting, slot, live engine, result view. Entry removals and reorders re-fit the live engine
// themselves when it holds the open program; an added entry waits for the console's refresh.
// None emits an event: the console reads the live state again itself.
//
// Error texts: "no program" when none is open; library validation and not-found errors as their
// bare message ("program", "program entry", "cannot delete the only saved program"), other
// library errors with their prefix; program_save keeps the prefix of every library error
// ("not found: program"); live engine failures as the engine words them. Nothing is rolled back
// across the steps of a command.
//
// Thread-safety: the bodies run on the main thread, one at a time. The library database lock,
// the current-program lock and the live engine's locks are each held only inside one call or
// while the id is copied or replaced, never two at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "velto/app/commands/glue.hpp"
#include "velto/app/commands/library_commands.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/live/live_engine.hpp"
#include "velto/app/protocol/library_requests.hpp"
#include "velto/app/protocol/program_requests.hpp"
#include "velto/app/protocol/result_views.hpp"
#include "velto/db/database.hpp"
#include "velto/db/error.hpp"

namespace velto::app::commands {

// The id of the program open in the console, copied under its lock; "no program" when none is.
TextResult<std::string> read_current_program_id(AppState& state);

// The program with its live entries in position order and its update time.
db::DbResult<protocol::ProgramView> load_program_view(const db::Database& db,
                                                      const std::string& program_id);

// The same rule as db_error_message.
std::string program_db_error_message(const db::DbError& error);

// Re-fits the live engine when it holds exactly `program_id` (removed entries by their 0-based
// positions before the removal, then the reorder); does nothing when it holds none or another.
TextResult<void> refresh_live_if_current_program(AppState& state, const std::string& program_id,
                                                 std::vector<std::uint64_t> removed_indices,
                                                 std::optional<EntryRelocation> relocation);

// Newest update first, then by title (letter case ignored).
TextResult<std::vector<protocol::ProgramSummaryView>> program_list(AppState& state);
TextResult<protocol::ProgramView> program_get_current(AppState& state);
TextResult<protocol::ProgramView> program_create(AppState& state,
                                                 const protocol::ProgramCreateRequest& request);
TextResult<protocol::ProgramView> program_open(AppState& state,
                                               const protocol::ProgramOpenRequest& request);
// Touches neither the open program nor the live engine.
TextResult<protocol::ProgramView> program_rename(AppState& state,
                                                 const protocol::ProgramRenameRequest& request);
TextResult<protocol::ProgramView> program_duplicate(
    AppState& state, const protocol::ProgramDuplicateRequest& request);
// Deleting another program keeps the open one (and the live engine as it is); deleting the open
// one opens the most recently updated program left and loads it live.
TextResult<protocol::ProgramView> program_delete(AppState& state,
                                                 const protocol::ProgramDeleteRequest& request);
TextResult<protocol::ProgramView> program_add_entry(
    AppState& state, const protocol::AddProgramEntryRequest& request);
// An entry of another program is removed as asked, but the live engine is then re-fitted with
// no removed position: a position of that other program must not move the open program's live
// slide.
TextResult<protocol::ProgramView> program_remove_entry(
    AppState& state, const protocol::RemoveProgramEntryRequest& request);
TextResult<protocol::ProgramView> program_reorder_entries(
    AppState& state, const protocol::ReorderProgramRequest& request);
TextResult<protocol::ProgramSavedView> program_save(AppState& state);

// The rows of the program family (without the package dialogs).
std::span<const CommandRow> program_commands();

}  // namespace velto::app::commands
