// Audience windows: the output windows that show the live presentation, labelled "audience-"
// followed by a decimal number, each placed on one of the connected monitors. This is how one is
// opened (windows_open_audience): monitor, label, title and position, the build on the main
// thread under a time-out, the events that announce it and the window's own event handler. The
// controls of open windows are in audience_controls.hpp. Log target
// "velto_lib::commands::windows".
//
// Thread-safety: windows_open_audience is a task for the asynchronous runtime: it asks the main
// thread for the monitors and the open windows and has the window built there, waiting at most
// the services' audience_build_wait (60 s). create_audience_window runs on the main thread. The
// audience window index of AppState is written under its mutex, held only for the store.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velto/app/protocol/service_requests.hpp"
#include "velto/app/protocol/service_views.hpp"
#include "velto/base/result.hpp"
#include "velto/shell/runtime.hpp"
#include "velto/shell/shell.hpp"

namespace velto::app {

struct App;
class AppState;

// Size of the box an audience window opens in (logical units) and the step between instances.
inline constexpr double kAudienceBoxWidth = 1280;
inline constexpr double kAudienceBoxHeight = 720;
inline constexpr double kAudienceCascadeStep = 28;

// Label, cascade number and title of a window to open.
struct AudienceSlot {
  std::string label;
  std::uint64_t cascade = 0;  // n: 0 for the label of the monitor, else the instance number
  std::string title;
  friend bool operator==(const AudienceSlot&, const AudienceSlot&) = default;
};

// "Velto Audience" for n = 0, else "Velto Audience {n+1}".
std::string audience_window_title(std::uint64_t cascade);

// new_instance: the lowest n with no open window "audience-{n}" (label "audience-{n}", cascade
// n); otherwise "audience-{monitor_index}" with cascade 0, whether or not it is open.
AudienceSlot choose_audience_slot(std::uint64_t monitor_index, bool new_instance,
                                  const std::vector<std::string>& open_labels);

// The window settings of a new audience window at the physical position `at`: audience.html,
// 1280 × 720, windowed, resizable, decorated, shown at once, not focused.
shell::WindowConfig audience_window_config(const AudienceSlot& slot, shell::Position at);

// Opens an audience window on the chosen monitor (request.monitorIndex, default 0) and answers
// its label and the monitor's name. Errors: "no monitors detected", "monitor index {i} out of
// range ({n} monitors)", "main thread dispatch failed: {err}", "audience window build timed out
// after 60s (main thread blocked?)", "main thread audience build dropped result",
// "create audience window: {err}". The monitor index is stored in AppState before the build.
shell::Task<velto::Result<protocol::OpenAudienceResult, std::string>> windows_open_audience(
    App& app, AppState& state, protocol::OpenAudienceRequest request);

// Main thread. Closes an open window of the same label first (failure logged), builds the
// window on monitor `monitor_index`, tells the operator it opened and installs its event
// handler, which follows the monitor the window is on (OutputWindows::audience_monitor).
velto::Result<shell::Window*, std::string> create_audience_window(App& app,
                                                                  const AudienceSlot& slot,
                                                                  shell::Position at,
                                                                  std::uint64_t monitor_index);

}  // namespace velto::app
