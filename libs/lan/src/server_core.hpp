// The shared core of one running server: its request state, the state hub, the registry of its
// tasks and connections through which stop reaches them, and the signals of its end.
//
// Life of a connection: the accept loop admits it (refused when the server stops or its peer is
// at its limit) into the pool of connections that have shown no key, closing the oldest member
// of a full pool; runs it as a task on its own strand and removes it when that task ends. A
// request that passes the gate moves its connection to the room of what it showed (prove). The
// registry also keeps, per peer, the bytes of replies its sessions hold and the pace of its
// commands, and the pace of all commands together.
// While it runs, the connection's task keeps `on_stop` and `on_force` current for its phase:
// waiting for a request, stop closes it; answering, stop lets the answer finish; in a WebSocket
// session, stop starts the closing handshake. `stop_grace` after stop began, every connection
// left is closed at once.
//
// Thread-safety: the registry is guarded by mu_; a Conn's functions are used on its strand only.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "router.hpp"
#include "server_state.hpp"
#include "state_hub.hpp"
#include "velto/base/mutex.hpp"
#include "velto/lan/peer_key.hpp"
#include "velto/lan/server.hpp"

namespace velto::lan {

struct Conn {
  Conn(boost::asio::any_io_executor strand, const PeerKey& peer)
      : strand(std::move(strand)), peer(peer) {}
  const boost::asio::any_io_executor strand;
  const PeerKey peer;
  // Used on `strand` only; set and cleared by the connection's task.
  std::function<void()> on_stop;   // what stop asks in the current phase
  std::function<void()> on_force;  // closes the socket
  bool closed = false;             // closed to make room: the task ends
};

struct LanServer::Core : std::enable_shared_from_this<LanServer::Core> {
  Core(boost::asio::any_io_executor executor, LanServerOptions options,
       std::vector<std::string> host_names);

  const boost::asio::any_io_executor executor;
  const boost::asio::any_io_executor feed_strand;  // the feed task runs here
  const LanServerLimits limits;
  const std::shared_ptr<spdlog::logger> log;
  LanServerState state;
  const std::unique_ptr<StateFeed> feed;  // read by the feed task only
  StateHub hub;
  // Used on feed_strand only. While the feed task runs, stop cancels its wait through the signal;
  // once the task has ended, nothing is emitted.
  boost::asio::cancellation_signal feed_stop;
  bool feed_running = true;
  Bell done;  // closed when stopping and every task has ended

  bool stopping() const;
  // A task that is not a connection (accept loop, feed task); false when stopping.
  bool enter_task();
  void exit_task();
  // False when stopping, or when the connection's peer is at its limit of connections or of
  // members of the pool. A full pool of connections that have shown no key gives up its oldest
  // member for it.
  bool admit(const std::shared_ptr<Conn>& conn);
  // The connection passed the gate with `right` (Watch or Control) and moves to that room;
  // false when the room is full or the connection was closed to make room: it is to end.
  bool prove(const std::shared_ptr<Conn>& conn, Right right);
  void leave(const std::shared_ptr<Conn>& conn);
  // True when one more command of `peer`'s sessions may pass: within the pace of that address
  // and of all addresses together (both are then spent by one).
  bool pass_command(const PeerKey& peer);
  // Takes `bytes` of the peer's reply allowance; false (nothing taken) when they do not fit.
  bool reserve_reply(const PeerKey& peer, std::size_t bytes);
  void release_reply(const PeerKey& peer, std::size_t bytes);
  void add_acceptor(std::shared_ptr<boost::asio::ip::tcp::acceptor> acceptor);
  std::size_t connections() const;
  // Idempotent; never waits.
  void begin_shutdown();

 private:
  void force_all();
  void finish_if_done() REQUIRES(mu_);
  void forget_if_idle(const PeerKey& peer) REQUIRES(mu_);

  using Clock = std::chrono::steady_clock;
  using Pool = std::list<std::shared_ptr<Conn>>;

  // Commands that may pass: `tokens`, refilled at a rate up to a burst.
  struct Pace {
    double tokens = 0;
    Clock::time_point refilled;
    void refill(double rate, double burst, Clock::time_point now);
  };

  struct PeerUse {
    std::size_t connections = 0;
    std::size_t unproven = 0;  // of them in the pool
    std::size_t reply_bytes = 0;
    // Kept until it is full again, so that a peer cannot start afresh by reconnecting.
    std::optional<Pace> commands;
  };

  struct Room {
    Right right = Right::None;
    Pool::iterator in_pool;  // while right is None and the connection was not closed
    bool closed = false;     // closed to make room
  };

  // What the connections of the PIN and the remote key may hold.
  std::size_t control_room() const;
  // Takes the pool's member out of it.
  void leave_pool(const std::shared_ptr<Conn>& conn, Room& room) REQUIRES(mu_);
  // True when nothing of the peer is left to remember.
  bool idle(const PeerUse& use, Clock::time_point now) const;

  mutable Mutex mu_;
  bool stopping_ GUARDED_BY(mu_) = false;
  std::size_t tasks_ GUARDED_BY(mu_) = 0;
  std::unordered_map<std::shared_ptr<Conn>, Room> conns_ GUARDED_BY(mu_);
  Pool pool_ GUARDED_BY(mu_);  // connections that have shown no key, oldest first
  std::size_t watching_ GUARDED_BY(mu_) = 0;
  std::size_t controlling_ GUARDED_BY(mu_) = 0;
  Pace all_commands_ GUARDED_BY(mu_){limits.all_command_burst, Clock::now()};
  std::unordered_map<PeerKey, PeerUse, PeerKeyHash> peers_ GUARDED_BY(mu_);
  std::vector<std::shared_ptr<boost::asio::ip::tcp::acceptor>> acceptors_ GUARDED_BY(mu_);
  std::unique_ptr<boost::asio::steady_timer> grace_ GUARDED_BY(mu_);
};

// One accepted connection: HTTP/1.1 exchanges until it closes, or a WebSocket session.
boost::asio::awaitable<void> serve_connection(std::shared_ptr<LanServer::Core> core,
                                              std::shared_ptr<Conn> conn,
                                              boost::asio::ip::tcp::socket socket);

}  // namespace velto::lan
