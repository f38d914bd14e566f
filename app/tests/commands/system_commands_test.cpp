// The system commands, called as pages call them, through the command test harness.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app_test_support.hpp"
#include "velto/app/commands/system_commands.hpp"
#include "velto/app/testing/harness.hpp"

namespace velto::app {
namespace {

using testing::app_info_json;
using testing::Harness;
using testing::HarnessOptions;

// Ceiling for waits on start-up; when wait_ready gives false, ASSERT_TRUE stops the test and
// prints boot_error().
constexpr std::chrono::seconds kReady{60};

// Refusals arrive as JSON strings, so the expected text needs the surrounding quotes. Nothing is
// escaped here, so the text must hold no quote or backslash of its own.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Pastes the message into the JSON as it stands. A quote, backslash or control character in it
// would break the payload, while spaces and UTF-8 bytes pass through unchanged.
std::string ping_args(const std::string& message) {
  return R"({"request":{"message":")" + message + R"("}})";
}

// Returns copies in recorded order, so a test can count one kind of event without being disturbed
// by others, such as those that start-up emits.
std::vector<testing::Event> events_named(const Harness& h, const std::string& name) {
  std::vector<testing::Event> out;
  for (const auto& e : h.events()) {
    if (e.name == name) out.push_back(e);
  }
  return out;
}

// GoogleTest builds a new fixture for each test, so each one gets its own Harness. That is why the
// first accepted ping in a test expects seq 1 whatever ran before it.
class SystemCommands : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no command is called on an
  // application that did not become ready.
  void SetUp() override { ASSERT_TRUE(h.wait_ready(kReady)) << h.boot_error(); }
  Harness h;
};

TEST_F(SystemCommands, PingEchoesTheTrimmedMessageAndBroadcastsIt) {
  // Drops what start-up recorded, so the events examined below come from this test's ping.
  h.clear_events();
  auto r = h.invoke("operator", "system_ping", ping_args("  hi  "));
  EXPECT_TRUE(r.ok);
  // The two outer spaces on each side are gone and "pong: " is put in front. The comparison is on
  // exact text, so key order counts: the answer has echoed first, while the event payload below
  // has seq first.
  EXPECT_EQ(r.json, R"({"echoed":"pong: hi","seq":1})");
  auto pings = events_named(h, "system://ping");
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_EQ(pings[0].window_label, "");  // every window
  EXPECT_EQ(pings[0].payload_json, R"({"seq":1,"message":"pong: hi"})");

  // Same harness, second accepted ping: the counter goes from 1 to 2.
  auto second = h.invoke("operator", "system_ping", ping_args("again"));
  EXPECT_EQ(second.json, R"({"echoed":"pong: again","seq":2})");
}

TEST_F(SystemCommands, PingFromTheStageLookWindowIsAllowed) {
  auto r = h.invoke("stage-look", "system_ping", ping_args("stage"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.json, R"({"echoed":"pong: stage","seq":1})");
}

// One row of the validation table. The label becomes part of the test name, so it must be unique
// within the table and made of letters, digits or underscores.
struct PingCase {
  const char* label;
  std::string message;
  bool ok;
  std::string json;
};

// Inherits the harness and its start-up wait from SystemCommands. Each table row runs on a fresh
// harness, so the accepted rows all expect seq 1.
class PingValidation : public SystemCommands, public ::testing::WithParamInterface<PingCase> {};

TEST_P(PingValidation, AnswersAsTheMessageRuleSays) {
  const PingCase& c = GetParam();
  h.clear_events();
  auto r = h.invoke("operator", "system_ping", ping_args(c.message));
  EXPECT_EQ(r.ok, c.ok);
  EXPECT_EQ(r.json, c.json);
  // A refused message must broadcast nothing, and an accepted one exactly one event.
  EXPECT_EQ(events_named(h, "system://ping").size(), c.ok ? 1u : 0u);
}

// Here n counts units, not bytes: 240 times the two-byte "\xC3\xA9" is 480 bytes. Zero or a
// negative n gives an empty string.
std::string repeat(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

// The rows pin how the limit of 240 is measured. It applies after trimming, since 2 + 240 + 2 =
// 244 characters are accepted, and it counts characters rather than bytes, since 240 two-byte
// letters pass. With 241 letters the ping is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, PingValidation,
    ::testing::Values(
        PingCase{"Blank", "   ", false, quoted("validation failed: message must not be empty")},
        PingCase{"Empty", "", false, quoted("validation failed: message must not be empty")},
        PingCase{"TooLong", repeat("a", 241), false,
                 quoted("validation failed: message must be at most 240 characters")},
        PingCase{"LongestWithSpacesAround", "  " + repeat("a", 240) + "  ", true,
                 R"({"echoed":"pong: )" + repeat("a", 240) + R"(","seq":1})"},
        PingCase{"LongestNonAscii", repeat("\xC3\xA9", 240), true,
                 R"({"echoed":"pong: )" + repeat("\xC3\xA9", 240) + R"(","seq":1})"}),
    [](const auto& info) { return std::string(info.param.label); });

// Two refusals, one for a blank message and one for length, come before the first good ping, which
// still gets seq 1. Validation therefore has to happen before the counter moves.
TEST_F(SystemCommands, ARefusedPingLeavesTheCounterAlone) {
  EXPECT_FALSE(h.invoke("operator", "system_ping", ping_args(" ")).ok);
  EXPECT_FALSE(h.invoke("operator", "system_ping", ping_args(repeat("x", 241))).ok);
  EXPECT_EQ(h.invoke("operator", "system_ping", ping_args("ok")).json,
            R"({"echoed":"pong: ok","seq":1})");
}

TEST_F(SystemCommands, PingWithoutRequestNamesTheMissingKey) {
  auto r = h.invoke("operator", "system_ping", "{}");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, quoted("invalid args `request` for command `system_ping`: command system_ping "
                           "missing required key request"));
}

// The wrong type sits in the nested message, yet the error names the top-level argument request.
// Only the start of the text is pinned; the detail after it may vary.
TEST_F(SystemCommands, PingWithAMessageThatIsNoTextIsAnArgumentError) {
  auto r = h.invoke("operator", "system_ping", R"({"request":{"message":5}})");
  EXPECT_FALSE(r.ok);
  EXPECT_THAT(r.json,
              ::testing::StartsWith("\"invalid args `request` for command `system_ping`: "));
}

TEST_F(SystemCommands, AppInfoIsFixedAndIgnoresThePayload) {
  // An empty object, an unexpected key and an array that is not even an object all give the same
  // answer, so the command must not parse its arguments.
  for (const char* args : {"{}", R"({"request":{"anything":true}})", "[1,2]"}) {
    auto r = h.invoke("operator", "system_get_app_info", args);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.json, app_info_json());
  }
}

TEST_F(SystemCommands, SplashTimingMarkAcceptsAnIntegerTime) {
  auto r = h.invoke("operator", "splash_timing_mark", R"({"name":"first_paint","tMs":1500})");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.json, "null");
}

// The digits are a valid number, but they arrive as a JSON string, and no conversion from text
// takes place.
TEST_F(SystemCommands, SplashTimingMarkRefusesATimeWrittenAsText) {
  auto r = h.invoke("operator", "splash_timing_mark", R"({"name":"x","tMs":"1500"})");
  EXPECT_FALSE(r.ok);
  EXPECT_THAT(r.json,
              ::testing::StartsWith("\"invalid args `tMs` for command `splash_timing_mark`: "));
}

// Both arguments are missing here, and the error names name rather than tMs. Reordering the reads
// would change the text a page receives.
TEST_F(SystemCommands, SplashTimingMarkReadsTheNameFirst) {
  auto r = h.invoke("operator", "splash_timing_mark", "{}");
  EXPECT_EQ(r.json, quoted("invalid args `name` for command `splash_timing_mark`: command "
                           "splash_timing_mark missing required key name"));
}

// The time is rounded, not cut off: 1234.56 becomes 1234.6. A whole number still shows its
// decimal, so 12 prints as 12.0.
TEST(SplashTimingLine, PrintsTheTimeWithOneDecimal) {
  EXPECT_EQ(commands::splash_timing_line("boot", 1234.56), "splash_timing boot t_ms=1234.6");
  EXPECT_EQ(commands::splash_timing_line("boot", 12), "splash_timing boot t_ms=12.0");
}

// Unlike the splash line, these numbers carry no padding: 1920.0 prints as 1920, while 1.25 and
// 0.5 keep their digits. The boolean is written as a word.
TEST(StageLookPreviewReadyLine, PrintsTheShortestNumbers) {
  EXPECT_EQ(
      commands::stage_look_preview_ready_line(1920.0, 1080.0, 1.25, true, 960, 540, 1920, 1080),
      "stage_look_preview_ready w=1920 h=1080 scale=1.25 hasSnapshot=true frameW=960 "
      "frameH=540 stageW=1920 stageH=1080");
  EXPECT_EQ(commands::stage_look_preview_ready_line(0.5, 2, 1, false, 0, 0, 0, 0),
            "stage_look_preview_ready w=0.5 h=2 scale=1 hasSnapshot=false frameW=0 frameH=0 "
            "stageW=0 stageH=0");
}

// The two literals join into one JSON object. The frameW of 960.5 is fractional on purpose of the
// check: the command must accept a frame size that is not a whole number.
constexpr const char* kPreviewArgs =
    R"({"width":1920,"height":1080,"scale":1.25,"hasSnapshot":true,"frameW":960.5,)"
    R"("frameH":540,"stageW":1920,"stageH":1080})";

TEST_F(SystemCommands, StageLookPreviewReadyAnswersNullFromBothWindows) {
  for (const char* window : {"operator", "stage-look"}) {
    auto r = h.invoke(window, "system_stage_look_preview_ready", kPreviewArgs);
    EXPECT_TRUE(r.ok) << window << ": " << r.json;
    EXPECT_EQ(r.json, "null");
  }
}

TEST_F(SystemCommands, StageLookPreviewReadyStopsAtTheFirstBadArgument) {
  // scale missing and hasSnapshot of the wrong type: scale comes first in the row.
  auto r = h.invoke(
      "operator", "system_stage_look_preview_ready",
      R"({"width":1,"height":2,"hasSnapshot":1,"frameW":1,"frameH":1,"stageW":1,"stageH":1})");
  EXPECT_EQ(r.json, quoted("invalid args `scale` for command `system_stage_look_preview_ready`: "
                           "command system_stage_look_preview_ready missing required key scale"));
  // With scale supplied, the same bad hasSnapshot becomes the first error. The number 1 is not
  // taken as true.
  auto wrong = h.invoke(
      "operator", "system_stage_look_preview_ready",
      R"({"width":1,"height":2,"scale":1,"hasSnapshot":1,"frameW":1,"frameH":1,"stageW":1,"stageH":1})");
  EXPECT_THAT(wrong.json,
              ::testing::StartsWith(
                  "\"invalid args `hasSnapshot` for command `system_stage_look_preview_ready`: "));
}

TEST_F(SystemCommands, ConsoleUiAfterAudienceAnswersNull) {
  auto r = h.invoke("operator", "system_console_ui_after_audience", "{}");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.json, "null");
}

TEST_F(SystemCommands, UiReadyAnswersNullFromTheRuntime) {
  // Uses the shell's call directly, so the test sees the outcome before the main queue has been
  // pumped.
  auto outcome = h.shell().call("operator", "system_ui_ready", "{}");
  // The task answers from a worker thread; the answer reaches the page through the main queue.
  EXPECT_FALSE(outcome->answered);
  // The loop pumps the main queue itself, because the answer cannot arrive otherwise. The deadline
  // turns a lost answer into a failed assertion after ten seconds instead of an endless loop.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!outcome->answered && std::chrono::steady_clock::now() < deadline) h.pump();
  ASSERT_TRUE(outcome->answered);
  EXPECT_TRUE(outcome->ok);
  EXPECT_EQ(outcome->json, "null");
}

TEST_F(SystemCommands, BootStatusIsReadyAfterStartUp) {
  for (const char* window : {"operator", "stage-look"}) {
    auto r = h.invoke(window, "boot_status", "{}");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.json, R"({"kind":"ready","serviceInProgress":false})");
  }
}

TEST_F(SystemCommands, AudienceWindowsMayNotCallTheSystemCommands) {
  for (const char* name :
       {"system_ping", "system_get_app_info", "boot_status", "system_ui_ready"}) {
    // Every name gets the ping arguments, whether or not it takes a request; the refusal is the
    // same because permission is decided without regard to them.
    auto r = h.invoke("audience-1", name, ping_args("x"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.json, quoted(std::string("Command ") + name + " not allowed by ACL"));
  }
  // Permission is per command, not per window alone: stage-look may call system_ping and
  // boot_status, as tests above show, but not this one.
  auto r = h.invoke("stage-look", "system_get_app_info", "{}");
  EXPECT_EQ(r.json, quoted("Command system_get_app_info not allowed by ACL"));
}

// --- before start-up has registered the application state ---

HarnessOptions not_started() {
  HarnessOptions o;
  o.start = false;
  return o;
}

TEST(SystemCommandsBeforeStartUp, PingFailsWithTheMissingStateText) {
  Harness h(not_started());
  auto r = h.invoke("operator", "system_ping", ping_args("hi"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, quoted("state not managed for field `state` on command `system_ping`. You must "
                           "call `.manage()` before using this command"));
  // The state is looked up before the request is read.
  auto malformed = h.invoke("operator", "system_ping", R"({"request":7})");
  // A request of 7 would be an argument error if it were read first. Getting the identical state
  // text proves the order of the two steps.
  EXPECT_EQ(malformed.json, r.json);
  // No clear_events is needed, since start-up never ran; the list is empty only if neither refused
  // ping broadcast anything.
  EXPECT_TRUE(h.events().empty());
}

// These four work without the application state. boot_status reports pending here, and its answer
// has no serviceInProgress key, unlike the ready answer.
TEST(SystemCommandsBeforeStartUp, StatelessCommandsAnswer) {
  Harness h(not_started());
  EXPECT_EQ(h.invoke("operator", "boot_status", "{}").json, R"({"kind":"pending"})");
  EXPECT_EQ(h.invoke("operator", "system_get_app_info", "{}").json, app_info_json());
  EXPECT_EQ(h.invoke("operator", "system_console_ui_after_audience", "{}").json, "null");
  EXPECT_EQ(h.invoke("operator", "splash_timing_mark", R"({"name":"a","tMs":1.5})").json, "null");
}

TEST(SystemCommandsBeforeStartUp, UiReadyFailsFromItsTask) {
  Harness h(not_started());
  auto r = h.invoke("operator", "system_ui_ready", "{}");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, quoted("state not managed for field `state` on command `system_ui_ready`. You "
                           "must call `.manage()` before using this command"));
}

// The early refusal leaves no trace: once the state exists, the first accepted ping is number 1.
TEST(SystemCommandsBeforeStartUp, PingWorksOnceStartUpHasFinished) {
  Harness h(not_started());
  EXPECT_FALSE(h.invoke("operator", "system_ping", ping_args("early")).ok);
  h.start();
  ASSERT_TRUE(h.wait_ready(kReady)) << h.boot_error();
  EXPECT_EQ(h.invoke("operator", "system_ping", ping_args("late")).json,
            R"({"echoed":"pong: late","seq":1})");
}

// --- the harness itself ---

TEST(Harness, InstancesOneAfterAnotherEachStartFresh) {
  const char* home_before = std::getenv("HOME");
  // Copied into a string because the pointer from getenv may stop being valid once the environment
  // is changed. An unset HOME is treated as empty, here and in the final comparison.
  std::string saved_home = home_before ? home_before : "";
  std::filesystem::path first_dir;
  {
    Harness a;
    ASSERT_TRUE(a.wait_ready(kReady)) << a.boot_error();
    first_dir = a.data_dir();
    EXPECT_TRUE(std::filesystem::exists(first_dir / "velto.db"));
    EXPECT_EQ(a.invoke("operator", "system_ping", ping_args("a")).json,
              R"({"echoed":"pong: a","seq":1})");
  }
  // The inner scope has ended, so the destructor must already have removed the data directory
  // along with velto.db.
  EXPECT_FALSE(std::filesystem::exists(first_dir));
  {
    Harness b;
    ASSERT_TRUE(b.wait_ready(kReady)) << b.boot_error();
    EXPECT_NE(b.data_dir(), first_dir);
    EXPECT_EQ(b.invoke("operator", "system_ping", ping_args("b")).json,
              R"({"echoed":"pong: b","seq":1})");
  }
  const char* home_after = std::getenv("HOME");
  EXPECT_EQ(std::string(home_after ? home_after : ""), saved_home);
}

TEST(Harness, ExtraEnvironmentIsSetAndRestored) {
  // Starts from a known unset variable, so that restoring means removing it again: the last check
  // expects a null pointer, not an empty string.
  unsetenv("VELTO_HARNESS_PROBE");
  {
    HarnessOptions o;
    o.start = false;
    o.env = {{"VELTO_HARNESS_PROBE", "on"}};
    Harness h(std::move(o));
    ASSERT_NE(std::getenv("VELTO_HARNESS_PROBE"), nullptr);
    EXPECT_STREQ(std::getenv("VELTO_HARNESS_PROBE"), "on");
    EXPECT_EQ(h.data_dir(), h.home() / "data" / "app.velto.desktop");
  }
  EXPECT_EQ(std::getenv("VELTO_HARNESS_PROBE"), nullptr);
}

// Nothing waits for readiness inside the loop, so destructors run at whatever point start-up has
// reached. The harness built afterwards must still start properly and count from 1, which shows
// that nothing lingers from the three before it.
TEST(Harness, ADestroyedHarnessWaitsForStartUpToHandBack) {
  for (int i = 0; i < 3; ++i) {
    Harness h;  // destroyed while start-up may still be running
  }
  Harness after;
  ASSERT_TRUE(after.wait_ready(kReady)) << after.boot_error();
  EXPECT_EQ(after.invoke("operator", "system_ping", ping_args("still")).json,
            R"({"echoed":"pong: still","seq":1})");
}

// The monitor list is available without start-up and keeps the order given in the options.
TEST(Harness, MonitorsComeFromTheOptions) {
  HarnessOptions o;
  o.start = false;
  o.monitors = {shell::MonitorInfo{0, "LEFT", 1280, 720, 0, 0, 1.0, true},
                shell::MonitorInfo{1, "RIGHT", 1920, 1080, 1280, 0, 1.0, false}};
  Harness h(std::move(o));
  ASSERT_EQ(h.shell().monitors().size(), 2u);
  EXPECT_EQ(h.shell().monitors()[1].name, "RIGHT");
}

TEST(Harness, StartUpEmitsReadyToEveryWindow) {
  Harness h;
  ASSERT_TRUE(h.wait_ready(kReady)) << h.boot_error();
  // There is no clear_events here, because it would discard the very event being checked, which is
  // recorded during start-up.
  auto ready = events_named(h, "velto://ready");
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0].window_label, "");
  EXPECT_EQ(ready[0].payload_json, "null");
}

}  // namespace
}  // namespace velto::app
