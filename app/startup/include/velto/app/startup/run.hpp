// Process entry and shell set-up: `run` assembles the shell (page and media schemes, dialogs,
// URL opener, window-geometry persistence, logging, setup hook, command entry, window events),
// builds the configuration on its own 8 MiB thread, and hands the main thread to the shell.
// Fatal start failures end the process with exit code 101.
//
// Thread-safety: run is called once, from main; the window-event and setup functions run on the
// main thread, startup_watchdog on the runtime.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "velto/app/context/app.hpp"
#include "velto/app/context/config.hpp"
#include "velto/app/startup/single_instance.hpp"
#include "velto/shell/runtime.hpp"
#include "velto/shell/shell.hpp"

namespace velto::app {

struct RunOptions {
  bool automation = false;
  std::size_t config_stack_size = 8 * 1024 * 1024;
  // Defaults: the GTK shell, the command dispatcher and setup_app (startup.hpp).
  // build_context has no default: the executable passes generate_context over its embedded
  // table (see main.cpp), tests pass their own.
  std::function<std::unique_ptr<shell::Shell>(shell::ShellPaths)> make_shell;
  std::function<velto::Result<AppContext, std::string>()> build_context;
  InvokeHandler invoke_handler;
  SetupApp setup_app;
  // How long a second launch on the same data folder waits for the running process.
  std::chrono::milliseconds hand_over_wait = kHandOverWait;
};

// The exit code of a start that failed (also that of a second launch the running process on
// the same data folder did not answer).
inline constexpr int kStartFailureExitCode = 101;

// Parses the command line ("--automation").
RunOptions options_from_args(int argc, char** argv);

// Runs the application to its end and returns 0; fatal failures exit the process with 101.
// A launch on a data folder that another process runs on hands over to it: the running console
// comes to the front and run returns 0 at once; when the running process does not answer
// within hand_over_wait, the reason goes to standard error and into a dialog (when there is a
// display) and run returns kStartFailureExitCode. Closing the operator window ends the
// application (application_end.hpp).
int run(RunOptions options);

// True exactly for the label "operator".
bool window_state_label_filter(const std::string& label);

// The page origin's answers: the embedded file asked for, pages with their policy, which admits
// the realtime service of the cloud backend in force (the library's once it is open, before
// that the one the environment or the build names).
shell::SchemeResponse page_scheme_responder(App& app, const shell::SchemeRequest& request);

// Window events: the operator window's close request logs "operator close requested" and
// begins the application's end (every other window closes); its destruction ends the event loop.
// Refocuses the operator window when an audience window is destroyed.
void on_window_event(App& app, shell::Window& window, const shell::WindowEvent& event);

// Minimal setup hook: restores the operator window's saved geometry (size, position, maximised,
// full screen) and starts the 3-second watchdog that shows the window if it is still hidden.
shell::ShellResult<void> minimal_setup_app(App& app);
shell::ShellResult<void> restore_operator_window_geometry(App& app);
shell::Task<void> startup_watchdog(App& app, std::chrono::milliseconds delay);

}  // namespace velto::app
