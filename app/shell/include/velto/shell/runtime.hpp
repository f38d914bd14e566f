// The asynchronous runtime kit: a Boost.Asio io_context on a small worker pool running C++20
// coroutine tasks, a separate blocking pool, timers, and three channels (one-shot, watch and
// unbounded multi-producer), plus run_on_main for asking the shell's main thread to do work.
//
// Thread-safety: Runtime, channels and run_on_main are safe from any thread. Each channel
// receiver is used by one task at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "velto/base/mutex.hpp"
#include "velto/shell/shell.hpp"

namespace velto::shell {

template <class T>
using Task = boost::asio::awaitable<T>;

class Runtime {
 public:
  explicit Runtime(std::size_t workers = 2, std::size_t blocking_threads = 4);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::io_context& io() { return io_; }
  boost::asio::any_io_executor executor() { return io_.get_executor(); }

  // Spawns a detached task; nothing waits for it. An exception escaping it is logged.
  void spawn(Task<void> task);
  // Runs `fn` on the blocking pool, detached.
  void spawn_blocking(std::function<void()> fn);
  // Runs `fn` on the blocking pool and resumes the awaiting task with its result; an exception
  // `fn` throws is rethrown in the awaiting task.
  template <class F>
  Task<std::invoke_result_t<F>> run_blocking(F fn);

  // Stops the workers and the blocking pool and joins them. Idempotent.
  void stop();
  bool stopped() const { return stopped_.load(); }

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
  std::vector<std::thread> workers_;
  boost::asio::thread_pool blocking_;
  std::atomic<bool> stopped_{false};
};

// Suspends the calling task for `d`.
Task<void> sleep_for(std::chrono::steady_clock::duration d);

namespace detail {
// A doorbell: ring never blocks; a wait resumes after at least one ring since the last wait.
using Bell = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;
inline void ring(Bell& bell) { bell.try_send(boost::system::error_code{}); }

// One task's wait on a channel. A bell is an asio object of the runtime's io_context and must
// be gone before it, but a channel's state may be kept much longer: by a sender thread, or by a
// main-thread job that never ran. So a channel's state holds no bell: each waiting task makes
// its own in its frame, on the executor it runs on, and lists it in the channel's waiters for as
// long as it waits. Senders ring the listed bells under the channel's lock (a ring only posts).
class Waiting {
 public:
  // `waiters` is guarded by `mu`.
  Waiting(Mutex& mu, std::vector<Bell*>* waiters, const boost::asio::any_io_executor& ex)
      : mu_(mu), waiters_(waiters), bell_(std::make_shared<Bell>(ex, 1)) {
    MutexLock lock(mu_);
    waiters_->push_back(bell_.get());
  }
  ~Waiting() {
    MutexLock lock(mu_);
    std::erase(*waiters_, bell_.get());
  }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;

  // Resumes after a ring since the last wait, or at `deadline`. A resumption says nothing:
  // the caller looks at the channel's state and the clock.
  Task<void> wait(std::optional<std::chrono::steady_clock::time_point> deadline = {});

 private:
  Mutex& mu_;
  std::vector<Bell*>* const waiters_ PT_GUARDED_BY(mu_);
  std::shared_ptr<Bell> bell_;  // shared with a timer's handler, which may run after the wait
};

// Rings every waiting task. REQUIRES: the channel's lock held.
inline void ring_all(const std::vector<Bell*>& waiters) {
  for (Bell* bell : waiters) ring(*bell);
}
}  // namespace detail

// One value, sent once, received once.
template <class T>
class OneShot {
 public:
  OneShot() : s_(std::make_shared<State>()) {}

  // False when a value was already sent.
  bool send(T value) const {
    {
      MutexLock lock(s_->mu);
      if (s_->value || s_->sent) return false;
      s_->value = std::move(value);
      s_->sent = true;
      detail::ring_all(s_->waiters);
    }
    s_->cv.notify_all();
    return true;
  }
  // Awaits the value; nullopt on timeout.
  Task<std::optional<T>> recv(
      std::optional<std::chrono::steady_clock::duration> timeout = {}) const {
    auto s = s_;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (timeout) deadline = std::chrono::steady_clock::now() + *timeout;
    detail::Waiting waiting(s->mu, &s->waiters, co_await boost::asio::this_coro::executor);
    for (;;) {
      {
        MutexLock lock(s->mu);
        if (s->value) co_return take(*s);
      }
      if (deadline && std::chrono::steady_clock::now() >= *deadline) co_return std::nullopt;
      co_await waiting.wait(deadline);
    }
  }
  // Blocks the calling (non-runtime) thread for the value; nullopt on timeout.
  std::optional<T> recv_blocking(std::chrono::steady_clock::duration timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    MutexLock lock(s_->mu);
    while (!s_->value) {
      if (s_->cv.wait_until(s_->mu, deadline) == std::cv_status::timeout && !s_->value) {
        return std::nullopt;
      }
    }
    return take(*s_);
  }

 private:
  struct State {
    Mutex mu;
    CondVar cv;
    std::optional<T> value GUARDED_BY(mu);
    bool sent GUARDED_BY(mu) = false;
    std::vector<detail::Bell*> waiters GUARDED_BY(mu);
  };
  static std::optional<T> take(State& s) REQUIRES(s.mu) {
    std::optional<T> out = std::move(s.value);
    s.value.reset();
    return out;
  }
  std::shared_ptr<State> s_;
};

// Holds the latest value; receivers see the newest and are woken when it changes.
template <class T>
class Watch {
 public:
  class Receiver;

  explicit Watch(T initial) : s_(std::make_shared<State>(std::move(initial))) {}

  void send(T value) const {
    MutexLock lock(s_->mu);
    s_->value = std::move(value);
    ++s_->version;
    detail::ring_all(s_->waiters);
  }
  T borrow() const {
    MutexLock lock(s_->mu);
    return s_->value;
  }
  Receiver subscribe() const { return Receiver(s_); }

 private:
  struct State {
    explicit State(T v) : value(std::move(v)) {}
    Mutex mu;
    T value GUARDED_BY(mu);
    std::uint64_t version GUARDED_BY(mu) = 0;
    std::vector<detail::Bell*> waiters GUARDED_BY(mu);
  };
  std::shared_ptr<State> s_;

 public:
  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<State> s) : s_(std::move(s)) {
      MutexLock lock(s_->mu);
      seen_ = s_->version;
    }
    T borrow() const {
      MutexLock lock(s_->mu);
      return s_->value;
    }
    // Awaits a value newer than the last one seen and returns it.
    Task<T> changed() {
      std::shared_ptr<State> s = s_;
      detail::Waiting waiting(s->mu, &s->waiters, co_await boost::asio::this_coro::executor);
      for (;;) {
        {
          MutexLock lock(s->mu);
          if (s->version != seen_) {
            seen_ = s->version;
            co_return s->value;
          }
        }
        co_await waiting.wait();
      }
    }

   private:
    std::shared_ptr<State> s_;
    std::uint64_t seen_ = 0;
  };
};

// Unbounded multi-producer, single-consumer queue.
template <class T>
class Unbounded {
 public:
  Unbounded() : s_(std::make_shared<State>()) {}
  // False once closed.
  bool send(T value) const {
    {
      MutexLock lock(s_->mu);
      if (s_->closed) return false;
      s_->items.push_back(std::move(value));
      detail::ring_all(s_->waiters);
    }
    return true;
  }
  void close() const {
    MutexLock lock(s_->mu);
    s_->closed = true;
    detail::ring_all(s_->waiters);
  }
  // Awaits the next value; nullopt once closed and drained.
  Task<std::optional<T>> recv() const {
    auto s = s_;
    detail::Waiting waiting(s->mu, &s->waiters, co_await boost::asio::this_coro::executor);
    for (;;) {
      {
        MutexLock lock(s->mu);
        if (!s->items.empty()) {
          T v = std::move(s->items.front());
          s->items.pop_front();
          co_return std::optional<T>(std::move(v));
        }
        if (s->closed) co_return std::nullopt;
      }
      co_await waiting.wait();
    }
  }

 private:
  struct State {
    Mutex mu;
    std::deque<T> items GUARDED_BY(mu);
    bool closed GUARDED_BY(mu) = false;
    std::vector<detail::Bell*> waiters GUARDED_BY(mu);
  };
  std::shared_ptr<State> s_;
};

// `fn` is a parameter of this coroutine, so it is moved into the coroutine's frame and lives as
// long as the task, however late the task is awaited. (Not a coroutine lambda's capture: captures
// live in the lambda object, which is gone once the statement that called it ends.)
template <class F>
Task<std::invoke_result_t<F>> Runtime::run_blocking(F fn) {
  using R = std::invoke_result_t<F>;
  // The job's value, or the exception it threw. An exception must not escape into the pool
  // (that ends the process) nor leave the awaiting task suspended: it is rethrown in the task.
  using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
  using Outcome = std::variant<Value, std::exception_ptr>;
  OneShot<Outcome> done;
  boost::asio::post(blocking_, [fn = std::move(fn), done]() mutable {
    std::exception_ptr thrown;
    try {
      if constexpr (std::is_void_v<R>) {
        fn();
        done.send(Outcome(std::in_place_index<0>));
      } else {
        done.send(Outcome(std::in_place_index<0>, fn()));
      }
    } catch (...) {
      thrown = std::current_exception();
    }
    // Sent once the handler has ended, and given away: the awaiting task then holds the only
    // reference and the exception is freed on its thread, after everything this thread did with
    // it (a release in the C++ runtime's own reference count is not seen by ThreadSanitizer).
    if (thrown) done.send(Outcome(std::in_place_index<1>, std::move(thrown)));
  });
  std::optional<Outcome> outcome = co_await done.recv();
  if (outcome->index() == 1) std::rethrow_exception(std::get<1>(*outcome));
  if constexpr (!std::is_void_v<R>) co_return std::move(std::get<0>(*outcome));
}

// Runs `fn` on the shell's main thread and waits at most `timeout` for its result (directly when
// already on the main thread). Errors: "main thread task timed out after {n} ms",
// "the event loop has ended". A task that finishes after the timeout still runs to its end.
template <class F>
ShellResult<std::invoke_result_t<F>> run_on_main(Shell& shell, F fn,
                                                 std::chrono::milliseconds timeout) {
  using R = std::invoke_result_t<F>;
  if (shell.on_main_thread()) {
    if constexpr (std::is_void_v<R>) {
      fn();
      return {};
    } else {
      return fn();
    }
  }
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  bool posted = shell.post_to_main([promise, fn = std::move(fn)]() mutable {
    if constexpr (std::is_void_v<R>) {
      fn();
      promise->set_value();
    } else {
      promise->set_value(fn());
    }
  });
  if (!posted) return velto::unexpected(std::string("the event loop has ended"));
  if (future.wait_for(timeout) != std::future_status::ready) {
    return velto::unexpected("main thread task timed out after " + std::to_string(timeout.count()) +
                             " ms");
  }
  if constexpr (std::is_void_v<R>) {
    future.get();
    return {};
  } else {
    return future.get();
  }
}

// The awaitable form of run_on_main for runtime tasks: posts `fn` (which returns a value) to the
// main thread and awaits its result for at most `timeout` without blocking a worker. Errors as
// run_on_main. A task that finishes after the timeout still runs to its end; its value is dropped.
template <class F>
Task<ShellResult<std::invoke_result_t<F>>> co_run_on_main(Shell& shell, F fn,
                                                          std::chrono::milliseconds timeout) {
  using R = std::invoke_result_t<F>;
  static_assert(!std::is_void_v<R>, "co_run_on_main needs a task that returns a value");
  OneShot<R> done;
  if (!shell.post_to_main([done, fn = std::move(fn)]() mutable { done.send(fn()); })) {
    co_return velto::unexpected(std::string("the event loop has ended"));
  }
  std::optional<R> value = co_await done.recv(timeout);
  if (!value) {
    co_return velto::unexpected("main thread task timed out after " +
                                std::to_string(timeout.count()) + " ms");
  }
  co_return std::move(*value);
}

}  // namespace velto::shell
