/*
 * Implements the program commands: list, create, open, rename, duplicate, delete, edit entries and
 * save. Which program is open is held in a stored setting and in a slot of `AppState`, and the
 * live engine holds a loaded program of its own; `switch_to` moves all three together. Removing or
 * reordering entries writes to the database first and then refreshes the live engine if it has
 * that program loaded. Commands stop at the first failing step and return its error as text, so
 * the order of the steps decides what has already changed by then.
 */
#include "velto/app/commands/program_commands.hpp"

#include <algorithm>
#include <utility>

#include "velto/db/repo/programs.hpp"

namespace velto::app::commands {
namespace {

using protocol::ProgramView;

// A value passes through untouched; only an error is rewritten, from a database error to text.
template <class T>
TextResult<T> worded(db::DbResult<T>&& r) {
  return velto::map_error(std::move(r), program_db_error_message);
}

// Makes `program_id` the program open in the console: setting, slot, then the live engine.
TextResult<ProgramView> switch_to(AppState& state, const std::string& program_id) {
  // The stored setting goes first because this write can fail: in that case the slot and the live
  // engine still hold the earlier program. A failure of the live load further down comes after the
  // setting and the slot have moved.
  VELTO_TRY_VOID(worded(db::set_current_program(state.db, program_id)));
  state.set_current_program(program_id);
  VELTO_TRY_VOID(load_live_program(state.live, state.db, program_id));
  return worded(load_program_view(state.db, program_id));
}

}  // namespace

// Asks the slot in memory, not the stored setting. With an empty slot, each command that begins
// with this call ends with "no program" before it touches the database.
TextResult<std::string> read_current_program_id(AppState& state) {
  std::optional<std::string> current = state.current_program();
  if (!current) return velto::unexpected(std::string("no program"));
  return *current;
}

db::DbResult<ProgramView> load_program_view(const db::Database& db, const std::string& program_id) {
  VELTO_TRY(db::ProgramWithEntries loaded, db::load_program(db, program_id));
  VELTO_TRY(const std::int64_t updated_at, db::get_program_updated_at(db, program_id));
  // The strings are moved out of `loaded`, so its program's id and title must not be read after
  // this line. Its entries are still whole and are moved from one by one in the loop.
  ProgramView view{std::move(loaded.program.id), std::move(loaded.program.title), updated_at, {}};
  view.entries.reserve(loaded.entries.size());
  for (db::ProgramEntryRow& entry : loaded.entries) {
    view.entries.push_back(protocol::ProgramEntryView{
        std::move(entry.id), entry.position, std::move(entry.song_id), std::move(entry.song_title),
        std::move(entry.song_artist), static_cast<std::uint64_t>(entry.slide_count)});
  }
  return view;
}

std::string program_db_error_message(const db::DbError& error) { return db_error_message(error); }

// Brings the live engine in line with an edit already written to the database. `removed_indices`
// and `relocation` describe what the edit did to the entries; a removal fills the first, a reorder
// the second.
TextResult<void> refresh_live_if_current_program(AppState& state, const std::string& program_id,
                                                 std::vector<std::uint64_t> removed_indices,
                                                 std::optional<EntryRelocation> relocation) {
  VELTO_TRY(const std::optional<std::string> live, live_program_id(state.live));
  // An empty optional compares unequal to a string, so having no live program ends here too, as a
  // success. The test uses the live engine's own program id, not the slot.
  if (live != program_id) return {};
  return refresh_live_program(state.live, state.db, program_id, std::move(removed_indices),
                              std::move(relocation));
}

TextResult<std::vector<protocol::ProgramSummaryView>> program_list(AppState& state) {
  VELTO_TRY(const std::vector<db::ProgramSummaryRow> rows,
            worded(db::list_programs(state.db, state.workspace_id)));
  std::vector<protocol::ProgramSummaryView> out;
  out.reserve(rows.size());
  for (const db::ProgramSummaryRow& row : rows) {
    out.push_back(protocol::ProgramSummaryView{row.id, row.title, row.updated_at,
                                               static_cast<std::uint64_t>(row.entry_count)});
  }
  return out;
}

TextResult<ProgramView> program_get_current(AppState& state) {
  VELTO_TRY(const std::string program_id, read_current_program_id(state));
  return worded(load_program_view(state.db, program_id));
}

TextResult<ProgramView> program_create(AppState& state,
                                       const protocol::ProgramCreateRequest& request) {
  VELTO_TRY(const db::ProgramRow created,
            worded(db::create_program(state.db, state.workspace_id, request.title)));
  return switch_to(state, created.id);
}

TextResult<ProgramView> program_open(AppState& state, const protocol::ProgramOpenRequest& request) {
  // Looking the program up first means that a failed lookup ends the command before the setting,
  // the slot or the live engine changes.
  VELTO_TRY(const db::ProgramRow program, worded(db::get_program(state.db, request.programId)));
  return switch_to(state, program.id);
}

TextResult<ProgramView> program_rename(AppState& state,
                                       const protocol::ProgramRenameRequest& request) {
  VELTO_TRY_VOID(worded(db::rename_program(state.db, request.programId, request.title)));
  // The view shows the renamed program, which need not be the open one; the slot stays as it is.
  return worded(load_program_view(state.db, request.programId));
}

TextResult<ProgramView> program_duplicate(AppState& state,
                                          const protocol::ProgramDuplicateRequest& request) {
  VELTO_TRY(const db::ProgramRow copy,
            worded(db::duplicate_program(state.db, state.workspace_id, request.programId)));
  // The copy becomes the open program, not the one it was made from.
  return switch_to(state, copy.id);
}

TextResult<ProgramView> program_delete(AppState& state,
                                       const protocol::ProgramDeleteRequest& request) {
  // An open program is required even when a different one is to be deleted, because its id is the
  // fallback for `next`.
  VELTO_TRY(const std::string current, read_current_program_id(state));
  VELTO_TRY_VOID(worded(db::delete_program(state.db, state.workspace_id, request.programId)));
  const bool deleted_current = current == request.programId;
  // With "a" open, deleting "b" leaves `next` at "a". Deleting "a" replaces it with the
  // workspace's first program, asked for after the delete so that it comes from what remains.
  std::string next = current;
  if (deleted_current) {
    VELTO_TRY(const db::ProgramRow first, worded(db::first_program(state.db, state.workspace_id)));
    next = first.id;
  }
  // Runs in both cases; when the open program survived, this writes the same id again.
  VELTO_TRY_VOID(worded(db::set_current_program(state.db, next)));
  state.set_current_program(next);
  // Loading is skipped when the open program survived, so deleting another program doesn't load
  // the live one anew.
  if (deleted_current) VELTO_TRY_VOID(load_live_program(state.live, state.db, next));
  return worded(load_program_view(state.db, next));
}

TextResult<ProgramView> program_add_entry(AppState& state,
                                          const protocol::AddProgramEntryRequest& request) {
  VELTO_TRY(const std::string program_id, read_current_program_id(state));
  // The request names only the song; the program that receives it is the one in the slot.
  VELTO_TRY_VOID(worded(db::add_program_entry(state.db, program_id, state.workspace_id,
                                              request.songId, std::nullopt)));
  return program_get_current(state);
}

TextResult<ProgramView> program_remove_entry(AppState& state,
                                             const protocol::RemoveProgramEntryRequest& request) {
  VELTO_TRY(const std::string program_id, read_current_program_id(state));
  // Whether the entry belongs to the open program decides whether its position means anything
  // to the live state of that program.
  VELTO_TRY(const db::ProgramWithEntries open, worded(db::load_program(state.db, program_id)));
  // Membership must be settled before the removal, while the entry can still be found in the
  // loaded list.
  const bool in_open_program =
      std::any_of(open.entries.begin(), open.entries.end(),
                  [&](const db::ProgramEntryRow& entry) { return entry.id == request.entryId; });
  VELTO_TRY(const std::size_t index, worded(db::remove_program_entry(state.db, request.entryId)));
  std::vector<std::uint64_t> removed;
  // An entry of the open program contributes its one index. For an entry of another program the
  // list stays empty, because that index would point at an unrelated entry of the live program;
  // the refresh below then runs with nothing removed.
  if (in_open_program) removed.push_back(static_cast<std::uint64_t>(index));
  VELTO_TRY_VOID(
      refresh_live_if_current_program(state, program_id, std::move(removed), std::nullopt));
  return program_get_current(state);
}

TextResult<ProgramView> program_reorder_entries(AppState& state,
                                                const protocol::ReorderProgramRequest& request) {
  VELTO_TRY(const std::string program_id, read_current_program_id(state));
  VELTO_TRY(const db::ProgramWithEntries before, worded(db::load_program(state.db, program_id)));
  EntryRelocation relocation;
  relocation.before.reserve(before.entries.size());
  // The old order has to be captured before the write below replaces it. Going from a, b, c to c,
  // a, b, the two lists let the live side follow "a" from index 0 to index 1 by its id, where a
  // bare index would now land on "c".
  for (const db::ProgramEntryRow& entry : before.entries) relocation.before.push_back(entry.id);
  relocation.after = request.entryIds;
  // If the database refuses the new order, the command ends here and the live engine keeps the old
  // one.
  VELTO_TRY_VOID(worded(db::reorder_program_entries(state.db, program_id, request.entryIds)));
  VELTO_TRY_VOID(refresh_live_if_current_program(state, program_id, {}, std::move(relocation)));
  return program_get_current(state);
}

TextResult<protocol::ProgramSavedView> program_save(AppState& state) {
  VELTO_TRY(const std::string program_id, read_current_program_id(state));
  // Edits are stored by their own commands, so a save only touches the program and reads its
  // update time back for the answer. Errors here take the `db_error_display` text, not the wording
  // applied by `worded`.
  auto touched = db::touch_program(state.db, program_id);
  if (!touched) return velto::unexpected(db::db_error_display(touched.error()));
  auto updated_at = db::get_program_updated_at(state.db, program_id);
  if (!updated_at) return velto::unexpected(db::db_error_display(updated_at.error()));
  return protocol::ProgramSavedView{*updated_at};
}

// --- Programs ---
std::span<const CommandRow> program_commands() {
  using namespace protocol;
  // The data notice sits on the commands that change stored programs or their entries. Listing,
  // reading, opening and saving carry none, and only `program_get_current` is also available to
  // the stage look.
  static const CommandRow rows[] = {
      command<Route::kSync, &program_list, StateArg>("program_list", kOperator),
      command<Route::kSync, &program_get_current, StateArg>("program_get_current",
                                                            kOperator | kStageLook),
      command<Route::kSync, &program_create, StateArg, Request<ProgramCreateRequest>>(
          "program_create", kOperator, ChangeNotice::kData),
      command<Route::kSync, &program_open, StateArg, Request<ProgramOpenRequest>>("program_open",
                                                                                  kOperator),
      command<Route::kSync, &program_rename, StateArg, Request<ProgramRenameRequest>>(
          "program_rename", kOperator, ChangeNotice::kData),
      command<Route::kSync, &program_duplicate, StateArg, Request<ProgramDuplicateRequest>>(
          "program_duplicate", kOperator, ChangeNotice::kData),
      command<Route::kSync, &program_delete, StateArg, Request<ProgramDeleteRequest>>(
          "program_delete", kOperator, ChangeNotice::kData),
      command<Route::kSync, &program_add_entry, StateArg, Request<AddProgramEntryRequest>>(
          "program_add_entry", kOperator, ChangeNotice::kData),
      command<Route::kSync, &program_remove_entry, StateArg, Request<RemoveProgramEntryRequest>>(
          "program_remove_entry", kOperator, ChangeNotice::kData),
      command<Route::kSync, &program_reorder_entries, StateArg, Request<ReorderProgramRequest>>(
          "program_reorder_entries", kOperator, ChangeNotice::kData),
      command<Route::kSync, &program_save, StateArg>("program_save", kOperator),
  };
  return rows;
}

}  // namespace velto::app::commands
