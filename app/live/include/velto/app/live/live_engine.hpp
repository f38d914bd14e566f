// The live engine: the one place where the live output changes. It knows which program is
// loaded live and holds that program's LiveState; a program is loaded into it, it is re-fitted
// after the program's entries changed, a LiveCommand is applied to it, or its state is read out
// as a LiveSnapshotView. Every change is also written to the live-state row of the library
// database, so the live position survives a restart.
//
// Thread-safety: every operation may be called from any thread and runs to its end on the
// caller's thread. Whole operations (load, refresh, command, snapshot read-out) are serialised
// by the engine's operation lock, taken before any other lock, so two callers never compute from
// the same state and the seq values they produce reach the publisher in rising order. Below it,
// the program lock and the state lock are never held together and never across a database call;
// each is held only to copy a value in or out (and, for the state lock, while the reducer runs).
// The database's connection lock is taken inside each library call and never held while the
// engine is entered or while anything is published. The locks are private; clang's
// -Wthread-safety checks their use.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "velto/app/protocol/live_views.hpp"
#include "velto/base/mutex.hpp"
#include "velto/base/result.hpp"
#include "velto/base/thread_annotations.hpp"
#include "velto/core/live.hpp"
#include "velto/db/database.hpp"

namespace velto::app {

// One engine lives in the application state for the life of the process. Start-up loads the
// current program into it before the state is handed to the commands; until a program is
// loaded, commands and snapshots fail with "no program loaded". The engine is changed only by
// the operations below; its two read-outs copy what it holds at the moment of the call.
class LiveEngine {
 public:
  LiveEngine() = default;
  LiveEngine(const LiveEngine&) = delete;
  LiveEngine& operator=(const LiveEngine&) = delete;

  // The id of the program loaded live; none until the first load.
  std::optional<std::string> program_id() const EXCLUDES(program_mu_);
  // A copy of the live state; the default state until a program is loaded.
  core::LiveState state() const EXCLUDES(state_mu_);

 private:
  friend struct LiveEngineAccess;  // the operations' bodies (live_engine.cpp)

  // Held for a whole operation; taken before program_mu_, state_mu_ and the database.
  mutable Mutex operation_mu_ ACQUIRED_BEFORE(program_mu_, state_mu_);

  mutable Mutex program_mu_;
  std::optional<std::string> program_id_ GUARDED_BY(program_mu_);

  mutable Mutex state_mu_;
  core::LiveState state_ GUARDED_BY(state_mu_);
};

template <class T>
using LiveResult = velto::Result<T, std::string>;

// Receives each snapshot an operation produces while that operation still holds the operation
// lock, so consecutive publications leave in the order of their seq. It must return promptly,
// never block on another thread and never call back into the engine (queueing events for the
// main thread and sending on a watch channel are fine).
using SnapshotPublisher = std::function<void(const protocol::LiveSnapshotView&)>;

// A program's entry ids before and after a reorder.
struct EntryRelocation {
  std::vector<std::string> before;
  std::vector<std::string> after;
};

// The id of the program loaded live, or none.
LiveResult<std::optional<std::string>> live_program_id(LiveEngine& engine);

// Loads `program_id` starting from the stored live-state row (not from memory): a row of
// another program resets the state to the start of this one and raises seq by one; a row of
// this program finds its live and next entries again by id and keeps seq, overrides and flags.
// seq never goes below what memory already holds, so windows never drop the new state as old.
// Memory is updated first, then the row is written; a failed write is returned while memory
// keeps the new state.
LiveResult<void> load_live_program(LiveEngine& engine, const db::Database& db,
                                   const std::string& program_id);

// Re-fits the state in memory after the entries of `program_id` changed: removed entries
// (0-based positions before the removal), then a reorder, then clamping and the next position.
// seq is unchanged. Memory first, then the row.
LiveResult<void> refresh_live_program(LiveEngine& engine, const db::Database& db,
                                      const std::string& program_id,
                                      std::vector<std::uint64_t> removed_indices,
                                      std::optional<EntryRelocation> relocation);

// Applies `command`: the row is written first and the new state kept only after the write
// succeeded (a failed write leaves memory and the row as they were). Then builds the snapshot of
// the new state and hands it to `publish` (when given) before the operation ends.
LiveResult<protocol::LiveSnapshotView> run_live_command(LiveEngine& engine, const db::Database& db,
                                                        core::LiveCommand command,
                                                        const SnapshotPublisher& publish = {});

// The snapshot of the current state, handed to `publish` (when given). Changes nothing.
LiveResult<protocol::LiveSnapshotView> current_live_snapshot(LiveEngine& engine,
                                                             const db::Database& db,
                                                             const SnapshotPublisher& publish = {});

// What the console's refresh after a program edit needs as one operation: loads `program_id`
// when the engine holds no program or another one (by bytes), else re-fits it with no removed
// entries and no reorder; then reads the snapshot and hands it to `publish`.
LiveResult<protocol::LiveSnapshotView> sync_live_to_program(LiveEngine& engine,
                                                            const db::Database& db,
                                                            const std::string& program_id,
                                                            const SnapshotPublisher& publish = {});

// The ids of the program's live entries in position order.
LiveResult<std::vector<std::string>> load_program_entry_ids(const db::Database& db,
                                                            const std::string& program_id);

// Writes `state` as the row of `program_id`, its two entry ids first set from the program's
// entries as they are at the time of the write.
LiveResult<void> persist_live_state(const db::Database& db, const std::string& program_id,
                                    core::LiveState& state);

// An independent deep copy (LiveState is a value type: overrides, scripture slides and texts).
core::LiveState clone_live_state(const core::LiveState& state);

}  // namespace velto::app
