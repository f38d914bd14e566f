// Helpers shared by the database tests: a temporary folder and a freshly
// opened library in it, plus small raw-SQL helpers for checking stored rows.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "migrations/schema.hpp"
#include "velto/db/database.hpp"
#include "velto/db/statement.hpp"

namespace velto::db::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velto-db-test-XXXXXX").string();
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

// Builds a file at `version` by applying the first `version` scripts by hand.
inline void make_file_at_version(const std::filesystem::path& path, int version,
                                 const std::string& extra_sql = "") {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.string().c_str(), &raw), SQLITE_OK);
  for (int n = 0; n < version; ++n) {
    const std::string script(migration_scripts()[static_cast<std::size_t>(n)]);
    ASSERT_EQ(sqlite3_exec(raw, script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
  }
  if (!extra_sql.empty()) {
    ASSERT_EQ(sqlite3_exec(raw, extra_sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
  }
  const std::string set_version = "PRAGMA user_version = " + std::to_string(version);
  ASSERT_EQ(sqlite3_exec(raw, set_version.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
}

inline void set_user_version(const std::filesystem::path& path, int version) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.string().c_str(), &raw), SQLITE_OK);
  const std::string sql = "PRAGMA user_version = " + std::to_string(version);
  ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
}

// A fresh library in a temporary folder with one workspace "w" (and a
// second workspace "w2" for scoping checks).
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = open_or_die(dir_.path() / "velto.db");
    exec_or_die(
        db_,
        "INSERT INTO workspace (id, name, created_at, updated_at) VALUES ('w', 'W', 1, 1);"
        "INSERT INTO workspace (id, name, created_at, updated_at) VALUES ('w2', 'W2', 2, 2);");
  }
  std::optional<std::string> text(const std::string& sql) { return query_text(db_, sql); }
  std::int64_t integer(const std::string& sql) { return query_int(db_, sql); }
  void exec(const std::string& sql) { exec_or_die(db_, sql); }

  TempDir dir_;
  Database db_;
};

}  // namespace velto::db::testing
