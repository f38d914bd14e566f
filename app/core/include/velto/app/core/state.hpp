// The application state shared by every command (AppState), the registry of managed states the
// commands look it up in (ManagedStates), and the values it is built from: the live engine
// (live_engine.hpp), the lyrics configuration in force (its cache: lyrics/lyrics_cache.hpp), and
// the LAN remote state channel.
//
// AppState is built once on the start-up thread, handed to the main thread by value and
// registered there; it lives until the process ends. Parts that belong to later subsystems join
// it with their issues.
//
// Thread-safety: ManagedStates is safe from any thread. Each AppState member says what guards
// it; the locks are independent and no code path holds two of them at once. LiveEngine's two
// mutexes are never held together and never across a database call.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>

#include "velto/app/core/lan_slot.hpp"
#include "velto/app/live/live_engine.hpp"
#include "velto/app/protocol/settings_records.hpp"
#include "velto/base/result.hpp"
#include "velto/core/live.hpp"
#include "velto/db/database.hpp"
#include "velto/json/json.hpp"
#include "velto/lan/remote_state.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app {

// States registered with the shell, looked up by type. A state is registered once and kept to
// the end of the process.
class ManagedStates {
 public:
  // Registers `state` as the state of type T; false (and nothing changes) when one is already
  // registered.
  template <class T>
  bool manage(std::shared_ptr<T> state) {
    std::lock_guard lock(mu_);
    return states_.emplace(std::type_index(typeid(T)), std::move(state)).second;
  }
  // The registered state of type T, or nullptr.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mu_);
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mu_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

// The state the LAN remote server sends to its clients (libs/lan).
using LanRemoteState = lan::LanRemoteState;

// The lyrics-provider configuration in force (its JSON keys are the field names).
using LyricsConfigSnapshot = protocol::LyricsConfigSnapshot;

// The lyrics slot of AppState: the configuration in force and the time of its last fetch
// (milliseconds since the Unix epoch), absent when none is known.
struct LyricsState {
  LyricsConfigSnapshot config;
  std::optional<std::int64_t> fetched_at;

  friend bool operator==(const LyricsState&, const LyricsState&) = default;
};

struct AppState {
  AppState(std::string workspace_id, db::Database db, shell::Watch<LanRemoteState> lan_state,
           std::string program_id)
      : workspace_id(std::move(workspace_id)),
        db(std::move(db)),
        lan_state(std::move(lan_state)),
        current_program(std::move(program_id)) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // "media" in the application data directory; set while the state is built, then never changed.
  std::filesystem::path media_root;
  const std::string workspace_id;                // the workspace of every list and search
  const db::Database db;                         // the library database ("velto.db")
  const shell::Watch<LanRemoteState> lan_state;  // sender; the LAN server subscribes
  LiveEngine live;

  std::mutex lyrics_mu;
  LyricsState lyrics;  // guarded by lyrics_mu

  std::mutex current_program_mu;
  std::optional<std::string> current_program;  // guarded by current_program_mu

  std::atomic<std::uint64_t> ping_counter{0};

  std::mutex audience_window_mu;
  // Monitor index of the last audience-window open request; guarded by audience_window_mu.
  std::optional<std::size_t> audience_window_index;

  LanSlot lan_server;  // the running LAN server, if any (its own lock)
};

}  // namespace velto::app
