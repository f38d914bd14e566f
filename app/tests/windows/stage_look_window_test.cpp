// The stage-look window over the headless shell: its settings and place, opening and reopening,
// the build time-out, the maximise rule, and the bounds saved while it is moved or resized.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "output_windows_test_support.hpp"
#include "velto/app/windows/stage_look_window.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/json/json.hpp"

namespace velto::app {
namespace {

using namespace std::chrono_literals;
using shell::MonitorInfo;
using shell::Position;
using testing::Fixture;
using testing::LogCapture;
using testing::monitor;

// A window whose maximise can fail or not take effect.
class FakeWindow final : public shell::Window {
 public:
  // Requests in the order they were made, failed ones included, because a name is added before its
  // result is chosen. Setters that answer {} directly leave no entry.
  std::vector<std::string> ops;
  std::vector<std::string> maximize_errors;  // answered in turn; "" succeeds
  // When false, maximize() still reports success but is_maximized() stays false, which is how a
  // request that is accepted without effect looks to the caller.
  bool maximize_takes = true;
  bool maximized = false;

  const std::string& label() const override { return label_; }
  shell::ShellResult<void> show() override { return op("show"); }
  shell::ShellResult<void> hide() override { return op("hide"); }
  shell::ShellResult<void> focus() override { return op("focus"); }
  shell::ShellResult<void> unminimize() override { return op("unminimize"); }
  shell::ShellResult<void> maximize() override {
    ops.push_back("maximize");
    std::string err;
    // One answer is used up per request and an empty list means success, so {"", "still not
    // maximised"} lets the first request through and fails the second.
    if (!maximize_errors.empty()) {
      err = maximize_errors.front();
      maximize_errors.erase(maximize_errors.begin());
    }
    // Returning before `maximized` is set keeps a failed request from looking as if it took
    // effect.
    if (!err.empty()) return velto::unexpected(err);
    if (maximize_takes) maximized = true;
    return {};
  }
  shell::ShellResult<void> unmaximize() override { return op("unmaximize"); }
  shell::ShellResult<void> set_fullscreen(bool) override { return op("fullscreen"); }
  shell::ShellResult<void> close() override { return op("close"); }
  bool is_visible() const override { return true; }
  bool is_minimized() const override { return false; }
  bool is_maximized() const override { return maximized; }
  bool is_fullscreen() const override { return false; }
  bool is_decorated() const override { return true; }
  bool is_focused() const override { return false; }
  std::string title() const override { return ""; }
  shell::ShellResult<void> set_title(const std::string&) override { return {}; }
  shell::Size inner_size() const override { return {1000, 700}; }
  shell::ShellResult<void> set_inner_size(shell::Size) override { return {}; }
  shell::ShellResult<void> set_min_size(shell::Size) override { return {}; }
  Position outer_position() const override { return {}; }
  shell::ShellResult<void> set_outer_position(Position) override { return {}; }
  double scale_factor() const override { return 1.0; }
  std::optional<MonitorInfo> current_monitor() const override { return std::nullopt; }
  std::string page_uri() const override { return ""; }
  void evaluate_script(const std::string&) override {}

 private:
  // Only records the name and succeeds. No state changes, so unmaximize() through here leaves
  // `maximized` as it was.
  shell::ShellResult<void> op(const char* name) {
    ops.push_back(name);
    return {};
  }
  std::string label_ = "stage-look";
};

// The saved bounds as compact JSON text. With nothing stored yet the setting reads as JSON null,
// so the tests compare with "null" for "no save has happened".
std::string stored_bounds(Fixture& f) {
  auto v = db::get_setting(f.state->db, "stage_look_window");
  EXPECT_TRUE(v.has_value());
  return json::write_compact(*v);
}

TEST(StageLookConfig, BuiltHiddenFocusedWithItsSizes) {
  shell::WindowConfig c = stage_look_window_config({400, 180});
  EXPECT_EQ(c.label, "stage-look");
  EXPECT_EQ(c.page, "stageLook.html");
  EXPECT_EQ(c.title, "Velto Stage Theme");
  EXPECT_EQ(c.inner_size, (shell::Size{1120, 720}));
  ASSERT_TRUE(c.min_size.has_value());
  EXPECT_EQ(*c.min_size, (shell::Size{880, 560}));
  EXPECT_EQ(c.position, (Position{400, 180}));
  // Built hidden: the window appears through the separate "show" request made once it exists.
  EXPECT_FALSE(c.visible);
  EXPECT_TRUE(c.focus);
  EXPECT_TRUE(c.resizable);
  EXPECT_TRUE(c.decorations);
  EXPECT_FALSE(c.fullscreen);
}

TEST(StageLookPosition, CentredOnThePrimaryMonitorElseOneHundred) {
  Fixture f;
  // Half of what the 1120 × 720 window leaves free on a 1920 × 1080 monitor at the origin: (1920 -
  // 1120) / 2 = 400 and (1080 - 720) / 2 = 180.
  EXPECT_EQ(stage_look_position(f.app), (Position{400, 180}));
  // The primary monitor is listed second, so taking the first entry would fail here. It is also
  // smaller than the window: plain centring would give 50 - 48 = 2 and 60 - 60 = 0, but the offset
  // stops at zero and the window starts at the monitor's own corner.
  f.shell.set_monitors({monitor("A", 1920, 1080, 0, 0), monitor("P", 1024, 600, 50, 60, 1, true)});
  EXPECT_EQ(stage_look_position(f.app), (Position{50, 60}));
  f.shell.set_monitors({});
  EXPECT_EQ(stage_look_position(f.app), (Position{100, 100}));
}

TEST(OpenStageLook, BuildsShowsMaximisedAndTellsTheOperator) {
  Fixture f;
  // Capture starts before the opening, since the state line is logged while the window opens.
  LogCapture logs({kWindowsLogTarget});
  EXPECT_FALSE(windows_stage_look_is_open(f.app));
  auto r = f.run(windows_open_stage_look(f.app, *f.state));
  ASSERT_TRUE(r.has_value()) << r.error();
  auto* w = f.shell.window("stage-look");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(windows_stage_look_is_open(f.app));
  EXPECT_EQ(w->title(), "Velto Stage Theme");
  EXPECT_EQ(w->page_uri(), "velto://localhost/stageLook.html");
  EXPECT_EQ(w->min_size(), (shell::Size{880, 560}));
  EXPECT_EQ(w->outer_position(), (Position{400, 180}));
  EXPECT_EQ(w->operations, (std::vector<std::string>{"show", "unminimize", "maximize", "focus"}));
  EXPECT_TRUE(w->is_visible());
  EXPECT_TRUE(w->is_maximized());
  EXPECT_EQ(f.payloads("operator", "windows://stage-look"),
            std::vector<std::string>{R"({"open":true})"});
  EXPECT_EQ(f.stage_look_live_states, 1);
  // The headless window keeps its 1120 × 720 inner size when maximised, so the line pairs
  // maximized=true with the size from the settings.
  EXPECT_TRUE(logs.contains(std::string(kWindowsLogTarget) +
                            "|info|stage_look_window_state maximized=true w=1120 h=720"));
}

TEST(OpenStageLook, ReopeningBringsTheWindowBackWithoutEvents) {
  Fixture f;
  ASSERT_TRUE(f.run(windows_open_stage_look(f.app, *f.state)).has_value());
  auto* w = f.shell.window("stage-look");
  // Unmaximised and minimised first, so the checks below can pass only if reopening undoes both.
  ASSERT_TRUE(w->unmaximize().has_value());
  w->set_minimized(true);
  w->operations.clear();
  // Drops the {"open":true} of the first opening, which would otherwise hide whether the second
  // one sent anything.
  f.shell.emits.clear();
  auto r = f.run(windows_open_stage_look(f.app, *f.state));
  ASSERT_TRUE(r.has_value()) << r.error();
  // The same pointer shows that the open window is reused, not closed and built again.
  EXPECT_EQ(f.shell.window("stage-look"), w);
  EXPECT_EQ(w->operations, (std::vector<std::string>{"show", "unminimize", "maximize", "focus"}));
  EXPECT_FALSE(w->is_minimized());
  EXPECT_TRUE(w->is_maximized());
  EXPECT_TRUE(f.payloads("operator", "windows://stage-look").empty());
  EXPECT_EQ(f.stage_look_live_states, 1);  // only after the build
}

TEST(OpenStageLook, BuildTheMainThreadDoesNotFinishInTimeFails) {
  Fixture f;
  // The 50 ms wait runs out well before the 400 ms stall ends, so the caller gets the time-out
  // while the build is still under way.
  f.set_waits(50ms);
  f.stall_stage_look_event = 400ms;
  auto r = f.run(windows_open_stage_look(f.app, *f.state));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "stage look window build timed out");
  // Pumping longer than the stall lets the abandoned build finish on the main thread.
  f.shell.pump_for(500ms);
  EXPECT_TRUE(windows_stage_look_is_open(f.app));  // the late build keeps its window
}

TEST(ShowStageLookMaximized, MaximisesASecondTimeWhenTheFirstDidNotTake) {
  FakeWindow w;
  // Both requests succeed without effect. The state is checked after the first and leads to one
  // more try; after the second the window is focused and the call succeeds, although it is still
  // not maximised.
  w.maximize_takes = false;
  ASSERT_TRUE(show_stage_look_maximized(w).has_value());
  EXPECT_EQ(w.ops,
            (std::vector<std::string>{"show", "unminimize", "maximize", "maximize", "focus"}));
}

TEST(ShowStageLookMaximized, AFailedMaximiseIsTheError) {
  FakeWindow first;
  first.maximize_errors = {"cannot maximise"};
  EXPECT_EQ(show_stage_look_maximized(first).error(), "cannot maximise");
  // An error ends the sequence at once: no second try and no focus.
  EXPECT_EQ(first.ops, (std::vector<std::string>{"show", "unminimize", "maximize"}));

  // Here the first request succeeds without effect, which leads to the second, and that one's
  // error is returned.
  FakeWindow second;
  second.maximize_takes = false;
  second.maximize_errors = {"", "still not maximised"};
  EXPECT_EQ(show_stage_look_maximized(second).error(), "still not maximised");
}

TEST(ShowStageLookMaximized, AlreadyMaximisedNeedsOneRequest) {
  // The fake starts unmaximised and its first request takes, so the check that follows finds
  // nothing to repeat.
  FakeWindow w;
  ASSERT_TRUE(show_stage_look_maximized(w).has_value());
  EXPECT_EQ(std::count(w.ops.begin(), w.ops.end(), "maximize"), 1);
}

TEST(StageLookBounds, MovingWhileMaximisedStoresNothing) {
  Fixture f;
  ASSERT_TRUE(f.run(windows_open_stage_look(f.app, *f.state)).has_value());
  // Opening leaves the window maximised, and a move in that state must not replace the bounds kept
  // for the normal window.
  ASSERT_TRUE(f.shell.window("stage-look")->set_outer_position({10, 20}).has_value());
  EXPECT_EQ(stored_bounds(f), "null");
}

TEST(StageLookBounds, MovingAndResizingUnmaximisedReplaceTheStoredBounds) {
  Fixture f;
  ASSERT_TRUE(f.run(windows_open_stage_look(f.app, *f.state)).has_value());
  auto* w = f.shell.window("stage-look");
  ASSERT_TRUE(w->unmaximize().has_value());
  // A negative x is stored as it is, not clamped to the monitor. The value is read back without
  // pumping, so with the fixture's own services the save is done by the time the move returns.
  ASSERT_TRUE(w->set_outer_position({-8, 30}).has_value());
  EXPECT_EQ(stored_bounds(f), R"({"height":720.0,"width":1120.0,"x":-8.0,"y":30.0})");
  ASSERT_TRUE(w->set_inner_size({900, 600}).has_value());
  // A save writes the whole record, so a resize keeps the x and y of the earlier move.
  EXPECT_EQ(stored_bounds(f), R"({"height":600.0,"width":900.0,"x":-8.0,"y":30.0})");
}

TEST(StageLookBounds, ADragIsSavedOnceWhenTheWindowComesToRest) {
  Fixture f;
  // Changes a copy of the fixture's services, which keeps its other members, and installs it
  // before the window opens so that the window's events meet the new delay.
  auto s = output_windows(f.app)->services();
  s.bounds_save_delay = 100ms;
  install_output_window_services(f.app, s);
  ASSERT_TRUE(f.run(windows_open_stage_look(f.app, *f.state)).has_value());
  auto* w = f.shell.window("stage-look");
  ASSERT_TRUE(w->unmaximize().has_value());
  // Five moves within one delay. Only the last, (5, 5), may be stored.
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(w->set_outer_position({i, i}).has_value());
  EXPECT_EQ(stored_bounds(f), "null");  // nothing yet while moving
  // The delayed save needs the loop to be pumped. The 5 s limit turns a save that never comes into
  // a failed comparison instead of a hang.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (stored_bounds(f) == "null" && std::chrono::steady_clock::now() < deadline) {
    f.shell.pump_for(10ms);
  }
  EXPECT_EQ(stored_bounds(f), R"({"height":720.0,"width":1120.0,"x":5.0,"y":5.0})");
}

TEST(StageLookBounds, ClosingSavesAtOnceAndReportsClosedTwice) {
  Fixture f;
  auto s = output_windows(f.app)->services();
  s.bounds_save_delay = 10s;  // a pending save never lands; the close saves by itself
  install_output_window_services(f.app, s);
  ASSERT_TRUE(f.run(windows_open_stage_look(f.app, *f.state)).has_value());
  auto* w = f.shell.window("stage-look");
  ASSERT_TRUE(w->unmaximize().has_value());
  // Leaves a save pending for 10 s, far longer than the test runs, so these bounds can reach the
  // database only through the close.
  ASSERT_TRUE(w->set_outer_position({70, 80}).has_value());
  f.shell.emits.clear();
  ASSERT_TRUE(w->close().has_value());
  f.shell.pump();
  EXPECT_EQ(stored_bounds(f), R"({"height":720.0,"width":1120.0,"x":70.0,"y":80.0})");
  // One close sends the same event twice, so the operator page has to accept a repeated
  // {"open":false}.
  EXPECT_EQ(f.payloads("operator", "windows://stage-look"),
            (std::vector<std::string>{R"({"open":false})", R"({"open":false})"}));
  EXPECT_FALSE(windows_stage_look_is_open(f.app));
}

TEST(StageLookBounds, EventsAreIgnoredWithoutAnAppState) {
  testing::AppFixture f;
  // An open operator window gives the event a receiver, so its absence below is not due to a
  // missing window.
  f.open("operator");
  f.shell.set_window_event_handler([&f](shell::Window& w, const shell::WindowEvent& e) {
    route_output_window_event(f.app, w, e);
  });
  // Called directly because windows_open_stage_look needs an AppState, which this fixture does not
  // register.
  auto created = create_stage_look_window(f.app);
  ASSERT_TRUE(created.has_value()) << created.error();
  f.shell.pump();
  // Removes whatever the creation sent, so the final check covers the close alone.
  f.shell.emits.clear();
  ASSERT_TRUE((*created)->close().has_value());
  f.shell.pump();
  EXPECT_TRUE(f.shell.emits.empty());
}

}  // namespace
}  // namespace velto::app
