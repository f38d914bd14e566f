// Opening audience windows: the command, the build job on the main thread and the window's own
// event handler.
#include "velto/app/windows/audience_windows.hpp"

#include <functional>
#include <set>

#include "velto/app/context/app.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/windows/operator_window.hpp"
#include "velto/app/windows/output_windows.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

auto log() { return shell::logger(kWindowsLogTarget); }

// What the command reads from the main thread before it builds.
struct DesktopSnapshot {
  std::vector<shell::MonitorInfo> monitors;
  std::vector<std::string> labels;
};

// Runs on the main thread for each event routed to an audience window. The services are fetched
// anew per event, so windows that are already open follow a later replacement too.
void audience_window_event_handler(App& app, shell::Window& window, const std::string& label,
                                   const shell::WindowEvent& event) {
  auto windows = output_windows(app);
  auto services = windows->services();
  switch (event.kind) {
    // The window still exists at this point, so its placement is kept until kDestroyed. A window
    // that is asked to close and then destroyed signals "closed" twice; the operator side has to
    // accept the repeat.
    case shell::WindowEventKind::kCloseRequested:
      services.emit_audience_window_event(app, false, label);
      break;
    case shell::WindowEventKind::kDestroyed:
      // Forgotten before the signal goes out, so a query prompted by the signal finds no monitor
      // recorded for this label.
      windows->forget_audience(label);
      services.emit_audience_window_event(app, false, label);
      focus_operator_window(app);
      break;
    // A drag produces many of these events, but place_audience answers true only when the monitor
    // changes, so moving within one monitor stays silent. When the window reports no monitor, the
    // last record stands.
    case shell::WindowEventKind::kMoved:
    case shell::WindowEventKind::kResized:
      // Dragged to another monitor (or put there by the window manager): the operator hears the
      // window is open again, and reads where it is now.
      if (auto monitor = window.current_monitor();
          monitor && windows->place_audience(label, monitor->index)) {
        services.emit_audience_window_event(app, true, label);
      }
      break;
    default: break;
  }
}

}  // namespace

// Titles count from 1 and labels from 0: cascade 1 goes with the label numbered 1 and the title
// "Velto Audience 2". The first window carries no number.
std::string audience_window_title(std::uint64_t cascade) {
  if (cascade == 0) return "Velto Audience";
  return "Velto Audience " + std::to_string(cascade + 1);
}

AudienceSlot choose_audience_slot(std::uint64_t monitor_index, bool new_instance,
                                  const std::vector<std::string>& open_labels) {
  if (!new_instance) {
    // The open labels are not consulted here: a window already open under this label is closed and
    // replaced by create_audience_window. Cascade 0 keeps the new window exactly centred.
    return {protocol::audience_window_label(monitor_index), 0, audience_window_title(0)};
  }
  std::set<std::string> open(open_labels.begin(), open_labels.end());
  // Takes the lowest free number, filling gaps: with 0 and 2 open the result is 1. The search ends
  // after at most as many steps as there are open labels.
  std::uint64_t n = 0;
  while (open.count(protocol::audience_window_label(n)) != 0) ++n;
  return {protocol::audience_window_label(n), n, audience_window_title(n)};
}

// The position is already computed by the caller, hence no centring here. The window opens visible
// but without focus, which windows_open_audience then gives to the operator window.
shell::WindowConfig audience_window_config(const AudienceSlot& slot, shell::Position at) {
  shell::WindowConfig c;
  c.label = slot.label;
  c.page = "audience.html";
  c.title = slot.title;
  c.position = at;
  c.inner_size = {static_cast<int>(kAudienceBoxWidth), static_cast<int>(kAudienceBoxHeight)};
  c.fullscreen = false;
  c.resizable = true;
  c.maximized = false;
  c.decorations = true;
  c.visible = true;
  c.focus = false;
  c.center = false;
  return c;
}

// Main thread only, since it creates a window and touches the placement and handler maps.
velto::Result<shell::Window*, std::string> create_audience_window(App& app,
                                                                  const AudienceSlot& slot,
                                                                  shell::Position at,
                                                                  std::uint64_t monitor_index) {
  log()->info("audience production webview url=audience.html");
  // Makes room for a window of the same label. A failed close is only logged and the build goes
  // on; if the creation then fails, that error is the one returned.
  if (shell::Window* old = app.shell.find_window(slot.label)) {
    if (auto r = old->close(); !r) {
      log()->warn("could not close existing audience window {}: {}", slot.label, r.error().text);
    }
  }
  auto created = app.shell.create_window(audience_window_config(slot, at));
  if (!created) return velto::unexpected("create audience window: " + created.error().text);
  shell::Window* w = *created;
  auto windows = output_windows(app);
  // Recorded before the open signal, because the operator reads the window's monitor when it hears
  // the signal.
  windows->place_audience(slot.label, monitor_index);
  windows->services().emit_audience_window_event(app, true, slot.label);
  // The handler outlives this call and the slot it was given, so it holds its own copy of the
  // label.
  windows->set_handler(
      *w, [label = slot.label](App& a, shell::Window& window, const shell::WindowEvent& e) {
        audience_window_event_handler(a, window, label, e);
      });
  return w;
}

// Runs three main-thread jobs one after another: read the desktop, build the window, send the
// first view. The request is taken by value because it must survive the suspensions; app and state
// are references and must outlive the jobs, including one that runs late.
shell::Task<velto::Result<protocol::OpenAudienceResult, std::string>> windows_open_audience(
    App& app, AppState& state, protocol::OpenAudienceRequest request) {
  // One copy serves the whole command, so its waits and its first-view function stay the same even
  // if the services are replaced meanwhile.
  const OutputWindowServices services = output_windows(app)->services();
  log()->info("windows_open_audience begin monitor_index={}",
              request.monitorIndex ? "Some(" + std::to_string(*request.monitorIndex) + ")"
                                   : std::string("None"));

  // Monitors and open windows, read on the main thread.
  auto desk = std::make_shared<DesktopSnapshot>();
  // Jobs are named locals: a temporary inside a co_await expression is not safe with every
  // compiler we build with.
  std::function<velto::Result<void, std::string>()> read_job =
      [&app, desk]() -> velto::Result<void, std::string> {
    // The job shares ownership of desk. After a timeout the command has returned, but the job may
    // still run and write here, so the snapshot must not live in the command's own frame.
    desk->monitors = app.shell.monitors();
    for (shell::Window* w : app.shell.windows()) desk->labels.push_back(w->label());
    return {};
  };
  MainJobAnswer read =
      co_await run_job_on_main(app, std::move(read_job), services.audience_build_wait);
  switch (read.outcome) {
    // The job's own result needs no check, since read_job has no failing path.
    case MainJobOutcome::kAnswered: break;
    case MainJobOutcome::kPostFailed:
      co_return velto::unexpected("main thread dispatch failed: " + read.result.error());
    case MainJobOutcome::kTimedOut:
      co_return velto::unexpected("main thread task timed out after " +
                                  std::to_string(services.audience_build_wait.count()) + " ms");
    case MainJobOutcome::kDropped:
      co_return velto::unexpected(std::string("the event loop has ended"));
  }
  if (desk->monitors.empty()) co_return velto::unexpected(std::string("no monitors detected"));
  // A request without an index means monitor 0, which exists because the empty list was refused
  // above.
  const std::uint64_t index = request.monitorIndex.value_or(0);
  if (index >= desk->monitors.size()) {
    co_return velto::unexpected("monitor index " + std::to_string(index) + " out of range (" +
                                std::to_string(desk->monitors.size()) + " monitors)");
  }
  const shell::MonitorInfo monitor = desk->monitors[index];
  std::optional<std::string> monitor_name;
  if (!monitor.name.empty()) monitor_name = monitor.name;
  // Stored before the build, because the page may report ready, and system_audience_ready reads
  // this index, before the command has finished. A build that fails afterwards leaves the new
  // index in place.
  state.set_audience_window_index(static_cast<std::size_t>(index));

  const AudienceSlot slot =
      choose_audience_slot(index, request.newInstance.value_or(false), desk->labels);
  // For cascade 2 the shift is 2 × 28 = 56 logical units: on a 1920 × 1080 monitor at (1920, 0)
  // with scale 1, (2240, 180) becomes (2296, 236).
  const shell::Position at =
      centred_position(monitor, kAudienceBoxWidth, kAudienceBoxHeight,
                       kAudienceCascadeStep * static_cast<double>(slot.cascade));

  log()->info("scheduling audience window build on main thread");
  // Slot, position and index are captured by value because the job can run after the command has
  // timed out. In that case the window still opens, although the caller was told of a timeout.
  std::function<velto::Result<void, std::string>()> build_job =
      [&app, slot, at, index]() -> velto::Result<void, std::string> {
    log()->info("main thread audience build starting");
    auto r = create_audience_window(app, slot, at, index);
    if (!r) {
      // Logged inside the job so that a failure after the timeout, whose answer is dropped, still
      // leaves a trace.
      log()->error("audience_window build failed: {}", r.error());
      return velto::unexpected(r.error());
    }
    return {};
  };
  MainJobAnswer built =
      co_await run_job_on_main(app, std::move(build_job), services.audience_build_wait);
  switch (built.outcome) {
    case MainJobOutcome::kAnswered: break;
    case MainJobOutcome::kPostFailed:
      co_return velto::unexpected("main thread dispatch failed: " + built.result.error());
    case MainJobOutcome::kTimedOut:
      co_return velto::unexpected(
          std::string("audience window build timed out after 60s (main thread blocked?)"));
    case MainJobOutcome::kDropped:
      co_return velto::unexpected(std::string("main thread audience build dropped result"));
  }
  if (!built.result) {
    log()->error("windows_open_audience failed: {}", built.result.error());
    co_return velto::unexpected(built.result.error());
  }
  log()->info("main thread audience build finished");

  // The operator comes forward, then the new window gets its first view (both main-thread work).
  std::function<velto::Result<void, std::string>()> first_job =
      [&app, st = &state, services, label = slot.label]() -> velto::Result<void, std::string> {
    focus_operator_window(app);
    return services.emit_initial_audience_state(app, *st, label);
  };
  MainJobAnswer first =
      co_await run_job_on_main(app, std::move(first_job), services.audience_build_wait);
  // A missing first view does not fail the command: the window is open, and the page can still get
  // its state through system_audience_ready.
  if (first.outcome != MainJobOutcome::kAnswered || !first.result) {
    // The job's error text is read only when the job answered. A failed post and a dropped job
    // share the last message.
    std::string err = first.outcome == MainJobOutcome::kAnswered ? first.result.error()
                      : first.outcome == MainJobOutcome::kTimedOut
                          ? "main thread task timed out after " +
                                std::to_string(services.audience_build_wait.count()) + " ms"
                          : std::string("the event loop has ended");
    log()->warn("initial audience snapshot emit failed (audience may still request one): {}", err);
  }
  log()->info("audience window opened label={}", slot.label);
  log()->info("console_alive_after_audience");
  co_return protocol::OpenAudienceResult{slot.label, monitor_name};
}

}  // namespace velto::app
