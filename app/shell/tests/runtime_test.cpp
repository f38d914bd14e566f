/*
 * Exercises the coroutine runtime, its channels and the helpers that run a job on the main thread.
 * Tasks run on the runtime's threads while the test thread waits on a std::future that the task
 * fulfils. In the main-thread tests the test thread plays the main thread, so a job queued by
 * another thread runs only when the test calls pump(). Short sleeps give the other side time to
 * start waiting first.
 */
#include "velto/shell/runtime.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "test_support.hpp"

namespace velto::shell {
namespace {

using namespace std::chrono_literals;

// Runs `task` on the runtime and waits for its result on the test thread.
template <class T>
T block_on(Runtime& rt, Task<T> task) {
  // The spawned task writes to this promise by reference, so the function must not return before
  // the value is there: after a failed 10 s wait, get() still blocks. A task passed in has to end
  // with a value, since nothing here forwards an exception to the promise.
  std::promise<T> p;
  auto f = p.get_future();
  // The task is handed over as a parameter, not a capture. Parameters are moved into the
  // coroutine's frame, while captures stay in the lambda object, which is destroyed at the end of
  // this statement.
  rt.spawn([](Task<T> t, std::promise<T>& out) -> Task<void> {
    out.set_value(co_await std::move(t));
  }(std::move(task), p));
  EXPECT_EQ(f.wait_for(10s), std::future_status::ready);
  return f.get();
}

TEST(Runtime, OneShotDeliversTheValueSentFromAnotherThread) {
  Runtime rt(2, 2);
  OneShot<int> ch;
  // The channel is captured by copy; copies share one channel, so this send reaches the receiver
  // below.
  std::thread sender([ch] {
    std::this_thread::sleep_for(20ms);
    ch.send(42);
  });
  auto got = block_on(rt, ch.recv(5s));
  sender.join();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, 42);
}

TEST(Runtime, OneShotReceiveTimesOutWithNothing) {
  Runtime rt(1, 1);
  OneShot<int> ch;
  EXPECT_FALSE(block_on(rt, ch.recv(30ms)).has_value());
}

TEST(Runtime, OneShotAcceptsOnlyTheFirstValue) {
  Runtime rt(1, 1);
  OneShot<std::string> ch;
  EXPECT_TRUE(ch.send("first"));
  EXPECT_FALSE(ch.send("second"));
  EXPECT_EQ(ch.recv_blocking(1s).value_or(""), "first");
}

TEST(Runtime, WatchReceiverSeesTheNewestValue) {
  Runtime rt(2, 1);
  Watch<int> w(0);
  auto rx = w.subscribe();
  w.send(1);
  w.send(2);
  // Both sends came before this wait, so it returns at once with 2, and the 1 is never seen. The
  // next changed() has to wait for a newer value.
  EXPECT_EQ(block_on(rt, rx.changed()), 2);
  EXPECT_EQ(rx.borrow(), 2);
  std::thread later([w] {
    std::this_thread::sleep_for(20ms);
    w.send(3);
  });
  EXPECT_EQ(block_on(rt, rx.changed()), 3);
  later.join();
}

TEST(Runtime, UnboundedKeepsOrderAndEndsWhenClosed) {
  Runtime rt(2, 1);
  Unbounded<int> ch;
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(ch.send(i));
  // Closing refuses further sends but keeps what is queued: the receiver, started afterwards,
  // still gets all 1000 values before its empty result ends the loop.
  ch.close();
  EXPECT_FALSE(ch.send(1000));
  auto sum = block_on(rt, [](Unbounded<int> c) -> Task<long> {
    long total = 0;
    int expected = 0;
    while (auto v = co_await c.recv()) {
      // A value out of order gives -1, which cannot be mistaken for the right sum, 999 * 1000 / 2
      // = 499500.
      if (*v != expected++) co_return -1;
      total += *v;
    }
    co_return total;
  }(ch));
  EXPECT_EQ(sum, 999L * 1000 / 2);
}

TEST(Runtime, SleepForWaitsAtLeastTheDuration) {
  Runtime rt(1, 1);
  auto start = std::chrono::steady_clock::now();
  // Returns a bool only because block_on needs a value to put in its promise; it cannot take a
  // Task<void>.
  block_on(rt, []() -> Task<bool> {
    co_await sleep_for(30ms);
    co_return true;
  }());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(Runtime, RunBlockingReturnsTheResultFromTheBlockingPool) {
  Runtime rt(1, 1);
  auto id = block_on(rt, rt.run_blocking([] { return std::this_thread::get_id(); }));
  EXPECT_NE(id, std::this_thread::get_id());
}

// A job that throws must not take a pool thread down with it nor leave its awaiting task
// suspended for ever: the exception reaches the task, and the pool keeps working.
TEST(Runtime, RunBlockingCarriesTheJobsExceptionToTheAwaitingTask) {
  Runtime rt(1, 1);
  // Turns the exception into a string inside the task, because block_on can carry only values back
  // to the test thread.
  auto caught = [](Runtime& r, auto job) -> Task<std::string> {
    try {
      co_await r.run_blocking(std::move(job));
    } catch (const std::runtime_error& e) {
      co_return e.what();
    }
    co_return "no exception";
  };
  EXPECT_EQ(block_on(rt, caught(rt, []() -> int { throw std::runtime_error("value job"); })),
            "value job");
  EXPECT_EQ(block_on(rt, caught(rt, [] { throw std::runtime_error("void job"); })), "void job");
  EXPECT_EQ(block_on(rt, rt.run_blocking([] { return 7; })), 7);
}

// A job that can tell when it is run after its destruction.
struct CanaryJob {
  static constexpr std::uint64_t kAlive = 0xA11FE, kGone = 0xDEAD;
  std::string text;
  std::uint64_t canary = kAlive;
  explicit CanaryJob(std::string t) : text(std::move(t)) {}
  // Declaring a destructor suppresses the implicit move constructor, so it is asked for
  // explicitly. A copied or moved job takes over the live canary, and only the destroyed object is
  // marked gone.
  CanaryJob(const CanaryJob&) = default;
  CanaryJob(CanaryJob&&) = default;
  ~CanaryJob() { canary = kGone; }
  std::string operator()() const { return canary == kAlive ? text : "the job was destroyed"; }
};

// The task run_blocking returns may be awaited long after the statement that made it, when the
// job passed in (here a temporary) is gone: the task must own its job until the job has run.
TEST(Runtime, RunBlockingOwnsItsJobUntilItRuns) {
  Runtime rt(1, 1);
  const std::string text(100, 'x');  // longer than any small-string buffer
  Task<std::string> later = rt.run_blocking(CanaryJob(text));
  // The unique_ptr makes this job move-only, so it compiles only if run_blocking moves the job all
  // the way and never copies it.
  Task<void> later_void = rt.run_blocking([owned = std::make_unique<std::string>(text)] {
    if (*owned != std::string(100, 'x')) throw std::runtime_error("the job was destroyed");
  });
  EXPECT_EQ(block_on(rt, std::move(later)), text);
  std::promise<bool> done;
  rt.spawn([](Task<void> t, std::promise<bool>& out) -> Task<void> {
    co_await std::move(t);
    out.set_value(true);
  }(std::move(later_void), done));
  auto f = done.get_future();
  ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(f.get());
}

// A channel can be kept after the runtime its tasks ran on has gone: by a sender thread, or by a
// main-thread job that never ran (co_run_on_main after a time-out). Sending on it and dropping it
// then must not touch that runtime's io_context.
TEST(Runtime, ChannelsKeptAfterTheirRuntimeHasGoneCanBeUsedAndDropped) {
  // Optionals let the channels be made inside the runtime's scope and dropped one by one after it.
  std::optional<OneShot<int>> one;
  std::optional<Watch<int>> watch;
  std::optional<Unbounded<int>> queue;
  {
    Runtime rt(2, 1);
    one.emplace();
    watch.emplace(0);
    queue.emplace();
    EXPECT_FALSE(block_on(rt, one->recv(10ms)).has_value());
    // Tasks still waiting when the runtime goes.
    std::promise<void> waiting;
    rt.spawn([](OneShot<int> c) -> Task<void> { co_await c.recv(); }(*one));
    rt.spawn(
        [](Watch<int>::Receiver r) -> Task<void> { co_await r.changed(); }(watch->subscribe()));
    rt.spawn([](Unbounded<int> q, std::promise<void>& started) -> Task<void> {
      started.set_value();
      co_await q.recv();
    }(*queue, waiting));
    // The promise is set just before the queue's receive, so the short sleep that follows gives
    // the tasks time to suspend before the runtime is destroyed.
    waiting.get_future().wait();
    std::this_thread::sleep_for(20ms);
  }
  // Accepted, because neither the receive that timed out nor the one abandoned with the runtime
  // used up the channel's single value.
  EXPECT_TRUE(one->send(1));
  watch->send(1);
  EXPECT_TRUE(queue->send(1));
  one.reset();
  watch.reset();
  queue.reset();
}

TEST(Runtime, StopIsIdempotent) {
  Runtime rt(2, 2);
  rt.stop();
  rt.stop();
  EXPECT_TRUE(rt.stopped());
}

TEST(RunOnMain, RunsTheTaskOnTheMainThreadAndReturnsItsResult) {
  testing::TempDir dir;
  HeadlessShell shell(testing::paths_in(dir.path()));
  std::thread::id main_id = std::this_thread::get_id();
  std::promise<ShellResult<bool>> out;
  std::thread worker([&] {
    out.set_value(run_on_main(
        shell, [&] { return std::this_thread::get_id() == main_id; }, 5s));
  });
  // The worker is blocked until its job runs, so the pumping has to come before the join; joining
  // first would let the 5 s run out.
  auto f = out.get_future();
  while (f.wait_for(1ms) != std::future_status::ready) shell.pump();
  worker.join();
  auto r = f.get();
  ASSERT_TRUE(r);
  EXPECT_TRUE(*r);
}

TEST(RunOnMain, TimesOutWhenTheMainThreadDoesNotAnswer) {
  testing::TempDir dir;
  HeadlessShell shell(testing::paths_in(dir.path()));
  ShellResult<int> r = 0;
  std::thread worker([&] {
    r = run_on_main(
        shell, [] { return 1; }, 20ms);
  });
  // Joining without pumping guarantees the time-out. The job stays queued and runs at the later
  // pump, after its caller has returned, so such a job must not refer to the caller's locals.
  worker.join();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "main thread task timed out after 20 ms");
  EXPECT_EQ(shell.pump(), 1u) << "the late task still runs";
}

TEST(RunOnMain, RunsDirectlyOnTheMainThread) {
  testing::TempDir dir;
  HeadlessShell shell(testing::paths_in(dir.path()));
  // No pump is needed: a job queued here would wait on the very thread that has to run it and
  // would time out after 1 ms.
  auto r = run_on_main(
      shell, [] { return 7; }, 1ms);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 7);
}

}  // namespace
}  // namespace velto::shell

namespace velto::shell {
namespace {

TEST(CoRunOnMain, AwaitsTheMainThreadResult) {
  testing::TempDir dir;
  HeadlessShell shell(testing::paths_in(dir.path()));
  Runtime rt(1, 1);
  std::thread::id main_id = std::this_thread::get_id();
  std::promise<ShellResult<bool>> out;
  rt.spawn([](Shell& s, std::thread::id id, std::promise<ShellResult<bool>>& p) -> Task<void> {
    p.set_value(co_await co_run_on_main(
        s, [id] { return std::this_thread::get_id() == id; }, std::chrono::seconds(5)));
  }(shell, main_id, out));
  // Waiting 1 ms at a time lets the test thread alternate between checking for the result and
  // running the queued job that produces it.
  auto f = out.get_future();
  while (f.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) shell.pump();
  auto r = f.get();
  ASSERT_TRUE(r);
  EXPECT_TRUE(*r);
}

TEST(CoRunOnMain, TimesOutWithoutBlockingTheWorker) {
  testing::TempDir dir;
  HeadlessShell shell(testing::paths_in(dir.path()));
  // Declared after the shell, so it is destroyed first. The shell is never pumped here, and its
  // queued job therefore outlives the runtime whose task asked for it.
  Runtime rt(1, 1);
  std::promise<ShellResult<int>> out;
  rt.spawn([](Shell& s, std::promise<ShellResult<int>>& p) -> Task<void> {
    p.set_value(co_await co_run_on_main(
        s, [] { return 1; }, std::chrono::milliseconds(20)));
  }(shell, out));
  auto r = out.get_future().get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "main thread task timed out after 20 ms");
}

}  // namespace
}  // namespace velto::shell
