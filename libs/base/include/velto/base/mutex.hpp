// Mutex and MutexLock: std::mutex and its scoped guard, made visible to clang's thread-safety
// analysis (thread_annotations.hpp). Fields guarded by a Mutex are marked GUARDED_BY(mu_), and
// -Wthread-safety then checks every access at compile time. CondVar waits on a Mutex the caller
// holds.
//
// A CondVar takes no predicate: the analysis cannot see that a predicate runs with the lock held,
// so a wait is written as a loop over the guarded state the caller can see is locked:
//
//   MutexLock lock(mu_);
//   while (queue_.empty()) ready_.wait(mu_);
//
// Thread-safety: a Mutex is a lock; a MutexLock belongs to the thread that made it; a CondVar may
// be waited on and notified from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "velto/base/thread_annotations.hpp"

namespace velto {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mu_.lock(); }
  void unlock() RELEASE() { mu_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return mu_.try_lock(); }

 private:
  friend class CondVar;
  std::mutex mu_;
};

// Holds `mu` from construction to destruction.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mu) ACQUIRE(mu) : mu_(mu) { mu_.lock(); }
  ~MutexLock() RELEASE() { mu_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mu_;
};

// std::condition_variable over a Mutex. Each wait releases `mu` while it sleeps and holds it
// again when it returns; it may return without a notify (a spurious wake-up), so callers loop.
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  void wait(Mutex& mu) REQUIRES(mu) {
    std::unique_lock<std::mutex> held(mu.mu_, std::adopt_lock);
    cv_.wait(held);
    held.release();
  }
  // std::cv_status::timeout once `deadline` has passed.
  template <class Clock, class Duration>
  std::cv_status wait_until(Mutex& mu, const std::chrono::time_point<Clock, Duration>& deadline)
      REQUIRES(mu) {
    std::unique_lock<std::mutex> held(mu.mu_, std::adopt_lock);
    const std::cv_status status = cv_.wait_until(held, deadline);
    held.release();
    return status;
  }

  void notify_one() noexcept { cv_.notify_one(); }
  void notify_all() noexcept { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

}  // namespace velto
