// The remote-command pump without a network: a queue of phones' commands in, the live engine,
// the windows and the LAN state channel out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.hpp"
#include "velto/app/commands/lan_commands.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/live/live_engine.hpp"
#include "velto/app/testing/harness.hpp"
#include "velto/json/json.hpp"

namespace velto::app {
namespace {

using namespace std::chrono_literals;
using commands::live_command_for_remote;
using commands::run_remote_command_pump;
using testing::Harness;

// Runs the pump of `queue` on the app's runtime; the future is ready when the pump has ended.
std::future<void> spawn_pump(App& app, std::shared_ptr<lan::CommandQueue> queue) {
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> f = ended->get_future();
  boost::asio::co_spawn(app.runtime.executor(), run_remote_command_pump(app, std::move(queue)),
                        [ended](std::exception_ptr) { ended->set_value(); });
  return f;
}

json::Value parse(const std::string& text) {
  auto v = json::parse_value(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

TEST(RemoteCommandPump, WithoutAProgramCommandsAreDroppedSilently) {
  testing::HarnessOptions options;
  options.start = false;
  Harness h(options);
  auto db = db::open_library_database(h.data_dir() / "empty.db");
  ASSERT_TRUE(db);
  auto state = std::make_shared<AppState>("ws", *db, shell::Watch<LanRemoteState>(LanRemoteState{}),
                                          "no-such-program");
  ASSERT_TRUE(h.app().states.manage(state));
  EXPECT_EQ(live_command_for_remote(lan::LanCommand::Blackout, *state).value,
            core::LiveCommand::Variant(core::LiveCommand::Blackout{true}))
      << "an unreadable snapshot asks for blackout";
  EXPECT_EQ(live_command_for_remote(lan::LanCommand::Next, *state).value,
            core::LiveCommand::Variant(core::LiveCommand::Next{}));

  testing::LogCapture logs({"velto_lib::commands::lan", "velto_lib::commands::live_cmd",
                            "velto_lib::commands::windows"});
  auto queue = std::make_shared<lan::CommandQueue>(h.app().runtime.executor());
  std::future<void> ended = spawn_pump(h.app(), queue);
  for (auto c : {lan::LanCommand::Next, lan::LanCommand::Prev, lan::LanCommand::Blackout}) {
    ASSERT_TRUE(queue->send(c));
  }
  queue->close();
  ASSERT_EQ(ended.wait_for(5s), std::future_status::ready) << "the pump ends";
  h.pump(200ms);
  EXPECT_TRUE(h.events().empty());
  EXPECT_TRUE(logs.lines().empty());
}

// Commands are applied one at a time in arrival order; each result goes to the console, every
// audience window and the LAN state channel, and none brings the console forward.
TEST(RemoteCommandPump, AppliesCommandsInOrderAndSendsEachResultEverywhereButFocus) {
  Harness h;
  ASSERT_TRUE(h.wait_ready(30s));
  h.open_window("audience-1");
  h.open_window("audience-2");
  std::shared_ptr<AppState> state = h.app().states.get<AppState>();
  auto before = current_live_snapshot(state->live, state->db);
  ASSERT_TRUE(before.has_value()) << "the seeded program is live";
  ASSERT_FALSE(before->state.blackout);
  auto lan = state->lan_state.subscribe();  // a running server's follower
  h.pump(200ms);
  h.clear_events();
  const std::vector<std::string> operations_before = h.shell().window("operator")->operations;

  auto queue = std::make_shared<lan::CommandQueue>(h.app().runtime.executor());
  std::future<void> ended = spawn_pump(h.app(), queue);
  // A person's presses, more than a frame apart: each result is sent on its own.
  for (auto c : {lan::LanCommand::Next, lan::LanCommand::Blackout, lan::LanCommand::Blackout,
                 lan::LanCommand::Prev}) {
    ASSERT_TRUE(queue->send(c));
    std::this_thread::sleep_for(60ms);
    h.pump(20ms);
  }
  std::vector<json::Value> console;
  int audience[2] = {0, 0};
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       console.size() < 4 && std::chrono::steady_clock::now() < deadline;) {
    h.pump(20ms);
    console.clear();
    audience[0] = audience[1] = 0;
    for (const auto& e : h.events()) {
      if (e.name == "live://state" && e.window_label == "operator") {
        console.push_back(parse(e.payload_json));
      }
      if (e.name == "live://audience") ++audience[e.window_label == "audience-1" ? 0 : 1];
    }
  }
  queue->close();
  ASSERT_EQ(ended.wait_for(5s), std::future_status::ready);
  ASSERT_EQ(console.size(), 4u);
  EXPECT_EQ(audience[0], 4);
  EXPECT_EQ(audience[1], 4);
  EXPECT_EQ(h.shell().window("operator")->operations, operations_before);

  std::vector<bool> blackout;
  std::uint64_t seq = before->state.seq;
  for (const json::Value& s : console) {
    EXPECT_GT(s.find("state")->find("seq")->as_u64(), seq);
    seq = s.find("state")->find("seq")->as_u64();
    blackout.push_back(s.find("state")->find("blackout")->as_bool());
  }
  EXPECT_EQ(blackout, (std::vector<bool>{false, true, false, false}));
  const json::Value& last = *console.back().find("state");
  EXPECT_EQ(last.find("entryIndex")->as_u64(), before->state.entryIndex);
  EXPECT_EQ(last.find("slideIndex")->as_u64(), before->state.slideIndex)
      << "next then prev is back where it started";

  LanRemoteState published = lan.borrow();
  EXPECT_FALSE(published.blackout);
  const json::Value& live_text = *console.back().find("cues")->find("liveText");
  EXPECT_EQ(published.liveText,
            live_text.is_string() ? std::optional(live_text.as_string()) : std::nullopt)
      << "phones get the last result";
}

// A flood of commands (several phones pressing as fast as they can) costs the windows at most
// one state a frame, and the last state sent is the newest.
TEST(RemoteCommandPump, AFloodSendsAtMostOneStateAFrameAndEndsOnTheNewest) {
  Harness h;
  ASSERT_TRUE(h.wait_ready(30s));
  std::shared_ptr<AppState> state = h.app().states.get<AppState>();
  auto before = current_live_snapshot(state->live, state->db);
  ASSERT_TRUE(before.has_value());
  h.pump(200ms);
  h.clear_events();

  auto queue = std::make_shared<lan::CommandQueue>(h.app().runtime.executor(), 1000);
  std::future<void> ended = spawn_pump(h.app(), queue);
  const auto begin = std::chrono::steady_clock::now();
  int sent = 0;
  while (std::chrono::steady_clock::now() - begin < 500ms) {
    for (int i = 0; i < 20; ++i) sent += queue->send(lan::LanCommand::Blackout) ? 1 : 0;
    std::this_thread::sleep_for(2ms);
  }
  // Closing the queue drops what it still holds, so the pump is given until it has applied
  // every command sent: on a slow machine (sanitizers, a busy CI) that outlasts the flood.
  const auto drained_by = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < drained_by) {
    h.pump(50ms);
    auto applied = current_live_snapshot(state->live, state->db);
    if (applied && applied->state.seq >= before->state.seq + static_cast<std::uint64_t>(sent))
      break;
  }
  h.pump(300ms);
  const auto flood = std::chrono::steady_clock::now() - begin;
  queue->close();
  ASSERT_EQ(ended.wait_for(5s), std::future_status::ready);
  h.pump(100ms);

  std::vector<json::Value> console;
  for (const auto& e : h.events()) {
    if (e.name == "live://state" && e.window_label == "operator") {
      console.push_back(parse(e.payload_json));
    }
  }
  const auto frames =
      std::chrono::duration_cast<std::chrono::microseconds>(flood) / commands::kRemoteStateFrame;
  ASSERT_FALSE(console.empty());
  EXPECT_LE(console.size(), static_cast<std::size_t>(frames) + 2) << sent << " commands";
  auto now = current_live_snapshot(state->live, state->db);
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(console.back().find("state")->find("seq")->as_u64(), now->state.seq)
      << "the newest state was sent";
  EXPECT_EQ(console.back().find("state")->find("blackout")->as_bool(), now->state.blackout);
  EXPECT_GT(now->state.seq, before->state.seq + 100) << "every command was applied";
}

}  // namespace
}  // namespace velto::app
