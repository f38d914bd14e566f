// Audience windows and monitors over the headless shell with fake monitors: placement, labels
// and titles, error texts, the build time-out, the window events the operator hears, and the
// controls that close, move and switch audience windows into and out of full screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <boost/asio/co_spawn.hpp>

#include "output_windows_test_support.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/windows/audience_controls.hpp"
#include "velto/app/windows/audience_windows.hpp"
#include "velto/app/windows/output_windows.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

using namespace std::chrono_literals;
using shell::MonitorInfo;
using shell::Position;
using testing::Fixture;
using testing::LogCapture;
using testing::monitor;

// --- placement, labels, titles ---

struct PlacementCase {
  // The monitor's origin and size are in physical pixels of the shared desktop, so an origin may
  // be negative for a monitor left of the primary one. The optional sixth argument of monitor() is
  // its scale.
  MonitorInfo monitor;
  // The box and the cascade step are given before scaling. The monitor's scale multiplies both, so
  // on a scale 2 monitor a step of 28 moves the window by 56 physical pixels.
  double box_w, box_h, step;
  Position expected;
};

// On each axis the result is the monitor's origin plus half of the free space, plus the scaled
// step. Free space below zero counts as zero, so a box larger than the monitor starts at the
// monitor's edge and its top left corner stays visible.
TEST(OutputWindowPlacement, CentresTheBoxOnTheMonitorInPhysicalPixels) {
  // Monitor B gives 1920 + (1920 - 1280) / 2 = 2240 and (1080 - 720) / 2 = 180. On the 1024 wide
  // monitor the free width is -256, so x stays 0 while y is (768 - 720) / 2 = 24. The odd monitor
  // at -1 shows that rounding comes after the origin is added: -1 + 0.5 = -0.5 becomes -1, while
  // rounding the offset first would give 0. The far monitor's 2147483000 + 1360 exceeds the 32-bit
  // maximum and is held there.
  const PlacementCase cases[] = {
      {monitor("B", 1920, 1080, 1920, 0), 1280, 720, 0, {2240, 180}},
      {monitor("A", 1024, 768, 0, 0), 1280, 720, 0, {0, 24}},
      {monitor("L", 1920, 1080, -1920, 0), 1280, 720, 0, {-1600, 180}},
      {monitor("A", 1920, 1080, 0, 0), 1280, 720, 28, {348, 208}},
      {monitor("A", 1920, 1080, 0, 0), 1280, 720, 56, {376, 236}},
      {monitor("A", 1920, 1080, 0, 0), 1120, 720, 0, {400, 180}},
      {monitor("S", 1024, 600, 50, 60), 1120, 720, 0, {50, 60}},
      // A monitor at scale 2: the 1280 × 720 box is 2560 × 1440 physical pixels.
      {monitor("HiDPI", 3840, 2160, 1920, 0, 2.0), 1280, 720, 0, {2560, 360}},
      {monitor("HiDPI", 3840, 2160, 1920, 0, 2.0), 1280, 720, 28, {2616, 416}},
      // Halves round away from zero.
      {monitor("Odd", 1281, 721, 0, 0), 1280, 720, 0, {1, 1}},
      {monitor("Odd", 1281, 721, -1, -1), 1280, 720, 0, {-1, -1}},
      // Saturated to the 32-bit range.
      {monitor("Far", 4000, 1080, 2147483000, 0), 1280, 720, 0, {2147483647, 180}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(centred_position(c.monitor, c.box_w, c.box_h, c.step), c.expected)
        << c.monitor.name << " " << c.monitor.width << "x" << c.monitor.height << " step "
        << c.step;
  }
}

// One request with the labels open at that moment, and the slot it must lead to: the label, the
// cascade number that shifts the window, and the title.
struct SlotCase {
  std::uint64_t index;
  bool new_instance;
  // Labels of the windows already open, which may include windows that are no audience windows.
  // Those take up no number.
  std::vector<std::string> open;
  AudienceSlot expected;
};

// Without a new instance the label is taken straight from the index, with no cascade and the plain
// title, even when that label is already open. With a new instance the index has no say in the
// label: the lowest free number does, and it also sets the cascade and the title.
TEST(AudienceSlot, LabelCascadeAndTitleFollowTheRequest) {
  // With audience-0 and audience-2 open, a new instance becomes audience-1. Its cascade is 1, the
  // number itself and not the count of open windows (2), and the title shows the number plus one.
  // The last case has near misses: audience-00, Audience-0 and audience- do not occupy audience-0,
  // so the match is exact and case sensitive.
  const SlotCase cases[] = {
      {0, false, {}, {"audience-0", 0, "Velto Audience"}},
      {1, false, {"audience-1"}, {"audience-1", 0, "Velto Audience"}},
      {3, false, {"audience-0"}, {"audience-3", 0, "Velto Audience"}},
      {0, true, {"audience-0", "audience-2"}, {"audience-1", 1, "Velto Audience 2"}},
      {1, true, {}, {"audience-0", 0, "Velto Audience"}},
      {5, true, {"operator", "audience-0", "audience-1"}, {"audience-2", 2, "Velto Audience 3"}},
      {0, true, {"audience-00", "Audience-0", "audience-"}, {"audience-0", 0, "Velto Audience"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_audience_slot(c.index, c.new_instance, c.open), c.expected)
        << c.expected.label;
  }
}

// The window must appear without taking the focus, since the operator goes on working in the
// console. Centring is off because the position is worked out beforehand; a centring shell would
// compete with it.
TEST(AudienceWindowConfig, OpensShownWindowedAndUnfocused) {
  shell::WindowConfig c = audience_window_config({"audience-2", 0, "Velto Audience"}, {10, 20});
  EXPECT_EQ(c.label, "audience-2");
  EXPECT_EQ(c.page, "audience.html");
  EXPECT_EQ(c.title, "Velto Audience");
  EXPECT_EQ(c.position, (Position{10, 20}));
  EXPECT_EQ(c.inner_size, (shell::Size{1280, 720}));
  EXPECT_TRUE(c.visible);
  EXPECT_TRUE(c.resizable);
  EXPECT_TRUE(c.decorations);
  EXPECT_FALSE(c.fullscreen);
  EXPECT_FALSE(c.maximized);
  EXPECT_FALSE(c.focus);
  EXPECT_FALSE(c.center);
  EXPECT_FALSE(c.min_size.has_value());
}

// --- opening audience windows ---

TEST(OpenAudience, NoRequestKeysOpensAudienceZeroCentredOnMonitorZero) {
  // An absent monitor index is treated as 0 for the label, the monitor and the stored index, but
  // the log line below still shows the request as it came, with None.
  Fixture f;
  // The capture must exist before the command runs, or the first lines would be missed. A captured
  // line reads target, level and message, joined by bars.
  LogCapture logs({kWindowsLogTarget});
  auto r = f.open_audience(std::nullopt);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->windowLabel, "audience-0");
  EXPECT_EQ(r->monitorName, "HEADLESS-1");
  EXPECT_EQ(json::to_compact(*r), R"({"windowLabel":"audience-0","monitorName":"HEADLESS-1"})");
  auto* w = f.shell.window("audience-0");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title(), "Velto Audience");
  EXPECT_EQ(w->page_uri(), "velto://localhost/audience.html");
  // 320 and 180 are the centred offsets for a 1920 × 1080 monitor at the origin: (1920 - 1280) / 2
  // and (1080 - 720) / 2.
  EXPECT_EQ(w->outer_position(), (Position{320, 180}));
  EXPECT_EQ(w->inner_size(), (shell::Size{1280, 720}));
  EXPECT_TRUE(w->is_visible());
  EXPECT_FALSE(w->is_focused());
  EXPECT_FALSE(w->is_fullscreen());
  EXPECT_EQ(f.stored_index(), 0u);
  EXPECT_EQ(f.payloads("operator", "windows://audience"),
            std::vector<std::string>{R"({"open":true,"windowLabel":"audience-0"})"});
  EXPECT_EQ(f.initial_state_labels, std::vector<std::string>{"audience-0"});
  // Opening an audience window hands the focus back to the operator window. The lower bound leaves
  // room for further focus calls.
  EXPECT_GE(f.count_ops("operator", "focus"), 1);
  const std::string t = std::string(kWindowsLogTarget) + "|info|";
  EXPECT_TRUE(logs.contains(t + "windows_open_audience begin monitor_index=None"));
  EXPECT_TRUE(logs.contains(t + "scheduling audience window build on main thread"));
  EXPECT_TRUE(logs.contains(t + "main thread audience build starting"));
  EXPECT_TRUE(logs.contains(t + "audience production webview url=audience.html"));
  EXPECT_TRUE(logs.contains(t + "main thread audience build finished"));
  EXPECT_TRUE(logs.contains(t + "audience window opened label=audience-0"));
  EXPECT_TRUE(logs.contains(t + "console_alive_after_audience"));
}

// With two monitors the valid indexes are 0 and 1, so 2 is the first one refused. The check comes
// before the index is stored and before a window is built, so a refused request leaves the state
// as it was.
TEST(OpenAudience, IndexBeyondTheMonitorsFailsAndStoresNothing) {
  Fixture f;
  f.shell.set_monitors(
      {monitor("A", 1920, 1080, 0, 0, 1, true), monitor("B", 1920, 1080, 1920, 0)});
  LogCapture logs({kWindowsLogTarget});
  auto r = f.open_audience(2);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "monitor index 2 out of range (2 monitors)");
  EXPECT_FALSE(f.stored_index().has_value());
  EXPECT_EQ(f.shell.window("audience-2"), nullptr);
  EXPECT_TRUE(logs.contains(std::string(kWindowsLogTarget) +
                            "|info|windows_open_audience begin monitor_index=Some(2)"));
}

// An empty monitor list has its own error text, even though the default index 0 would be out of
// range as well.
TEST(OpenAudience, NoMonitorsFails) {
  Fixture f;
  f.shell.set_monitors({});
  auto r = f.open_audience(std::nullopt);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "no monitors detected");
  EXPECT_FALSE(f.stored_index().has_value());
}

// Index 1 picks the second entry of the monitor list, and its origin carries into the position:
// 1920 + 320 = 2240.
TEST(OpenAudience, OnTheSecondMonitorAtItsCentre) {
  Fixture f;
  f.shell.set_monitors(
      {monitor("A", 1920, 1080, 0, 0, 1, true), monitor("B", 1920, 1080, 1920, 0)});
  auto r = f.open_audience(1);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->windowLabel, "audience-1");
  EXPECT_EQ(r->monitorName, "B");
  EXPECT_EQ(f.shell.window("audience-1")->outer_position(), (Position{2240, 180}));
  EXPECT_EQ(f.stored_index(), 1u);
}

// The same clamping as in the placement table, here through the whole command: the 1280 wide box
// does not fit into 1024, so x is the monitor's left edge.
TEST(OpenAudience, SmallMonitorStartsTheBoxAtItsEdge) {
  Fixture f;
  f.shell.set_monitors({monitor("Small", 1024, 768, 0, 0, 1, true)});
  ASSERT_TRUE(f.open_audience(0).has_value());
  EXPECT_EQ(f.shell.window("audience-0")->outer_position(), (Position{0, 24}));
}

// Proves that the command passes the monitor's scale on: the box counts as 2560 × 1440, so x is
// 1920 + (3840 - 2560) / 2 = 2560 and y is (2160 - 1440) / 2 = 360.
TEST(OpenAudience, ScaledMonitorCentresThePhysicalBox) {
  Fixture f;
  f.shell.set_monitors(
      {monitor("A", 1920, 1080, 0, 0, 1, true), monitor("HiDPI", 3840, 2160, 1920, 0, 2.0)});
  ASSERT_TRUE(f.open_audience(1).has_value());
  EXPECT_EQ(f.shell.window("audience-1")->outer_position(), (Position{2560, 360}));
}

TEST(OpenAudience, NewInstanceTakesTheLowestFreeNumberAndCascades) {
  Fixture f;
  ASSERT_TRUE(f.open_audience(0).has_value());
  // Opened through the fixture under a chosen label to leave a gap: numbers 0 and 2 are taken, so
  // the new instance must fill 1 instead of counting on to 3.
  ASSERT_TRUE(f.open("audience-2"));
  auto r = f.open_audience(0, true);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->windowLabel, "audience-1");
  auto* w = f.shell.window("audience-1");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title(), "Velto Audience 2");
  // One cascade step of 28 on both axes, at scale 1, keeps the new window from covering the first
  // one exactly.
  EXPECT_EQ(w->outer_position(), (Position{320 + 28, 180 + 28}));
  ASSERT_NE(f.shell.window("audience-0"), nullptr);  // the first window stays
}

// For a new instance the label number and the monitor are independent. The window is called
// audience-0 though it is on monitor 1, and what gets stored is the requested monitor index, 1.
TEST(OpenAudience, NewInstanceOnMonitorOneWithNoneOpenIsAudienceZeroThere) {
  Fixture f;
  f.shell.set_monitors(
      {monitor("A", 1920, 1080, 0, 0, 1, true), monitor("B", 1920, 1080, 1920, 0)});
  auto r = f.open_audience(1, true);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->windowLabel, "audience-0");
  EXPECT_EQ(r->monitorName, "B");
  auto* w = f.shell.window("audience-0");
  EXPECT_EQ(w->title(), "Velto Audience");
  EXPECT_EQ(w->outer_position(), (Position{2240, 180}));
  EXPECT_EQ(f.stored_index(), 1u);
}

// A label names one window at a time, so opening it again replaces the window instead of reusing
// it. The old window object is still read after its close, so this test needs the shell to keep
// closed windows alive.
TEST(OpenAudience, ReopeningALabelClosesTheOldWindowFirst) {
  Fixture f;
  f.shell.set_monitors(
      {monitor("A", 1920, 1080, 0, 0, 1, true), monitor("B", 1920, 1080, 1920, 0)});
  ASSERT_TRUE(f.open_audience(1).has_value());
  auto* first = f.shell.window("audience-1");
  // Drops the events of the first opening, so that the list compared below holds just those of the
  // replacement.
  f.shell.emits.clear();
  ASSERT_TRUE(f.open_audience(1, false).has_value());
  auto* second = f.shell.window("audience-1");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(std::count(first->operations.begin(), first->operations.end(), "close"), 1);
  // A closing window is reported twice, and both reports must come before the one for the new
  // window. If a closed report came last, the console would take the replaced label for closed.
  EXPECT_EQ(f.payloads("operator", "windows://audience"),
            (std::vector<std::string>{R"({"open":false,"windowLabel":"audience-1"})",
                                      R"({"open":false,"windowLabel":"audience-1"})",
                                      R"({"open":true,"windowLabel":"audience-1"})"}));
}

// An empty monitor name becomes an absent value, and the JSON keeps the key with null instead of
// leaving it out or sending an empty string.
TEST(OpenAudience, UnnamedMonitorGivesANullName) {
  Fixture f;
  f.shell.set_monitors({monitor("", 1920, 1080, 0, 0, 1, true)});
  auto r = f.open_audience(0);
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(r->monitorName.has_value());
  EXPECT_EQ(json::to_compact(*r), R"({"windowLabel":"audience-0","monitorName":null})");
}

TEST(OpenAudience, BuildTheMainThreadDoesNotFinishInTimeFailsAndTheWindowStillAppears) {
  Fixture f;
  // The wait for the build is cut to 50 ms while the build is stalled for 400 ms, so the time-out
  // is certain to strike first.
  f.set_waits(50ms);
  f.stall_audience_event = 400ms;  // the main thread is busy inside the build
  LogCapture logs({kWindowsLogTarget});
  auto r = f.open_audience(0);
  ASSERT_FALSE(r.has_value());
  // The 60s in the message is fixed text: it appears here although the wait was shortened to 50
  // ms.
  EXPECT_EQ(r.error(), "audience window build timed out after 60s (main thread blocked?)");
  // Pumping for 500 ms outlasts the 400 ms stall, which lets the late build finish before its
  // window is looked up.
  f.shell.pump_for(500ms);
  EXPECT_NE(f.shell.window("audience-0"), nullptr);  // the late build keeps its window
  // What follows a successful build, the opened line and the first state, is skipped after a
  // time-out, even though the window turns up later.
  EXPECT_FALSE(logs.any_starting(std::string(kWindowsLogTarget) + "|info|audience window opened"));
  EXPECT_TRUE(f.initial_state_labels.empty());
  EXPECT_EQ(f.stored_index(), 0u);  // written before the build
}

// Once the event loop has ended nothing can be run on the main thread, so the command must answer
// with an error at once instead of waiting for a build that cannot start.
TEST(OpenAudience, EndedEventLoopFailsTheDispatch) {
  Fixture f;
  f.shell.exit(0);
  ASSERT_TRUE(f.shell.run({}, nullptr).has_value());  // ends the loop at once
  // The coroutine fills these from the runtime while this thread sleeps, hence the atomic flag.
  // The result is read after the flag is seen set.
  std::optional<velto::Result<protocol::OpenAudienceResult, std::string>> out;
  std::atomic<bool> done{false};
  testing::spawn_into(f.runtime,
                      windows_open_audience(f.app, *f.state, protocol::OpenAudienceRequest{}), &out,
                      &done);
  // Polls for at most 400 × 5 ms, about two seconds, so that a command that hangs fails the test
  // instead of blocking it.
  for (int i = 0; i < 400 && !done; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(done.load());
  ASSERT_FALSE(out->has_value());
  EXPECT_EQ(out->error(), "main thread dispatch failed: the event loop has ended");
}

// Failing to send the first state is no reason to fail the opening: the window exists and can ask
// for the state itself, so the error ends as a warning in the log.
TEST(OpenAudience, UndeliveredFirstStateIsLoggedAndTheOpenSucceeds) {
  Fixture f;
  f.initial_state_error = "no live program";
  LogCapture logs({kWindowsLogTarget});
  auto r = f.open_audience(0);
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(logs.contains(std::string(kWindowsLogTarget) +
                            "|warning|initial audience snapshot emit failed (audience may still "
                            "request one): no live program"));
  EXPECT_NE(f.shell.window("audience-0"), nullptr);
}

TEST(AudienceWindowEvents, UserCloseReportsClosedTwiceAndRefocusesTheOperator) {
  Fixture f;
  ASSERT_TRUE(f.open_audience(0).has_value());
  f.shell.emits.clear();
  // The opening has already focused the operator, so the count is compared with its value before
  // the close and not with zero.
  const int focus_before = f.count_ops("operator", "focus");
  ASSERT_TRUE(f.shell.window("audience-0")->close().has_value());
  f.shell.pump();
  // Both reports carry the same payload, so a listener has to cope with hearing the same closing
  // twice.
  EXPECT_EQ(f.payloads("operator", "windows://audience"),
            (std::vector<std::string>{R"({"open":false,"windowLabel":"audience-0"})",
                                      R"({"open":false,"windowLabel":"audience-0"})"}));
  EXPECT_GT(f.count_ops("operator", "focus"), focus_before);
  EXPECT_FALSE(windows_audience_is_open(f.app));
}

// The counterpart of the drag in the ListAudience test: an event is sent when a window changes
// monitor, not for each move or resize, which would flood the console during a drag.
TEST(AudienceWindowEvents, MovesAndResizesOnItsMonitorSendNothing) {
  Fixture f;
  ASSERT_TRUE(f.open_audience(0).has_value());
  f.shell.emits.clear();
  ASSERT_TRUE(f.shell.window("audience-0")->set_outer_position({5, 5}).has_value());
  ASSERT_TRUE(f.shell.window("audience-0")->set_inner_size({800, 600}).has_value());
  f.shell.pump();
  EXPECT_TRUE(f.payloads("operator", "windows://audience").empty());
}

// --- monitors and controls ---

TEST(ListMonitors, ReportsEveryMonitorWithThePrimaryByName) {
  // The order and the indexes follow the shell's monitor list, not the position on the desktop:
  // the monitor at x -1280 comes last with index 2. The unnamed one is listed too, with a null
  // name.
  Fixture f;
  f.shell.set_monitors({monitor("DP-1", 2560, 1440, 0, 0, 1, true),
                        monitor("HDMI-1", 1920, 1080, 2560, -200),
                        monitor("", 1280, 1024, -1280, 0)});
  auto r = windows_list_monitors(f.app);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(
      json::to_compact(*r),
      R"([{"index":0,"name":"DP-1","width":2560,"height":1440,"x":0,"y":0,"isPrimary":true},)"
      R"({"index":1,"name":"HDMI-1","width":1920,"height":1080,"x":2560,"y":-200,"isPrimary":false},)"
      R"({"index":2,"name":null,"width":1280,"height":1024,"x":-1280,"y":0,"isPrimary":false}])");
}

// The primary monitor is recognised by comparing names. An empty name matches nothing, so an
// unnamed primary leaves every entry false, while two monitors sharing the primary's name are both
// marked.
TEST(ListMonitors, AnUnnamedPrimaryIsNeverPrimaryAndSharedNamesBothAre) {
  Fixture f;
  f.shell.set_monitors({monitor("", 1920, 1080, 0, 0, 1, true), monitor("X", 1920, 1080, 1920, 0)});
  auto r = windows_list_monitors(f.app);
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE((*r)[0].isPrimary);
  EXPECT_FALSE((*r)[1].isPrimary);

  f.shell.set_monitors(
      {monitor("Same", 1920, 1080, 0, 0, 1, true), monitor("Same", 1920, 1080, 1920, 0)});
  r = windows_list_monitors(f.app);
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE((*r)[0].isPrimary);
  EXPECT_TRUE((*r)[1].isPrimary);
}

// What follows the prefix must be a whole number, and a leading plus sign is accepted: audience-+7
// gives 7. An empty rest, a letter, trailing text as in 2x, and a capital A are all passed over.
// The windows open in the order 2, 0, 7, so the result has to be sorted.
TEST(OpenAudienceMonitors, ListsTheNumbersOfAudienceLabelsAscending) {
  Fixture f;
  for (const char* l : {"audience-2", "stage-look", "audience-0", "audience-", "audience-x",
                        "Audience-5", "audience-+7", "audience-2x"}) {
    f.open(l);
  }
  EXPECT_EQ(windows_open_audience_monitors(f.app), (std::vector<std::uint64_t>{0, 2, 7}));
}

// A label's number is no monitor: "New Output" on monitor 1 with nothing open is audience-0.
// The operator learns which monitor each window is on from the back end, which follows the
// window from its opening through moves, the operator's drags and monitors unplugged.
TEST(ListAudience, ReportsTheMonitorEachWindowIsOn) {
  Fixture f;
  f.shell.set_monitors(
      {monitor("A", 1920, 1080, 0, 0, 1, true), monitor("B", 1920, 1080, 1920, 0)});
  using Info = protocol::AudienceWindowInfo;
  // A new instance on monitor 1 followed by one on monitor 0 makes the label numbers and the
  // monitor indexes run opposite ways, so mixing up the two cannot pass unnoticed.
  ASSERT_TRUE(f.open_audience(1, true).has_value());  // audience-0, on B
  ASSERT_TRUE(f.open_audience(0, true).has_value());  // audience-1, on A
  f.open("stage-look");
  EXPECT_EQ(windows_list_audience(f.app),
            (std::vector<Info>{{"audience-0", 1}, {"audience-1", 0}}));
  EXPECT_EQ(json::to_compact(windows_list_audience(f.app)[0]),
            R"({"windowLabel":"audience-0","monitorIndex":1})");

  ASSERT_TRUE(windows_move_audience(f.app, "audience-0", 0).has_value());
  EXPECT_EQ(windows_list_audience(f.app),
            (std::vector<Info>{{"audience-0", 0}, {"audience-1", 0}}));

  // The operator drags audience-1 onto B: the console hears it open (there) and reads again.
  f.shell.pump();
  // The pump before this delivers what the move command left pending. Clearing after it makes sure
  // that the events below come from the drag alone.
  f.shell.emits.clear();
  // x 2000 lies within B, which spans 1920 to 3839, so the window changes monitor.
  ASSERT_TRUE(f.shell.window("audience-1")->set_outer_position({2000, 100}).has_value());
  f.shell.pump();
  EXPECT_EQ(f.payloads("operator", "windows://audience"),
            (std::vector<std::string>{R"({"open":true,"windowLabel":"audience-1"})"}));
  EXPECT_EQ(windows_list_audience(f.app),
            (std::vector<Info>{{"audience-0", 0}, {"audience-1", 1}}));

  ASSERT_TRUE(windows_close_audience(f.app, std::nullopt, std::string("audience-0")).has_value());
  f.shell.pump();
  EXPECT_EQ(windows_list_audience(f.app), (std::vector<Info>{{"audience-1", 1}}));
  f.shell.set_monitors({monitor("A", 1920, 1080, 0, 0, 1, true)});  // B unplugged
  // The window stays listed although its monitor is gone; it has no monitor index until it is on a
  // known monitor again.
  EXPECT_EQ(windows_list_audience(f.app), (std::vector<Info>{{"audience-1", std::nullopt}}));
}

// The test for an audience window is the prefix with its hyphen, in lower case. A bare audience-
// counts as open here, although it adds no number to the list of open audience monitors.
TEST(AudienceIsOpen, FollowsTheLabelPrefix) {
  Fixture f;
  EXPECT_FALSE(windows_audience_is_open(f.app));
  EXPECT_FALSE(first_audience_window_label(f.app).has_value());
  f.open("audience");
  f.open("Audience-1");
  EXPECT_FALSE(windows_audience_is_open(f.app));
  f.open("audience-");
  EXPECT_TRUE(windows_audience_is_open(f.app));
  EXPECT_EQ(first_audience_window_label(f.app), "audience-");
}

// The index and the label name different open windows, so the outcome shows which of them decides:
// audience-3 goes and audience-1 stays.
TEST(CloseAudience, TheLabelWinsOverTheMonitorIndex) {
  Fixture f;
  LogCapture logs({kWindowsLogTarget});
  f.open("audience-1");
  f.open("audience-3");
  auto r = windows_close_audience(f.app, 1, std::string("audience-3"));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(f.shell.window("audience-3"), nullptr);
  EXPECT_NE(f.shell.window("audience-1"), nullptr);
  EXPECT_TRUE(logs.contains(std::string(kWindowsLogTarget) +
                            "|info|audience window closed label=audience-3"));
  EXPECT_GE(f.count_ops("operator", "focus"), 1);
}

// The index is matched against the label number: 4 closes audience-4 although no fifth monitor was
// set up. With neither argument the first open audience window is closed, here audience-1, the one
// left.
TEST(CloseAudience, ByMonitorIndexOrTheFirstOpenWindow) {
  Fixture f;
  f.open("audience-1");
  f.open("audience-4");
  ASSERT_TRUE(windows_close_audience(f.app, 4, std::nullopt).has_value());
  EXPECT_EQ(f.shell.window("audience-4"), nullptr);
  ASSERT_TRUE(windows_close_audience(f.app, std::nullopt, std::nullopt).has_value());
  EXPECT_FALSE(windows_audience_is_open(f.app));
}

// All three ways of naming a target, by default, by index and by label, end in the same error text
// when there is no such window.
TEST(CloseAudience, NothingOpenFails) {
  Fixture f;
  EXPECT_EQ(windows_close_audience(f.app, std::nullopt, std::nullopt).error(),
            "audience window is not open");
  EXPECT_EQ(windows_close_audience(f.app, 2, std::nullopt).error(), "audience window is not open");
  EXPECT_EQ(windows_close_audience(f.app, std::nullopt, std::string("audience-9")).error(),
            "audience window is not open");
}

// A label given outright is not held to the audience prefix, unlike the search for the first open
// window.
TEST(CloseAudience, ClosesAnyWindowNamedByLabel) {
  Fixture f;
  f.open("stage-look");
  ASSERT_TRUE(windows_close_audience(f.app, std::nullopt, std::string("stage-look")).has_value());
  EXPECT_EQ(f.shell.window("stage-look"), nullptr);
}

TEST(MoveAudience, CentresTheBoxOnTheTargetMonitor) {
  Fixture f;
  f.shell.set_monitors(
      {monitor("L", 1920, 1080, -1920, 0), monitor("M", 1024, 768, 0, 0, 1, true)});
  ASSERT_TRUE(f.open_audience(1).has_value());
  auto* w = f.shell.window("audience-1");
  // Full screen is switched on first, so the checks after the move can tell a window that kept its
  // state from one that was rebuilt or reset.
  ASSERT_TRUE(w->set_fullscreen(true).has_value());
  ASSERT_TRUE(windows_move_audience(f.app, "audience-1", 0).has_value());
  // Monitor L starts at -1920, so the centred x is -1920 + 320 = -1600.
  EXPECT_EQ(w->outer_position(), (Position{-1600, 180}));
  EXPECT_TRUE(w->is_fullscreen());  // size and full screen are kept
  EXPECT_EQ(w->inner_size(), (shell::Size{1280, 720}));
  ASSERT_TRUE(windows_move_audience(f.app, "audience-1", 1).has_value());
  EXPECT_EQ(w->outer_position(), (Position{0, 24}));
  // The stored index records the monitor of the last open request, not where a window is now, so a
  // move to monitor 0 leaves it at 1.
  EXPECT_EQ(f.stored_index(), 1u);  // unchanged by moves
}

// Unlike opening, a move names the bad index without the number of monitors. In the second call
// the index is valid, so the label is what fails.
TEST(MoveAudience, ErrorsNameTheIndexOrTheLabel) {
  Fixture f;
  f.open("audience-0");
  EXPECT_EQ(windows_move_audience(f.app, "audience-0", 1).error(), "monitor index 1 out of range");
  EXPECT_EQ(windows_move_audience(f.app, "audience-7", 0).error(),
            "audience window audience-7 is not open");
}

// The answer is the state after the flip, not the one before. Each toggle also gives the focus
// back to the operator, hence at least two focus calls.
TEST(ToggleFullscreen, FlipsAndAnswersTheNewState) {
  Fixture f;
  f.open("audience-0");
  EXPECT_EQ(windows_toggle_audience_fullscreen(f.app, *f.state, std::nullopt, std::nullopt).value(),
            true);
  EXPECT_TRUE(f.shell.window("audience-0")->is_fullscreen());
  EXPECT_EQ(windows_toggle_audience_fullscreen(f.app, *f.state, std::nullopt, std::nullopt).value(),
            false);
  EXPECT_FALSE(f.shell.window("audience-0")->is_fullscreen());
  EXPECT_GE(f.count_ops("operator", "focus"), 2);
}

// The three calls give less and less: label and index, index alone, then neither. Each time a
// different window goes full screen, which shows the order of precedence. The stored index 5 is
// used when the request names nothing.
TEST(ToggleFullscreen, TargetsLabelThenMonitorIndexThenTheStoredIndex) {
  Fixture f;
  f.open("audience-1");
  f.open("audience-2");
  f.open("audience-5");
  f.state->set_audience_window_index(5);
  ASSERT_TRUE(
      windows_toggle_audience_fullscreen(f.app, *f.state, 2, std::string("audience-1")).value());
  EXPECT_TRUE(f.shell.window("audience-1")->is_fullscreen());
  EXPECT_FALSE(f.shell.window("audience-2")->is_fullscreen());
  ASSERT_TRUE(windows_toggle_audience_fullscreen(f.app, *f.state, 2, std::nullopt).value());
  EXPECT_TRUE(f.shell.window("audience-2")->is_fullscreen());
  ASSERT_TRUE(
      windows_toggle_audience_fullscreen(f.app, *f.state, std::nullopt, std::nullopt).value());
  EXPECT_TRUE(f.shell.window("audience-5")->is_fullscreen());
}

// Toggling without a matching window is an error, whereas leaving full screen in the same
// situation simply answers false.
TEST(ToggleFullscreen, MissingWindowFails) {
  Fixture f;
  EXPECT_EQ(windows_toggle_audience_fullscreen(f.app, *f.state, std::nullopt, std::nullopt).error(),
            "audience window is not open");
  EXPECT_EQ(windows_toggle_audience_fullscreen(f.app, *f.state, 3, std::nullopt).error(),
            "audience window is not open");
}

TEST(ExitFullscreen, LeavesFullScreenOfTheLastOpenedWindowOnly) {
  Fixture f;
  f.shell.set_monitors(
      {monitor("A", 1920, 1080, 0, 0, 1, true), monitor("B", 1920, 1080, 1920, 0)});
  EXPECT_EQ(windows_exit_audience_fullscreen(f.app, *f.state).value(), false);  // none open
  ASSERT_TRUE(f.open_audience(1).has_value());
  auto* w = f.shell.window("audience-1");
  EXPECT_EQ(windows_exit_audience_fullscreen(f.app, *f.state).value(), false);  // windowed
  // The false answer above must come without touching the window: no unfullscreen call is made for
  // a window that is not in full screen.
  EXPECT_EQ(std::count(w->operations.begin(), w->operations.end(), "unfullscreen"), 0);
  ASSERT_TRUE(w->set_fullscreen(true).has_value());
  EXPECT_EQ(windows_exit_audience_fullscreen(f.app, *f.state).value(), true);
  EXPECT_FALSE(w->is_fullscreen());
}

// Leaving full screen looks up the window of the stored index and does not fall back to another
// open one: index 3 has no window, so audience-0 stays in full screen.
TEST(ExitFullscreen, StoredIndexNamingAClosedWindowAnswersFalse) {
  Fixture f;
  f.open("audience-0")->set_fullscreen(true).value();
  f.state->set_audience_window_index(3);
  EXPECT_EQ(windows_exit_audience_fullscreen(f.app, *f.state).value(), false);
  EXPECT_TRUE(f.shell.window("audience-0")->is_fullscreen());
}

TEST(AudienceReady, SendsTheFirstStateToTheLastOpenedWindow) {
  Fixture f;
  LogCapture logs({"velto_lib::commands::system"});
  ASSERT_TRUE(system_audience_ready(f.app, *f.state).has_value());
  // With no index stored yet, the first state goes to audience-0.
  EXPECT_EQ(f.initial_state_labels, std::vector<std::string>{"audience-0"});
  f.state->set_audience_window_index(2);
  f.initial_state_error = "audience window audience-2 is not open";
  // Here the failure is returned to the caller, while opening a window only logs it. The label is
  // recorded even for the failed attempt, so the next check can prove that index 2 led to
  // audience-2.
  EXPECT_EQ(system_audience_ready(f.app, *f.state).error(),
            "audience window audience-2 is not open");
  EXPECT_EQ(f.initial_state_labels.back(), "audience-2");
  EXPECT_TRUE(logs.contains("velto_lib::commands::system|info|audience_ready"));
}

// This fixture installs no sender for the first state, so the call reaches the default, which must
// answer with an error and not report success.
TEST(AudienceReady, DefaultServicesReportTheLiveStateMissing) {
  testing::AppFixture f;
  auto db = db::open_library_database(f.home.root() / "velto.db");
  ASSERT_TRUE(db.has_value());
  // The state takes over the database. Being declared after the fixture, it is destroyed first, so
  // the database goes before the fixture whose home folder holds its file.
  AppState state("w", std::move(*db), shell::Watch<LanRemoteState>(LanRemoteState{}), "p");
  EXPECT_EQ(system_audience_ready(f.app, state).error(), "live state is not available");
}

}  // namespace
}  // namespace velto::app
