// A temporary folder, a temporary home for a test (HOME and the XDG folders pointed into it,
// removed afterwards) and a row count of the library database: what the app's tests share that
// needs no App.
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

// A fresh folder under the system's temporary folder, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("velto-app-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class TempHome {
 public:
  TempHome() {
    setenv("HOME", root().c_str(), 1);
    setenv("XDG_DATA_HOME", (root() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root() / "config").c_str(), 1);
  }
  const std::filesystem::path& root() const { return dir_.path(); }

 private:
  TempDir dir_;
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
