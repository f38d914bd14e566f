// The LAN remote server: serves the bound listeners over plain HTTP/1.1 with WebSocket upgrades.
// Every request passes the Host check (the Host header names a bound address or "localhost",
// so a DNS-rebinding page cannot reach the server), on a WebSocket upgrade the Origin check (a
// page of another origin may not open a session; a request without Origin may), then the PIN
// gate (pin_gate.hpp), then the routes:
//
//   "/"                  the remote-control page          "/ws"           remote session
//   "/audience"          the LAN audience page            "/audience-ws"  audience session
//   "/health"            {"status":"ok","service":"velto-lan"}
//   "/lan-media/{*path}" media files through the MediaResolver, with byte ranges
//
// Every answer carries Content-Security-Policy and X-Content-Type-Options. The sessions follow
// the StateFeed and forward each new state to their client; "/ws" puts the phones' commands on
// the CommandQueue.
//
// Limits: at most `max_connections` connections at a time (more are closed at once), request
// headers of 8 KiB and bodies of 16 KiB, a header and keep-alive timeout, a write that makes no
// progress for `write_stall` ends its connection, inbound WebSocket messages of 64 KiB.
//
// Thread-safety: start, stop and the destructor may be called from any thread; the server's own
// tasks run on the executor it was given.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/logger.h>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "velto/lan/binding.hpp"
#include "velto/lan/command_queue.hpp"
#include "velto/lan/media.hpp"
#include "velto/lan/remote_state.hpp"

namespace velto::lan {

// One follower of the app's remote-state channel.
class StateFeed {
 public:
  virtual ~StateFeed() = default;
  // A copy of the latest state.
  virtual LanRemoteState current() const = 0;
  // Waits for a state newer than the last one this follower saw and returns it; nullopt when
  // the channel has closed. Must support cancellation (the server cancels it when it stops).
  virtual boost::asio::awaitable<std::optional<LanRemoteState>> changed() = 0;
};

// The two pages, each one self-contained HTML document.
struct LanPages {
  std::string remote;
  std::string audience;
};

struct LanServerLimits {
  std::size_t max_connections = 1024;
  std::chrono::milliseconds header_timeout{std::chrono::seconds(10)};
  std::chrono::milliseconds keep_alive{std::chrono::seconds(30)};
  std::chrono::milliseconds write_stall{std::chrono::seconds(30)};
  // A quiet WebSocket client is pinged; one that stays silent this long is dropped.
  std::chrono::milliseconds ws_idle{std::chrono::seconds(60)};
  // How long stop lets exchanges in progress and closing handshakes run before it closes the
  // remaining connections.
  std::chrono::milliseconds stop_grace{std::chrono::seconds(1)};
};

struct LanServerOptions {
  std::string pin;                         // the session PIN
  std::unique_ptr<StateFeed> feed;         // required
  std::shared_ptr<CommandQueue> commands;  // none: "/ws" answers every text with an echo
  MediaResolver media;                     // none: "/lan-media/" answers "media unavailable"
  LanPages pages;
  LanServerLimits limits;
  std::shared_ptr<spdlog::logger> log;  // "velto_lan::server"; required
};

class LanServer {
 public:
  // Starts serving `listeners` on `executor`. A listener that the executor cannot take is
  // logged at Error as "listener: {error}" and closed; the others are served.
  static std::unique_ptr<LanServer> start(boost::asio::any_io_executor executor,
                                          std::vector<BoundListener> listeners,
                                          LanServerOptions options);
  // Shuts the server down like stop, without waiting for it.
  ~LanServer();
  LanServer(const LanServer&) = delete;
  LanServer& operator=(const LanServer&) = delete;

  // Stops accepting (the ports are free when this returns), closes idle connections, lets the
  // exchanges in progress finish and closes the WebSocket sessions; after `stop_grace` every
  // connection left is closed. Closes the command queue: no command of this server reaches the
  // pump after it. Returns when every task of the server has ended. Idempotent.
  boost::asio::awaitable<void> stop();

  // Open connections (WebSocket sessions included).
  std::size_t connections() const;

  struct Core;

 private:
  explicit LanServer(std::shared_ptr<Core> core);
  std::shared_ptr<Core> core_;
};

}  // namespace velto::lan
