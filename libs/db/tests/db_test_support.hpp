// Helpers shared by the database tests: a temporary folder and a freshly
// opened library in it, plus small raw-SQL helpers for checking stored rows.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "velto/db/database.hpp"
#include "velto/db/statement.hpp"

namespace velto::db::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velto-db-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path_ = pattern;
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

inline Database open_or_die(const std::filesystem::path& path) {
  auto db = open_library_database(path);
  if (!db) ADD_FAILURE() << db.error().to_string();
  return std::move(db).value();
}

// Runs a statement and returns the first column of the first row as text
// (integers are written in decimal; NULL or no row gives nullopt).
inline std::optional<std::string> query_text(const Database& db, const std::string& sql) {
  auto guard = lock_connection(db);
  auto stmt = Statement::prepare(guard.connection(), sql);
  if (!stmt) {
    ADD_FAILURE() << stmt.error().to_string() << " in " << sql;
    return std::nullopt;
  }
  auto row = stmt->step();
  if (!row || !*row || stmt->is_null(0)) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt->raw(), 0));
  return std::string(text ? text : "");
}

inline std::int64_t query_int(const Database& db, const std::string& sql) {
  auto text = query_text(db, sql);
  return text ? std::stoll(*text) : -999999;
}

inline void exec_or_die(const Database& db, const std::string& sql) {
  auto guard = lock_connection(db);
  auto done = execute_batch(guard.connection(), sql);
  if (!done) ADD_FAILURE() << done.error().to_string() << " in " << sql;
}

}  // namespace velto::db::testing
