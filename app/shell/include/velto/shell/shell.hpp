// Shell: the desktop web-view application shell the back end runs in — windows with web views,
// monitors, page IPC, events to pages, custom URI schemes, native file dialogs, opening URLs and
// window-geometry persistence. Two implementations: GTK3 + WebKitGTK (make_gtk_shell) and
// headless (HeadlessShell, for tests).
//
// Thread-safety: set-up calls (register_uri_scheme, set_*_handler) happen before run() on the
// main thread. Window work, monitors, dialogs and open_url are main-thread only. post_to_main,
// emit, emit_to and exit may be called from any thread; posted tasks and emits run in one ordered
// main-thread queue.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "velto/shell/ipc.hpp"
#include "velto/shell/types.hpp"
#include "velto/shell/window.hpp"
#include "velto/shell/window_state.hpp"
#include "velto/version.hpp"

namespace velto::shell {

// Called on the main thread for every page call that reaches the back end.
using IpcHandler = std::function<void(Call)>;
// Called on the main thread for every window event.
using WindowEventHandler = std::function<void(Window&, const WindowEvent&)>;
// Runs once on the main thread after the initial windows exist; an error stops the shell.
using SetupHook = std::function<ShellResult<void>()>;

struct ShellPaths {
  std::filesystem::path app_data_dir;    // $XDG_DATA_HOME/<identifier>
  std::filesystem::path app_config_dir;  // $XDG_CONFIG_HOME/<identifier>
  std::filesystem::path log_dir;         // <app data dir>/logs
  static ShellPaths for_identifier(const std::string& identifier);
};

class Shell {
 public:
  explicit Shell(ShellPaths paths);
  virtual ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // --- set-up (before run) ---
  // Registers a scheme answered synchronously on the main thread. A second registration of the
  // same name replaces the handler. Every registered scheme is secure and CORS-enabled.
  virtual void register_uri_scheme(const std::string& scheme, SchemeHandler handler) = 0;
  void set_ipc_handler(IpcHandler handler) { ipc_handler_ = std::move(handler); }
  void set_window_event_handler(WindowEventHandler handler) {
    window_event_handler_ = std::move(handler);
  }
  // Page origin and the user script injected into every page at document start.
  void set_page_origin(std::string origin) { page_origin_ = std::move(origin); }
  const std::string& page_origin() const { return page_origin_; }
  // The icon of every window, as PNG images of several sizes (the window manager picks the size
  // it shows); the bytes must outlive the shell. An image that cannot be read is skipped with a
  // warning; with none, windows get the desktop's generic icon.
  void set_default_window_icons(std::vector<std::string_view> png_images) {
    default_window_icons_ = std::move(png_images);
  }
  const std::vector<std::string_view>& default_window_icons() const {
    return default_window_icons_;
  }

  // Creates `initial` windows, runs `setup`, then dispatches events until exit() or until the
  // last window is gone. Returns the exit code, or an error when the shell cannot start or the
  // setup hook fails (the text is the hook's error).
  virtual ShellResult<int> run(const std::vector<WindowConfig>& initial, SetupHook setup) = 0;
  // Ends run() with `code` (any thread).
  virtual void exit(int code) = 0;

  // --- main thread ---
  virtual ShellResult<Window*> create_window(const WindowConfig& config) = 0;
  virtual Window* find_window(std::string_view label) = 0;
  virtual std::vector<Window*> windows() = 0;
  virtual std::vector<MonitorInfo> monitors() = 0;
  std::optional<MonitorInfo> primary_monitor();
  // Non-blocking: `done` is called later on the main thread with the dialog's outcome.
  virtual void show_file_dialog(const FileDialogOptions& options, FileDialogCallback done) = 0;
  // Opens an address with the system's default handler.
  virtual ShellResult<void> open_url(const std::string& url) = 0;
  // Shows `text` in an error dialog titled `title` and returns once it is dismissed; for a
  // message before the event loop runs (or instead of running it). False when there is no
  // display to show it on.
  virtual bool show_message(const std::string& title, const std::string& text) = 0;

  // --- any thread ---
  // Queues `task` for the main thread; false when the event loop has ended.
  virtual bool post_to_main(std::function<void()> task) = 0;
  // Sends an event to every window / to one window. `payload_json` is a JSON text. Delivery
  // happens in the main-thread queue; failures there are logged. Fails when the loop has ended.
  ShellResult<void> emit(const std::string& event, const std::string& payload_json);
  ShellResult<void> emit_to(const std::string& label, const std::string& event,
                            const std::string& payload_json);
  virtual bool on_main_thread() const = 0;

  const ShellPaths& paths() const { return paths_; }
  WindowStateStore& window_state() { return *window_state_; }

  // --- for implementations ---
  void deliver_call(Call call);
  void deliver_window_event(Window& window, const WindowEvent& event);
  // The user script for a window: the page bridge with the window's label filled in.
  std::string bridge_script(const std::string& label) const;

 protected:
  // Delivers an event envelope to one window on the main thread (or to all when label empty).
  void deliver_event_now(const std::string& label, const std::string& envelope_json);
  // Observes every delivered event (main thread); the headless shell records them.
  virtual void record_emit(const std::string& /*label*/, const std::string& /*event*/,
                           const std::string& /*envelope_json*/) {}

 private:
  ShellPaths paths_;
  std::string page_origin_ = "velto://localhost";
  std::vector<std::string_view> default_window_icons_;
  IpcHandler ipc_handler_;
  WindowEventHandler window_event_handler_;
  std::unique_ptr<WindowStateStore> window_state_;
  std::atomic<std::uint64_t> next_event_id_{1};
};

// GTK3 + WebKitGTK 4.1 shell (X11 backend). `automation` allows WebKitWebDriver sessions.
struct GtkShellOptions {
  bool automation = false;
  std::string application_name = "Velto";
  std::string application_version{velto::kVersion};
  // The windows' class is (program_name, application_name): WM_CLASS on X11.
  std::string program_name = "velto";
  // Registered schemes whose addresses audio and video elements may play. WebKitGTK's media
  // player cannot load a custom scheme itself: the shell serves these through its own GStreamer
  // source (the plugin "gst/libgstveltomedia.so" beside the executable), answered by the scheme's
  // handler like any other request of that scheme.
  std::vector<std::string> player_schemes;
};
std::unique_ptr<Shell> make_gtk_shell(ShellPaths paths, GtkShellOptions options);

}  // namespace velto::shell
