/*
 * Brings the "operator" window to the front: on the main thread at once, from elsewhere through a
 * posted job. Without such a window nothing happens, and only a failed focus is logged.
 */
#include "velto/app/windows/operator_window.hpp"

#include "velto/app/context/app.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

void focus_now(shell::Shell& shell) {
  shell::Window* w = shell.find_window("operator");
  if (!w) return;
  (void)w->show();
  (void)w->unminimize();
  if (auto r = w->focus(); !r) {
    shell::logger("velto_lib::commands::windows")
        ->warn("operator set_focus failed: {}", r.error().text);
  }
}

}  // namespace

void focus_operator_window(App& app) {
  shell::Shell& shell = app.shell;
  if (shell.on_main_thread()) {
    focus_now(shell);
  } else {
    // The job holds a reference, so the shell must outlive it.
    shell.post_to_main([&shell] { focus_now(shell); });
  }
}

}  // namespace velto::app
