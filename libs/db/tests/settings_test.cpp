/*
 * Exercises the reading and writing of JSON settings, the slide line limit derived from one of
 * them, and the single workspace row, all against a real SQLite file. Each test gets a new fixture
 * whose SetUp opens a database in its own temporary directory, so no rows carry over. Tests write
 * through the repository functions or by raw SQL, which can plant values the setters would not
 * produce. They then check the returned value, the stored columns, or both.
 */
#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/db/repo/workspace.hpp"

namespace velto::db {
namespace {

using testing::exec_or_die;
using testing::open_or_die;
using testing::query_int;
using testing::query_text;
using testing::TempDir;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { db_ = open_or_die(dir_.path() / "velto.db"); }
  // Both arguments are spliced into the SQL unescaped, so neither may hold a single quote. REPLACE
  // lets a loop store the same key again and again.
  void store_raw(const std::string& key, const std::string& value_json) {
    exec_or_die(db_, "INSERT OR REPLACE INTO settings (key, value_json, updated_at) VALUES ('" +
                         key + "', '" + value_json + "', 1)");
  }
  // Members are destroyed in reverse order, so the database goes before the directory that holds
  // its file.
  TempDir dir_;
  Database db_;
};

TEST_F(SettingsTest, AbsentKeyAndStoredNullBothReadAsNull) {
  EXPECT_TRUE(get_setting(db_, "never")->is_null());
  ASSERT_TRUE(set_setting(db_, "cleared", json::Value()).has_value());
  // Storing null keeps a row with the JSON text null; it does not remove the key.
  EXPECT_EQ(query_text(db_, "SELECT value_json FROM settings WHERE key = 'cleared'"), "null");
  EXPECT_TRUE(get_setting(db_, "cleared")->is_null());
}

TEST_F(SettingsTest, SecondWriteReplacesTheRowInPlace) {
  ASSERT_TRUE(set_setting(db_, "k", json::Value("first")).has_value());
  // Backdating the row makes the later timestamp check independent of the clock, since two writes
  // in quick succession could carry the same time.
  exec_or_die(db_, "UPDATE settings SET updated_at = 5 WHERE key = 'k'");
  ASSERT_TRUE(set_setting(db_, "k", json::Value(7)).has_value());
  EXPECT_EQ(query_int(db_, "SELECT count(*) FROM settings WHERE key = 'k'"), 1);
  EXPECT_EQ(query_text(db_, "SELECT value_json FROM settings WHERE key = 'k'"), "7");
  EXPECT_GT(query_int(db_, "SELECT updated_at FROM settings WHERE key = 'k'"), 5);
  EXPECT_EQ(*get_setting(db_, "k"), json::Value(7));
}

TEST_F(SettingsTest, ObjectsAreStoredCompactWithSortedKeys) {
  // Keys are given in reverse order at both levels, so the stored text shows that nested objects
  // are sorted too.
  json::Value inner = json::Value::object({{"b", json::Value(2)}, {"a", json::Value(true)}});
  json::Value value = json::Value::object({{"y", json::Value(1)}, {"x", inner}});
  ASSERT_TRUE(set_setting(db_, "stage_look_window", value).has_value());
  EXPECT_EQ(query_text(db_, "SELECT value_json FROM settings WHERE key = 'stage_look_window'"),
            R"({"x":{"a":true,"b":2},"y":1})");
  EXPECT_EQ(*get_setting(db_, "stage_look_window"), value);
}

TEST_F(SettingsTest, StoredTextThatIsNotJsonReadsAsNull) {
  store_raw("broken", "{not json");
  auto value = get_setting(db_, "broken");
  ASSERT_TRUE(value.has_value());
  EXPECT_TRUE(value->is_null());
}

TEST_F(SettingsTest, NonTextValueColumnIsAnSqliteError) {
  // The value is a blob whose one byte is the digit 5. Read as text it would be valid JSON, so
  // only the column type can cause the error.
  exec_or_die(db_, "INSERT INTO settings (key, value_json, updated_at) VALUES ('n', x'35', 1)");
  auto value = get_setting(db_, "n");
  ASSERT_FALSE(value.has_value());
  EXPECT_EQ(value.error().kind, DbError::Kind::Sqlite);
}

TEST_F(SettingsTest, MaxLinesPerSlideFollowsItsRule) {
  EXPECT_EQ(*read_max_lines_per_slide(db_), 2u);  // no row
  struct Case {
    const char* stored;
    std::size_t expected;
  };
  // Plain whole numbers are clamped to 1..12, so 0 gives 1 and 13 gives 12. Signs, fractions,
  // exponents, numbers too large for 64 bits and other JSON types give the default 2, while
  // surrounding spaces are accepted.
  const Case cases[] = {
      {"0", 1},
      {"1", 1},
      {"5", 5},
      {"12", 12},
      {"13", 12},
      {"1000", 12},
      {"-1", 2},
      {"-0", 2},
      {"4.0", 2},
      {"1e1", 2},
      {"123456789012345678901", 2},
      {"\"4\"", 2},
      {"null", 2},
      {"true", 2},
      {"[4]", 2},
      {"{\"n\":4}", 2},
      {"not json", 2},
      {" 7 ", 7},
  };
  for (const auto& c : cases) {
    store_raw("max_lines_per_slide", c.stored);
    EXPECT_EQ(*read_max_lines_per_slide(db_), c.expected) << c.stored;
  }
}

TEST_F(SettingsTest, EnsureWorkspaceCreatesOnceAndThenReusesTheRow) {
  auto first = ensure_workspace(db_);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->name, "Local Library");
  EXPECT_EQ(first->id.size(), 36u);
  EXPECT_EQ(query_int(db_, "SELECT count(*) FROM workspace"), 1);
  // The comparison yields 1 only when both columns hold the same time.
  EXPECT_EQ(query_int(db_, "SELECT created_at = updated_at FROM workspace"), 1);
  auto second = ensure_workspace(db_);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(query_int(db_, "SELECT count(*) FROM workspace"), 1);
}

TEST_F(SettingsTest, EnsureWorkspaceReturnsAnExistingRowUnchanged) {
  exec_or_die(db_, "INSERT INTO workspace VALUES ('mine', 'Church Library', 10, 10)");
  auto ws = ensure_workspace(db_);
  ASSERT_TRUE(ws.has_value());
  EXPECT_EQ(*ws, (LocalWorkspace{"mine", "Church Library"}));
}

TEST_F(SettingsTest, EnsureWorkspacePicksTheOldestOfSeveralRows) {
  // Two rows share the oldest time, 10, and the smaller id wins although it was inserted last.
  // Repeating the call shows that the choice is stable.
  exec_or_die(db_,
              "INSERT INTO workspace VALUES ('zzz', 'Newer', 20, 20);"
              "INSERT INTO workspace VALUES ('bbb', 'Oldest B', 10, 10);"
              "INSERT INTO workspace VALUES ('aaa', 'Oldest A', 10, 10);");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ensure_workspace(db_)->id, "aaa");
}

TEST_F(SettingsTest, EnsureWorkspaceReportsAFailingQueryInsteadOfCreating) {
  // A row whose name is no text cannot be read: the lookup fails, and that is
  // reported rather than taken for "no workspace".
  exec_or_die(
      db_, "INSERT INTO workspace VALUES ('odd', 'x', 1, 1); UPDATE workspace SET name = x'4142'");
  auto ws = ensure_workspace(db_);
  ASSERT_FALSE(ws.has_value());
  EXPECT_EQ(ws.error().kind, DbError::Kind::Sqlite);
  // Still one row, so the failed lookup did not lead to an insert.
  EXPECT_EQ(query_int(db_, "SELECT count(*) FROM workspace"), 1);
}

}  // namespace
}  // namespace velto::db
