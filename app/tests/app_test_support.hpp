// Helpers for the application tests: an App over the headless shell and the fixture pages, with
// the temporary home and row count of test_home.hpp.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_home.hpp"
#include "velto/app/context/app.hpp"
#include "velto/app/context/config.hpp"
#include "velto/app/startup/run.hpp"
#include "velto/shell/headless_shell.hpp"

namespace velto::app::testing {

// The answer of system_get_app_info.
inline std::string app_info_json() {
  return R"({"name":"Velto","version":")" + std::string(kVersion) + R"(","phase":"1"})";
}

inline const AppContext& fixture_context() {
  static const AppContext ctx = generate_context(embedded_assets()).value();
  return ctx;
}

// An App over a headless shell, with the page-call entry and window events wired as run() does.
struct AppFixture {
  TempHome home;
  shell::HeadlessShell shell{shell::ShellPaths::for_identifier(kIdentifier)};
  shell::Runtime runtime{1, 1};
  App app{shell, runtime, fixture_context(), {}, {}, {}};
  std::vector<std::string> dispatched;  // names that reached the dispatcher

  AppFixture() {
    app.plugin_settings = {"Velto", std::string(kVersion), kIdentifier,
                           fixture_context().opener_allow_list};
    shell.window_state().set_label_filter(window_state_label_filter);
    InvokeHandler invoke = [this](App& a, shell::Call& c) {
      (void)a;
      dispatched.push_back(c.command);
      return false;  // no command table: every name reaches the caller's "not found"
    };
    shell.set_ipc_handler(
        [this, invoke](shell::Call c) { handle_page_call(app, invoke, std::move(c)); });
    shell.set_window_event_handler(
        [this](shell::Window& w, const shell::WindowEvent& e) { on_window_event(app, w, e); });
  }
  shell::HeadlessWindow* open(const std::string& label, bool visible = true) {
    shell::WindowConfig c = label == "operator" ? operator_window_config() : shell::WindowConfig{};
    c.label = label;
    c.visible = visible;
    return static_cast<shell::HeadlessWindow*>(shell.create_window(c).value());
  }
};

}  // namespace velto::app::testing
