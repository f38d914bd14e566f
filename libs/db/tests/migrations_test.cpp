// The migration that lets media items be audio: a library written before it opens with every
// row, identifier and reference as it was (checked on a copy of a populated library at each
// starting version), its media table admits audio afterwards and keeps its rules, and the
// runner's foreign-key handling keeps what was there and refuses what a migration would break.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "db_test_support.hpp"
#include "migrations/schema.hpp"
#include "velto/db/database.hpp"
#include "velto/db/repo/media.hpp"
#include "velto/db/statement.hpp"

namespace velto::db {
namespace {

namespace fs = std::filesystem;
using testing::make_file_at_version;
using testing::open_or_die;
using testing::query_int;
using testing::query_text;
using testing::TempDir;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A raw connection, closed when it goes.
class Raw {
 public:
  explicit Raw(const fs::path& path) {
    EXPECT_EQ(sqlite3_open(path.string().c_str(), &db_), SQLITE_OK);
  }
  ~Raw() { sqlite3_close(db_); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;
  sqlite3* get() const { return db_; }

  // The first column of each row of `sql`, as text.
  std::vector<std::string> column(const std::string& sql) const {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db_);
    while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(stmt, 0);
      out.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    sqlite3_finalize(stmt);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// One table's rows as texts, in rowid order (in key order for a table without rowid), each
// value written with its type so that 1 and '1' differ.
std::vector<std::string> table_rows(const Raw& db, const std::string& table,
                                    const std::vector<std::string>& columns) {
  std::string list;
  for (const std::string& c : columns) list += (list.empty() ? "\"" : ", \"") + c + "\"";
  sqlite3_stmt* stmt = nullptr;
  const bool has_rowid =
      sqlite3_prepare_v2(db.get(), ("SELECT rowid FROM \"" + table + "\"").c_str(), -1, &stmt,
                         nullptr) == SQLITE_OK;
  sqlite3_finalize(stmt);
  std::string order = "rowid";
  if (!has_rowid) {
    order.clear();
    for (std::size_t i = 1; i <= columns.size(); ++i)
      order += (i > 1 ? ", " : "") + std::to_string(i);
  }
  const std::string sql = "SELECT " + std::string(has_rowid ? "rowid, " : "") + list + " FROM \"" +
                          table + "\" ORDER BY " + order;
  std::vector<std::string> rows;
  EXPECT_EQ(sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
      << sql << ": " << sqlite3_errmsg(db.get());
  while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_NULL: row += "NULL|"; break;
        case SQLITE_INTEGER:
          row += "i" + std::to_string(sqlite3_column_int64(stmt, i)) + "|";
          break;
        case SQLITE_FLOAT: row += "f" + std::to_string(sqlite3_column_double(stmt, i)) + "|"; break;
        default: {
          const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, i));
          row += "'" + std::string(bytes ? bytes : "", sqlite3_column_bytes(stmt, i)) + "'|";
        }
      }
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return rows;
}

// Every ordinary table of the file (the full-text tables' own storage included) with the rows it
// holds in the columns it has.
struct Contents {
  std::map<std::string, std::vector<std::string>> columns;
  std::map<std::string, std::vector<std::string>> rows;
};

Contents contents_of(const fs::path& path) {
  Raw db(path);
  Contents out;
  for (const std::string& table :
       db.column("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                 "AND sql NOT LIKE 'CREATE VIRTUAL TABLE%'")) {
    out.columns[table] = db.column("SELECT name FROM pragma_table_info('" + table + "')");
    out.rows[table] = table_rows(db, table, out.columns[table]);
  }
  return out;
}

// The rows of `before`'s tables, read from `path` in `before`'s columns only (later migrations
// add columns).
Contents same_columns_of(const fs::path& path, const Contents& before) {
  Raw db(path);
  Contents out;
  for (const auto& [table, columns] : before.columns) {
    out.columns[table] = columns;
    out.rows[table] = table_rows(db, table, columns);
  }
  return out;
}

// A service library: two workspaces, media of every kind the table held, a song that shows a
// video, a program with a live entry, stage themes, slide backgrounds and scenes that name media,
// and one verse of Scripture.
constexpr std::string_view kServiceLibrary = R"sql(
INSERT INTO workspace VALUES ('w1', 'Local Library', 1, 1), ('w2', 'Shared', 2, 2);
INSERT INTO settings VALUES ('current_program_id', '"p1"', 3);
INSERT INTO media_items (id, workspace_id, kind, rel_path, sha256, mime, bytes, created_at,
  updated_at, deleted_at) VALUES
  ('m-old', 'w1', 'image', 'ab/ab01.png', 'ab01', 'image/png', 2008, 5, 6, 6),
  ('m-img', 'w1', 'image', 'ab/ab01.png', 'ab01', 'image/png', 2008, 10, 10, NULL),
  ('m-vid', 'w1', 'video', 'cd/cd02.mp4', 'cd02', 'video/mp4', 9000000, 11, 11, NULL),
  ('m-w2', 'w2', 'image', 'ab/ab01.png', 'ab01', 'image/png', 2008, 12, 12, NULL);
INSERT INTO songs (id, workspace_id, title, artist, lyrics, created_at, updated_at, bg_kind,
  bg_ref, bg_dim) VALUES
  ('s1', 'w1', 'Amazing Grace', 'Newton', '[Verse 1]
Amazing grace', 20, 20, 'preset', 'void', 10),
  ('s2', 'w1', 'Video Slide', 'Media', '[Media]', 21, 21, 'media', 'm-vid', 0);
INSERT INTO slide_groups (id, workspace_id, song_id, name, color, kind, position, slide_count,
  created_at, updated_at) VALUES ('g1', 'w1', 's1', 'Verse 1', '#ffffff', 'verse', 0, 1, 20, 20);
INSERT INTO arrangements (id, workspace_id, song_id, name, is_default, group_ids_json, created_at,
  updated_at) VALUES ('a1', 'w1', 's1', 'Default', 1, '["g1"]', 20, 20);
INSERT INTO programs (id, workspace_id, title, created_at, updated_at)
  VALUES ('p1', 'w1', 'Sunday Service', 30, 30);
INSERT INTO program_entries (id, workspace_id, program_id, position, song_id, arrangement_id,
  created_at, updated_at) VALUES ('e1', 'w1', 'p1', 0, 's1', 'a1', 31, 31),
  ('e2', 'w1', 'p1', 1, 's2', NULL, 32, 32);
INSERT INTO live_state (id, program_id, entry_index, seq, updated_at, background_override_json)
  VALUES (1, 'p1', 1, 7, 33, '{"kind":"media","ref":"m-img"}');
)sql";

constexpr std::string_view kServiceLibraryLater = R"sql(
UPDATE songs SET text_style_json = '{"fontId":"lato"}' WHERE id = 's1';
UPDATE live_state SET live_entry_id = 'e2', next_entry_id = 'e1';
INSERT INTO stage_themes VALUES ('t1', 'w1', 'Photo', '{"kind":"media","ref":"m-img"}', '{}', 40,
  40, NULL);
INSERT INTO slide_backgrounds VALUES ('s1', 0, '{"kind":"media","ref":"m-img"}');
INSERT INTO slide_scenes VALUES ('s1', 0, '{"elements":[{"imageUrl":"media:m-img"}]}');
INSERT INTO bible_translations (abbr, label, language, licence)
  VALUES ('KJV', 'King James Version', 'en', 'Public domain');
INSERT INTO bible_books VALUES ('jn', 43, 'gospels', 'John', '["John"]', 21);
INSERT INTO bible_verses VALUES ('KJV', 'jn', 3, 16, 'For God so loved the world');
INSERT INTO bible_fts (text, translation, book, chapter, verse)
  VALUES ('For God so loved the world', 'KJV', 'jn', 3, 16);
)sql";

struct LibraryCase {
  const char* name;
  int version;  // the version the library was written at
  std::string rows;
};

class MediaKindMigration : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(MediaKindMigration, KeepsEveryRowAndAdmitsAudio) {
  const LibraryCase& c = GetParam();
  TempDir dir;
  const fs::path original = dir.path() / "written-before.db";
  make_file_at_version(original, c.version, c.rows);
  const Contents before = contents_of(original);
  ASSERT_EQ(before.rows.count("media_items"), 1u);
  ASSERT_FALSE(before.rows.at("media_items").empty());
  // The library is opened as a copy, the original kept to compare with.
  const fs::path copy = dir.path() / "velto.db";
  fs::copy_file(original, copy);
  {
    Database db = open_or_die(copy);
    EXPECT_EQ(query_int(db, "PRAGMA user_version"), kSchemaVersion);
    EXPECT_EQ(query_int(db, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(query_text(db, "PRAGMA integrity_check"), "ok");

    // Audio now; the rest of the table's rules stay.
    auto audio = insert_media_item(db, "w1", "audio", "ef/ef03.mp3", "ef03", "audio/mpeg", 4000);
    ASSERT_TRUE(audio.has_value()) << audio.error().to_string();
    EXPECT_EQ(get_media_item(db, audio->id)->kind, "audio");
    auto guard = lock_connection(db);
    const std::string insert =
        "INSERT INTO media_items (id, workspace_id, kind, rel_path, sha256, mime, bytes, "
        "created_at, updated_at) VALUES ";
    struct Refusal {
      const char* what;
      std::string values;
      int code;
    };
    for (const Refusal& r : {
             Refusal{"another kind", "('x1', 'w1', 'text', 'p', 'x1', 'text/plain', 1, 1, 1)",
                     SQLITE_CONSTRAINT_CHECK},
             Refusal{"a negative size", "('x2', 'w1', 'audio', 'p', 'x2', 'a/b', -1, 1, 1)",
                     SQLITE_CONSTRAINT_CHECK},
             Refusal{"no such workspace", "('x3', 'nope', 'audio', 'p', 'x3', 'a/b', 1, 1, 1)",
                     SQLITE_CONSTRAINT_FOREIGNKEY},
             Refusal{"a second live item of the content",
                     "('x4', 'w1', 'audio', 'p', 'ef03', 'a/b', 1, 1, 1)",
                     SQLITE_CONSTRAINT_UNIQUE},
             Refusal{"a used identifier", "('m-img', 'w1', 'audio', 'p', 'x5', 'a/b', 1, 1, 1)",
                     SQLITE_CONSTRAINT_PRIMARYKEY},
         }) {
      auto refused = execute(guard.connection(), insert + r.values);
      ASSERT_FALSE(refused.has_value()) << r.what;
      EXPECT_EQ(refused.error().extended_code, r.code)
          << r.what << ": " << refused.error().to_string();
    }
    auto undo = execute(guard.connection(), "DELETE FROM media_items WHERE id = ?1", audio->id);
    ASSERT_TRUE(undo.has_value());
  }

  // Every row of every table, media items included, with its rowid and values as they were.
  const Contents after = same_columns_of(copy, before);
  for (const auto& [table, rows] : before.rows) {
    EXPECT_EQ(after.rows.at(table), rows) << table;
  }
  Raw migrated(copy);
  EXPECT_EQ(migrated.column("SELECT name FROM sqlite_master WHERE tbl_name = 'media_items' "
                            "ORDER BY name"),
            (std::vector<std::string>{"media_items", "media_items_list", "media_items_sha",
                                      "sqlite_autoindex_media_items_1"}));
  EXPECT_EQ(migrated.column("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%rebuilt%'"),
            std::vector<std::string>{"0"});
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, MediaKindMigration,
    ::testing::Values(
        LibraryCase{"version 3, when media items came", 3, std::string(kServiceLibrary)},
        LibraryCase{"version 8", 8,
                    std::string(kServiceLibrary) +
                        "INSERT INTO stage_themes VALUES ('t1', 'w1', 'Photo', "
                        "'{\"kind\":\"media\",\"ref\":\"m-vid\"}', '{}', 40, 40, 5);"},
        LibraryCase{"version 9, a service library", 9,
                    std::string(kServiceLibrary) + std::string(kServiceLibraryLater)},
        // Written by a tool with foreign keys off: the row stays as it was, and the library opens.
        LibraryCase{"version 9, a media item of a workspace that is gone", 9,
                    std::string(kServiceLibrary) + std::string(kServiceLibraryLater) +
                        "INSERT INTO media_items (id, workspace_id, kind, rel_path, sha256, mime, "
                        "bytes, created_at, updated_at) VALUES ('m-lost', 'gone', 'video', "
                        "'99/9999.webm', '9999', 'video/webm', 77, 13, 13);"}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(MediaKindMigration, AnOlderBuildRefusesALibraryWrittenAfterItWithTheNewerVersionText) {
  TempDir dir;
  const fs::path path = dir.path() / "velto.db";
  { Database db = open_or_die(path); }
  const std::string before = read_bytes(path);
  Raw raw(path);
  // The runner of the build before: the same scripts but the last.
  const std::span<const std::string_view> older(migration_scripts().data(), kSchemaVersion - 1);
  auto refused = run_migration_scripts(raw.get(), older);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().to_string(),
            "migration: migration definition error: Attempt to migrate a database with a "
            "migration number that is too high");
  EXPECT_TRUE(read_bytes(path) == before) << "the file changed";
}

TEST(MigrationRunner, AMigrationThatLeavesRowsReferringToNothingIsRolledBack) {
  TempDir dir;
  const fs::path path = dir.path() / "velto.db";
  make_file_at_version(path, kSchemaVersion, std::string(kServiceLibrary));
  std::vector<std::string_view> scripts(migration_scripts().begin(), migration_scripts().end());
  scripts.push_back("CREATE TABLE kept (x INTEGER);\nDELETE FROM programs WHERE id = 'p1';\n");
  Raw raw(path);
  ASSERT_EQ(sqlite3_exec(raw.get(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr),
            SQLITE_OK);
  auto refused = run_migration_scripts(raw.get(), scripts);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().to_string(),
            "migration: migration query failed: foreign key check failed: program_entries row 1 "
            "refers to a missing programs row");
  EXPECT_EQ(raw.column("PRAGMA user_version"),
            std::vector<std::string>{std::to_string(kSchemaVersion)});
  EXPECT_EQ(raw.column("SELECT title FROM programs"), std::vector<std::string>{"Sunday Service"});
  EXPECT_EQ(raw.column("SELECT count(*) FROM sqlite_master WHERE name = 'kept'"),
            std::vector<std::string>{"0"});
  // Foreign keys are as they were before the run.
  EXPECT_EQ(raw.column("PRAGMA foreign_keys"), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace velto::db
