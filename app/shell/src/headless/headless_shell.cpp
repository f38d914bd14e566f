/*
 * Implements the shell and its windows in memory, with no display, so that tests can drive them
 * and inspect what happened. Window methods change plain fields, record some operations and
 * deliver events through the shell. Work from other threads enters through post_to_main and runs
 * when run(), pump() or pump_for() drains the queue on the calling thread. The mutex guards the
 * queue, the exit code and the ended flag; windows, schemes and recorded calls are touched without
 * it.
 */
#include "velto/shell/headless_shell.hpp"

#include <algorithm>

namespace velto::shell {

HeadlessWindow::HeadlessWindow(HeadlessShell& shell, const WindowConfig& config)
    : shell_(shell),
      label_(config.label),
      title_(config.title),
      page_uri_(shell.page_origin() + "/" + config.page),
      size_(config.inner_size),
      min_size_(config.min_size.value_or(Size{})),
      position_(config.position.value_or(Position{})),
      visible_(config.visible),
      maximized_(config.maximized),
      fullscreen_(config.fullscreen),
      decorated_(config.decorations) {}

ShellResult<void> HeadlessWindow::show() {
  operations.push_back("show");
  visible_ = true;
  return {};
}
ShellResult<void> HeadlessWindow::hide() {
  operations.push_back("hide");
  visible_ = false;
  return {};
}
// The attempt is recorded even when a test has set focus_error to make it fail.
ShellResult<void> HeadlessWindow::focus() {
  operations.push_back("focus");
  if (!focus_error.empty()) return velto::unexpected(focus_error);
  focused_ = true;
  return {};
}
ShellResult<void> HeadlessWindow::unminimize() {
  operations.push_back("unminimize");
  minimized_ = false;
  return {};
}
ShellResult<void> HeadlessWindow::maximize() {
  operations.push_back("maximize");
  maximized_ = true;
  return {};
}
ShellResult<void> HeadlessWindow::unmaximize() {
  operations.push_back("unmaximize");
  maximized_ = false;
  return {};
}
ShellResult<void> HeadlessWindow::set_fullscreen(bool on) {
  operations.push_back(on ? "fullscreen" : "unfullscreen");
  fullscreen_ = on;
  return {};
}
// The close request is an announcement that cannot stop the close. If its handler already
// destroyed the window, destroy_window finds no such label and does nothing.
ShellResult<void> HeadlessWindow::close() {
  operations.push_back("close");
  shell_.deliver_window_event(*this, {WindowEventKind::kCloseRequested});
  shell_.destroy_window(label_);
  return {};
}
ShellResult<void> HeadlessWindow::set_title(const std::string& title) {
  title_ = title;
  return {};
}
ShellResult<void> HeadlessWindow::set_inner_size(Size physical) {
  // Each side is raised to the minimum on its own: asking for 640x700 with a minimum of 800x600
  // gives 800x700, and the event carries that result.
  size_ = {std::max(physical.width, min_size_.width), std::max(physical.height, min_size_.height)};
  WindowEvent e{WindowEventKind::kResized};
  e.size = size_;
  shell_.deliver_window_event(*this, e);
  return {};
}
// Applies from the next set_inner_size on; the current size stays and no event is sent.
ShellResult<void> HeadlessWindow::set_min_size(Size physical) {
  min_size_ = physical;
  return {};
}
ShellResult<void> HeadlessWindow::set_outer_position(Position physical) {
  position_ = physical;
  WindowEvent e{WindowEventKind::kMoved};
  e.position = position_;
  shell_.deliver_window_event(*this, e);
  return {};
}
// Judged by the window's position alone, so a window placed outside all monitors has none,
// whatever its size.
std::optional<MonitorInfo> HeadlessWindow::current_monitor() const {
  for (const auto& m : shell_.monitors()) {
    if (m.contains(position_)) return m;
  }
  return std::nullopt;
}

HeadlessShell::HeadlessShell(ShellPaths paths)
    : Shell(std::move(paths)), main_id_(std::this_thread::get_id()) {
  monitors_.push_back(MonitorInfo{0, "HEADLESS-1", 1920, 1080, 0, 0, 1.0, true});
}

HeadlessShell::~HeadlessShell() {
  MutexLock lock(mu_);
  ended_ = true;
  queue_.clear();
}

void HeadlessShell::register_uri_scheme(const std::string& scheme, SchemeHandler handler) {
  schemes_[scheme] = std::move(handler);
}

// Windows exist before setup runs, so setup can find them. The first error from either ends the
// call before the loop starts.
ShellResult<int> HeadlessShell::run(const std::vector<WindowConfig>& initial, SetupHook setup) {
  for (const auto& c : initial) {
    VELTO_TRY_VOID(create_window(c));
  }
  if (setup) {
    VELTO_TRY_VOID(setup());
  }
  for (;;) {
    {
      MutexLock lock(mu_);
      while (queue_.empty() && !exit_code_) cv_.wait(mu_);
      // The exit code is looked at between pumps: tasks already queued when exit() is called
      // inside a pump still run in that pump. Once ended_ is set here, post_to_main refuses new
      // tasks.
      if (exit_code_) {
        ended_ = true;
        return *exit_code_;
      }
    }
    pump();
  }
}

void HeadlessShell::exit(int code) {
  MutexLock lock(mu_);
  // The first code wins, so an exit(0) from the last window closing does not replace an earlier
  // exit(3).
  if (!exit_code_) exit_code_ = code;
  cv_.notify_all();
}

std::optional<int> HeadlessShell::exit_code() const {
  MutexLock lock(mu_);
  return exit_code_;
}

ShellResult<Window*> HeadlessShell::create_window(const WindowConfig& config) {
  if (find_window(config.label)) {
    return velto::unexpected("a window with label `" + config.label + "` already exists");
  }
  // Windows are held by pointer, so the returned address stays valid when the list grows.
  windows_.push_back(std::make_unique<HeadlessWindow>(*this, config));
  return static_cast<Window*>(windows_.back().get());
}

Window* HeadlessShell::find_window(std::string_view label) { return window(label); }

HeadlessWindow* HeadlessShell::window(std::string_view label) {
  for (auto& w : windows_) {
    if (w->label() == label) return w.get();
  }
  return nullptr;
}

std::vector<Window*> HeadlessShell::windows() {
  std::vector<Window*> out;
  for (auto& w : windows_) out.push_back(w.get());
  return out;
}

void HeadlessShell::destroy_window(const std::string& label) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const auto& w) { return w->label() == label; });
  if (it == windows_.end()) return;
  std::unique_ptr<HeadlessWindow> w = std::move(*it);
  // Taken off the list before the event goes out, so a handler of kDestroyed no longer finds the
  // label.
  windows_.erase(it);
  deliver_window_event(*w, {WindowEventKind::kDestroyed});
  destroyed_.push_back(std::move(w));  // kept alive: callers may still hold `this`
  // Closing the last window ends the program with code 0, unless a code was set before.
  if (windows_.empty()) exit(0);
}

void HeadlessShell::show_file_dialog(const FileDialogOptions& options, FileDialogCallback done) {
  // Without a prepared answer the callback is kept in `dialogs` for the test to call itself; with
  // one, the record holds an empty callback.
  if (dialog_answers.empty()) {
    dialogs.push_back({options, std::move(done)});
    return;
  }
  dialogs.push_back({options, nullptr});
  // Shared because a std::function must be copyable; the answer is moved out when the task runs,
  // which happens once.
  auto answer = std::make_shared<ShellResult<std::vector<std::filesystem::path>>>(
      std::move(dialog_answers.front()));
  dialog_answers.pop_front();
  post_to_main([done = std::move(done), answer] { done(std::move(*answer)); });
}

ShellResult<void> HeadlessShell::open_url(const std::string& url) {
  opened_urls.push_back(url);
  return {};
}

bool HeadlessShell::show_message(const std::string& title, const std::string& text) {
  messages.push_back(title + ": " + text);
  return true;
}

bool HeadlessShell::post_to_main(std::function<void()> task) {
  MutexLock lock(mu_);
  if (ended_) return false;
  queue_.push_back(std::move(task));
  cv_.notify_all();
  return true;
}

std::size_t HeadlessShell::pump() {
  std::size_t ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      MutexLock lock(mu_);
      if (queue_.empty()) return ran;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs with the mutex released, so a task may itself call post_to_main or exit. Tasks it adds
    // are run in this same pump.
    task();
    ++ran;
  }
}

// Waits until at least one task is queued or the time is up, then drains the queue; 0 means
// nothing came. A wake-up with the queue still empty waits on towards the same deadline.
std::size_t HeadlessShell::pump_for(std::chrono::milliseconds timeout) {
  {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    MutexLock lock(mu_);
    while (queue_.empty()) {
      if (cv_.wait_until(mu_, deadline) == std::cv_status::timeout) break;
    }
  }
  return pump();
}

void HeadlessShell::record_emit(const std::string& label, const std::string& event,
                                const std::string& envelope_json) {
  emits.push_back({label, event, envelope_json});
}

std::shared_ptr<HeadlessShell::Outcome> HeadlessShell::call(const std::string& label,
                                                            const std::string& command,
                                                            const std::string& args_json,
                                                            bool own_origin) {
  auto outcome = std::make_shared<Outcome>();
  Call c;
  c.window_label = label;
  c.command = command;
  c.args_json = args_json;
  c.own_origin = own_origin;
  // The outcome is shared with the reply, which may be answered after call() has returned. On the
  // main thread it is filled at once; from another thread it changes only when the queue is
  // pumped, so a test reads it without a lock.
  c.reply = Reply(command, [this, outcome](bool ok, std::string json) {
    auto set = [outcome, ok, json = std::move(json)] {
      outcome->answered = true;
      outcome->ok = ok;
      outcome->json = json;
    };
    if (on_main_thread()) {
      set();
    } else {
      post_to_main(set);
    }
  });
  deliver_call(std::move(c));
  return outcome;
}

std::optional<SchemeResponse> HeadlessShell::request(const std::string& uri,
                                                     const std::string& label) {
  auto colon = uri.find("://");
  if (colon == std::string::npos) return std::nullopt;
  auto it = schemes_.find(uri.substr(0, colon));
  if (it == schemes_.end()) return std::nullopt;
  SchemeRequest r;
  r.uri = uri;
  auto path_start = uri.find('/', colon + 3);
  r.path = path_start == std::string::npos ? "" : uri.substr(path_start);
  auto q = r.path.find_first_of("?#");
  if (q != std::string::npos) r.path.resize(q);
  r.window_label = label;
  return it->second(r);
}

}  // namespace velto::shell
