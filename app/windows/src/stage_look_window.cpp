/*
 * Opens the stage-look window, or shows the existing one again, and saves its bounds as it is
 * moved, resized or closed. windows_open_stage_look runs the find-or-create step as one job on the
 * main thread and turns the outcome into a result. A new window gets an event handler that shares
 * a BoundsSaver with the delayed saves, and its generation number lets only the latest of them
 * write. The operator window is told when the window opens and when it closes.
 */
#include "velto/app/windows/stage_look_window.hpp"

#include <algorithm>
#include <functional>

#include "velto/app/context/app.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/protocol/settings_records.hpp"
#include "velto/app/windows/output_windows.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

auto log() { return shell::logger(kWindowsLogTarget); }

// Debounce of the bounds saving of one stage-look window (main thread only).
struct BoundsSaver {
  // Compared with the window found under the label, and not dereferenced through this pointer.
  const shell::Window* window = nullptr;
  std::uint64_t generation = 0;  // raised by every move, resize, close request and destruction
  bool alive = true;
};

// Runs when a delay ends and drops outdated saves. If a move started this save as generation 5 and
// a resize has since raised the counter to 6, the save does nothing and the one for 6 writes the
// final bounds.
void save_if_current(App& app, const std::shared_ptr<BoundsSaver>& saver,
                     std::uint64_t generation) {
  if (!saver->alive || saver->generation != generation) return;
  shell::Window* w = app.shell.find_window(kStageLookLabel);
  // The label may by now belong to a newer window, or to none, and its bounds must not be saved on
  // behalf of the old one.
  if (w != saver->window) return;
  if (auto state = app.states.get<AppState>()) save_stage_look_bounds(app, *state, *w);
}

// The delay passes on the runtime, and the check and save are then posted to the main thread,
// where the saver may be touched. The saver is taken by value so that it stays alive while the
// coroutine sleeps.
shell::Task<void> save_later(App& app, std::shared_ptr<BoundsSaver> saver, std::uint64_t generation,
                             std::chrono::milliseconds delay) {
  co_await shell::sleep_for(delay);
  App* a = &app;
  a->shell.post_to_main([a, saver, generation] { save_if_current(*a, saver, generation); });
}

void stage_look_window_event_handler(App& app, const std::shared_ptr<BoundsSaver>& saver,
                                     shell::Window& window, const shell::WindowEvent& event) {
  std::shared_ptr<AppState> state = app.states.get<AppState>();
  // Without an AppState there is nowhere to save, and the event is dropped whole, closing notices
  // included.
  if (!state) return;
  const OutputWindowServices services = output_windows(app)->services();
  switch (event.kind) {
    case shell::WindowEventKind::kMoved:
    case shell::WindowEventKind::kResized: {
      const std::uint64_t generation = ++saver->generation;
      // A delay of zero or less saves at once, without going through the runtime.
      if (services.bounds_save_delay.count() <= 0) {
        save_if_current(app, saver, generation);
      } else {
        app.runtime.spawn(save_later(app, saver, generation, services.bounds_save_delay));
      }
      break;
    }
    case shell::WindowEventKind::kCloseRequested:
      ++saver->generation;  // a pending save is replaced by this one
      if (app.shell.find_window(kStageLookLabel)) save_stage_look_bounds(app, *state, window);
      services.emit_stage_look_window_event(app, false);
      break;
    case shell::WindowEventKind::kDestroyed:
      ++saver->generation;
      // Saves still waiting hold the saver too, and this flag makes them return before they look
      // for a window.
      saver->alive = false;
      // A close request followed by destruction reports false twice; this one also covers a window
      // destroyed without a request.
      services.emit_stage_look_window_event(app, false);
      break;
    default: break;
  }
}

}  // namespace

shell::WindowConfig stage_look_window_config(shell::Position at) {
  shell::WindowConfig c;
  c.label = kStageLookLabel;
  c.page = "stageLook.html";
  c.title = "Velto Stage Theme";
  c.min_size = shell::Size{880, 560};
  c.inner_size = {static_cast<int>(kStageLookBoxWidth), static_cast<int>(kStageLookBoxHeight)};
  c.position = at;
  c.center = false;
  c.fullscreen = false;
  c.resizable = true;
  c.decorations = true;
  // Created hidden, then shown and maximized by show_stage_look_maximized.
  c.visible = false;
  c.maximized = false;
  c.focus = true;
  return c;
}

shell::Position stage_look_position(App& app) {
  std::optional<shell::MonitorInfo> primary = app.shell.primary_monitor();
  if (!primary) return {100, 100};
  return centred_position(*primary, kStageLookBoxWidth, kStageLookBoxHeight);
}

// Only a failed maximize is returned as an error; failures to show, unminimize or focus are
// ignored.
velto::Result<void, std::string> show_stage_look_maximized(shell::Window& window) {
  (void)window.show();
  (void)window.unminimize();
  VELTO_TRY_VOID(window.maximize());
  // Asks once more when the first request reported success but the window is not maximized yet. If
  // it still is not, the call succeeds all the same and the log line records the state.
  if (!window.is_maximized()) VELTO_TRY_VOID(window.maximize());
  (void)window.focus();
  const shell::Size size = window.inner_size();
  log()->info("stage_look_window_state maximized={} w={} h={}", window.is_maximized(), size.width,
              size.height);
  return {};
}

velto::Result<shell::Window*, std::string> create_stage_look_window(App& app) {
  auto created = app.shell.create_window(stage_look_window_config(stage_look_position(app)));
  if (!created) return velto::unexpected("create stage look window: " + created.error().text);
  shell::Window* w = *created;
  VELTO_TRY_VOID(show_stage_look_maximized(*w));
  auto windows = output_windows(app);
  windows->services().emit_stage_look_window_event(app, true);
  // The handler and the delayed saves share ownership, so the saver outlives the handler's removal
  // on destruction.
  auto saver = std::make_shared<BoundsSaver>();
  saver->window = w;
  windows->set_handler(*w, [saver](App& a, shell::Window& win, const shell::WindowEvent& e) {
    stage_look_window_event_handler(a, saver, win, e);
  });
  return w;
}

bool windows_stage_look_is_open(App& app) {
  return app.shell.find_window(kStageLookLabel) != nullptr;
}

void save_stage_look_bounds(App& /*app*/, AppState& state, shell::Window& window) {
  // A maximized window is skipped, so the stored bounds stay those of its last unmaximized state.
  if (window.is_maximized()) return;
  const shell::Position at = window.outer_position();
  const shell::Size size = window.inner_size();
  // The position is that of the outer frame and the size that of the inner area. Negative sizes
  // become 0 before the unsigned cast, which would otherwise wrap them to huge values.
  const protocol::StageLookWindowBounds bounds = protocol::stage_look_window_bounds(
      at.x, at.y, static_cast<std::uint32_t>(std::max(size.width, 0)),
      static_cast<std::uint32_t>(std::max(size.height, 0)));
  if (auto r = db::set_setting(state.db, protocol::kStageLookWindowKey, json::to_value(bounds));
      !r) {
    log()->warn("save stage look window bounds: {}", r.error().to_string());
  }
}

shell::Task<velto::Result<void, std::string>> windows_open_stage_look(App& app, AppState& state) {
  const OutputWindowServices services = output_windows(app)->services();
  // Reuse and build both happen in one main-thread job, so two opens cannot both build.
  std::function<velto::Result<void, std::string>()> job =
      [&app, st = &state, services]() -> velto::Result<void, std::string> {
    // An open window is only brought back: no open event and no live state are sent again.
    if (shell::Window* w = app.shell.find_window(kStageLookLabel)) {
      return show_stage_look_maximized(*w);
    }
    auto r = create_stage_look_window(app);
    if (!r) return velto::unexpected(r.error());
    // The new window's first "live://state" (failures are dropped by the service).
    services.emit_stage_look_live_state(app, *st);
    return {};
  };
  // A named job: a temporary inside a co_await expression is not safe with every compiler.
  MainJobAnswer answer =
      co_await run_job_on_main(app, std::move(job), services.stage_look_build_wait);
  switch (answer.outcome) {
    case MainJobOutcome::kAnswered: break;
    case MainJobOutcome::kPostFailed:
      co_return velto::unexpected("main thread dispatch failed: " + answer.result.error());
    // Only the wait has ended here, so the window may still appear afterwards.
    case MainJobOutcome::kTimedOut:
      co_return velto::unexpected(std::string("stage look window build timed out"));
    case MainJobOutcome::kDropped:
      co_return velto::unexpected(std::string("main thread stage look build dropped result"));
  }
  // The job ran, but creating or maximizing the window may have failed; that text goes to the
  // caller unchanged.
  if (!answer.result) co_return velto::unexpected(answer.result.error());
  co_return velto::Result<void, std::string>{};
}

}  // namespace velto::app
