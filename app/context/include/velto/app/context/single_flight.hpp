// SingleFlight<T>: at most one run of an asynchronous job at a time. A task that asks while a
// run is in flight does not start another: it waits for that run and receives a copy of its
// outcome. Used for the cloud session refresh, so that a refresh token is sent once however many
// commands find the session expiring together.
//
// Thread-safety: safe from any task on any thread. The lock is held only to join or leave a
// run, never across the job.
#pragma once

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "velto/base/mutex.hpp"
#include "velto/base/thread_annotations.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app {

template <class T>
class SingleFlight {
 public:
  // Runs `start()` (a callable returning shell::Task<T>) unless a run is in flight, in which
  // case it waits for that run's outcome. When the running job throws, the exception reaches its
  // own caller and each waiter starts over.
  template <class F>
  shell::Task<T> run(F start) {
    for (;;) {
      std::optional<shell::OneShot<std::optional<T>>> joined;
      {
        MutexLock lock(mu_);
        if (running_) {
          joined.emplace();
          waiters_.push_back(*joined);
        } else {
          running_ = true;
        }
      }
      if (joined) {
        std::optional<std::optional<T>> outcome = co_await joined->recv();
        if (outcome && *outcome) co_return std::move(**outcome);
        continue;  // the run failed without an outcome: try again
      }
      std::optional<T> outcome;
      std::exception_ptr thrown;
      try {
        T value = co_await start();
        outcome.emplace(std::move(value));
      } catch (...) {
        thrown = std::current_exception();
      }
      std::vector<shell::OneShot<std::optional<T>>> waiting;
      {
        MutexLock lock(mu_);
        running_ = false;
        waiting.swap(waiters_);
      }
      for (const auto& w : waiting) w.send(outcome);
      if (thrown) std::rethrow_exception(thrown);
      co_return std::move(*outcome);
    }
  }

 private:
  Mutex mu_;
  bool running_ GUARDED_BY(mu_) = false;
  std::vector<shell::OneShot<std::optional<T>>> waiters_ GUARDED_BY(mu_);
};

}  // namespace velto::app
