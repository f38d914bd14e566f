// The application state shared by every command (AppState; the commands find it in the App's
// managed states, managed_states.hpp), and the values it is built from: the live engine
// (live_engine.hpp), the lyrics configuration in force (lyrics_slot.hpp), and the LAN remote
// state channel.
//
// AppState is built once on the start-up thread, handed to the main thread by value and
// registered there; it lives until the process ends. A value that changes while the application
// runs is a replaceable slot behind its own Mutex with GUARDED_BY.
//
// Thread-safety: AppState is safe from any thread: its
// immutable fields need no lock, the live engine locks itself, and each replaceable slot has its
// own private lock, held only inside its accessor (so no code path holds two of them at once).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "velto/app/context/lan_slot.hpp"
#include "velto/app/context/lyrics_slot.hpp"
#include "velto/app/context/single_flight.hpp"
#include "velto/app/live/live_engine.hpp"
#include "velto/app/protocol/settings_records.hpp"
#include "velto/base/mutex.hpp"
#include "velto/base/result.hpp"
#include "velto/base/thread_annotations.hpp"
#include "velto/db/database.hpp"
#include "velto/lan/remote_state.hpp"
#include "velto/shell/runtime.hpp"

// Reached through pointers only: their headers stay out of every command's translation unit.
namespace velto::app::net {
class HttpConnector;  // velto/app/net/http_client.hpp
}  // namespace velto::app::net
namespace velto::app::secrets {
class UserKeyStore;  // velto/app/secrets/user_key_store.hpp
}  // namespace velto::app::secrets

namespace velto::app {

// The state the LAN remote server sends to its clients (libs/lan).
using LanRemoteState = lan::LanRemoteState;

// The application state. The fields that never change after start-up (workspace, database, LAN
// channel, live engine, media root) are reached directly; the slots that commands replace are
// reached through the methods below, each of which takes the slot's own lock for the duration of
// one copy in or out.
class AppState {
 public:
  AppState(std::string workspace_id, db::Database db, shell::Watch<LanRemoteState> lan_state,
           std::string program_id)
      : workspace_id(std::move(workspace_id)),
        db(std::move(db)),
        lan_state(std::move(lan_state)),
        current_program_(std::move(program_id)) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  const std::string workspace_id;                // the workspace of every list and search
  const db::Database db;                         // the library database ("velto.db")
  const shell::Watch<LanRemoteState> lan_state;  // sender; the LAN server subscribes
  LiveEngine live;                               // locks itself (live_engine.hpp)

  // "media" in the application data directory.
  const std::filesystem::path& media_root() const { return media_root_; }
  // REQUIRES: start-up, before the state is shared with any other thread.
  void set_media_root(std::filesystem::path root) { media_root_ = std::move(root); }

  // Where the online services get their HTTPS clients; null until start-up sets it (an online
  // request then fails as if no client could be made).
  const net::HttpConnector* http() const { return http_.get(); }
  // REQUIRES: start-up, before the state is shared with any other thread.
  void set_http(std::shared_ptr<const net::HttpConnector> http) { http_ = std::move(http); }

  // The per-user key store that protects the stored cloud session; null until start-up sets it
  // (the session then reads as signed out and cannot be stored).
  secrets::UserKeyStore* keys() const { return keys_.get(); }
  // REQUIRES: start-up, before the state is shared with any other thread.
  void set_keys(std::shared_ptr<secrets::UserKeyStore> keys) { keys_ = std::move(keys); }

  // The cloud session refresh in flight, if any: one at a time (velto/app/cloud/session.hpp).
  SingleFlight<Result<protocol::StoredSession, std::string>> cloud_refresh;

  LyricsSlot lyrics;  // the lyrics configuration in force and its fetch time (locks itself)

  // The program open in the console.
  std::optional<std::string> current_program() const EXCLUDES(current_program_mu_) {
    MutexLock lock(current_program_mu_);
    return current_program_;
  }
  void set_current_program(std::optional<std::string> program_id) EXCLUDES(current_program_mu_) {
    MutexLock lock(current_program_mu_);
    current_program_ = std::move(program_id);
  }

  // Counts system_ping calls: adds one and returns the new count.
  std::uint64_t next_ping() { return ping_counter_.fetch_add(1, std::memory_order_seq_cst) + 1; }
  std::uint64_t ping_count() const { return ping_counter_.load(std::memory_order_seq_cst); }

  // Monitor index of the last audience-window open request; never cleared.
  std::optional<std::size_t> audience_window_index() const EXCLUDES(audience_window_mu_) {
    MutexLock lock(audience_window_mu_);
    return audience_window_index_;
  }
  void set_audience_window_index(std::size_t index) EXCLUDES(audience_window_mu_) {
    MutexLock lock(audience_window_mu_);
    audience_window_index_ = index;
  }

  LanSlot lan_server;  // the running LAN server, if any (locks itself)

 private:
  std::filesystem::path media_root_;  // set while the state is built, then never changed
  std::shared_ptr<const net::HttpConnector> http_;  // likewise
  std::shared_ptr<secrets::UserKeyStore> keys_;     // likewise

  mutable Mutex current_program_mu_;
  std::optional<std::string> current_program_ GUARDED_BY(current_program_mu_);

  std::atomic<std::uint64_t> ping_counter_{0};

  mutable Mutex audience_window_mu_;
  std::optional<std::size_t> audience_window_index_ GUARDED_BY(audience_window_mu_);
};

}  // namespace velto::app
