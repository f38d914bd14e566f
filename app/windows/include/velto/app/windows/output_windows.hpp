// Output windows: what the audience windows and the stage-look window share — the services they
// need of the live fan-out (window signals, first live state), the build waits, the per-window
// event handlers, the main-thread job runner used by the asynchronous open commands, and the
// placement rule that centres a box on a monitor. Log target "velto_lib::commands::windows".
//
// Placement: monitor positions and sizes are physical pixels (MonitorInfo). The boxes that
// windows are centred in (1280 × 720 for audience windows, 1120 × 720 for the stage-look window)
// and the cascade step between audience instances (28) are logical units; they are turned into
// physical pixels with the chosen monitor's scale, so a window lands centred on its monitor at
// any scale. At scale 1 the numbers are the plain sums (a 1920 × 1080 monitor at (1920, 0) puts
// an audience window at (2240, 180)). Results are rounded half away from zero and saturated to
// the 32-bit range.
//
// Thread-safety: output_windows / install_output_window_services are safe from any thread; the
// services are copied out under a lock. route_output_window_event and the handler registry are
// main-thread only. run_job_on_main is awaited on a runtime worker and runs its job on the main
// thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velto/base/mutex.hpp"
#include "velto/base/result.hpp"
#include "velto/shell/runtime.hpp"
#include "velto/shell/shell.hpp"

namespace velto::app {

struct App;
class AppState;

inline constexpr const char* kWindowsLogTarget = "velto_lib::commands::windows";
inline constexpr std::chrono::milliseconds kWindowBuildWait{60'000};
// Quiet time after the last move or resize of the stage-look window before its bounds are saved.
inline constexpr std::chrono::milliseconds kBoundsSaveDelay{400};

// What the output windows need of the live fan-out. Every member has a working default (see
// default_output_window_services); the application replaces the live-state members with the
// live engine's once it is there.
struct OutputWindowServices {
  // "windows://audience" {open, windowLabel} to "operator"; failures only logged.
  std::function<void(App&, bool open, const std::string& label)> emit_audience_window_event;
  // "windows://stage-look" {open} to "operator"; failures only logged.
  std::function<void(App&, bool open)> emit_stage_look_window_event;
  // One "live://audience" with the current audience view to the window `label`. Errors:
  // "audience window {label} is not open", the live snapshot's error text, a failed emit.
  // Called on the main thread.
  std::function<velto::Result<void, std::string>(App&, AppState&, const std::string& label)>
      emit_initial_audience_state;
  // "live://state" with the current snapshot to "stage-look" only; every failure is dropped.
  // Called on the main thread right after the window was built.
  std::function<void(App&, AppState&)> emit_stage_look_live_state;

  // How long an open command waits for the main thread to build its window.
  std::chrono::milliseconds audience_build_wait = kWindowBuildWait;
  std::chrono::milliseconds stage_look_build_wait = kWindowBuildWait;
  // Debounce of the stage-look bounds saving; zero saves on every move and resize.
  std::chrono::milliseconds bounds_save_delay = kBoundsSaveDelay;
};

// The window signals emit their events as described above. Until the live engine is wired in,
// emit_initial_audience_state fails with "live state is not available" and
// emit_stage_look_live_state does nothing.
OutputWindowServices default_output_window_services();

// A per-window event handler (main thread).
using OutputWindowHandler = std::function<void(App&, shell::Window&, const shell::WindowEvent&)>;

// The output windows of one application: its services and the event handlers installed on
// audience and stage-look windows.
class OutputWindows {
 public:
  explicit OutputWindows(OutputWindowServices services) : services_(std::move(services)) {}

  OutputWindowServices services() const;
  void set_services(OutputWindowServices services);

  // Main thread. Installs `handler` for `window` until its kDestroyed event.
  void set_handler(const shell::Window& window, OutputWindowHandler handler);
  // Main thread. Calls the window's handler, if any; forgets it after kDestroyed.
  void route(App& app, shell::Window& window, const shell::WindowEvent& event);
  bool has_handler(const shell::Window& window) const;

  // Main thread. The monitor an audience window is on, by its label: set when the window is
  // opened or moved there and followed as the window manager or the operator moves it; forgotten
  // when the window is destroyed. Labels are not monitors ("New Output" takes the lowest free
  // number), so this is what tells which monitor shows which window. `place_audience` answers
  // whether the monitor changed.
  bool place_audience(const std::string& label, std::uint64_t monitor_index);
  std::optional<std::uint64_t> audience_monitor(const std::string& label) const;
  void forget_audience(const std::string& label);

 private:
  mutable Mutex mu_;
  OutputWindowServices services_ GUARDED_BY(mu_);
  std::map<const shell::Window*, OutputWindowHandler> handlers_;  // main thread only
  std::map<std::string, std::uint64_t> audience_monitors_;        // main thread only
};

// The application's OutputWindows (registered with the default services on first use).
std::shared_ptr<OutputWindows> output_windows(App& app);
// Replaces the services (before or after first use).
void install_output_window_services(App& app, OutputWindowServices services);

// Hands a window event to the handler installed on that window. The application's window-event
// entry calls it for every event (main thread).
void route_output_window_event(App& app, shell::Window& window, const shell::WindowEvent& event);

// Top-left corner, in physical pixels, of a box of `box_w` × `box_h` logical units centred on
// `monitor` (starting at the monitor's edge on an axis where the monitor is smaller), moved by
// `step` logical units right and down.
shell::Position centred_position(const shell::MonitorInfo& monitor, double box_w, double box_h,
                                 double step = 0);

// The outcome of a job posted to the main thread and awaited with a limit.
enum class MainJobOutcome { kAnswered, kPostFailed, kTimedOut, kDropped };
struct MainJobAnswer {
  MainJobOutcome outcome = MainJobOutcome::kDropped;
  velto::Result<void, std::string> result;  // the job's answer when kAnswered
};

// Posts `job` to the main thread and waits at most `wait` for its answer without blocking the
// worker. A job that runs after the wait still runs to its end; its answer is dropped. A job the
// main thread discards unrun gives kDropped.
shell::Task<MainJobAnswer> run_job_on_main(App& app,
                                           std::function<velto::Result<void, std::string>()> job,
                                           std::chrono::milliseconds wait);

}  // namespace velto::app
