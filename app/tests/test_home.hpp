// A temporary home for a test (HOME and the XDG folders pointed into it, removed afterwards) and a
// row count of the library database: what the app's tests share that needs no App.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "velto/db/database.hpp"
#include "velto/db/statement.hpp"

namespace velto::app::testing {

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

}  // namespace velto::app::testing
