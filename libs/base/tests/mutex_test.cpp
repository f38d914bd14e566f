#include "velto/base/mutex.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace velto {
namespace {

using namespace std::chrono_literals;

struct Shared {
  Mutex mu;
  CondVar cv;
  int stage GUARDED_BY(mu) = 0;
};

// Whether a thread other than the caller can take `mu` right now.
bool lockable_elsewhere(Mutex& mu) {
  bool taken = false;
  std::thread([&] {
    if (mu.try_lock()) {
      taken = true;
      mu.unlock();
    }
  }).join();
  return taken;
}

// The main thread can only move past stage 1 while the waiter sleeps in wait (a wait that kept
// the mutex would hang here); once woken, the waiter holds the mutex again.
TEST(CondVar, WaitLetsOthersTakeTheMutexAndHoldsItAgainWhenItReturns) {
  Shared s;
  bool held_after_wait = false;  // the waiter's; read after join
  std::thread waiter([&] {
    MutexLock lock(s.mu);
    s.stage = 1;
    s.cv.notify_all();
    while (s.stage != 2) s.cv.wait(s.mu);
    held_after_wait = !lockable_elsewhere(s.mu);
  });
  {
    MutexLock lock(s.mu);
    while (s.stage != 1) s.cv.wait(s.mu);
    s.stage = 2;
    s.cv.notify_all();
  }
  waiter.join();
  EXPECT_TRUE(held_after_wait);
}

TEST(CondVar, WaitUntilTellsANotifyFromTheDeadlineAndHoldsTheMutexEitherWay) {
  struct Case {
    const char* name;
    bool notify;
    std::chrono::milliseconds wait;
    std::cv_status expected;
  };
  const Case cases[] = {
      {"notified long before the deadline", true, 60'000ms, std::cv_status::no_timeout},
      {"never notified", false, 30ms, std::cv_status::timeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shared s;
    const auto deadline = std::chrono::steady_clock::now() + c.wait;
    std::thread notifier;
    if (c.notify) {
      notifier = std::thread([&] {
        MutexLock lock(s.mu);
        s.stage = 1;
        s.cv.notify_all();
      });
    }
    std::cv_status status = std::cv_status::no_timeout;
    bool held = false;
    {
      MutexLock lock(s.mu);
      while (s.stage != 1) {
        status = s.cv.wait_until(s.mu, deadline);
        if (status == std::cv_status::timeout) break;
      }
      held = !lockable_elsewhere(s.mu);
    }
    if (notifier.joinable()) notifier.join();
    EXPECT_EQ(status, c.expected);
    EXPECT_TRUE(held);
    if (!c.notify) {
      EXPECT_GE(std::chrono::steady_clock::now(), deadline);
    }
  }
}

}  // namespace
}  // namespace velto
