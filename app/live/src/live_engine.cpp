/*
 * Carries out the live engine's operations. Each changing or publishing function takes the
 * operation lock and passes to a LiveEngineAccess body, which reads the database, works on a local
 * copy of the state and puts it back under a brief state lock. Load and refresh update memory
 * before the row, while a command writes the row first. Sync picks load or refresh and ends with
 * the snapshot step. Errors travel back as text, and a failing step skips those after it.
 */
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

// Widens the counts from size_t to the 64-bit type the reducer and cursor functions take.
LiveResult<std::vector<std::uint64_t>> slide_counts(const db::Database& db,
                                                    const std::string& program_id) {
  VELTO_TRY(std::vector<std::size_t> counts,
            with_db_text(db::program_slide_counts(db, program_id)));
  return std::vector<std::uint64_t>(counts.begin(), counts.end());
}

}  // namespace

// The operations' bodies. Each runs with the engine's operation lock held by its caller.
struct LiveEngineAccess {
  using Engine = LiveEngine;

  static void store_state(Engine& e, const core::LiveState& state) EXCLUDES(e.state_mu_) {
    MutexLock lock(e.state_mu_);
    e.state_ = clone_live_state(state);
  }

  static void store_program_id(Engine& e, const std::string& program_id) EXCLUDES(e.program_mu_) {
    MutexLock lock(e.program_mu_);
    e.program_id_ = program_id;
  }

  // The number stays current after the state lock is dropped, because the caller holds the
  // operation lock and state_ is written only under it.
  static std::uint64_t seq(Engine& e) EXCLUDES(e.state_mu_) {
    MutexLock lock(e.state_mu_);
    return e.state_.seq;
  }

  // Only computes: the result goes back to the caller, and state_ is replaced later through
  // store_state, so a failed write needs no rollback.
  static core::LiveState apply(Engine& e, const core::LiveCommand& command,
                               const std::vector<std::uint64_t>& counts) EXCLUDES(e.state_mu_) {
    MutexLock lock(e.state_mu_);
    return core::apply_live_command(e.state_, command, counts);
  }

  // All three reads come before the first change, so a failed read leaves memory and the row
  // untouched.
  static LiveResult<void> load(Engine& e, const db::Database& db, const std::string& program_id)
      REQUIRES(e.operation_mu_) {
    VELTO_TRY(core::LiveState state, with_db_text(db::load_live_state(db)));
    VELTO_TRY(std::vector<std::string> ids, load_program_entry_ids(db, program_id));
    VELTO_TRY(std::vector<std::uint64_t> counts, slide_counts(db, program_id));
    // The row may hold an older counter than the windows already saw (a write that failed, a row
    // replaced by a restore); continuing from the larger one keeps the new state from being
    // dropped as stale.
    state.seq = std::max(state.seq, seq(e));
    // Must follow the seq adjustment, since a reset counts on from it: with 7 in the row and 12 in
    // memory, a row of another program ends at 13, not 8.
    core::sync_live_state_to_program(state, program_id, ids, counts);
    store_state(e, state);
    store_program_id(e, program_id);
    // Memory already has its copy, so the entry ids set during this write reach only the local
    // state and the row.
    return persist_live_state(db, program_id, state);
  }

  static LiveResult<void> refresh(Engine& e, const db::Database& db, const std::string& program_id,
                                  std::vector<std::uint64_t> removed_indices,
                                  const std::optional<EntryRelocation>& relocation)
      REQUIRES(e.operation_mu_) {
    VELTO_TRY(std::vector<std::string> ids, load_program_entry_ids(db, program_id));
    VELTO_TRY(std::vector<std::uint64_t> counts, slide_counts(db, program_id));
    // Starts from memory, not from the stored row, so changes whose write failed are carried on.
    core::LiveState state = e.state();
    state.program_id = program_id;
    // Removals come first because their indices count positions before the edit; the reorder then
    // works on a cursor that already accounts for them.
    if (!removed_indices.empty()) core::apply_removed_entries(state, std::move(removed_indices));
    if (relocation) core::relocate_live_cursor(state, relocation->before, relocation->after);
    // Clamping precedes the next position, which is derived from the live one, and the ids come
    // last because they are looked up from the final positions.
    core::clamp_live_cursor(state, counts);
    core::recompute_next_position(state, counts);
    core::set_live_entry_ids(state, ids);
    store_state(e, state);
    store_program_id(e, program_id);
    return persist_live_state(db, program_id, state);
  }

  // The id and the state are copied under separate locks, yet belong together because the
  // operation lock keeps other operations out between the two reads.
  static LiveResult<protocol::LiveSnapshotView> snapshot(Engine& e, const db::Database& db,
                                                         const SnapshotPublisher& publish)
      REQUIRES(e.operation_mu_) {
    std::optional<std::string> program_id = e.program_id();
    if (!program_id) return velto::unexpected(std::string(kNoProgramLoaded));
    core::LiveState state = e.state();
    VELTO_TRY(protocol::LiveSnapshotView snapshot, build_live_snapshot(db, *program_id, state));
    if (publish) publish(snapshot);
    return snapshot;
  }

  static LiveResult<protocol::LiveSnapshotView> command(Engine& e, const db::Database& db,
                                                        const core::LiveCommand& command,
                                                        const SnapshotPublisher& publish)
      REQUIRES(e.operation_mu_) {
    std::optional<std::string> program_id = e.program_id();
    if (!program_id) return velto::unexpected(std::string(kNoProgramLoaded));
    // One read gives the slide counts the new state is computed from and the entry ids stored
    // with it, so the row's ids always match the positions it holds; the snapshot is built from
    // the same read (reading the program costs more than the rest of the command).
    VELTO_TRY(db::ProgramWithEntries program, with_db_text(db::load_program(db, *program_id)));
    // Both lists share the entry order, so one index serves both: entries with 3, 1 and 4 slides
    // give counts {3, 1, 4}, and ids[2] names the entry with 4.
    std::vector<std::uint64_t> counts;
    std::vector<std::string> ids;
    counts.reserve(program.entries.size());
    ids.reserve(program.entries.size());
    for (const auto& entry : program.entries) {
      counts.push_back(entry.slide_count);
      ids.push_back(entry.id);
    }
    core::LiveState next = apply(e, command, counts);
    // The row first: memory keeps the new state only once it is stored.
    core::set_live_entry_ids(next, ids);
    // A failure returns here, before store_state and publish, so memory keeps the old state and
    // nobody is told of the new one.
    VELTO_TRY_VOID(with_db_text(db::save_live_state(db, *program_id, next)));
    store_state(e, next);
    // By now the command has taken effect in the row and in memory; an error from here reports
    // only that no snapshot was built or published.
    VELTO_TRY(protocol::LiveSnapshotView snapshot, build_live_snapshot(db, program, next));
    if (publish) publish(snapshot);
    return snapshot;
  }

  // Calls the bodies directly, since the public functions would take the operation lock the caller
  // already holds. If load or refresh fails, even just in writing the row, no snapshot is
  // published.
  static LiveResult<protocol::LiveSnapshotView> sync(Engine& e, const db::Database& db,
                                                     const std::string& program_id,
                                                     const SnapshotPublisher& publish)
      REQUIRES(e.operation_mu_) {
    std::optional<std::string> live = e.program_id();
    if (!live || *live != program_id) {
      VELTO_TRY_VOID(load(e, db, program_id));
    } else {
      VELTO_TRY_VOID(refresh(e, db, program_id, {}, std::nullopt));
    }
    return snapshot(e, db, publish);
  }

  // Lets the free functions lock the private mutex; the annotation tells clang's analysis which
  // lock the reference stands for, so the REQUIRES clauses on the bodies are met.
  static Mutex& operation_mutex(Engine& e) RETURN_CAPABILITY(e.operation_mu_) {
    return e.operation_mu_;
  }
};

// Takes just the program lock, so the bodies can call it during an operation. An outside caller
// that also reads state() may get a mismatched pair, as load stores the state before the id.
std::optional<std::string> LiveEngine::program_id() const {
  MutexLock lock(program_mu_);
  return program_id_;
}

// The copy is complete before the lock is released, so the caller's value shares nothing with
// later changes.
core::LiveState LiveEngine::state() const {
  MutexLock lock(state_mu_);
  return clone_live_state(state_);
}

// Skips the operation lock, so it does not wait for a running operation and may return the id from
// before a load in progress.
LiveResult<std::optional<std::string>> live_program_id(LiveEngine& engine) {
  return engine.program_id();
}

LiveResult<void> load_live_program(LiveEngine& engine, const db::Database& db,
                                   const std::string& program_id) {
  MutexLock op(LiveEngineAccess::operation_mutex(engine));
  return LiveEngineAccess::load(engine, db, program_id);
}

LiveResult<void> refresh_live_program(LiveEngine& engine, const db::Database& db,
                                      const std::string& program_id,
                                      std::vector<std::uint64_t> removed_indices,
                                      std::optional<EntryRelocation> relocation) {
  MutexLock op(LiveEngineAccess::operation_mutex(engine));
  return LiveEngineAccess::refresh(engine, db, program_id, std::move(removed_indices), relocation);
}

LiveResult<protocol::LiveSnapshotView> run_live_command(LiveEngine& engine, const db::Database& db,
                                                        core::LiveCommand command,
                                                        const SnapshotPublisher& publish) {
  MutexLock op(LiveEngineAccess::operation_mutex(engine));
  return LiveEngineAccess::command(engine, db, command, publish);
}

LiveResult<protocol::LiveSnapshotView> current_live_snapshot(LiveEngine& engine,
                                                             const db::Database& db,
                                                             const SnapshotPublisher& publish) {
  MutexLock op(LiveEngineAccess::operation_mutex(engine));
  return LiveEngineAccess::snapshot(engine, db, publish);
}

LiveResult<protocol::LiveSnapshotView> sync_live_to_program(LiveEngine& engine,
                                                            const db::Database& db,
                                                            const std::string& program_id,
                                                            const SnapshotPublisher& publish) {
  MutexLock op(LiveEngineAccess::operation_mutex(engine));
  return LiveEngineAccess::sync(engine, db, program_id, publish);
}

// The ids are moved out of the local program, which is discarded afterwards. A program without
// entries gives an empty list, not an error.
LiveResult<std::vector<std::string>> load_program_entry_ids(const db::Database& db,
                                                            const std::string& program_id) {
  VELTO_TRY(db::ProgramWithEntries program, with_db_text(db::load_program(db, program_id)));
  std::vector<std::string> ids;
  ids.reserve(program.entries.size());
  for (auto& entry : program.entries) ids.push_back(std::move(entry.id));
  return ids;
}

// Reads the entries again instead of taking ids from the caller, and changes the caller's state;
// if that read fails, neither the state nor the row is touched.
LiveResult<void> persist_live_state(const db::Database& db, const std::string& program_id,
                                    core::LiveState& state) {
  VELTO_TRY(std::vector<std::string> ids, load_program_entry_ids(db, program_id));
  core::set_live_entry_ids(state, ids);
  return with_db_text(db::save_live_state(db, program_id, state));
}

core::LiveState clone_live_state(const core::LiveState& state) { return state; }

}  // namespace velto::app
