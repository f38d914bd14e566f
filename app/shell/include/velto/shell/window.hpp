// Window: one top-level window holding one web view, addressed by its label.
//
// Thread-safety: main thread only. A Window* is valid until the window's kDestroyed event has been
// delivered; other threads must go through Shell::post_to_main / run_on_main and look the window up
// again by label.
#pragma once

#include <optional>
#include <string>

#include "velto/shell/types.hpp"

namespace velto::shell {

class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  virtual ShellResult<void> show() = 0;
  virtual ShellResult<void> hide() = 0;
  virtual ShellResult<void> focus() = 0;  // raise and take the input focus
  virtual ShellResult<void> unminimize() = 0;
  virtual ShellResult<void> maximize() = 0;
  virtual ShellResult<void> unmaximize() = 0;
  virtual ShellResult<void> set_fullscreen(bool on) = 0;
  // Asks the window to close: the close-requested event is delivered, then the window is
  // destroyed (the event cannot prevent it). The GTK shell does both later on the main thread,
  // as for the window manager's close; a window created meanwhile with the same label completes
  // the close first, so the label is free for it.
  virtual ShellResult<void> close() = 0;

  virtual bool is_visible() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool is_decorated() const = 0;
  virtual bool is_focused() const = 0;

  virtual std::string title() const = 0;
  virtual ShellResult<void> set_title(const std::string& title) = 0;
  // Physical pixels. Inner size is the web view's area.
  virtual Size inner_size() const = 0;
  virtual ShellResult<void> set_inner_size(Size physical) = 0;
  virtual ShellResult<void> set_min_size(Size physical) = 0;
  virtual Position outer_position() const = 0;
  virtual ShellResult<void> set_outer_position(Position physical) = 0;
  virtual double scale_factor() const = 0;
  virtual std::optional<MonitorInfo> current_monitor() const = 0;

  // Address of the page currently shown ("" before the first load).
  virtual std::string page_uri() const = 0;
  // Runs a script in the page, fire-and-forget. Used by event delivery.
  virtual void evaluate_script(const std::string& script) = 0;
};

}  // namespace velto::shell
