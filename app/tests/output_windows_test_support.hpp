// Helpers for the output-window tests: fake monitors, and an application over
// the headless shell with an operator window, an AppState, window events routed to the output
// windows, recording services and short build waits.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "app_test_support.hpp"
#include "log_capture.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/windows/audience_windows.hpp"
#include "velto/app/windows/output_windows.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app::testing {

using namespace std::chrono_literals;
using shell::MonitorInfo;
using shell::Position;

inline MonitorInfo monitor(std::string name, int w, int h, int x, int y, double scale = 1.0,
                           bool primary = false) {
  MonitorInfo m;
  m.name = std::move(name);
  m.width = w;
  m.height = h;
  m.x = x;
  m.y = y;
  m.scale = scale;
  m.primary = primary;
  return m;
}

// Runs `task` on the runtime, storing its value in `out` and then setting `done`.
template <class T>
shell::Task<void> store_result(shell::Task<T> task, std::optional<T>* out,
                               std::atomic<bool>* done) {
  out->emplace(co_await std::move(task));
  done->store(true);
}
template <class T>
void spawn_into(shell::Runtime& runtime, shell::Task<T> task, std::optional<T>* out,
                std::atomic<bool>* done) {
  boost::asio::co_spawn(runtime.executor(), store_result(std::move(task), out, done),
                        boost::asio::detached);
}

// The headless application with an operator window, an AppState (window events reach the
// output windows through on_window_event, as in run()), recording services and short build waits.
struct Fixture : AppFixture {
  std::shared_ptr<AppState> state;
  std::vector<std::string> initial_state_labels;  // emit_initial_audience_state calls
  int stage_look_live_states = 0;
  std::optional<std::string> initial_state_error;
  std::chrono::milliseconds stall_audience_event{0};  // main-thread stall inside a build
  std::chrono::milliseconds stall_stage_look_event{0};

  Fixture() {
    open("operator");
    auto db = db::open_library_database(home.root() / "velto.db");
    EXPECT_TRUE(db.has_value());
    state = std::make_shared<AppState>("workspace", std::move(*db),
                                       shell::Watch<LanRemoteState>(LanRemoteState{}), "program");
    app.states.manage(state);

    OutputWindowServices s = default_output_window_services();
    auto audience_event = s.emit_audience_window_event;
    s.emit_audience_window_event = [this, audience_event](App& a, bool open,
                                                          const std::string& label) {
      if (open && stall_audience_event.count() > 0)
        std::this_thread::sleep_for(stall_audience_event);
      audience_event(a, open, label);
    };
    auto stage_event = s.emit_stage_look_window_event;
    s.emit_stage_look_window_event = [this, stage_event](App& a, bool open) {
      if (open && stall_stage_look_event.count() > 0) {
        std::this_thread::sleep_for(stall_stage_look_event);
      }
      stage_event(a, open);
    };
    s.emit_initial_audience_state =
        [this](App&, AppState&, const std::string& label) -> velto::Result<void, std::string> {
      EXPECT_TRUE(shell.on_main_thread());
      initial_state_labels.push_back(label);
      if (initial_state_error) return velto::unexpected(*initial_state_error);
      return {};
    };
    s.emit_stage_look_live_state = [this](App&, AppState&) { ++stage_look_live_states; };
    s.audience_build_wait = 2s;
    s.stage_look_build_wait = 2s;
    s.bounds_save_delay = 0ms;
    install_output_window_services(app, s);
  }

  void set_waits(std::chrono::milliseconds wait) {
    auto s = output_windows(app)->services();
    s.audience_build_wait = wait;
    s.stage_look_build_wait = wait;
    install_output_window_services(app, s);
  }

  // Runs a task on the runtime while this (main) thread pumps the shell's queue.
  template <class T>
  T run(shell::Task<T> task) {
    std::optional<T> out;
    std::atomic<bool> done{false};
    spawn_into(runtime, std::move(task), &out, &done);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done && std::chrono::steady_clock::now() < deadline) shell.pump_for(5ms);
    EXPECT_TRUE(done.load()) << "the task did not finish";
    shell.pump();
    return std::move(*out);
  }

  velto::Result<protocol::OpenAudienceResult, std::string> open_audience(
      std::optional<std::uint64_t> index, std::optional<bool> new_instance = std::nullopt) {
    return run(
        windows_open_audience(app, *state, protocol::OpenAudienceRequest{index, new_instance}));
  }

  std::optional<std::size_t> stored_index() { return state->audience_window_index(); }

  // Payloads of the events `event` sent to `label`, in order.
  std::vector<std::string> payloads(const std::string& label, const std::string& event) {
    std::vector<std::string> out;
    for (const auto& e : shell.emits) {
      if (e.label != label || e.event != event) continue;
      auto at = e.envelope.find("\"payload\":");
      out.push_back(e.envelope.substr(at + 10, e.envelope.size() - at - 11));
    }
    return out;
  }

  int count_ops(const std::string& label, const std::string& op) {
    auto* w = shell.window(label);
    if (!w) return -1;
    return static_cast<int>(std::count(w->operations.begin(), w->operations.end(), op));
  }
};

}  // namespace velto::app::testing
