#include "velto/shell/runtime.hpp"

#include "velto/shell/logging.hpp"

namespace velto::shell {

Runtime::Runtime(std::size_t workers, std::size_t blocking_threads)
    : guard_(boost::asio::make_work_guard(io_)), blocking_(blocking_threads) {
  for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
    workers_.emplace_back([this] { io_.run(); });
  }
}

Runtime::~Runtime() { stop(); }

void Runtime::spawn(Task<void> task) {
  boost::asio::co_spawn(io_, std::move(task), [](std::exception_ptr e) {
    if (!e) return;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      logger("velto_shell::runtime")->error("task failed: {}", ex.what());
    } catch (...) {
      logger("velto_shell::runtime")->error("task failed with an unknown exception");
    }
  });
}

void Runtime::spawn_blocking(std::function<void()> fn) {
  boost::asio::post(blocking_, std::move(fn));
}

void Runtime::stop() {
  if (stopped_.exchange(true)) return;
  guard_.reset();
  io_.stop();
  for (auto& t : workers_) {
    if (t.joinable()) t.join();
  }
  blocking_.stop();
  blocking_.join();
}

Task<void> sleep_for(std::chrono::steady_clock::duration d) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, d);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

namespace detail {

// One wait, not a race of two: the timer rings the same bell. (Two waits raced with `||` on a
// pool of threads can lose the cancellation of the one that did not finish, and the task then
// waits for it for ever.) A ring from a timer of an earlier wait only resumes the task early.
Task<void> Waiting::wait(std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::optional<boost::asio::steady_timer> timer;
  if (deadline) {
    timer.emplace(co_await boost::asio::this_coro::executor, *deadline);
    timer->async_wait([bell = bell_](boost::system::error_code ec) {
      if (!ec) ring(*bell);
    });
  }
  co_await bell_->async_receive(boost::asio::use_awaitable);
}

}  // namespace detail
}  // namespace velto::shell
