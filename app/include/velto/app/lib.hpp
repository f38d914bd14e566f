// Process entry and shell set-up: `run` assembles the shell (page and media schemes, dialogs,
// URL opener, window-geometry persistence, logging, setup hook, command entry, window events),
// builds the configuration on its own 8 MiB thread, and hands the main thread to the shell.
// Fatal start failures end the process with exit code 101.
//
// Thread-safety: run is called once, from main. The App handle is shared by every callback;
// its members are safe to use as their own headers say.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "velto/app/config.hpp"
#include "velto/app/state_registry.hpp"
#include "velto/app/state.hpp"
#include "velto/shell/plugins.hpp"
#include "velto/shell/runtime.hpp"
#include "velto/shell/shell.hpp"

namespace velto::app {

// The application handle every callback receives.
struct App {
  shell::Shell& shell;
  shell::Runtime& runtime;
  const AppContext& context;
  shell::PluginSettings plugin_settings;
  // The media library's responder; until it is installed the scheme answers 503 "app not ready".
  std::function<shell::SchemeResponse(App&, const shell::SchemeRequest&)> serve_media_request;
  // The managed states (BootState, AppState), looked up by type.
  ManagedStates states{};
};

// The command dispatcher: takes the call (moving it out) and returns true when it recognised
// the name; false leaves the call untouched and the caller answers "Command {name} not found".
using InvokeHandler = std::function<bool(App&, shell::Call&)>;
// The setup hook: runs once on the main thread after the operator window exists.
using SetupApp = std::function<shell::ShellResult<void>(App&)>;

struct RunOptions {
  bool automation = false;
  std::size_t config_stack_size = 8 * 1024 * 1024;
  // Defaults: the GTK shell, the placeholder dispatcher and the minimal setup hook below.
  // build_context has no default: the executable passes generate_context over its embedded
  // table (see main.cpp), tests pass their own.
  std::function<std::unique_ptr<shell::Shell>(shell::ShellPaths)> make_shell;
  std::function<velto::Result<AppContext, std::string>()> build_context;
  InvokeHandler invoke_handler;
  SetupApp setup_app;
};

// Parses the command line ("--automation").
RunOptions options_from_args(int argc, char** argv);

// Runs the application to its end and returns 0; fatal failures exit the process with 101.
int run(RunOptions options);

// True exactly for the label "operator".
bool window_state_label_filter(const std::string& label);

// Window events: logs "operator close requested"; refocuses the operator window when an
// audience window is destroyed.
void on_window_event(App& app, shell::Window& window, const shell::WindowEvent& event);

// The "velto-media" scheme handler: hands the request to serve_media_request at once.
shell::SchemeResponse media_scheme_responder(App& app, const shell::SchemeRequest& request);

// Every page call enters here: the access check, then the shell's plugin commands or the
// dispatcher. A refused call fails with "Command {key} not allowed by ACL" and nothing runs.
void handle_page_call(App& app, const InvokeHandler& invoke_handler, shell::Call call);

// Placeholder dispatcher until the command table lands: recognises no name.
bool invoke_handler_placeholder(App& app, shell::Call& call);

// Minimal setup hook: restores the operator window's saved geometry (size, position, maximised,
// full screen) and starts the 3-second watchdog that shows the window if it is still hidden.
shell::ShellResult<void> minimal_setup_app(App& app);
shell::ShellResult<void> restore_operator_window_geometry(App& app);
shell::Task<void> startup_watchdog(App& app, std::chrono::milliseconds delay);

// Ends the process with exit code 101 after writing `message` to standard error.
[[noreturn]] void fatal_exit(const std::string& message);

}  // namespace velto::app
