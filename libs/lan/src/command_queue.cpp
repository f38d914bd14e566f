/*
 * Holds commands in a mutex-guarded deque and uses a one-slot channel only to wake the consumer.
 * send and close change the state first and ring after releasing the lock. recv checks that state
 * before each wait, so a leftover ring costs just one extra pass.
 */
#include "velto/lan/command_queue.hpp"

#include <boost/asio/use_awaitable.hpp>

namespace velto::lan {

CommandQueue::CommandQueue(const boost::asio::any_io_executor& executor, std::size_t capacity)
    : capacity_(capacity), bell_(executor, 1) {}

bool CommandQueue::send(LanCommand command) {
  {
    MutexLock lock(mu_);
    if (closed_ || items_.size() >= capacity_) return false;
    items_.push_back(command);
  }
  // When the slot is full this fails without loss: a ring is already waiting, and recv looks at
  // the deque again after taking it.
  bell_.try_send(boost::system::error_code{});
  return true;
}

void CommandQueue::close() {
  {
    MutexLock lock(mu_);
    closed_ = true;
    items_.clear();
  }
  bell_.try_send(boost::system::error_code{});
}

bool CommandQueue::closed() const {
  MutexLock lock(mu_);
  return closed_;
}

std::optional<LanCommand> CommandQueue::try_recv() {
  MutexLock lock(mu_);
  if (closed_ || items_.empty()) return std::nullopt;
  LanCommand command = items_.front();
  items_.pop_front();
  return command;
}

boost::asio::awaitable<std::optional<LanCommand>> CommandQueue::recv() {
  for (;;) {
    {
      MutexLock lock(mu_);
      if (closed_) co_return std::nullopt;
      if (!items_.empty()) {
        LanCommand command = items_.front();
        items_.pop_front();
        co_return command;
      }
    }
    // Cancelling the wait ends recv with the cancellation's exception.
    co_await bell_.async_receive(boost::asio::use_awaitable);
  }
}

}  // namespace velto::lan
