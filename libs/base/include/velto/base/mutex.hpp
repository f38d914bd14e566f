// Mutex and MutexLock: std::mutex and its scoped guard, made visible to clang's thread-safety
// analysis (thread_annotations.hpp). Fields guarded by a Mutex are marked GUARDED_BY(mu_), and
// -Wthread-safety then checks every access at compile time.
//
// Thread-safety: a Mutex is a lock; a MutexLock belongs to the thread that made it.
#pragma once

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

}  // namespace velto
