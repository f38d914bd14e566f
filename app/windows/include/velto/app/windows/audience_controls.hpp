// Monitors and the controls of open audience windows: the monitor list, which audience windows
// are open, closing, moving and switching one into and out of full screen, and the audience
// page's ready notice. Every control ends by bringing the operator window forward when it changed
// a window. Log target "velto_lib::commands::windows" ("velto_lib::commands::system" for
// system_audience_ready).
//
// Thread-safety: main thread only (synchronous commands). The audience window index of AppState
// is read under its mutex, held only for the read; no function here writes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "velto/app/protocol/service_views.hpp"
#include "velto/base/result.hpp"
#include "velto/shell/shell.hpp"

namespace velto::app {

struct App;
class AppState;

// Every monitor in the shell's order; `isPrimary` when its name equals the primary's name.
velto::Result<std::vector<protocol::MonitorInfo>, std::string> windows_list_monitors(App& app);
// The numbers of the open windows labelled "audience-{n}", ascending.
std::vector<std::uint64_t> windows_open_audience_monitors(App& app);
std::vector<std::uint64_t> collect_open_audience_monitor_indices(
    const std::vector<shell::Window*>& windows);
// The open audience windows (labels "audience-{n}"), by ascending n, each with the monitor it is
// on; the console decides with it which monitors show a window.
std::vector<protocol::AudienceWindowInfo> windows_list_audience(App& app);
// The first open window whose label starts with "audience-" (at least 9 bytes).
std::optional<std::string> first_audience_window_label(App& app);
bool windows_audience_is_open(App& app);

// Closes `label`, else "audience-{monitorIndex}", else the first audience window; then brings
// the operator window forward. Error: "audience window is not open".
velto::Result<void, std::string> windows_close_audience(App& app,
                                                        std::optional<std::uint64_t> monitor_index,
                                                        std::optional<std::string> label);
// Centres the window's 1280 × 720 box on the monitor (size, full screen and the stored index are
// kept). Errors: "monitor index {i} out of range", "audience window {label} is not open".
velto::Result<void, std::string> windows_move_audience(App& app, const std::string& label,
                                                       std::uint64_t monitor_index);
// Flips full screen of `label`, else "audience-{monitorIndex}", else "audience-{stored index or
// 0}"; answers the new state. Error: "audience window is not open".
velto::Result<bool, std::string> windows_toggle_audience_fullscreen(
    App& app, AppState& state, std::optional<std::uint64_t> monitor_index,
    std::optional<std::string> label);
// Leaves full screen of "audience-{stored index or 0}"; answers whether it was in full screen
// (a missing window answers false).
velto::Result<bool, std::string> windows_exit_audience_fullscreen(App& app, AppState& state);

// The audience page reports it is ready: logs "audience_ready" and sends the current audience
// view to "audience-{stored index or 0}". Errors: those of emit_initial_audience_state.
velto::Result<void, std::string> system_audience_ready(App& app, AppState& state);

}  // namespace velto::app
