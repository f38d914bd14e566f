// Helpers for the application tests: a temporary home (XDG folders pointed into it), a row count
// of the library database, and an App over the headless shell and the fixture pages.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "velto/app/context/app.hpp"
#include "velto/app/context/config.hpp"
#include "velto/app/startup/run.hpp"
#include "velto/db/database.hpp"
#include "velto/db/statement.hpp"
#include "velto/shell/headless_shell.hpp"

namespace velto::app::testing {

// The answer of system_get_app_info.
inline std::string app_info_json() {
  return R"({"name":"Velto","version":")" + std::string(kVersion) + R"(","phase":"1"})";
}

class TempHome {
 public:
  TempHome() {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() /
            ("velto-app-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  ~TempHome() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// The first column of the first row of `sql` as an integer; -1 when there is no such row.
inline std::int64_t count_rows(const db::Database& db, const std::string& sql) {
  auto guard = db::lock_connection(db);
  auto stmt = db::Statement::prepare(guard.connection(), sql);
  EXPECT_TRUE(stmt.has_value()) << sql;
  if (!stmt) return -1;
  auto row = stmt->step();
  if (!row || !*row) return -1;
  return stmt->column_int64(0).value_or(-1);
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
