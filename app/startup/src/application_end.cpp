/*
 * Carries out the steps that end the application, partly inside the event loop and partly after
 * it. The operator window's close request closes the others, its destruction ends the loop, and
 * the LAN server is stopped last, with a time limit.
 */
#include "velto/app/startup/application_end.hpp"

#include <future>
#include <string>
#include <vector>

#include "velto/app/commands/lan_commands.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/windows/operator_window.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

auto log() { return shell::logger("velto_lib"); }

// Both pointers are taken by value, so the coroutine keeps the state and the promise alive even
// when stop_lan_sharing has stopped waiting and returned.
shell::Task<void> stop_then_tell(std::shared_ptr<AppState> state,
                                 std::shared_ptr<std::promise<void>> done) {
  co_await commands::stop_lan_server(*state);
  done->set_value();
}

}  // namespace

void begin_application_end(App& app) {
  if (auto held = app.states.get<HeldDataFolder>(); held && held->owner) {
    held->owner->stop_serving();
  }
  // Labels first: a headless window is gone as soon as it is asked to close.
  std::vector<std::string> labels;
  for (shell::Window* w : app.shell.windows()) {
    if (w->label() != "operator") labels.push_back(w->label());
  }
  for (const std::string& label : labels) {
    // Looked up again by label, as an earlier close may have taken this window with it; a pointer
    // kept from the first loop could dangle.
    shell::Window* w = app.shell.find_window(label);
    if (!w) continue;
    if (auto r = w->close(); !r)
      log()->warn("close {} with the console failed: {}", label, r.error());
  }
}

void end_event_loop(App& app) { app.shell.exit(0); }

void stop_lan_sharing(App& app, std::chrono::milliseconds wait) {
  std::shared_ptr<AppState> state = app.states.get<AppState>();
  if (!state || !state->lan_server.running()) return;
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> stopped = done->get_future();
  app.runtime.spawn(stop_then_tell(state, done));
  // This blocks the main thread while the runtime does the stopping, so the runtime must not have
  // been stopped yet.
  if (stopped.wait_for(wait) == std::future_status::ready) {
    log()->info("lan_stopped");
  } else {
    log()->warn("lan server still stopping after {} ms; ending anyway", wait.count());
  }
}

bool bring_console_forward(App& app) {
  if (!app.shell.find_window("operator")) return false;
  focus_operator_window(app);
  log()->info("second launch handed over: console brought forward");
  return true;
}

}  // namespace velto::app
