#include "velto/app/live/live_engine.hpp"

#include <algorithm>
#include <utility>

#include "velto/app/presentation/live_snapshot.hpp"
#include "velto/db/repo/live_state.hpp"
#include "velto/db/repo/programs.hpp"

namespace velto::app {
namespace {

constexpr const char* kNoProgramLoaded = "no program loaded";

template <class T>
LiveResult<T> with_db_text(db::DbResult<T> result) {
  return velto::map_error(std::move(result), db::db_error_display);
}

LiveResult<std::vector<std::uint64_t>> slide_counts(const db::Database& db,
                                                    const std::string& program_id) {
  VELTO_TRY(std::vector<std::size_t> counts,
            with_db_text(db::program_slide_counts(db, program_id)));
  return std::vector<std::uint64_t>(counts.begin(), counts.end());
}

std::optional<std::string> copy_program_id(LiveEngine& engine) {
  std::lock_guard lock(engine.program_mu);
  return engine.program_id;
}

core::LiveState copy_state(LiveEngine& engine) {
  std::lock_guard lock(engine.state_mu);
  return clone_live_state(engine.state);
}

void store_state(LiveEngine& engine, const core::LiveState& state) {
  std::lock_guard lock(engine.state_mu);
  engine.state = clone_live_state(state);
}

void store_program_id(LiveEngine& engine, const std::string& program_id) {
  std::lock_guard lock(engine.program_mu);
  engine.program_id = program_id;
}

// The bodies below run with engine.operation_mu held by their caller.

LiveResult<void> load_locked(LiveEngine& engine, const db::Database& db,
                             const std::string& program_id) {
  VELTO_TRY(core::LiveState state, with_db_text(db::load_live_state(db)));
  VELTO_TRY(std::vector<std::string> ids, load_program_entry_ids(db, program_id));
  VELTO_TRY(std::vector<std::uint64_t> counts, slide_counts(db, program_id));
  // The row may hold an older counter than the windows already saw (a write that failed, a row
  // replaced by a restore); continuing from the larger one keeps the new state from being
  // dropped as stale.
  {
    std::lock_guard lock(engine.state_mu);
    state.seq = std::max(state.seq, engine.state.seq);
  }
  core::sync_live_state_to_program(state, program_id, ids, counts);
  store_state(engine, state);
  store_program_id(engine, program_id);
  return persist_live_state(db, program_id, state);
}

LiveResult<void> refresh_locked(LiveEngine& engine, const db::Database& db,
                                const std::string& program_id,
                                std::vector<std::uint64_t> removed_indices,
                                const std::optional<EntryRelocation>& relocation) {
  VELTO_TRY(std::vector<std::string> ids, load_program_entry_ids(db, program_id));
  VELTO_TRY(std::vector<std::uint64_t> counts, slide_counts(db, program_id));
  core::LiveState state = copy_state(engine);
  state.program_id = program_id;
  if (!removed_indices.empty()) core::apply_removed_entries(state, std::move(removed_indices));
  if (relocation) core::relocate_live_cursor(state, relocation->before, relocation->after);
  core::clamp_live_cursor(state, counts);
  core::recompute_next_position(state, counts);
  core::set_live_entry_ids(state, ids);
  store_state(engine, state);
  store_program_id(engine, program_id);
  return persist_live_state(db, program_id, state);
}

LiveResult<protocol::LiveSnapshotView> snapshot_locked(LiveEngine& engine, const db::Database& db,
                                                       const SnapshotPublisher& publish) {
  std::optional<std::string> program_id = copy_program_id(engine);
  if (!program_id) return velto::unexpected(std::string(kNoProgramLoaded));
  core::LiveState state = copy_state(engine);
  VELTO_TRY(protocol::LiveSnapshotView snapshot, build_live_snapshot(db, *program_id, state));
  if (publish) publish(snapshot);
  return snapshot;
}

}  // namespace

LiveResult<std::optional<std::string>> live_program_id(LiveEngine& engine) {
  return copy_program_id(engine);
}

LiveResult<void> load_live_program(LiveEngine& engine, const db::Database& db,
                                   const std::string& program_id) {
  std::lock_guard op(engine.operation_mu);
  return load_locked(engine, db, program_id);
}

LiveResult<void> refresh_live_program(LiveEngine& engine, const db::Database& db,
                                      const std::string& program_id,
                                      std::vector<std::uint64_t> removed_indices,
                                      std::optional<EntryRelocation> relocation) {
  std::lock_guard op(engine.operation_mu);
  return refresh_locked(engine, db, program_id, std::move(removed_indices), relocation);
}

LiveResult<protocol::LiveSnapshotView> run_live_command(LiveEngine& engine, const db::Database& db,
                                                        core::LiveCommand command,
                                                        const SnapshotPublisher& publish) {
  std::lock_guard op(engine.operation_mu);
  std::optional<std::string> program_id = copy_program_id(engine);
  if (!program_id) return velto::unexpected(std::string(kNoProgramLoaded));
  // One read gives the slide counts the new state is computed from and the entry ids stored with
  // it, so the row's ids always match the positions it holds; the snapshot is built from the same
  // read (reading the program costs more than the rest of the command).
  VELTO_TRY(db::ProgramWithEntries program, with_db_text(db::load_program(db, *program_id)));
  std::vector<std::uint64_t> counts;
  std::vector<std::string> ids;
  counts.reserve(program.entries.size());
  ids.reserve(program.entries.size());
  for (const auto& entry : program.entries) {
    counts.push_back(entry.slide_count);
    ids.push_back(entry.id);
  }
  core::LiveState next;
  {
    std::lock_guard lock(engine.state_mu);
    next = core::apply_live_command(engine.state, command, counts);
  }
  // The row first: memory keeps the new state only once it is stored.
  core::set_live_entry_ids(next, ids);
  VELTO_TRY_VOID(with_db_text(db::save_live_state(db, *program_id, next)));
  store_state(engine, next);
  VELTO_TRY(protocol::LiveSnapshotView snapshot, build_live_snapshot(db, program, next));
  if (publish) publish(snapshot);
  return snapshot;
}

LiveResult<protocol::LiveSnapshotView> current_live_snapshot(LiveEngine& engine,
                                                             const db::Database& db,
                                                             const SnapshotPublisher& publish) {
  std::lock_guard op(engine.operation_mu);
  return snapshot_locked(engine, db, publish);
}

LiveResult<protocol::LiveSnapshotView> sync_live_to_program(LiveEngine& engine,
                                                            const db::Database& db,
                                                            const std::string& program_id,
                                                            const SnapshotPublisher& publish) {
  std::lock_guard op(engine.operation_mu);
  std::optional<std::string> live = copy_program_id(engine);
  if (!live || *live != program_id) {
    VELTO_TRY_VOID(load_locked(engine, db, program_id));
  } else {
    VELTO_TRY_VOID(refresh_locked(engine, db, program_id, {}, std::nullopt));
  }
  return snapshot_locked(engine, db, publish);
}

LiveResult<std::vector<std::string>> load_program_entry_ids(const db::Database& db,
                                                            const std::string& program_id) {
  VELTO_TRY(db::ProgramWithEntries program, with_db_text(db::load_program(db, program_id)));
  std::vector<std::string> ids;
  ids.reserve(program.entries.size());
  for (auto& entry : program.entries) ids.push_back(std::move(entry.id));
  return ids;
}

LiveResult<void> persist_live_state(const db::Database& db, const std::string& program_id,
                                    core::LiveState& state) {
  VELTO_TRY(std::vector<std::string> ids, load_program_entry_ids(db, program_id));
  core::set_live_entry_ids(state, ids);
  return with_db_text(db::save_live_state(db, program_id, state));
}

core::LiveState clone_live_state(const core::LiveState& state) { return state; }

}  // namespace velto::app
