// The server's copy of the remote state: each state the feed delivers is written once as the
// state message text and shared by every session; sessions follow it by version, so one that
// falls behind sends only the newest state.
//
// Versions count the states delivered since the server started: 0 is the state at the start.
// A session starts with "seen 0", so one that connects after a publication sends the current
// state twice: once for the connect, once because it has not seen that version yet.
//
// Thread-safety: every member may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include <boost/asio/experimental/concurrent_channel.hpp>

#include "velto/base/mutex.hpp"
#include "velto/lan/remote_state.hpp"

namespace velto::lan {

// Rung (never blocking) to wake the task that waits on it; capacity one.
using Bell = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;
inline void ring(Bell& bell) { bell.try_send(boost::system::error_code{}); }

class StateHub {
 public:
  struct Message {
    std::uint64_t version = 0;
    std::shared_ptr<const std::string> text;
  };

  explicit StateHub(const LanRemoteState& initial);

  Message current() const;
  bool closed() const;

  // Makes `state` the current message (next version) and rings every follower.
  void publish(const LanRemoteState& state);
  // The feed has ended: rings every follower, which then ends.
  void close();

  // `bell` is rung on every publish and at close until unfollow. REQUIRES: unfollow before the
  // bell is destroyed.
  void follow(Bell* bell);
  void unfollow(Bell* bell);
  std::size_t followers() const;

 private:
  mutable Mutex mu_;
  Message current_ GUARDED_BY(mu_);
  bool closed_ GUARDED_BY(mu_) = false;
  std::unordered_set<Bell*> followers_ GUARDED_BY(mu_);
};

}  // namespace velto::lan
