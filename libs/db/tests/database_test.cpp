/*
 * Tests the library database from the file up: opening and refusing files, upgrading old schema
 * versions, the constraints of the finished schema, error texts, transactions and column reads.
 * Most tests build a file in a temporary folder, open it and look at the stored rows through raw
 * SQL. Several refusal tests compare the file's bytes before and after, to show that the failed
 * open wrote nothing. Helpers such as query_int take the connection lock themselves, so a test
 * that holds a guard lets it go before calling them.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "db_test_support.hpp"
#include "migrations/schema.hpp"
#include "velto/db/database.hpp"
#include "velto/db/error.hpp"
#include "velto/db/repo/bible.hpp"
#include "velto/db/statement.hpp"

namespace velto::db {
namespace {

using testing::exec_or_die;
using testing::make_file_at_version;
using testing::open_or_die;
using testing::query_int;
using testing::query_text;
using testing::set_user_version;
using testing::TempDir;

// Reads the raw bytes without newline translation, so two results can be compared for identity. A
// file that cannot be opened gives an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gathers the names of one kind of schema object. The NOT LIKE filter drops the objects SQLite
// makes for itself, such as the automatic indexes behind primary keys, so callers can compare with
// an exact set.
std::set<std::string> schema_names(const Database& db, const std::string& type) {
  std::set<std::string> names;
  auto guard = lock_connection(db);
  auto stmt =
      prepare(guard.connection(),
              "SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%'", type);
  EXPECT_TRUE(stmt.has_value());
  while (*stmt->step()) names.insert(*stmt->column_text(0));
  return names;
}

TEST(OpenLibraryDatabase, NewFileInMissingFoldersGetsTheWholeSchema) {
  TempDir dir;
  // Neither "a" nor "b" exists yet. SQLite does not create folders, so the open has to make both
  // before it can create the file.
  const auto path = dir.path() / "a" / "b" / "velto.db";
  Database db = open_or_die(path);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(query_int(db, "PRAGMA user_version"), kSchemaVersion);

  const std::set<std::string> tables = schema_names(db, "table");
  // Tables are looked up one by one because each FTS5 table brings shadow tables of its own
  // (songs_fts_data and the like), which an exact set would have to list. Indexes and triggers
  // have no such extras and are compared whole.
  for (const char* name :
       {"workspace", "settings", "songs", "songs_fts", "slide_groups", "arrangements", "programs",
        "program_entries", "live_state", "media_items", "stage_themes", "slide_backgrounds",
        "slide_scenes", "bible_translations", "bible_books", "bible_verses", "bible_fts"}) {
    EXPECT_TRUE(tables.count(name)) << name;
  }
  EXPECT_EQ(schema_names(db, "index"),
            (std::set<std::string>{"slide_groups_song", "arrangements_song",
                                   "program_entries_order", "media_items_sha", "media_items_list",
                                   "stage_themes_name", "stage_themes_list"}));
  EXPECT_EQ(schema_names(db, "trigger"),
            (std::set<std::string>{"songs_ai", "songs_ad", "songs_au"}));
  EXPECT_NE(query_text(db, "SELECT sql FROM sqlite_master WHERE name = 'songs_fts'")->find("fts5"),
            std::string::npos);
  EXPECT_NE(query_text(db, "SELECT sql FROM sqlite_master WHERE name = 'bible_fts'")
                ->find("tokenize='unicode61 remove_diacritics 2'"),
            std::string::npos);
}

TEST(OpenLibraryDatabase, ConfiguresTheConnection) {
  TempDir dir;
  Database db = open_or_die(dir.path() / "velto.db");
  EXPECT_EQ(query_text(db, "PRAGMA journal_mode"), "wal");
  // Unlike WAL mode, which is recorded in the file, foreign_keys and synchronous belong to the
  // connection and have to be set on each open.
  EXPECT_EQ(query_int(db, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(query_int(db, "PRAGMA synchronous"), 1);  // NORMAL
}

// The bundled Bible's seeding writes some 20 MB through the page cache; the first run gives it
// back once written, and the library reads as before.
TEST(ReleaseCacheMemory, GivesTheBibleSeedsPagesBackAndReadsStillWork) {
  TempDir dir;
  Database db = open_or_die(dir.path() / "velto.db");
  ASSERT_TRUE(seed_bundled_bibles(db).has_value());
  auto cache_used = [&db] {
    int used = 0, highwater = 0;
    // The temporary guard lives until the end of this full expression, so the lock covers the
    // status call and is free again before the next helper needs it. The last argument, 0, leaves
    // SQLite's high-water mark alone.
    sqlite3_db_status(lock_connection(db).connection(), SQLITE_DBSTATUS_CACHE_USED, &used,
                      &highwater, 0);
    return used;
  };
  const int seeded = cache_used();
  // 8 << 20 is 8,388,608 bytes. This check proves the cache was full enough for the drop below 1
  // << 20 (1,048,576 bytes) to mean something.
  EXPECT_GT(seeded, 8 << 20);
  release_cache_memory(db);
  EXPECT_LT(cache_used(), 1 << 20) << "seeded with " << seeded << " bytes cached";
  EXPECT_GT(query_int(db, "SELECT COUNT(*) FROM bible_verses"), 30000);
}

TEST(OpenLibraryDatabase, ReopeningKeepsVersionAndRows) {
  TempDir dir;
  const auto path = dir.path() / "velto.db";
  {
    // The inner scope destroys this handle, so the second open has to find the version and the row
    // in the file.
    Database db = open_or_die(path);
    exec_or_die(db,
                "INSERT INTO workspace (id, name, created_at, updated_at) VALUES ('w', 'Local "
                "Library', 1, 1)");
  }
  Database db = open_or_die(path);
  EXPECT_EQ(query_int(db, "PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(query_text(db, "SELECT name FROM workspace"), "Local Library");
}

TEST(OpenLibraryDatabase, NewerSchemaVersionIsRefusedAndFileUntouched) {
  TempDir dir;
  const auto path = dir.path() / "velto.db";
  make_file_at_version(path, kSchemaVersion, "PRAGMA journal_mode = WAL;");
  // make_file_at_version sets the version last; raise it past this build's.
  set_user_version(path, kSchemaVersion + 1);
  // The helper's own connection is closed by now. Closing the last connection to a WAL database
  // moves the log into the main file, so these bytes are the complete state to compare with.
  const std::string before = read_file(path);
  auto db = open_library_database(path);
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error().kind, DbError::Kind::Migration);
  EXPECT_EQ(db.error().to_string(),
            "migration: migration definition error: Attempt to migrate a database with a migration "
            "number that is "
            "too high");
  EXPECT_EQ(read_file(path), before);
}

// A file newer than this build is refused before anything is set on the connection: a file in
// rollback-journal mode is not switched to WAL on the way (header bytes 18 and 19 stay 1 and 1).
TEST(OpenLibraryDatabase, NewerFileInRollbackJournalModeStaysByteIdentical) {
  TempDir dir;
  const auto path = dir.path() / "velto.db";
  make_file_at_version(path, kSchemaVersion, "PRAGMA journal_mode = DELETE;");
  set_user_version(path, kSchemaVersion + 1);
  const std::string before = read_file(path);
  // Guards the reads of bytes 18 and 19 below against a short file.
  ASSERT_GT(before.size(), 20u);
  ASSERT_EQ(before[18], 1);
  ASSERT_EQ(before[19], 1);
  auto db = open_library_database(path);
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error().to_string(),
            "migration: migration definition error: Attempt to migrate a database with a migration "
            "number that is too high");
  const std::string after = read_file(path);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[18], 1);
  EXPECT_EQ(after[19], 1);
  EXPECT_TRUE(after == before) << "the file changed";
  // A switch to WAL could also leave its mark beside the database, so the log file must be absent
  // too.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "velto.db-wal"));
}

// open_library_database(path) by a user who may read `path` but not write it: as this user when
// it is not root (root writes read-only files), else in a child process as "nobody". The text
// of the error, or "opened".
std::string open_as_reader(const std::filesystem::path& path) {
  // This replaces the whole permission set, so the owner loses the right to write as well.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  auto open_text = [&] {
    auto db = open_library_database(path);
    return db ? std::string("opened") : db.error().to_string();
  };
  // An ordinary user is already bound by the file's permissions, so no child process is needed.
  if (geteuid() != 0) return open_text();
  // The folder stays writable, as the user's data folder is: only the file is read-only.
  std::filesystem::permissions(path.parent_path(), std::filesystem::perms::all);
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    // The group has to change first: once setuid has given up root, the process may no longer
    // change its group.
    std::string text = (setgid(65534) == 0 && setuid(65534) == 0) ? open_text() : "setuid failed";
    (void)!write(fds[1], text.data(), text.size());
    // _exit skips the exit handlers and does not flush stdio buffers copied from the parent, which
    // could otherwise print the same test output twice.
    _exit(0);
  }
  // While the parent keeps its own copy of the write end open, read never reports end of file and
  // the loop below would hang after the child has finished.
  close(fds[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  // Collects the finished child so that it does not remain as a zombie. This comes after the read
  // loop, since a child blocked on a full pipe would never exit.
  waitpid(child, &status, 0);
  return text;
}

// SQLite opens a file it may not write read-only without a word; start-up then failed later,
// on its first write. The open refuses it at once.
TEST(OpenLibraryDatabase, ReadOnlyFileIsRefusedAtOpenAndLeftAsItWas) {
  TempDir dir;
  const auto path = dir.path() / "velto.db";
  { Database db = open_or_die(path); }
  // The file was just created at the current schema version, so the refusal cannot come from a
  // pending upgrade.
  const std::string before = read_file(path);
  EXPECT_EQ(open_as_reader(path), "sqlite: the library file is read-only: " + path.string());
  EXPECT_TRUE(read_file(path) == before) << "the file changed";
}

TEST(OpenLibraryDatabase, FileThatIsNoDatabaseIsRefusedAndUnchanged) {
  TempDir dir;
  const auto path = dir.path() / "velto.db";
  {
    std::ofstream out(path, std::ios::binary);
    // 200 lines of 54 bytes make 10,800 bytes, far more than SQLite's 100-byte header, so the
    // content and not the length gets the file refused. An empty file would not do here, because
    // SQLite takes one for a new database.
    for (int i = 0; i < 200; ++i) out << "this is a text file and not an SQLite database at all\n";
  }
  const std::string before = read_file(path);
  auto db = open_library_database(path);
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error().kind, DbError::Kind::Sqlite);
  EXPECT_EQ(db.error().to_string(), "sqlite: file is not a database");
  EXPECT_EQ(read_file(path), before);
}

TEST(OpenLibraryDatabase, PathWithNulIsRefusedWithoutTouchingFiles) {
  TempDir dir;
  std::string name = (dir.path() / "velto").string();
  // The NUL is appended as a character because a C string literal would end at it. Passed on as a
  // C string, this path would stop after "velto" and name a different file.
  name.push_back('\0');
  name += ".db";
  auto db = open_library_database(std::filesystem::path(name));
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error().kind, DbError::Kind::Sqlite);
  EXPECT_EQ(db.error().to_string().rfind("sqlite: path contains a NUL character", 0), 0u);
}

TEST(OpenLibraryDatabase, UncreatableFolderIsAnIoError) {
  TempDir dir;
  {
    std::ofstream out(dir.path() / "file");
    out << "x";
  }
  // A regular file stands where a folder is needed, so creating "file/sub" fails for root too,
  // which a test built on permissions could not promise.
  auto db = open_library_database(dir.path() / "file" / "sub" / "velto.db");
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error().kind, DbError::Kind::Io);
  // Only the prefix is compared, as the rest of the message is left open here.
  EXPECT_EQ(db.error().to_string().rfind("io: ", 0), 0u);
}

TEST(Migrations, FailedMigrationRollsEverythingBack) {
  TempDir dir;
  const auto path = dir.path() / "velto.db";
  // Version 3 plus a stage_themes table of another shape: migration 4 runs,
  // migration 5 fails on CREATE TABLE stage_themes.
  make_file_at_version(path, 3, "CREATE TABLE stage_themes (x INTEGER);");
  auto db = open_library_database(path);
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error().kind, DbError::Kind::Migration);
  const std::string text = db.error().to_string();
  // The message quotes the failing SQL and then adds SQLite's own text. The two checks cover the
  // start of the quoted statement and what follows its closing quote.
  EXPECT_EQ(text.rfind("migration: migration query failed: 'CREATE TABLE stage_themes (", 0), 0u)
      << text;
  EXPECT_NE(text.find("': table stage_themes already exists"), std::string::npos) << text;

  // Opened with plain SQLite because open_library_database would try the same upgrade again and
  // fail. Database::adopt wraps the raw handle so that the query helpers accept it.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.string().c_str(), &raw), SQLITE_OK);
  Database check = Database::adopt(raw);
  // The version is still 3 although migration 4 had already run, so the pending migrations succeed
  // or fail as one unit.
  EXPECT_EQ(query_int(check, "PRAGMA user_version"), 3);
  // Migration 4's column is gone again.
  EXPECT_EQ(
      query_int(check,
                "SELECT count(*) FROM pragma_table_info('songs') WHERE name = 'text_style_json'"),
      0);
  // One column means this is still the handmade table with just x, not the one from the failed
  // script.
  EXPECT_EQ(query_int(check, "SELECT count(*) FROM pragma_table_info('stage_themes')"), 1);
}

TEST(Migrations, FileAtVersionFiveIsUpgradedKeepingRows) {
  TempDir dir;
  const auto path = dir.path() / "velto.db";
  // The rows are written in the version 5 layout. The workspace insert names no columns, so it
  // relies on that table having exactly four at this version.
  make_file_at_version(path, 5,
                       "INSERT INTO workspace VALUES ('w', 'Mine', 1, 2);"
                       "INSERT INTO live_state (id, program_id, entry_index, seq, updated_at) "
                       "VALUES (1, 'p', 3, 7, 5);");
  Database db = open_or_die(path);
  EXPECT_EQ(query_int(db, "PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(query_text(db, "SELECT name FROM workspace WHERE id = 'w'"), "Mine");
  EXPECT_EQ(query_int(db, "SELECT entry_index FROM live_state"), 3);
  EXPECT_EQ(query_int(db, "SELECT seq FROM live_state"), 7);
  // The old row set neither column, so both must be NULL after the upgrade. The whole expression
  // evaluates to 1 in that case and to 0 if either holds a value.
  EXPECT_EQ(query_int(db, "SELECT live_entry_id IS NULL AND next_entry_id IS NULL FROM live_state"),
            1);
  EXPECT_EQ(query_int(db, "SELECT count(*) FROM sqlite_master WHERE name = 'bible_fts'"), 1);
}

TEST(Migrations, ExistingSlideScenesTableIsKept) {
  TempDir dir;
  const auto path = dir.path() / "velto.db";
  // The extra column "note" marks this table as the handmade one. Had the upgrade dropped and
  // rebuilt slide_scenes, the column would be gone; had it insisted on creating the table, the
  // open would fail as it does for stage_themes above.
  make_file_at_version(
      path, 6,
      "CREATE TABLE slide_scenes (song_id TEXT, slide_index INTEGER, scene_json TEXT, note TEXT);");
  Database db = open_or_die(path);
  EXPECT_EQ(query_int(db, "PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(
      query_int(db, "SELECT count(*) FROM pragma_table_info('slide_scenes') WHERE name = 'note'"),
      1);
}

TEST(Migrations, BibleScriptStartsWithItsCommentLine) {
  // The list counts from zero, so index 7 holds script 0008, the one that takes a file from
  // version 7 to 8.
  EXPECT_EQ(migration_scripts()[7].rfind("-- 0008_bible.sql\n", 0), 0u);
}

// Gives each test a library at the current schema with two workspaces and one song "s" in "w", so
// that inserts have valid rows to refer to. db_ is declared after dir_ and therefore destroyed
// first, which closes the connection before the folder is removed.
class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = open_or_die(dir_.path() / "velto.db");
    exec_or_die(db_,
                "INSERT INTO workspace VALUES ('w', 'W', 1, 1); INSERT INTO workspace VALUES "
                "('w2', 'W2', 1, 1);"
                "INSERT INTO songs (id, workspace_id, title, lyrics, created_at, updated_at) "
                "VALUES ('s', 'w', 'Song', 'la', 1, 1);");
  }
  // Hands a failure back instead of reporting it as exec_or_die does, so tests can examine the
  // extended code. The lock is held for this one call only.
  DbResult<int> run(const std::string& sql) {
    auto guard = lock_connection(db_);
    return execute(guard.connection(), sql);
  }
  TempDir dir_;
  Database db_;
};

TEST_F(SchemaTest, CheckConstraintsRefuseOutOfRangeValues) {
  const std::string long_title(201, 'x');
  // The UPDATE cases have no WHERE clause and rely on the fixture's song, since a CHECK is not
  // evaluated when no row is touched. The last case also names a program that does not exist, yet
  // a CHECK failure is expected: SQLite tests CHECK constraints while writing the row and foreign
  // keys at the end of the statement.
  const std::string cases[] = {
      "INSERT INTO songs (id, workspace_id, title, lyrics, created_at, updated_at) VALUES ('t', "
      "'w', '" +
          long_title + "', 'l', 1, 1)",
      "INSERT INTO slide_groups (id, workspace_id, song_id, name, color, position, created_at, "
      "updated_at) "
      "VALUES ('g', 'w', 's', '" +
          std::string(41, 'n') + "', '#fff', 0, 1, 1)",
      "INSERT INTO arrangements (id, workspace_id, song_id, name, group_ids_json, created_at, "
      "updated_at) "
      "VALUES ('a', 'w', 's', '" +
          std::string(81, 'n') + "', '[]', 1, 1)",
      "UPDATE songs SET bg_dim = 81",
      "UPDATE songs SET bg_blur = 25",
      "UPDATE songs SET lines_per_slide = 0",
      "UPDATE songs SET lines_per_slide = 13",
      "UPDATE songs SET bg_kind = 'video'",
      "UPDATE songs SET bg_fit = 'fill'",
      "INSERT INTO media_items (id, workspace_id, kind, rel_path, sha256, mime, bytes, created_at, "
      "updated_at) "
      "VALUES ('m', 'w', 'document', 'p', 'h', 'application/pdf', 1, 1, 1)",
      "INSERT INTO media_items (id, workspace_id, kind, rel_path, sha256, mime, bytes, created_at, "
      "updated_at) "
      "VALUES ('m', 'w', 'image', 'p', 'h', 'image/png', -1, 1, 1)",
      "INSERT INTO live_state (id, updated_at) VALUES (2, 1)",
      "INSERT INTO program_entries (id, workspace_id, program_id, position, created_at, "
      "updated_at) "
      "VALUES ('e', 'w', 'p', 0, 1, 1)",
  };
  for (const auto& sql : cases) {
    auto result = run(sql);
    ASSERT_FALSE(result.has_value()) << sql;
    // The primary code SQLITE_CONSTRAINT is shared by all constraint failures; only the extended
    // code shows that a CHECK refused the row.
    EXPECT_EQ(result.error().extended_code, SQLITE_CONSTRAINT_CHECK)
        << sql << " -> " << result.error().to_string();
  }
}

TEST_F(SchemaTest, ForeignKeysAreEnforced) {
  // SQLite ignores foreign keys unless the connection turns them on, so this insert with an
  // unknown workspace would succeed without that setting.
  auto result =
      run("INSERT INTO songs (id, workspace_id, title, lyrics, created_at, updated_at) "
          "VALUES ('t', 'nope', 'T', 'l', 1, 1)");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "sqlite: FOREIGN KEY constraint failed");
  EXPECT_EQ(result.error().extended_code, SQLITE_CONSTRAINT_FOREIGNKEY);
}

TEST_F(SchemaTest, UniqueIndexesCoverLiveRowsOnly) {
  const std::string theme =
      "INSERT INTO stage_themes (id, workspace_id, name, background_json, text_style_json, "
      "created_at, updated_at) VALUES ";
  ASSERT_TRUE(run(theme + "('t1', 'w', 'Evening', '{}', '{}', 1, 1)").has_value());
  // The id differs from t1, so the clash is on workspace and name. A repeated id would give the
  // primary key's extended code instead.
  auto dup = run(theme + "('t2', 'w', 'Evening', '{}', '{}', 1, 1)");
  ASSERT_FALSE(dup.has_value());
  EXPECT_EQ(dup.error().extended_code, kSqliteConstraintUnique);
  EXPECT_TRUE(dup.error().is_unique_violation());
  EXPECT_TRUE(run(theme + "('t3', 'w2', 'Evening', '{}', '{}', 1, 1)").has_value());
  // Setting deleted_at takes t1 out of the unique index while its row stays, so t4 may reuse the
  // name "Evening" in the same workspace.
  ASSERT_TRUE(run("UPDATE stage_themes SET deleted_at = 5 WHERE id = 't1'").has_value());
  EXPECT_TRUE(run(theme + "('t4', 'w', 'Evening', '{}', '{}', 1, 1)").has_value());

  const std::string media =
      "INSERT INTO media_items (id, workspace_id, kind, rel_path, sha256, mime, bytes, "
      "created_at, updated_at) VALUES ";
  ASSERT_TRUE(run(media + "('m1', 'w', 'image', 'p', 'abc', 'image/png', 1, 1, 1)").has_value());
  auto dup_media = run(media + "('m2', 'w', 'image', 'p', 'abc', 'image/png', 1, 1, 1)");
  ASSERT_FALSE(dup_media.has_value());
  EXPECT_EQ(dup_media.error().extended_code, kSqliteConstraintUnique);
}

TEST_F(SchemaTest, UpdatingASongReindexesItForSearch) {
  auto count = [&](const std::string& word) {
    return query_int(db_, "SELECT count(*) FROM songs_fts WHERE songs_fts MATCH '" + word + "'");
  };
  // The songs_fts index follows through the triggers on songs. Finding the new word once and the
  // old word "song" not at all shows that the old entry was removed and not just added to.
  ASSERT_TRUE(run("UPDATE songs SET title = 'Brightness' WHERE id = 's'").has_value());
  EXPECT_EQ(count("brightness"), 1);
  EXPECT_EQ(count("song"), 0);
  // bg_dim is not searchable text, but the update must still leave exactly one index entry,
  // neither losing nor doubling it.
  ASSERT_TRUE(run("UPDATE songs SET bg_dim = 10 WHERE id = 's'").has_value());
  EXPECT_EQ(count("brightness"), 1);
  EXPECT_EQ(query_int(db_, "SELECT count(*) FROM songs_fts('brightness')"), 1);
}

TEST(DbError, TextFormsCarryTheirPrefixes) {
  struct Case {
    DbError error;
    const char* text;
  };
  // The numbers 19 and 787 are SQLite's constraint code and its foreign key variant, 19 + 3 * 256.
  // Neither appears in the text, which has just the prefix and the message.
  const Case cases[] = {
      {DbError::validation("artist too long"), "validation: artist too long"},
      {DbError::not_found("song"), "not found: song"},
      {DbError::migration("x"), "migration: x"},
      {DbError::sqlite("FOREIGN KEY constraint failed", 19, 787),
       "sqlite: FOREIGN KEY constraint failed"},
      {DbError::io("No such file or directory"), "io: No such file or directory"},
      {DbError::internal("bad json"), "internal: bad json"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db_error_display(c.error), c.text);
    EXPECT_EQ(c.error.to_string(), c.text);
  }
}

// Both core errors end up with the kind Validation, so the original kind survives only in the
// text. That is why the first one carries two prefixes.
TEST(DbError, CoreErrorsBecomeValidationWithTheirWholeText) {
  const DbError v = core_error_to_db_error(core::CoreError::validation("title must not be empty"));
  EXPECT_EQ(v.kind, DbError::Kind::Validation);
  EXPECT_EQ(v.to_string(), "validation: validation failed: title must not be empty");
  const DbError n = core_error_to_db_error(core::CoreError::not_found("book"));
  EXPECT_EQ(n.kind, DbError::Kind::Validation);
  EXPECT_EQ(n.to_string(), "validation: not found: book");
}

TEST(NowMillis, ReadsTheSystemClockInMilliseconds) {
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const std::int64_t now = now_millis();
  // Equality is allowed because both readings can fall in the same millisecond. The upper bound
  // leaves a minute for a slow machine and still catches a wrong unit: seconds would fall below
  // the lower bound and microseconds far above the upper one.
  EXPECT_GE(now, before);
  EXPECT_LT(now, before + 60'000);
}

TEST_F(SchemaTest, TransactionDroppedWithoutCommitRollsBack) {
  {
    auto guard = lock_connection(db_);
    // The transaction is declared after the guard and so destroyed before it, which means the
    // rollback still runs under the lock.
    auto tx = Transaction::begin(guard.connection());
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(execute(guard.connection(), "UPDATE songs SET title = 'Changed'").has_value());
  }
  EXPECT_EQ(query_text(db_, "SELECT title FROM songs WHERE id = 's'"), "Song");
  {
    auto guard = lock_connection(db_);
    auto tx = Transaction::begin(guard.connection());
    ASSERT_TRUE(execute(guard.connection(), "UPDATE songs SET title = 'Kept'").has_value());
    // The same steps as above except for this commit, so the commit alone decides whether the
    // title stays.
    ASSERT_TRUE(tx->commit().has_value());
  }
  EXPECT_EQ(query_text(db_, "SELECT title FROM songs WHERE id = 's'"), "Kept");
}

TEST_F(SchemaTest, ColumnReadsAreStrictAboutTypes) {
  auto guard = lock_connection(db_);
  // One column for each case: an integer, a text, an integer too large for 32 bits, and NULL. The
  // fixture's single song supplies the row.
  auto stmt = prepare(guard.connection(), "SELECT created_at, title, 5000000000, NULL FROM songs");
  ASSERT_TRUE(stmt.has_value());
  ASSERT_TRUE(*stmt->step());
  auto as_text = stmt->column_text(0);
  ASSERT_FALSE(as_text.has_value());
  EXPECT_EQ(as_text.error().to_string(),
            "sqlite: invalid column type Integer at index 0, name created_at (expected text)");
  // SQLite itself would turn the title into 0 here; the wrapper reports the type mismatch instead.
  EXPECT_FALSE(stmt->column_int64(1).has_value());
  // 5000000000 is above the 32-bit maximum of 2147483647, so the read fails rather than dropping
  // the high bits. The 64-bit read of the same column succeeds.
  auto narrow = stmt->column_int32(2);
  ASSERT_FALSE(narrow.has_value());
  EXPECT_EQ(narrow.error().to_string(), "sqlite: integer 5000000000 out of range at index 2");
  EXPECT_EQ(*stmt->column_int64(2), 5000000000);
  EXPECT_FALSE(stmt->column_text(3).has_value());
  // For the optional form NULL is a valid answer: the read succeeds and the optional inside it is
  // empty.
  EXPECT_FALSE(stmt->column_optional_text(3)->has_value());
}

TEST_F(SchemaTest, BindingAMissingParameterIsAnError) {
  auto guard = lock_connection(db_);
  // The values after the SQL are bound in order from index 1. The statement has one placeholder,
  // so the second value has nowhere to go and prepare itself fails.
  auto stmt = prepare(guard.connection(), "SELECT ?1", 1, 2);
  ASSERT_FALSE(stmt.has_value());
  EXPECT_EQ(stmt.error().to_string(), "sqlite: invalid parameter index 2");
}

}  // namespace
}  // namespace velto::db
