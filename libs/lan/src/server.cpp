/*
 * Runs the server's tasks: one accept loop for each listener, one task that passes feed states to
 * the hub, and one for each connection. Core keeps the shared books under one mutex: running
 * tasks, the room each connection holds, and what each peer uses. A connection comes in through
 * admit as unproven, may rise through prove to watching or controlling, and goes out through
 * leave. Shutdown sets a flag once and then asks each task to end on its own strand; when the task
 * count reaches zero, done is closed, and that is what stop waits for.
 */
#include "velto/lan/server.hpp"

#include <algorithm>
#include <exception>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "server_core.hpp"

namespace velto::lan {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// IPv6 addresses get brackets because that is how a Host header writes them.
std::string host_name_of(const asio::ip::address& address) {
  return address.is_v4() ? address.to_string() : "[" + address.to_string() + "]";
}

// Accept errors that concern one connection or a passing shortage, not the listener.
bool passing_accept_error(const boost::system::error_code& ec) {
  namespace e = asio::error;
  // These are retried after a pause; an error not listed here ends the accept loop of its
  // listener.
  return ec == e::connection_aborted || ec == e::no_descriptors || ec == e::no_buffer_space ||
         ec == e::no_memory || ec == e::connection_reset ||
         ec == boost::system::errc::too_many_files_open_in_system;
}

// Runs on the feed strand. Stop sets the stopping flag, then cancels the wait on this strand: a
// wait under way ends at once, and a round that has not reached its wait yet sees the flag. (No
// race of the feed's wait against a stop bell: with `||`, the cancellation of the wait that did
// not finish can be lost, and the task then waits for ever.)
asio::awaitable<void> follow_feed(std::shared_ptr<LanServer::Core> core) {
  // The destructor runs on return and on throw alike, so begin_shutdown does not emit a
  // cancellation to a task that has ended. Both sides use the flag on the feed strand, so it needs
  // no lock.
  struct Ended {
    LanServer::Core& core;
    ~Ended() { core.feed_running = false; }
  } ended{*core};
  for (;;) {
    if (core->stopping()) co_return;
    std::optional<LanRemoteState> state;
    try {
      state = co_await core->feed->changed();
    } catch (const boost::system::system_error&) {
      // Stop cancels the wait, which ends with the error of whatever the feed waits on (a
      // channel answers its own "channel cancelled", not operation_aborted): a normal end.
      if (core->stopping()) co_return;
      throw;
    }
    // No state means that the feed has ended, so the hub is closed and the task ends without an
    // error.
    if (!state) {
      core->hub.close();
      co_return;
    }
    core->hub.publish(*state);
  }
}

asio::awaitable<void> accept_loop(std::shared_ptr<LanServer::Core> core,
                                  std::shared_ptr<tcp::acceptor> acceptor) {
  for (;;) {
    // Each accepted socket gets a strand of its own, on which its connection then runs. as_tuple
    // hands errors back as values, so a failed accept does not throw out of the loop.
    auto [ec, socket] = co_await acceptor->async_accept(asio::make_strand(core->executor),
                                                        asio::as_tuple(asio::use_awaitable));
    if (ec) {
      if (ec == asio::error::operation_aborted || core->stopping()) co_return;
      if (passing_accept_error(ec)) {
        // While descriptors are short, accept fails at once; without the pause the loop would
        // spin.
        asio::steady_timer pause(co_await asio::this_coro::executor, std::chrono::milliseconds(50));
        co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
        continue;
      }
      core->log->warn("serve ended: {}", ec.message());
      co_return;
    }
    boost::system::error_code peer_ec;
    const auto remote = socket.remote_endpoint(peer_ec);
    if (peer_ec) continue;  // gone already; the socket closes with it
    auto conn = std::make_shared<Conn>(socket.get_executor(), PeerKey::of(remote.address()));
    // On false nothing was recorded for the connection, so leave must not be called for it.
    if (!core->admit(conn)) {
      boost::system::error_code ignored;
      socket.close(ignored);
      continue;
    }
    // The completion handler runs after a normal end and after a throw, and leave must run in both
    // cases: it undoes what admit counted, and a task left in the count would keep stop waiting
    // for ever.
    asio::co_spawn(conn->strand, serve_connection(core, conn, std::move(socket)),
                   [core, conn](std::exception_ptr e) {
                     if (e) {
                       try {
                         std::rethrow_exception(e);
                       } catch (const std::exception& ex) {
                         core->log->error("connection: {}", ex.what());
                       }
                     }
                     core->leave(conn);
                   });
  }
}

PinGateLimits gate_limits(const LanServerLimits& limits) {
  PinGateLimits gate;
  gate.wrong_typed_pins = limits.wrong_typed_pins_per_minute;
  return gate;
}

}  // namespace

// Members initialise in the order the class declares them, so log must come before state, which
// copies it, and feed before hub, which starts from the feed's current state. options.feed must
// not be null.
LanServer::Core::Core(asio::any_io_executor ex, LanServerOptions options,
                      std::vector<std::string> host_names)
    : executor(ex),
      feed_strand(asio::make_strand(ex)),
      limits(options.limits),
      log(std::move(options.log)),
      state(PinGateKeys{std::move(options.pin), std::move(options.remote_key),
                        std::move(options.audience_key)},
            gate_limits(options.limits), log, std::move(options.pages), std::move(options.media),
            std::move(options.commands), std::move(host_names)),
      feed(std::move(options.feed)),
      hub(feed->current()),
      done(ex, 1) {}

bool LanServer::Core::stopping() const {
  MutexLock lock(mu_);
  return stopping_;
}

// The check and the count share one lock: no task can slip in after shutdown has found the count
// at zero. Each true must be matched by one exit_task.
bool LanServer::Core::enter_task() {
  MutexLock lock(mu_);
  if (stopping_) return false;
  ++tasks_;
  return true;
}

void LanServer::Core::exit_task() {
  MutexLock lock(mu_);
  --tasks_;
  finish_if_done();
}

// Tokens grow with the time passed, up to burst. At rate 2 and burst 10, 3 tokens become 6 after
// 1.5 seconds, and 10, not 13, after 5.
void LanServer::Core::Pace::refill(double rate, double burst, Clock::time_point now) {
  tokens = std::min(burst, tokens + std::chrono::duration<double>(now - refilled).count() * rate);
  refilled = now;
}

// What is left once the unproven and watching rooms are set aside, so that those two cannot crowd
// out a controlling device. With 64 connections, 16 unproven and 24 watching it is 24. The
// comparison keeps the unsigned subtraction from wrapping; at 0 no connection can control.
std::size_t LanServer::Core::control_room() const {
  const std::size_t others = limits.max_unproven + limits.max_watching;
  return limits.max_connections > others ? limits.max_connections - others : 0;
}

// An entry may be dropped only when a fresh one would behave the same. A peer whose command tokens
// are not yet full again is kept, or it could win back a full burst by reconnecting. The refill
// works on a copy, so asking changes nothing.
bool LanServer::Core::idle(const PeerUse& use, Clock::time_point now) const {
  if (use.connections != 0 || use.reply_bytes != 0) return false;
  if (!use.commands) return true;
  Pace pace = *use.commands;
  pace.refill(limits.commands_per_second, limits.command_burst, now);
  return pace.tokens >= limits.command_burst;
}

// Call with mu_ held and only for a room that is still in the pool: erasing end() is undefined,
// and the peer's unproven count would drop twice.
void LanServer::Core::leave_pool(const std::shared_ptr<Conn>& conn, Room& room) {
  pool_.erase(room.in_pool);
  room.in_pool = pool_.end();
  --peers_[conn->peer].unproven;
}

bool LanServer::Core::admit(const std::shared_ptr<Conn>& conn) {
  std::shared_ptr<Conn> oldest;
  {
    MutexLock lock(mu_);
    if (stopping_) return false;
    // Idle entries pile up because peers are remembered after they leave. With max_connections at
    // 64 the sweep starts above 256 entries.
    if (peers_.size() > 4 * limits.max_connections) {
      // Peers kept only for the pace of their commands, once that is full again.
      const auto now = Clock::now();
      std::erase_if(peers_, [&](const auto& item) { return idle(item.second, now); });
    }
    PeerUse& use = peers_[conn->peer];
    // Closed at once, before it costs a request: a device that keeps more connections open
    // than it may, or more that show no key than a phone's browser opens.
    if (use.connections >= limits.max_connections_per_address ||
        use.unproven >= limits.max_unproven_per_address) {
      // The lookup above may have just created this entry, so a refused peer must not leave it
      // behind.
      forget_if_idle(conn->peer);
      return false;
    }
    // The pool is in order of arrival, so the front has gone longest without showing a key and
    // gives its place to the newcomer. Marking the room closed makes a later prove fail and stops
    // leave from taking it out of the pool again. The empty test guards front() when max_unproven
    // is 0.
    if (pool_.size() >= limits.max_unproven && !pool_.empty()) {
      oldest = pool_.front();
      Room& room = conns_.at(oldest);
      leave_pool(oldest, room);
      room.closed = true;
    }
    ++use.connections;
    ++use.unproven;
    conns_.emplace(conn, Room{Right::None, pool_.insert(pool_.end(), conn), false});
    // Counted under the same lock as the stopping check, as enter_task would do; calling that here
    // would lock mu_ twice.
    ++tasks_;
  }
  if (oldest) {
    // Posted after the lock is released, because a connection's callbacks belong to its strand.
    // on_force may still be empty; the closed flag is set either way.
    asio::post(oldest->strand, [oldest] {
      oldest->closed = true;
      if (oldest->on_force) oldest->on_force();
    });
  }
  return true;
}

// Moves a connection up to the room its key earns. False leaves the books unchanged: either the
// connection was pushed out in the meantime or the room is full.
bool LanServer::Core::prove(const std::shared_ptr<Conn>& conn, Right right) {
  MutexLock lock(mu_);
  auto it = conns_.find(conn);
  if (it == conns_.end() || it->second.closed) return false;
  Room& room = it->second;
  // Rights do not go down: a controlling connection that next sends a watch request keeps its
  // place.
  if (right <= room.right) return true;
  if (right == Right::Watch) {
    if (watching_ >= limits.max_watching) return false;
    ++watching_;
  } else {
    if (controlling_ >= control_room()) return false;
    ++controlling_;
    // The watching place is given up only once the control place is certain.
    if (room.right == Right::Watch) --watching_;
  }
  // Tests the old right, so it must run before the assignment below.
  if (room.right == Right::None) leave_pool(conn, room);
  room.right = right;
  return true;
}

void LanServer::Core::leave(const std::shared_ptr<Conn>& conn) {
  MutexLock lock(mu_);
  auto it = conns_.find(conn);
  if (it != conns_.end()) {
    Room& room = it->second;
    // A room marked closed left the pool in admit already.
    if (room.right == Right::None && !room.closed) leave_pool(conn, room);
    if (room.right == Right::Watch) --watching_;
    if (room.right == Right::Control) --controlling_;
    conns_.erase(it);
  }
  // Given back only here, so a connection that was pushed out still counts against its address
  // until its task ends.
  --peers_[conn->peer].connections;
  forget_if_idle(conn->peer);
  --tasks_;
  finish_if_done();
}

bool LanServer::Core::pass_command(const PeerKey& peer) {
  MutexLock lock(mu_);
  const auto now = Clock::now();
  PeerUse& use = peers_[peer];
  if (!use.commands) use.commands = Pace{limits.command_burst, now};
  use.commands->refill(limits.commands_per_second, limits.command_burst, now);
  all_commands_.refill(limits.all_commands_per_second, limits.all_command_burst, now);
  // Both allowances must hold a whole token before either is charged, so a refused command costs
  // nothing: with 0.5 tokens for the peer and 40 for all, neither is reduced.
  if (use.commands->tokens < 1 || all_commands_.tokens < 1) return false;
  use.commands->tokens -= 1;
  all_commands_.tokens -= 1;
  return true;
}

// Reserves room for reply bytes until release_reply gives them back. With a limit of 1000 and 700
// in use, 300 more fit exactly and 400 are refused.
bool LanServer::Core::reserve_reply(const PeerKey& peer, std::size_t bytes) {
  MutexLock lock(mu_);
  PeerUse& use = peers_[peer];
  if (use.reply_bytes + bytes > limits.reply_bytes_per_address) {
    forget_if_idle(peer);
    return false;
  }
  use.reply_bytes += bytes;
  return true;
}

// bytes must be an amount reserved earlier for the same peer: the count is unsigned and would wrap
// below zero.
void LanServer::Core::release_reply(const PeerKey& peer, std::size_t bytes) {
  MutexLock lock(mu_);
  peers_[peer].reply_bytes -= bytes;
  forget_if_idle(peer);
}

// Call with mu_ held. It uses find rather than the index operator, which would create the entry it
// is meant to remove.
void LanServer::Core::forget_if_idle(const PeerKey& peer) {
  auto it = peers_.find(peer);
  if (it != peers_.end() && idle(it->second, Clock::now())) peers_.erase(it);
}

void LanServer::Core::add_acceptor(std::shared_ptr<tcp::acceptor> acceptor) {
  MutexLock lock(mu_);
  acceptors_.push_back(std::move(acceptor));
}

std::size_t LanServer::Core::connections() const {
  MutexLock lock(mu_);
  return conns_.size();
}

// Call with mu_ held, after each change to the task count or the stopping flag. Cancelling the
// grace timer gives its handler an error, so force_all does not run.
void LanServer::Core::finish_if_done() {
  if (!stopping_ || tasks_ != 0) return;
  if (grace_) grace_->cancel();
  done.close();
}

// Called by both stop and the destructor; the second call returns at the flag. The lists are taken
// under the lock, and the work on them is posted after it is released.
void LanServer::Core::begin_shutdown() {
  std::vector<std::shared_ptr<tcp::acceptor>> acceptors;
  std::vector<std::shared_ptr<Conn>> conns;
  {
    MutexLock lock(mu_);
    if (stopping_) return;
    stopping_ = true;
    acceptors.swap(acceptors_);
    for (const auto& item : conns_) conns.push_back(item.first);
    grace_ = std::make_unique<asio::steady_timer>(executor, limits.stop_grace);
    // The handler holds the core, which can thus outlive the LanServer until the timer fires or is
    // cancelled.
    grace_->async_wait([self = shared_from_this()](boost::system::error_code ec) {
      if (!ec) self->force_all();
    });
    // Needed when no task is left to call exit_task. It follows the arming of the timer so that it
    // can cancel it.
    finish_if_done();
  }
  if (state.commands) state.commands->close();
  // A cancellation signal may not be used from two threads at once, so it is emitted on the strand
  // that the feed task runs on.
  asio::post(feed_strand, [self = shared_from_this()] {
    if (self->feed_running) self->feed_stop.emit(asio::cancellation_type::terminal);
  });
  for (auto& acceptor : acceptors) {
    // Closing makes the accept under way end with operation_aborted, and the loop returns.
    asio::post(acceptor->get_executor(), [acceptor] {
      boost::system::error_code ignored;
      acceptor->close(ignored);
    });
  }
  for (auto& conn : conns) {
    asio::post(conn->strand, [conn] {
      if (conn->on_stop) conn->on_stop();
    });
  }
}

// Reads conns_ afresh, so connections that left during the grace time are not touched.
void LanServer::Core::force_all() {
  std::vector<std::shared_ptr<Conn>> conns;
  {
    MutexLock lock(mu_);
    for (const auto& item : conns_) conns.push_back(item.first);
  }
  for (auto& conn : conns) {
    asio::post(conn->strand, [conn] {
      if (conn->on_force) conn->on_force();
    });
  }
}

// Shrinks the rooms in proportion: with 50 descriptors for 100 connections, 20 unproven become 10.
// Each scaled limit stays at least 1 and the total at least 3, so even with no descriptors to
// spare there is one place each for unproven, watching and controlling.
LanServerLimits fit_to_descriptors(LanServerLimits limits, std::size_t descriptors) {
  if (descriptors >= limits.max_connections || limits.max_connections == 0) return limits;
  const auto scaled = [&](std::size_t n) {
    return std::max<std::size_t>(1, n * descriptors / limits.max_connections);
  };
  limits.max_unproven = scaled(limits.max_unproven);
  limits.max_watching = scaled(limits.max_watching);
  limits.max_connections_per_address = scaled(limits.max_connections_per_address);
  limits.max_unproven_per_address = scaled(limits.max_unproven_per_address);
  // Must come last, since scaled reads max_connections by reference.
  limits.max_connections = std::max<std::size_t>(descriptors, 3);
  return limits;
}

LanServer::LanServer(std::shared_ptr<Core> core) : core_(std::move(core)) {}

// Starts the shutdown but does not wait for it; the tasks hold the core themselves and finish
// later.
LanServer::~LanServer() { core_->begin_shutdown(); }

std::unique_ptr<LanServer> LanServer::start(asio::any_io_executor executor,
                                            std::vector<BoundListener> listeners,
                                            LanServerOptions options) {
  std::vector<std::string> host_names;
  for (const BoundListener& l : listeners) host_names.push_back(host_name_of(l.address));
  auto core = std::make_shared<Core>(executor, std::move(options), std::move(host_names));

  (void)core->enter_task();
  // The slot ties feed_stop to this task, which is how begin_shutdown ends its wait. The handler's
  // exit_task matches the enter_task above, whose result can be ignored because a new core is not
  // stopping.
  asio::co_spawn(core->feed_strand, follow_feed(core),
                 asio::bind_cancellation_slot(core->feed_stop.slot(), [core](std::exception_ptr e) {
                   if (e) core->log->error("state feed ended by a fault");
                   core->exit_task();
                 }));

  for (BoundListener& listener : listeners) {
    auto acceptor = std::make_shared<tcp::acceptor>(asio::make_strand(executor));
    boost::system::error_code ec;
    // On failure the listener still owns the descriptor. On success the acceptor does, so the
    // release that follows keeps it from being closed twice.
    acceptor->assign(listener.address.is_v4() ? tcp::v4() : tcp::v6(), listener.socket.get(), ec);
    if (ec) {
      core->log->error("listener: {}", ec.message());
      continue;  // the listener's socket closes with it
    }
    (void)listener.socket.release();
    core->add_acceptor(acceptor);
    (void)core->enter_task();
    asio::co_spawn(acceptor->get_executor(), accept_loop(core, acceptor),
                   [core](std::exception_ptr) { core->exit_task(); });
  }
  return std::unique_ptr<LanServer>(new LanServer(std::move(core)));
}

asio::awaitable<void> LanServer::stop() {
  // The local copy keeps the core alive if the LanServer is destroyed while this coroutine waits.
  std::shared_ptr<Core> core = core_;
  core->begin_shutdown();
  // Closing the channel ends the receive with an error, which as_tuple turns into a value that is
  // ignored. A closed channel stays closed, so a later stop returns as well.
  co_await core->done.async_receive(asio::as_tuple(asio::use_awaitable));
}

std::size_t LanServer::connections() const { return core_->connections(); }

}  // namespace velto::lan
