/*
 * Runs the application against a headless shell and checks how window events, page calls, media
 * requests and the process entry behave. Most tests open windows through AppFixture, trigger an
 * event or call, then read the operations recorded by a window, the reply, or the commands that
 * reached the dispatcher. Work meant for the main thread happens only when the shell is pumped, so
 * tests that involve other threads or the runtime must pump before they look. The later tests call
 * run() itself with options that replace single stages, and its fatal paths are checked as death
 * tests that must exit with code 101.
 */
#include "velto/app/context/app.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "test_names.hpp"

#include "app_test_support.hpp"
#include "log_capture.hpp"
#include "velto/app/context/config.hpp"
#include "velto/app/startup/startup.hpp"
#include "velto/app/windows/operator_window.hpp"

namespace velto::app {
namespace {

using testing::test_name;

using testing::AppFixture;

// The window being gone after close() is the proof: a handler that prevented the close would leave
// it findable.
TEST(OnWindowEvent, OperatorCloseRequestDoesNotPreventTheClose) {
  AppFixture f;
  f.open("operator");
  f.open("audience-0");
  ASSERT_TRUE(f.shell.find_window("operator")->close());
  EXPECT_EQ(f.shell.find_window("operator"), nullptr);
}

// Labels of different forms, one with a capital letter, show that every window goes and not just
// those with the audience prefix.
TEST(OnWindowEvent, OperatorCloseClosesEveryOtherWindowAndEndsTheLoop) {
  AppFixture f;
  f.open("operator");
  for (const char* label : {"audience-0", "audience-2", "stage-look", "Audience-9"}) f.open(label);
  ASSERT_TRUE(f.shell.find_window("operator")->close());
  EXPECT_TRUE(f.shell.windows().empty());
  EXPECT_EQ(f.shell.exit_code(), std::optional<int>(0));
}

// An empty exit code means that the event loop has not been told to end.
TEST(OnWindowEvent, OtherWindowsClosingLeaveTheOperatorAndTheLoopAlone) {
  AppFixture f;
  f.open("operator");
  for (const char* label : {"audience-0", "stage-look"}) {
    f.open(label);
    ASSERT_TRUE(f.shell.find_window(label)->close());
  }
  EXPECT_NE(f.shell.find_window("operator"), nullptr);
  EXPECT_EQ(f.shell.exit_code(), std::nullopt);
}

// One row of the table: the label of the window that is closed, and whether the operator must come
// to the front afterwards.
struct DestroyCase {
  const char* label;
  bool refocuses;
};

class DestroyedWindow : public ::testing::TestWithParam<DestroyCase> {};

TEST_P(DestroyedWindow, RefocusesTheOperatorOnlyForAudienceLabels) {
  AppFixture f;
  // The second argument opens the window hidden. Its operations list starts empty, so whatever is
  // in it later came from the close.
  auto* op = f.open("operator", false);
  f.open(GetParam().label);
  ASSERT_TRUE(f.shell.find_window(GetParam().label)->close());
  // Comparing with the negated flag checks both directions at once: audience labels must cause
  // operations, the others must cause none.
  EXPECT_EQ(op->operations.empty(), !GetParam().refocuses) << GetParam().label;
  if (GetParam().refocuses) {
    EXPECT_EQ(op->operations, (std::vector<std::string>{"show", "unminimize", "focus"}));
  }
}

// The rule is a case-sensitive prefix that includes the hyphen: "audience-" matches with nothing
// after it, "audience" and "Audience-1" do not. Labels pass through test_name because gtest does
// not accept hyphens in test names, and the resulting names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, DestroyedWindow,
    ::testing::Values(DestroyCase{"audience-0", true}, DestroyCase{"audience-12", true},
                      DestroyCase{"audience-", true}, DestroyCase{"Audience-1", false},
                      DestroyCase{"audience", false}, DestroyCase{"stage-look", false}),
    [](const ::testing::TestParamInfo<DestroyCase>& info) { return test_name(info.param.label); });

TEST(OnWindowEvent, AudienceCloseRequestAloneDoesNothing) {
  AppFixture f;
  auto* op = f.open("operator", false);
  auto* a = f.open("audience-1");
  // Delivers only the close request, without the window going away. The operator must stay
  // untouched, since a request by itself does not mean that the window has closed.
  on_window_event(f.app, *a, shell::WindowEventKind::kCloseRequested);
  EXPECT_TRUE(op->operations.empty());
}

TEST(FocusOperatorWindow, ShowsRestoresAndFocusesAMinimisedOperator) {
  AppFixture f;
  auto* op = f.open("operator", false);
  // Changes the state without adding to operations, so the list below holds only what
  // focus_operator_window did.
  op->set_minimized(true);
  focus_operator_window(f.app);
  EXPECT_EQ(op->operations, (std::vector<std::string>{"show", "unminimize", "focus"}));
  EXPECT_TRUE(op->is_visible());
  EXPECT_FALSE(op->is_minimized());
  EXPECT_TRUE(op->is_focused());
}

// The other window must not be picked as a substitute, so its operations stay empty.
TEST(FocusOperatorWindow, WithoutAnOperatorWindowDoesNothing) {
  AppFixture f;
  auto* a = f.open("audience-0");
  focus_operator_window(f.app);
  EXPECT_TRUE(a->operations.empty());
}

TEST(FocusOperatorWindow, AFocusFailureIsOnlyLogged) {
  AppFixture f;
  auto* op = f.open("operator", false);
  // Makes the focus step fail. Showing comes before focusing, so the window is visible even though
  // the last step failed.
  op->focus_error = "no focus";
  focus_operator_window(f.app);
  EXPECT_TRUE(op->is_visible());
}

TEST(FocusOperatorWindow, FromAnotherThreadRunsOnTheMainThread) {
  AppFixture f;
  auto* op = f.open("operator", false);
  // The call from this thread may only queue the work. Joining first means that the list is read
  // with no other thread running, and it must still be empty until pump() runs the queue on the
  // main thread.
  std::thread t([&] { focus_operator_window(f.app); });
  t.join();
  EXPECT_TRUE(op->operations.empty());
  f.shell.pump();
  EXPECT_EQ(op->operations, (std::vector<std::string>{"show", "unminimize", "focus"}));
}

// The label must match exactly, so a capital letter or a trailing space is enough to be refused.
TEST(WindowStateLabelFilter, AdmitsOnlyTheOperator) {
  EXPECT_TRUE(window_state_label_filter("operator"));
  EXPECT_FALSE(window_state_label_filter("Operator"));
  EXPECT_FALSE(window_state_label_filter("operator "));
  EXPECT_FALSE(window_state_label_filter("audience-0"));
  EXPECT_FALSE(window_state_label_filter("stage-look"));
}

// A new fixture has no media handler installed, and a request that comes this early gets a 503
// answer instead of a call to an empty function.
TEST(MediaScheme, AnswersAppNotReadyBeforeStartUp) {
  AppFixture f;
  shell::SchemeRequest r;
  r.uri = "velto-media://localhost/0190";
  auto resp = media_scheme_responder(f.app, r);
  EXPECT_EQ(resp.status, 503);
  EXPECT_EQ(resp.body, "app not ready");
}

TEST(MediaScheme, HandsTheRequestToTheMediaLibraryOnceInstalled) {
  AppFixture f;
  f.app.serve_media_request = [](App&, const shell::SchemeRequest& r) {
    return shell::SchemeResponse::text(200, r.uri);
  };
  shell::SchemeRequest r;
  r.uri = "velto-media://localhost/abc";
  EXPECT_EQ(media_scheme_responder(f.app, r).body, "velto-media://localhost/abc");
}

// The error text tells how far a call got. "not found" means that it passed the permission check
// and no handler took it; "not allowed by ACL" means that it was stopped before the dispatcher.
TEST(PageCall, GrantedCommandReachesTheDispatcher) {
  AppFixture f;
  f.open("operator");
  auto o = f.shell.call("operator", "library_list_songs");
  EXPECT_EQ(f.dispatched, std::vector<std::string>{"library_list_songs"});
  EXPECT_FALSE(o->ok);
  EXPECT_EQ(o->json, R"("Command library_list_songs not found")");
}

TEST(PageCall, RefusedCommandNeverReachesTheDispatcher) {
  AppFixture f;
  f.open("operator");
  auto o = f.shell.call("operator", "system_audience_ready");
  EXPECT_TRUE(f.dispatched.empty());
  EXPECT_EQ(o->json, R"("Command system_audience_ready not allowed by ACL")");
  // Differs from a granted command only in its first letter, so command names are compared with
  // case.
  auto unknown = f.shell.call("operator", "Library_list_songs");
  EXPECT_EQ(unknown->json, R"("Command Library_list_songs not allowed by ACL")");
  EXPECT_TRUE(f.dispatched.empty());
}

TEST(PageCall, CallFromAForeignPageIsRefused) {
  AppFixture f;
  f.open("operator");
  // The last argument marks the call as coming from a foreign page. The operator may otherwise use
  // this command, so the origin alone causes the refusal.
  auto o = f.shell.call("operator", "boot_status", "{}", false);
  EXPECT_EQ(o->json, R"("Command boot_status not allowed by ACL")");
}

// Commands of the shell itself need a grant too, but they are carried out without passing through
// the dispatcher, which therefore records nothing.
TEST(PageCall, GrantedShellCommandRunsWithoutTheDispatcher) {
  AppFixture f;
  auto* op = f.open("operator", false);
  auto o = f.shell.call("operator", "plugin:window|show", R"({"label":"operator"})");
  EXPECT_TRUE(o->ok);
  EXPECT_TRUE(op->is_visible());
  EXPECT_TRUE(f.dispatched.empty());
  // The same command is refused for another label, so grants depend on the calling window.
  auto refused = f.shell.call("stage-look", "plugin:window|show", "{}");
  EXPECT_EQ(refused->json, R"("Command plugin:window|show not allowed by ACL")");
}

TEST(PageCall, DispatcherThatHandlesTheCallAnswersIt) {
  AppFixture f;
  f.open("operator");
  // Returning true says that the call was handled, so the reply given here stands and no "not
  // found" error follows.
  InvokeHandler handler = [](App&, shell::Call& c) {
    c.reply.resolve(R"({"kind":"pending"})");
    return true;
  };
  shell::Call c;
  c.window_label = "operator";
  c.command = "boot_status";
  c.args_json = "{}";
  // Set by hand because this call does not go through the shell's call(); without it the call
  // would be refused as foreign.
  c.own_origin = true;
  std::string got;
  c.reply = shell::Reply("boot_status", [&](bool, std::string json) { got = json; });
  handle_page_call(f.app, handler, std::move(c));
  EXPECT_EQ(got, R"({"kind":"pending"})");
}

TEST(Watchdog, ShowsTheOperatorWindowWhenStillHidden) {
  AppFixture f;
  auto* op = f.open("operator", false);
  // The delay is cut to 10 ms, and the pumping time below is far longer, so the task has time to
  // fire and its window work to run.
  f.runtime.spawn(startup_watchdog(f.app, std::chrono::milliseconds(10)));
  f.shell.pump_for(std::chrono::seconds(5));
  EXPECT_TRUE(op->is_visible());
}

TEST(Watchdog, LeavesAVisibleOperatorWindowAlone) {
  AppFixture f;
  auto* op = f.open("operator", true);
  f.runtime.spawn(startup_watchdog(f.app, std::chrono::milliseconds(10)));
  f.shell.pump_for(std::chrono::seconds(5));
  // An empty list shows that a visible window is not even focused again, which would disturb the
  // user.
  EXPECT_TRUE(op->operations.empty());
}

// --- run(): process entry and its fatal paths ---

RunOptions headless_options(std::function<void(shell::HeadlessShell&)> after_setup = nullptr) {
  RunOptions o;
  o.make_shell = [](shell::ShellPaths p) { return std::make_unique<shell::HeadlessShell>(p); };
  o.build_context = [] { return generate_context(embedded_assets()); };
  // The callback runs before minimal_setup_app despite its name, so anything that needs a finished
  // setup has to be posted to the main thread. The cast holds because make_shell above creates a
  // HeadlessShell.
  o.setup_app = [after_setup](App& app) -> shell::ShellResult<void> {
    auto& hs = static_cast<shell::HeadlessShell&>(app.shell);
    if (after_setup) after_setup(hs);
    return minimal_setup_app(app);
  };
  return o;
}

TEST(Run, ClosingTheLastWindowReturnsZero) {
  testing::TempHome home;
  auto o = headless_options([](shell::HeadlessShell& s) {
    // Posted rather than called directly, so that the close happens inside the event loop and ends
    // it.
    s.post_to_main([&s] { (void)s.find_window("operator")->close(); });
  });
  EXPECT_EQ(run(std::move(o)), 0);
  EXPECT_TRUE(
      std::filesystem::exists(home.root() / "data" / "app.velto.desktop" / "logs" / "velto.log"));
  EXPECT_TRUE(
      std::filesystem::exists(home.root() / "config" / "app.velto.desktop" / ".window-state.json"));
}

// The threads of this process.
std::size_t thread_count() {
  // Linux lists one directory entry here for each thread of the process.
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// A first run seeds the Bible text for most of a second. Closing the window meanwhile ends the
// event loop; run() must not return (and destroy the App, shell and runtime the start-up thread
// uses) before that thread has ended. Under AddressSanitizer the old detached thread was a
// use-after-free.
TEST(Run, ClosingDuringStartUpReturnsOnlyOnceTheStartUpThreadHasEnded) {
  testing::TempHome home;
  testing::LogCapture logs({"velto_lib::startup"});
  RunOptions o = headless_options();
  o.setup_app = [](App& app) -> shell::ShellResult<void> {
    auto& hs = static_cast<shell::HeadlessShell&>(app.shell);
    // Returns while the start-up thread is still working, so the close posted next arrives in the
    // middle of start-up.
    auto r = setup_app(app);  // the real start-up
    hs.post_to_main([&hs] { (void)hs.find_window("operator")->close(); });
    return r;
  };
  // A sanitizer's runtime may start a helper thread with the process's first other thread.
  std::thread([] {}).join();
  // Taken after the short helper thread has been joined, so that neither it nor what it may have
  // caused to start distorts the comparison.
  const std::size_t threads_before = thread_count();
  EXPECT_EQ(run(std::move(o)), 0);
  EXPECT_TRUE(logs.contains("velto_lib::startup|info|live_ready"))
      << "run() returned while start-up was still building the state";
  // At most as many threads as before: one more would mean that a thread outlived run().
  EXPECT_LE(thread_count(), threads_before);
}

TEST(RunDeathTest, ConfigurationThreadThatCannotStartExits101) {
  // In this style gtest starts the test binary again for the child instead of continuing from a
  // plain fork, which matters because run() starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TempHome home;
  auto o = headless_options();
  // 2^50 bytes is 1 PiB, a stack that cannot be provided, so creating the thread fails. The
  // expected message still speaks of 8MiB because its wording does not follow this option.
  o.config_stack_size = std::size_t{1} << 50;
  EXPECT_EXIT(run(std::move(o)), ::testing::ExitedWithCode(101),
              "unable to create thread with 8MiB stack: ");
}

TEST(RunDeathTest, ConfigurationThatFailsExits101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TempHome home;
  auto o = headless_options();
  o.build_context = []() -> velto::Result<AppContext, std::string> {
    return velto::unexpected(std::string("bad version"));
  };
  EXPECT_EXIT(run(std::move(o)), ::testing::ExitedWithCode(101),
              "the generated context panicked during its creation");
}

// An exception leaving a thread function would abort the process by signal. Exit code 101 with the
// same message as a returned error shows that it is caught and treated alike.
TEST(RunDeathTest, ConfigurationThatThrowsExits101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TempHome home;
  auto o = headless_options();
  o.build_context = []() -> velto::Result<AppContext, std::string> {
    throw std::runtime_error("broken");
  };
  EXPECT_EXIT(run(std::move(o)), ::testing::ExitedWithCode(101),
              "the generated context panicked during its creation");
}

TEST(RunDeathTest, SetupHookErrorExits101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TempHome home;
  auto o = headless_options();
  o.setup_app = [](App&) -> shell::ShellResult<void> {
    // The hook's own text must appear after the fixed prefix, so the cause reaches the error
    // output.
    return velto::unexpected(std::string("operator restore_state: disk gone"));
  };
  EXPECT_EXIT(run(std::move(o)), ::testing::ExitedWithCode(101),
              "Failed to setup app: operator restore_state: disk gone");
}

TEST(RunDeathTest, ShellThatCannotRunExits101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TempHome home;
  auto o = headless_options();
  o.build_context = []() -> velto::Result<AppContext, std::string> {
    auto c = generate_context(embedded_assets());
    // The configuration itself is accepted; the duplicate shows only when the shell comes to
    // create the windows.
    c->windows.push_back(c->windows.front());  // a second window with the same label
    return c;
  };
  EXPECT_EXIT(
      run(std::move(o)), ::testing::ExitedWithCode(101),
      "error while running velto application: a window with label `operator` already exists");
}

TEST(Options, AutomationFlagIsRead) {
  // Writable arrays, because argv holds pointers to non-const char. Passing a count of 1 below
  // hides the flag, so one array serves both checks.
  char a0[] = "velto";
  char a1[] = "--automation";
  char* argv[] = {a0, a1};
  EXPECT_TRUE(options_from_args(2, argv).automation);
  EXPECT_FALSE(options_from_args(1, argv).automation);
}

}  // namespace
}  // namespace velto::app
