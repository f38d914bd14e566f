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
// Every answer carries Content-Security-Policy and X-Content-Type-Options (media answers the
// policy "sandbox; script-src 'none'", so that an imported SVG runs no script on this origin).
// The two pages are sent compressed (Brotli or gzip, as the client accepts) with an ETag, so a
// reload that still holds the page costs a 304. The sessions follow the StateFeed and forward
// each new state to their client; "/ws" puts the phones' commands on the CommandQueue, paced.
//
// Holding against a hostile device on the network, whatever number of addresses it uses:
//  - at most `max_connections_per_address` connections from one peer (PeerKey), and of them at
//    most `max_unproven_per_address` that have shown no key yet; more are closed at once;
//  - the connections share three rooms. A connection that has not yet passed the gate is in a
//    pool of `max_unproven`; when a new one finds the pool full, the oldest member is closed, so
//    a phone's new connection always gets in, and leaves the pool as soon as it shows a key. A
//    connection let in by the audience key moves to a room of `max_watching`; one let in by the
//    PIN or the remote key to the room that the others leave of `max_connections`. A request
//    whose room is full is answered 503 "server busy" before any handler runs, and its
//    connection ends;
//  - a connection must complete a request that passes the gate within `unproven_deadline` of
//    being accepted; every refused request (Host, cross-site, gate, malformed) ends its
//    connection, and every one but the cross-site refusals counts as a failure of the peer;
//  - a request that a browser made for another site's page (Sec-Fetch-Site "cross-site" or
//    "same-site", or an Origin or Referer of another origin; a person following a link to a
//    document is not refused for it) is refused without being counted, so a foreign page cannot
//    lock a phone out;
//  - at most `wrong_typed_pins_per_minute` wrong typed PINs from all peers together; beyond
//    them, typed PINs are refused for the rest of the minute, the link keys still pass
//    (pin_gate.hpp);
//  - answers are streamed in pieces of at most 16 KiB, pages are shared, never copied; the
//    replies a peer's sessions hold for clients that do not read are capped per address;
//  - the "/ws" sessions of one address pass at most `commands_per_second` commands on together
//    (bursts of `command_burst`), one person's pace however many sessions it opens, and all
//    addresses together at most `all_commands_per_second` (bursts of `all_command_burst`); the
//    rest are dropped.
//
// Other limits: a request with more than one Host field is answered 400; request headers of 8 KiB
// and bodies of 16 KiB, a header and keep-alive timeout, a write that makes no progress for
// `write_stall` ends its connection, inbound WebSocket messages of 16 KiB. A request that asks
// "Expect: 100-continue" is answered at once, without its body, and its connection is closed.
//
// Thread-safety: start, stop and the destructor may be called from any thread; the server's own
// tasks run on the executor it was given.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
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

// The two pages, each one self-contained HTML document, and optionally the same document
// compressed with Brotli (sent to clients that accept it; others get gzip or the plain text).
struct LanPages {
  std::string remote;
  std::string audience;
  std::string remote_brotli;    // empty: none
  std::string audience_brotli;  // empty: none
};

struct LanServerLimits {
  // All connections together: the pool of those that have shown no key, the audience room, and
  // what these two leave for the connections of the PIN and the remote key.
  std::size_t max_connections = 2048;
  std::size_t max_unproven = 256;
  std::size_t max_watching = 512;
  std::size_t max_connections_per_address = 32;
  // Of them, in the pool of connections that have shown no key (a browser opens about six).
  std::size_t max_unproven_per_address = 8;
  // A connection that has not passed the gate with a request is closed this long after accept.
  std::chrono::milliseconds unproven_deadline{std::chrono::seconds(5)};
  std::chrono::milliseconds header_timeout{std::chrono::seconds(10)};
  std::chrono::milliseconds keep_alive{std::chrono::seconds(30)};
  std::chrono::milliseconds write_stall{std::chrono::seconds(30)};
  // A quiet WebSocket client is pinged; one that stays silent this long is dropped.
  std::chrono::milliseconds ws_idle{std::chrono::seconds(60)};
  // How long stop lets exchanges in progress and closing handshakes run before it closes the
  // remaining connections.
  std::chrono::milliseconds stop_grace{std::chrono::seconds(1)};
  // Commands the "/ws" sessions of one address may pass on: a person presses at most a few keys
  // a second. And of all addresses together: every command that passes is a state the console
  // and the audience windows draw, so many phones together pass little more than one person.
  double commands_per_second = 3;
  double command_burst = 6;
  double all_commands_per_second = 4;
  double all_command_burst = 6;
  // Wrong typed PINs from all addresses together (pin_gate.hpp).
  std::uint32_t wrong_typed_pins_per_minute = 60;
  // Bytes of replies (echo and error messages) the sessions of one peer may hold for clients
  // that do not read them; a reader that finds no room waits, or drops its reply when it holds
  // none itself.
  std::size_t reply_bytes_per_address = 256 * 1024;
};

// `limits` for a server that may hold at most `descriptors` sockets (what the process's limit of
// open files leaves beside the application's own): when they are fewer than `max_connections`,
// the three rooms and the per-address limit shrink in proportion, so that a device filling them
// cannot take the descriptors the application and the phones need.
LanServerLimits fit_to_descriptors(LanServerLimits limits, std::size_t descriptors);

struct LanServerOptions {
  std::string pin;                         // the session PIN
  std::string remote_key;                  // the remote link's key (pin_gate.hpp); may be empty
  std::string audience_key;                // the audience link's key; may be empty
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
