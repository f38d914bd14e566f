// The stage-look window: the one editor window ("stage-look", stageLook.html, "Velto Stage
// Theme") in which the look of the slides is designed against a live preview. Opening it (built
// once on the main thread, then shown maximised and focused; reopening only brings it forward),
// whether it is open, and its last position and size, saved under the setting
// "stage_look_window" while it is moved or resized unmaximised (debounced: the bounds are saved
// once the window has been still for the services' bounds_save_delay, and at once on a close
// request). The operator window hears "windows://stage-look" when it opens and closes. Log target
// "velto_lib::commands::windows".
//
// Thread-safety: windows_open_stage_look is a task for the asynchronous runtime and has the
// window built on the main thread, waiting at most the services' stage_look_build_wait (60 s).
// Everything else runs on the main thread. Saving takes the database connection lock for the one
// store.
#pragma once

#include <memory>
#include <string>

#include "velto/base/result.hpp"
#include "velto/shell/runtime.hpp"
#include "velto/shell/shell.hpp"

namespace velto::app {

struct App;
class AppState;

inline constexpr const char* kStageLookLabel = "stage-look";
inline constexpr double kStageLookBoxWidth = 1120;
inline constexpr double kStageLookBoxHeight = 720;

// The settings of the stage-look window placed at the physical position `at`: 1120 × 720,
// minimum 880 × 560, resizable, decorated, created hidden, focused.
shell::WindowConfig stage_look_window_config(shell::Position at);

// Where the window is built: centred on the primary monitor; (100, 100) when there is none.
shell::Position stage_look_position(App& app);

// Opens or brings forward the stage-look window; after a build the window also gets the current
// live state. Errors: "main thread dispatch failed: {err}", "stage look window build timed out",
// "main thread stage look build dropped result", "create stage look window: {err}", or the text
// of a failed maximise.
shell::Task<velto::Result<void, std::string>> windows_open_stage_look(App& app, AppState& state);

// Main thread. Whether a window labelled "stage-look" exists.
bool windows_stage_look_is_open(App& app);

// Main thread. Builds the window, shows it maximised, tells the operator and installs its event
// handler.
velto::Result<shell::Window*, std::string> create_stage_look_window(App& app);

// Main thread. Show, leave minimised, maximise (twice when the first did not take), focus, then
// log "stage_look_window_state maximized={b} w={w} h={h}". Only a failed maximise is an error.
velto::Result<void, std::string> show_stage_look_maximized(shell::Window& window);

// Main thread. Stores {x, y, width, height} (outer position, inner size, physical pixels) under
// "stage_look_window" unless the window is maximised; a failed store is logged.
void save_stage_look_bounds(App& app, AppState& state, shell::Window& window);

}  // namespace velto::app
