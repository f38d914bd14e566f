// The remote-command channel of one LAN server: the "/ws" sessions put the phones' commands on
// it, one consumer (the app's remote-command pump) takes them off in order.
//
// Bounded: a session never waits to send. A command that finds the queue full is dropped, like
// a command sent after the pump has gone; phones repeat a press that shows no effect.
//
// Thread-safety: send and close from any thread; recv from one task at a time.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include "velto/base/mutex.hpp"
#include "velto/lan/remote_state.hpp"

namespace velto::lan {

class CommandQueue {
 public:
  static constexpr std::size_t kDefaultCapacity = 64;

  explicit CommandQueue(const boost::asio::any_io_executor& executor,
                        std::size_t capacity = kDefaultCapacity);
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;

  // Queues `command`; false (and the command is dropped) when the queue is full or closed.
  bool send(LanCommand command);
  // Drops every queued command and ends the consumer: recv answers nullopt from now on.
  void close();
  bool closed() const;
  // The next command in arrival order; nullopt once closed. Supports cancellation.
  boost::asio::awaitable<std::optional<LanCommand>> recv();
  // The next command when one is queued now, else nullopt (also once closed).
  std::optional<LanCommand> try_recv();

 private:
  using Bell = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

  const std::size_t capacity_;
  Bell bell_;  // rung after each send and at close

  mutable Mutex mu_;
  std::deque<LanCommand> items_ GUARDED_BY(mu_);
  bool closed_ GUARDED_BY(mu_) = false;
};

}  // namespace velto::lan
