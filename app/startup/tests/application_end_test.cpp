// The application's end with its console, and a second launch on the same data folder, through
// run() on the headless shell: what an operator does with the window manager's close button
// and by starting Velto again while it runs.
#include "velto/app/startup/application_end.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app_test_support.hpp"
#include "log_capture.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/startup/run.hpp"
#include "velto/app/startup/startup.hpp"
#include "velto/lan/testing/netns.hpp"
#include "velto/shell/headless_shell.hpp"

namespace velto::app {
namespace {

using namespace std::chrono_literals;
using lan::testing::run_command;

// A run() of its own on a thread of its own (the thread is its main thread). `setup` runs
// first in the setup hook, then the hook given (minimal_setup_app unless told).
class RunThread {
 public:
  // The hook stores the App before `setup` and `hook` run, so a non-null app() means only that the
  // setup hook has been entered. Its closure keeps `this`, so the object must stay at its address
  // until run() has returned.
  explicit RunThread(std::function<void(App&)> setup, SetupApp hook = minimal_setup_app) {
    RunOptions o;
    o.make_shell = [](shell::ShellPaths p) { return std::make_unique<shell::HeadlessShell>(p); };
    o.build_context = [] { return generate_context(embedded_assets()); };
    o.setup_app = [this, setup, hook](App& app) -> shell::ShellResult<void> {
      app_ = &app;
      if (setup) setup(app);
      return hook(app);
    };
    result_ = std::async(std::launch::async, [o = std::move(o)]() mutable { return run(o); });
  }
  // After a wait() that got the result the future is no longer valid, and after one that timed out
  // it is ready; both skip the rescue. It is needed when a failed ASSERT leaves the test while
  // run() is still going.
  ~RunThread() {
    if (result_.valid() && result_.wait_for(0s) != std::future_status::ready) rescue();
  }

  // run()'s result, or nullopt when it had not returned after `limit` (it is then ended).
  std::optional<int> wait(std::chrono::milliseconds limit) {
    // get() empties the future, so wait() must not be called again once it has returned a code.
    if (result_.wait_for(limit) == std::future_status::ready) return result_.get();
    rescue();
    return std::nullopt;
  }
  // The App once the setup hook has run (nullptr before).
  App* app() const { return app_.load(); }
  // Runs `fn` on the run's main thread and waits for it.
  template <class F>
  auto on_main(F fn) {
    // The posted task refers to locals of this call, which stay alive because get() blocks until
    // the task has set the promise. Calling this from the run's main thread would therefore block
    // for ever, and app() must already be non-null.
    std::promise<decltype(fn())> done;
    auto got = done.get_future();
    app()->shell.post_to_main([&] {
      if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        done.set_value();
      } else {
        done.set_value(fn());
      }
    });
    return got.get();
  }
  // Returns without waiting for the close; follow it with wait() to see the run end.
  void close_operator() {
    app()->shell.post_to_main([a = app()] { (void)a->shell.find_window("operator")->close(); });
  }

 private:
  // With no App yet there is nothing to tell to exit, so the wait then lasts until run() returns
  // by itself.
  void rescue() {
    if (App* a = app()) a->shell.exit(1);
    result_.wait();
  }
  // Declared before `result_` so that it is destroyed after it: the destructor of a future from
  // std::async waits for the thread, which may still write here. It is not set back to null when
  // run() returns.
  std::atomic<App*> app_{nullptr};
  std::future<int> result_;
};

bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(10ms);
  }
  // One last check after the limit, so a condition that came true during the final sleep still
  // counts, and a limit of zero still tests once.
  return cond();
}

shell::WindowConfig window_config(const std::string& label) {
  shell::WindowConfig c;
  c.label = label;
  c.page = label == "stage-look" ? "stageLook.html" : "audience.html";
  return c;
}

TEST(ApplicationEnd, ClosingTheConsoleClosesEveryOutputWindowAndEndsTheApplication) {
  testing::TempHome home;
  testing::LogCapture logs({"velto_lib"});
  // Filled on the run's thread and read here only after wait(), which returns once that thread's
  // run() has ended. Declared before `app` so that it outlives the run.
  std::vector<std::string> closed;
  RunThread app([&closed](App& a) {
    auto& hs = static_cast<shell::HeadlessShell&>(a.shell);
    for (const char* label : {"audience-0", "audience-3", "stage-look"}) {
      ASSERT_TRUE(hs.create_window(window_config(label)));
    }
    hs.post_to_main([&hs, &closed] {
      // Labels are copied because the window pointers may not survive the close. Looking them up
      // again within the same task proves that the output windows went together with the console,
      // not in some later turn of the loop.
      std::vector<std::string> open;
      for (shell::Window* w : hs.windows()) open.push_back(w->label());
      (void)hs.find_window("operator")->close();
      for (const std::string& label : open) {
        if (hs.find_window(label) == nullptr) closed.push_back(label);
      }
    });
  });
  EXPECT_EQ(app.wait(10s), std::optional<int>(0)) << "the application did not end";
  // This is the order in which windows() listed them, not the order of closing.
  EXPECT_EQ(closed,
            (std::vector<std::string>{"operator", "audience-0", "audience-3", "stage-look"}));
  EXPECT_TRUE(logs.contains("velto_lib|info|operator close requested"));
}

TEST(ApplicationEnd, ClosingTheConsoleStopsLanSharingAndClosesTheLibrary) {
  VELTO_IN_NETNS();
  if (run_command("/usr/bin/python3 -c 'import websockets'").exit_code != 0) {
    GTEST_SKIP() << "Debian python3-websockets is not installed";
  }
  testing::TempHome home;
  testing::LogCapture logs({"velto_lib"});
  RunThread app(nullptr, setup_app);  // the real start-up: the library is opened
  // setup_app returns while its thread still opens and seeds the library; the state appears only
  // when finish_startup registers it, hence the long limit.
  ASSERT_TRUE(eventually([&] { return app.app() && app.app()->states.get<AppState>(); }, 60s));
  std::shared_ptr<AppState> state = app.app()->states.get<AppState>();
  std::shared_ptr<shell::HeadlessShell::Outcome> started = app.on_main([&] {
    auto& hs = static_cast<shell::HeadlessShell&>(app.app()->shell);
    EXPECT_TRUE(hs.create_window(window_config("audience-0")));
    return hs.call("operator", "lan_start");
  });
  // The answer may come after the call has returned, so it is polled, and read on the main thread
  // like the call itself.
  ASSERT_TRUE(eventually([&] { return app.on_main([&] { return started->answered; }); }, 20s));
  ASSERT_TRUE(state->lan_server.running());
  std::string answer = app.on_main([&] { return started->json; });
  const auto at = answer.find("\"sessionPin\":\"");
  ASSERT_NE(at, std::string::npos) << answer;
  // The searched text `"sessionPin":"` is 14 characters long, so the six characters of the PIN
  // start at `at + 14`.
  const std::string session_pin = answer.substr(at + 14, 6);

  FILE* phone =
      ::popen((std::string("/usr/bin/python3 ") + VELTO_APP_SOURCE_DIR +
               "/tests/lan/remote_phones.py hold 'ws://127.0.0.1:17890/ws?pin=" + session_pin + "'")
                  .c_str(),
              "r");
  ASSERT_NE(phone, nullptr);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, phone), nullptr);
  EXPECT_STREQ(line, "connected\n");
  // This reference would keep the AppState, and with it the open database, alive past the end of
  // the run, and the check for the "-wal" file below would fail.
  state.reset();

  app.close_operator();
  EXPECT_EQ(app.wait(10s), std::optional<int>(0)) << "the application did not end";
  ASSERT_NE(std::fgets(line, sizeof line, phone), nullptr);
  EXPECT_STREQ(line, "closed\n") << "the phone's session was closed";
  EXPECT_EQ(::pclose(phone), 0);
  EXPECT_TRUE(logs.contains("velto_lib|info|lan_stopped"));
  // curl prints 000 as the status when it received no HTTP response.
  EXPECT_EQ(run_command("curl -s -o /dev/null --max-time 5 -w '%{http_code}' "
                        "'http://127.0.0.1:17890/health?pin=" +
                        session_pin + "'")
                .output,
            "000")
      << "the port is free";
  const auto data = home.root() / "data" / "app.velto.desktop";
  // Shows that the path is right; with a wrong one the next check would pass without proving
  // anything.
  EXPECT_TRUE(std::filesystem::exists(data / "velto.db"));
  // SQLite deletes the write-ahead log when the last connection closes properly.
  EXPECT_FALSE(std::filesystem::exists(data / "velto.db-wal")) << "the library was not closed";
}

TEST(SecondLaunch, BringsTheRunningConsoleForwardAndReturnsZeroWithoutStarting) {
  testing::TempHome home;
  testing::LogCapture logs({"velto_lib"});
  RunThread first(nullptr);
  ASSERT_TRUE(eventually([&] { return first.app() != nullptr; }, 30s));
  first.on_main([&] {
    auto* op = static_cast<shell::HeadlessShell&>(first.app()->shell).window("operator");
    op->set_minimized(true);
    // Cleared last, so that the list read later holds only what the second launch caused.
    op->operations.clear();
  });

  std::atomic<bool> second_started{false};
  RunThread second([&](App& a) {
    second_started = true;
    // Should the second launch start after all, this ends it, and the test fails on the flag
    // instead of running into the time limit.
    a.shell.post_to_main([&a] { (void)a.shell.find_window("operator")->close(); });
  });
  EXPECT_EQ(second.wait(20s), std::optional<int>(0));
  EXPECT_FALSE(second_started) << "the second launch opened the library a second time";

  std::vector<std::string> ops = first.on_main([&] {
    return static_cast<shell::HeadlessShell&>(first.app()->shell).window("operator")->operations;
  });
  EXPECT_EQ(ops, (std::vector<std::string>{"show", "unminimize", "focus"}));
  EXPECT_TRUE(logs.contains("velto_lib|info|second launch handed over: console brought forward"));
  // Both runs log into the same capture, so a count of one means the second never reached this
  // line.
  EXPECT_EQ(logs.count_starting("velto_lib|info|velto " + std::string(kVersion) + " starting"), 1u);
  first.close_operator();
  EXPECT_EQ(first.wait(10s), std::optional<int>(0));
}

TEST(SecondLaunch, WhenTheRunningOneDoesNotAnswerSaysSoAndFails) {
  testing::TempHome home;
  // The folder held by a process that never answers.
  InstanceStart holder = claim_or_hand_over(home.root() / "data" / std::string(kIdentifier), 0ms);
  // An flock belongs to the open file, not the process, so this test can hold the folder against
  // its own run() below. serve() is never called: a connection is queued on the listening socket,
  // but no answer follows.
  ASSERT_EQ(holder.kind, InstanceStart::Kind::kOwner);

  RunOptions o;
  o.make_shell = [](shell::ShellPaths p) { return std::make_unique<shell::HeadlessShell>(p); };
  o.build_context = [] { return generate_context(embedded_assets()); };
  std::atomic<bool> started{false};
  o.setup_app = [&started](App& app) -> shell::ShellResult<void> {
    started = true;
    app.shell.post_to_main([&app] { (void)app.shell.find_window("operator")->close(); });
    return minimal_setup_app(app);
  };
  // The request uses up the whole 300 ms waiting for a line; the lock is then tried once more
  // before giving up. As 300 is not a whole number of seconds, the message says "300 ms".
  o.hand_over_wait = 300ms;
  ::testing::internal::CaptureStderr();
  const int code = run(std::move(o));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, kStartFailureExitCode);
  EXPECT_FALSE(started);
  EXPECT_NE(err.find("velto: Velto is already running on the data folder " +
                     (home.root() / "data" / std::string(kIdentifier)).string()),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("did not answer within 300 ms"), std::string::npos) << err;
}

}  // namespace
}  // namespace velto::app
