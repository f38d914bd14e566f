// The application handle every shell callback receives (App), the page-call entry that checks a
// call against the window permissions before the dispatcher sees it, the "velto-media" scheme
// entry, and the fatal exit. The process entry that builds an App is startup/run.hpp.
//
// Thread-safety: the App handle is shared by every callback; its members are safe to use as
// their own headers say. An App must be destroyed before the shell and runtime it refers to.
// handle_page_call and media_scheme_responder run on the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "velto/app/context/managed_states.hpp"
#include "velto/shell/plugins.hpp"
#include "velto/shell/runtime.hpp"
#include "velto/shell/shell.hpp"

// Held through pointers only (state.hpp takes them over at start-up).
namespace velto::app::net {
class HttpConnector;  // velto/app/net/http_client.hpp
}  // namespace velto::app::net
namespace velto::app::secrets {
class UserKeyStore;  // velto/app/secrets/user_key_store.hpp
}  // namespace velto::app::secrets

namespace velto::app {

struct AppContext;  // config.hpp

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
  // Where the online services get their HTTPS clients (handed to the AppState at start-up):
  // libcurl in the application; the test harness puts its own in place.
  std::shared_ptr<const net::HttpConnector> http{};
  // Where the key that protects the stored cloud session lives (handed to the AppState at
  // start-up): the keyring, else a private key file; the test harness keeps a key file in its
  // temporary home.
  std::shared_ptr<secrets::UserKeyStore> keys{};
  // The start-up thread (startup.hpp), which uses this handle, its shell and its runtime. It is
  // joined once the event loop has ended (run), and at the latest when the App is destroyed, so
  // it never outlives what it uses. Declared last: it is joined before any other member goes.
  // Main thread only.
  std::jthread startup_thread{};
};

// The command dispatcher: takes the call (moving it out) and returns true when it recognised
// the name; false leaves the call untouched and the caller answers "Command {name} not found".
using InvokeHandler = std::function<bool(App&, shell::Call&)>;
// The setup hook: runs once on the main thread after the operator window exists.
using SetupApp = std::function<shell::ShellResult<void>(App&)>;

// Every page call enters here: the access check, then the shell's plugin commands or the
// dispatcher. A refused call fails with "Command {key} not allowed by ACL" and nothing runs.
void handle_page_call(App& app, const InvokeHandler& invoke_handler, shell::Call call);

// The "velto-media" scheme handler: hands the request to serve_media_request at once.
shell::SchemeResponse media_scheme_responder(App& app, const shell::SchemeRequest& request);

// Ends the process with exit code 101 after writing `message` to standard error.
[[noreturn]] void fatal_exit(const std::string& message);

}  // namespace velto::app
