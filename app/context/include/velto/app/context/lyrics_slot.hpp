// The lyrics slot of the application state: the lyrics-provider configuration in force and the
// time of its last fetch. Start-up fills it from the cache in the settings table
// (online/lyrics_cache.hpp); the desktop configuration's refresh replaces it
// (online/desktop_config.hpp).
//
// Thread-safety: LyricsSlot is safe from any thread; its lock is held only for one copy in or
// out (or one read-modify-write), never across a request or a database call, and never together
// with another lock.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "velto/app/protocol/settings_records.hpp"
#include "velto/base/mutex.hpp"
#include "velto/base/thread_annotations.hpp"

namespace velto::app {

// The lyrics-provider configuration in force (its JSON keys are the field names).
using LyricsConfigSnapshot = protocol::LyricsConfigSnapshot;

// The configuration in force and the time of its last fetch (milliseconds since the Unix
// epoch), absent when none is known.
struct LyricsState {
  LyricsConfigSnapshot config;
  std::optional<std::int64_t> fetched_at;

  friend bool operator==(const LyricsState&, const LyricsState&) = default;
};

class LyricsSlot {
 public:
  LyricsState get() const EXCLUDES(mu_) {
    MutexLock lock(mu_);
    return state_;
  }
  void set(LyricsState state) EXCLUDES(mu_) {
    MutexLock lock(mu_);
    state_ = std::move(state);
  }
  // Runs `fn(LyricsState&)` with the lock held (a read-modify-write); returns its result. `fn`
  // must not block or call back into the slot.
  template <class F>
  auto with(F&& fn) EXCLUDES(mu_) {
    MutexLock lock(mu_);
    return std::forward<F>(fn)(state_);
  }

 private:
  mutable Mutex mu_;
  LyricsState state_ GUARDED_BY(mu_);
};

}  // namespace velto::app
