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

Task<bool> wait_bell(Bell& bell, std::optional<std::chrono::steady_clock::duration> timeout) {
  using namespace boost::asio::experimental::awaitable_operators;
  if (!timeout) {
    co_await bell.async_receive(boost::asio::use_awaitable);
    co_return true;
  }
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, *timeout);
  auto which = co_await (bell.async_receive(boost::asio::use_awaitable) ||
                         timer.async_wait(boost::asio::use_awaitable));
  co_return which.index() == 0;
}

}  // namespace detail
}  // namespace velto::shell
