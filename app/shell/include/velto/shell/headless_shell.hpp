// HeadlessShell: the shell without a display, for tests. Fake monitors and windows, a
// main-thread queue that tests pump, recorded emits, scripted page calls and scheme requests,
// file dialogs that tests answer (or script answers for ahead), and recorded opened URLs.
//
// Thread-safety: the thread that constructs it is the main thread. post_to_main, emit, emit_to
// and exit may be called from any thread; everything else from the main thread only.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <thread>

#include "velto/base/mutex.hpp"
#include "velto/shell/shell.hpp"

namespace velto::shell {

class HeadlessShell;

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(HeadlessShell& shell, const WindowConfig& config);

  const std::string& label() const override { return label_; }
  ShellResult<void> show() override;
  ShellResult<void> hide() override;
  ShellResult<void> focus() override;
  ShellResult<void> unminimize() override;
  ShellResult<void> maximize() override;
  ShellResult<void> unmaximize() override;
  ShellResult<void> set_fullscreen(bool on) override;
  ShellResult<void> close() override;
  bool is_visible() const override { return visible_; }
  bool is_minimized() const override { return minimized_; }
  bool is_maximized() const override { return maximized_; }
  bool is_fullscreen() const override { return fullscreen_; }
  bool is_decorated() const override { return decorated_; }
  bool is_focused() const override { return focused_; }
  std::string title() const override { return title_; }
  ShellResult<void> set_title(const std::string& title) override;
  Size inner_size() const override { return size_; }
  ShellResult<void> set_inner_size(Size physical) override;
  ShellResult<void> set_min_size(Size physical) override;
  Position outer_position() const override { return position_; }
  ShellResult<void> set_outer_position(Position physical) override;
  double scale_factor() const override { return 1.0; }
  std::optional<MonitorInfo> current_monitor() const override;
  std::string page_uri() const override { return page_uri_; }
  void evaluate_script(const std::string& script) override { scripts.push_back(script); }

  // Test controls.
  void set_minimized(bool on) { minimized_ = on; }
  // Makes focus() fail with `error` (empty: succeed).
  std::string focus_error;
  std::vector<std::string> scripts;     // every evaluated script, in order
  std::vector<std::string> operations;  // "show", "unminimize", "focus", ... in call order
  Size min_size() const { return min_size_; }

 private:
  HeadlessShell& shell_;
  std::string label_;
  std::string title_;
  std::string page_uri_;
  Size size_;
  Size min_size_;
  Position position_;
  bool visible_ = false;
  bool minimized_ = false;
  bool maximized_ = false;
  bool fullscreen_ = false;
  bool decorated_ = true;
  bool focused_ = false;
};

class HeadlessShell final : public Shell {
 public:
  explicit HeadlessShell(ShellPaths paths);
  ~HeadlessShell() override;

  void register_uri_scheme(const std::string& scheme, SchemeHandler handler) override;
  ShellResult<int> run(const std::vector<WindowConfig>& initial, SetupHook setup) override;
  void exit(int code) override;
  ShellResult<Window*> create_window(const WindowConfig& config) override;
  Window* find_window(std::string_view label) override;
  std::vector<Window*> windows() override;
  std::vector<MonitorInfo> monitors() override { return monitors_; }
  void show_file_dialog(const FileDialogOptions& options, FileDialogCallback done) override;
  ShellResult<void> open_url(const std::string& url) override;
  bool show_message(const std::string& title, const std::string& text) override;
  bool post_to_main(std::function<void()> task) override;
  bool on_main_thread() const override { return std::this_thread::get_id() == main_id_; }

  // --- test controls ---
  // The monitors in the shell's order; each one's index is its position, as a shell reports it.
  void set_monitors(std::vector<MonitorInfo> monitors) {
    monitors_ = std::move(monitors);
    for (std::size_t i = 0; i < monitors_.size(); ++i) monitors_[i].index = i;
  }
  HeadlessWindow* window(std::string_view label);
  // Runs queued main-thread tasks until the queue is empty; returns how many ran.
  std::size_t pump();
  // Waits up to `timeout` for at least one queued task, then pumps.
  std::size_t pump_for(std::chrono::milliseconds timeout);

  struct RecordedEmit {
    std::string label;  // "" for every window
    std::string event;
    std::string envelope;  // {"event":…,"id":…,"payload":…}
  };
  std::vector<RecordedEmit> emits;

  struct Outcome {
    bool answered = false;
    bool ok = false;
    std::string json;
  };
  // A page call from window `label`, as the bridge makes it. The outcome fills when answered
  // (replies from other threads arrive through the main-thread queue: pump).
  std::shared_ptr<Outcome> call(const std::string& label, const std::string& command,
                                const std::string& args_json = "{}", bool own_origin = true);
  // A request to a registered scheme from window `label`; nullopt when the scheme is unknown.
  std::optional<SchemeResponse> request(const std::string& uri,
                                        const std::string& label = "operator");

  // Every file dialog shown, in order. A dialog shown while `dialog_answers` holds an answer
  // takes the first one: it is answered from the main-thread queue (pump) and its `done` is left
  // empty; otherwise it stays pending until the test calls `done`.
  struct PendingDialog {
    FileDialogOptions options;
    FileDialogCallback done;
  };
  std::vector<PendingDialog> dialogs;
  std::deque<ShellResult<std::vector<std::filesystem::path>>> dialog_answers;
  std::vector<std::string> opened_urls;
  // Every message shown by show_message, as "{title}: {text}".
  std::vector<std::string> messages;
  std::optional<int> exit_code() const;

  // Called by windows.
  void destroy_window(const std::string& label);

 protected:
  void record_emit(const std::string& label, const std::string& event,
                   const std::string& envelope_json) override;

 private:
  std::thread::id main_id_;
  std::vector<MonitorInfo> monitors_;
  std::map<std::string, SchemeHandler> schemes_;
  std::vector<std::unique_ptr<HeadlessWindow>> windows_;
  std::vector<std::unique_ptr<HeadlessWindow>> destroyed_;

  mutable Mutex mu_;
  CondVar cv_;  // notified when a task is queued or the exit code is set
  std::deque<std::function<void()>> queue_ GUARDED_BY(mu_);
  bool ended_ GUARDED_BY(mu_) = false;
  std::optional<int> exit_code_ GUARDED_BY(mu_);
};

}  // namespace velto::shell
