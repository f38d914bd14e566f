/*
 * Brings a SQLite library file from its stored version to the newest one by running numbered SQL
 * scripts in order. The version counts the scripts already applied, so it is also the index of the
 * next one to run. A run refuses versions outside the known range, switches foreign keys off,
 * opens one transaction, notes the references already broken, runs the pending scripts, looks for
 * newly broken ones, stores the version and commits. Foreign keys come back on after the commit.
 */
#include "migrations/schema.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "velto/db/statement.hpp"

namespace velto::db {

namespace {

// songs_fts is an external-content index: it keeps the search terms and reads the column text from
// songs by rowid, so the three triggers must mirror each change. Removing an entry takes the
// special 'delete' insert with the exact old values, which is why songs_au deletes before it
// inserts. Marking a song through deleted_at is an UPDATE, so its entry stays in the index. CHECK
// (id = 1) holds live_state to a single row.
constexpr std::string_view kMigration1 = R"sql(CREATE TABLE workspace (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 200),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);

CREATE TABLE settings (
  key TEXT PRIMARY KEY,
  value_json TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);

CREATE TABLE songs (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspace(id),
  title TEXT NOT NULL CHECK (length(title) BETWEEN 1 AND 200),
  artist TEXT,
  lyrics TEXT NOT NULL CHECK (length(lyrics) <= 20000),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  dirty INTEGER NOT NULL DEFAULT 0,
  rev INTEGER NOT NULL DEFAULT 0
);

CREATE VIRTUAL TABLE songs_fts USING fts5(
  title, artist, lyrics,
  content='songs',
  content_rowid='rowid',
  tokenize='unicode61'
);

CREATE TRIGGER songs_ai AFTER INSERT ON songs BEGIN
  INSERT INTO songs_fts(rowid, title, artist, lyrics)
  VALUES (new.rowid, new.title, new.artist, new.lyrics);
END;

CREATE TRIGGER songs_ad AFTER DELETE ON songs BEGIN
  INSERT INTO songs_fts(songs_fts, rowid, title, artist, lyrics)
  VALUES ('delete', old.rowid, old.title, old.artist, old.lyrics);
END;

CREATE TRIGGER songs_au AFTER UPDATE ON songs BEGIN
  INSERT INTO songs_fts(songs_fts, rowid, title, artist, lyrics)
  VALUES ('delete', old.rowid, old.title, old.artist, old.lyrics);
  INSERT INTO songs_fts(rowid, title, artist, lyrics)
  VALUES (new.rowid, new.title, new.artist, new.lyrics);
END;

CREATE TABLE slide_groups (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspace(id),
  song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
  name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 40),
  color TEXT NOT NULL,
  kind TEXT,
  position INTEGER NOT NULL,
  start_slide INTEGER NOT NULL DEFAULT 0,
  slide_count INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  dirty INTEGER NOT NULL DEFAULT 0,
  rev INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX slide_groups_song ON slide_groups(song_id, position) WHERE deleted_at IS NULL;

CREATE TABLE arrangements (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspace(id),
  song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE,
  name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 80),
  is_default INTEGER NOT NULL DEFAULT 0,
  group_ids_json TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  dirty INTEGER NOT NULL DEFAULT 0,
  rev INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX arrangements_song ON arrangements(song_id) WHERE deleted_at IS NULL;

CREATE TABLE programs (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspace(id),
  title TEXT NOT NULL,
  scheduled_on TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  dirty INTEGER NOT NULL DEFAULT 0,
  rev INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE program_entries (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspace(id),
  program_id TEXT NOT NULL REFERENCES programs(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  song_id TEXT REFERENCES songs(id),
  arrangement_id TEXT REFERENCES arrangements(id) ON DELETE SET NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  dirty INTEGER NOT NULL DEFAULT 0,
  rev INTEGER NOT NULL DEFAULT 0,
  CHECK (song_id IS NOT NULL)
);

CREATE INDEX program_entries_order ON program_entries(program_id, position) WHERE deleted_at IS NULL;

CREATE TABLE live_state (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  program_id TEXT,
  entry_index INTEGER NOT NULL DEFAULT 0,
  slide_index INTEGER NOT NULL DEFAULT 0,
  next_entry_index INTEGER NOT NULL DEFAULT 0,
  next_slide_index INTEGER NOT NULL DEFAULT 0,
  blackout INTEGER NOT NULL DEFAULT 0,
  slide_cleared INTEGER NOT NULL DEFAULT 0,
  media_cleared INTEGER NOT NULL DEFAULT 0,
  seq INTEGER NOT NULL DEFAULT 0,
  updated_at INTEGER NOT NULL
);
)sql";

// Existing songs get NULL in the new column, which the CHECK lets through; a stored number must
// lie from 1 to 12, so 0 is refused.
constexpr std::string_view kMigration2 = R"sql(ALTER TABLE songs ADD COLUMN lines_per_slide INTEGER
  CHECK (lines_per_slide IS NULL OR lines_per_slide BETWEEN 1 AND 12);
)sql";

// The unique index covers only rows whose deleted_at is NULL, so a workspace can hold the same
// sha256 again once the earlier row is marked deleted. The new songs columns are NOT NULL, and
// SQLite adds such a column only with a non-NULL default, which existing rows then take.
constexpr std::string_view kMigration3 = R"sql(CREATE TABLE media_items (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspace(id),
  kind TEXT NOT NULL CHECK (kind IN ('image', 'video')),
  rel_path TEXT NOT NULL,
  sha256 TEXT NOT NULL,
  mime TEXT NOT NULL,
  bytes INTEGER NOT NULL CHECK (bytes >= 0),
  width INTEGER,
  height INTEGER,
  duration_ms INTEGER,
  thumb_rel_path TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
);

CREATE UNIQUE INDEX media_items_sha ON media_items(workspace_id, sha256) WHERE deleted_at IS NULL;
CREATE INDEX media_items_list ON media_items(workspace_id, created_at) WHERE deleted_at IS NULL;

ALTER TABLE songs ADD COLUMN bg_kind TEXT NOT NULL DEFAULT 'preset'
  CHECK (bg_kind IN ('preset', 'color', 'media'));
ALTER TABLE songs ADD COLUMN bg_ref TEXT NOT NULL DEFAULT 'void';
ALTER TABLE songs ADD COLUMN bg_dim INTEGER NOT NULL DEFAULT 0 CHECK (bg_dim BETWEEN 0 AND 80);
ALTER TABLE songs ADD COLUMN bg_blur INTEGER NOT NULL DEFAULT 0 CHECK (bg_blur BETWEEN 0 AND 24);
ALTER TABLE songs ADD COLUMN bg_fit TEXT NOT NULL DEFAULT 'cover' CHECK (bg_fit IN ('cover', 'contain'));

ALTER TABLE live_state ADD COLUMN background_override_json TEXT;
)sql";

constexpr std::string_view kMigration4 = R"sql(ALTER TABLE songs ADD COLUMN text_style_json TEXT;
ALTER TABLE live_state ADD COLUMN text_override_json TEXT;
)sql";

// Names are unique per workspace among rows whose deleted_at is NULL, so the name of a theme
// marked deleted can be used again.
constexpr std::string_view kMigration5 = R"sql(CREATE TABLE stage_themes (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspace(id),
  name TEXT NOT NULL,
  background_json TEXT NOT NULL,
  text_style_json TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
);

CREATE UNIQUE INDEX stage_themes_name ON stage_themes(workspace_id, name) WHERE deleted_at IS NULL;
CREATE INDEX stage_themes_list ON stage_themes(workspace_id, created_at) WHERE deleted_at IS NULL;
)sql";

// The key allows one background per song and slide index. song_id has no REFERENCES clause, so
// deleting a song row does not cascade here, and the runner's foreign key check does not look at
// these rows. With IF NOT EXISTS a table already there is kept as it is, without a comparison of
// columns.
constexpr std::string_view kMigration6 = R"sql(CREATE TABLE IF NOT EXISTS slide_backgrounds (
  song_id TEXT NOT NULL,
  slide_index INTEGER NOT NULL,
  background_json TEXT NOT NULL,
  PRIMARY KEY (song_id, slide_index)
);
)sql";

// Same key as slide_backgrounds and also without a foreign key, so deleting a song row leaves its
// scenes in place.
constexpr std::string_view kMigration7 = R"sql(CREATE TABLE IF NOT EXISTS slide_scenes (
  song_id TEXT NOT NULL,
  slide_index INTEGER NOT NULL,
  scene_json TEXT NOT NULL,
  PRIMARY KEY (song_id, slide_index)
);
)sql";

// WITHOUT ROWID stores the verses in primary key order, so one chapter of a translation is a
// contiguous range. bible_fts holds its own copy of the text and no trigger links it to
// bible_verses: a writer has to fill both, and the cascade from bible_translations clears only
// bible_verses. The UNINDEXED columns can be read from a search hit but are not searched
// themselves.
constexpr std::string_view kMigration8 = R"sql(-- 0008_bible.sql
CREATE TABLE IF NOT EXISTS bible_translations (
  abbr TEXT PRIMARY KEY,
  label TEXT NOT NULL,
  language TEXT NOT NULL,
  credits TEXT,
  licence TEXT NOT NULL,
  bundled INTEGER NOT NULL DEFAULT 1,
  enabled INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE IF NOT EXISTS bible_books (
  slug TEXT PRIMARY KEY,
  ord INTEGER NOT NULL,
  category TEXT NOT NULL,
  name TEXT NOT NULL,
  names_json TEXT NOT NULL,
  chapters INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS bible_verses (
  translation TEXT NOT NULL REFERENCES bible_translations(abbr) ON DELETE CASCADE,
  book TEXT NOT NULL,
  chapter INTEGER NOT NULL,
  verse INTEGER NOT NULL,
  text TEXT NOT NULL,
  PRIMARY KEY (translation, book, chapter, verse)
) WITHOUT ROWID;

CREATE VIRTUAL TABLE IF NOT EXISTS bible_fts USING fts5(
  text,
  translation UNINDEXED,
  book UNINDEXED,
  chapter UNINDEXED,
  verse UNINDEXED,
  tokenize='unicode61 remove_diacritics 2'
);
)sql";

constexpr std::string_view kMigration9 = R"sql(ALTER TABLE live_state ADD COLUMN live_entry_id TEXT;
ALTER TABLE live_state ADD COLUMN next_entry_id TEXT;
)sql";

// Media items of kind 'audio': SQLite cannot widen a CHECK in place, so the table is rebuilt
// (every row copied with its rowid, then the old table dropped and the new one renamed) and its
// indexes made again. The runner turns foreign keys off around the run and checks them before it
// commits, so the drop and the rename touch no other table.
constexpr std::string_view kMigration10 = R"sql(CREATE TABLE media_items_rebuilt (
  id TEXT PRIMARY KEY,
  workspace_id TEXT NOT NULL REFERENCES workspace(id),
  kind TEXT NOT NULL CHECK (kind IN ('image', 'video', 'audio')),
  rel_path TEXT NOT NULL,
  sha256 TEXT NOT NULL,
  mime TEXT NOT NULL,
  bytes INTEGER NOT NULL CHECK (bytes >= 0),
  width INTEGER,
  height INTEGER,
  duration_ms INTEGER,
  thumb_rel_path TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
);

INSERT INTO media_items_rebuilt (rowid, id, workspace_id, kind, rel_path, sha256, mime, bytes,
  width, height, duration_ms, thumb_rel_path, created_at, updated_at, deleted_at)
SELECT rowid, id, workspace_id, kind, rel_path, sha256, mime, bytes,
  width, height, duration_ms, thumb_rel_path, created_at, updated_at, deleted_at
FROM media_items ORDER BY rowid;

DROP TABLE media_items;
ALTER TABLE media_items_rebuilt RENAME TO media_items;

CREATE UNIQUE INDEX media_items_sha ON media_items(workspace_id, sha256) WHERE deleted_at IS NULL;
CREATE INDEX media_items_list ON media_items(workspace_id, created_at) WHERE deleted_at IS NULL;
)sql";

// Position is the version: element 0 is migration 1. A file at version N does not run the first N
// elements again, so a change to an old script reaches only files that have not passed it. A new
// script goes last, with kSchemaVersion raised by one; too many entries do not compile, and too
// few leave empty views at the end.
constexpr std::array<std::string_view, kSchemaVersion> kScripts = {
    kMigration1, kMigration2, kMigration3, kMigration4, kMigration5,
    kMigration6, kMigration7, kMigration8, kMigration9, kMigration10,
};

constexpr std::string_view kQueryFailed = "migration query failed: ";

// Wraps a failure as a Migration error. A script is quoted with its whole SQL text, as in
// "migration query failed: 'ALTER ...': no such table"; an empty script leaves the quoted part
// out. It takes error.message rather than to_string(), so no "sqlite: " prefix ends up in the
// middle.
DbError query_failed(std::string_view script, const DbError& error) {
  std::string message(kQueryFailed);
  if (!script.empty()) {
    message += '\'';
    message += script;
    message += "': ";
  }
  message += error.message;
  return DbError::migration(std::move(message));
}

// SQLite gives 0 for a file whose version was never set, so a new file starts with the first
// script. The value is a signed 32-bit number in the file header, so the narrowing to int loses
// nothing.
DbResult<int> read_user_version(sqlite3* connection) {
  VELTO_TRY(Statement stmt, Statement::prepare(connection, "PRAGMA user_version"));
  VELTO_TRY(const bool row, stmt.step());
  if (!row) return 0;
  VELTO_TRY(const std::int64_t version, stmt.column_int64(0));
  return static_cast<int>(version);
}

// The refusals of a stored version this build cannot migrate; nothing is written for them.
DbResult<void> refuse_unknown_version(int version, int latest) {
  // A negative version would become a huge index into the scripts once cast to size_t.
  if (version < 0) {
    return unexpected(
        DbError::migration("invalid user version received: " + std::to_string(version)));
  }
  // Equal is allowed and means nothing is pending: with latest 10, version 10 passes and 11 is
  // refused.
  if (version > latest) {
    return unexpected(
        DbError::migration("migration definition error: Attempt to migrate a database with a "
                           "migration number that is too high"));
  }
  return {};
}

// The rows that refer to a missing parent row, one text each, sorted (a row may appear more than
// once: once per broken reference).
DbResult<std::vector<std::string>> foreign_key_violations(sqlite3* connection) {
  // Each result row holds the child table, its rowid, the parent table and the number of the
  // foreign key. The last is not read, so two broken keys of one row with the same parent give the
  // same text.
  VELTO_TRY(Statement stmt, Statement::prepare(connection, "PRAGMA foreign_key_check"));
  std::vector<std::string> out;
  for (;;) {
    VELTO_TRY(const bool row, stmt.step());
    if (!row) break;
    VELTO_TRY(const std::string table, stmt.column_text(0));
    std::string rowid = "?";  // a table without rowid names none
    if (!stmt.is_null(1)) {
      VELTO_TRY(const std::int64_t id, stmt.column_int64(1));
      rowid = std::to_string(id);
    }
    VELTO_TRY(const std::string parent, stmt.column_text(2));
    out.push_back(table + " row " + rowid + " refers to a missing " + parent + " row");
  }
  // std::set_difference, which later compares two of these lists, needs both of them sorted.
  std::sort(out.begin(), out.end());
  return out;
}

// The first violation of `after` that `before` does not hold (as many times), if any.
std::optional<std::string> first_new_violation(const std::vector<std::string>& before,
                                               const std::vector<std::string>& after) {
  std::vector<std::string> added;
  // Duplicates are counted: if a text stands once in before and twice in after, one copy lands in
  // added. A plain lookup would miss the second broken reference.
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(added));
  if (added.empty()) return std::nullopt;
  return added.front();
}

// Foreign keys off for as long as it lives, when they were on; back on when it goes.
class ForeignKeysOff {
 public:
  static DbResult<ForeignKeysOff> turn_off(sqlite3* connection) {
    VELTO_TRY(Statement stmt, Statement::prepare(connection, "PRAGMA foreign_keys"));
    VELTO_TRY(const bool row, stmt.step());
    std::int64_t on = 0;
    if (row) {
      VELTO_TRY(on, stmt.column_int64(0));
    }
    // Already off: a guard without a connection does nothing at the end, so the setting stays as
    // the caller had it.
    if (on == 0) return ForeignKeysOff(nullptr);
    VELTO_TRY_VOID(execute_batch(connection, "PRAGMA foreign_keys = OFF"));
    return ForeignKeysOff(connection);
  }
  // Empties the source, so only the guard that took the connection switches the keys back on, and
  // not the temporaries it was moved from.
  ForeignKeysOff(ForeignKeysOff&& other) noexcept
      : connection_(std::exchange(other.connection_, nullptr)) {}
  ForeignKeysOff(const ForeignKeysOff&) = delete;
  ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;
  ForeignKeysOff& operator=(ForeignKeysOff&&) = delete;
  // Outside any transaction: the setting does not change inside one.
  DbResult<void> restore() {
    if (connection_ == nullptr) return {};
    VELTO_TRY_VOID(execute_batch(connection_, "PRAGMA foreign_keys = ON"));
    connection_ = nullptr;
    return {};
  }
  // After a failure, which ends the open anyway.
  ~ForeignKeysOff() { (void)restore(); }

 private:
  explicit ForeignKeysOff(sqlite3* connection) : connection_(connection) {}
  // Not owned; it must stay open until the guard is gone. Null means there is nothing to restore.
  sqlite3* connection_;
};

}  // namespace

const std::array<std::string_view, kSchemaVersion>& migration_scripts() { return kScripts; }

// A read error goes back as it came, while run_migration_scripts wraps the same error as a
// Migration error.
DbResult<void> check_schema_version(sqlite3* connection) {
  VELTO_TRY(const int version, read_user_version(connection));
  return refuse_unknown_version(version, kSchemaVersion);
}

DbResult<void> run_migrations(sqlite3* connection) {
  return run_migration_scripts(connection, kScripts);
}

// The pending scripts and the new version are committed together, so a file is not left between
// two versions. Most results are checked with an if instead of VELTO_TRY because their error has
// to pass through query_failed first.
DbResult<void> run_migration_scripts(sqlite3* connection,
                                     std::span<const std::string_view> scripts) {
  const int latest = static_cast<int>(scripts.size());
  auto version = read_user_version(connection);
  if (!version) return unexpected(query_failed({}, version.error()));
  VELTO_TRY_VOID(refuse_unknown_version(*version, latest));
  if (*version == latest) return {};

  // A script that rebuilds a table drops it; with foreign keys on, that would act on the rows
  // that refer to it. They are off for the run (the setting cannot change inside a transaction)
  // and checked before the commit instead.
  auto keys = ForeignKeysOff::turn_off(connection);
  if (!keys) return unexpected(query_failed({}, keys.error()));
  // Declared after keys, so on an early return it is destroyed first and the guard restores the
  // setting with tx already gone.
  auto tx = Transaction::begin(connection);
  if (!tx) return unexpected(query_failed({}, tx.error()));
  // Taken inside the transaction, so it describes the very state the first pending script starts
  // from.
  auto before = foreign_key_violations(connection);
  if (!before) return unexpected(query_failed({}, before.error()));
  // From version 7 with ten scripts this runs elements 7, 8 and 9, which are migrations 8, 9 and
  // 10.
  for (int n = *version; n < latest; ++n) {
    const std::string_view script = scripts[static_cast<std::size_t>(n)];
    if (auto applied = execute_batch(connection, script); !applied) {
      // Also undoes the scripts that ran earlier in this run: a failure in migration 9 of a run
      // from version 7 leaves the file at 7.
      tx->rollback();
      return unexpected(query_failed(script, applied.error()));
    }
  }
  // Checked once, after the last script, so a script may leave references broken that a later one
  // mends.
  auto after = foreign_key_violations(connection);
  if (!after) {
    tx->rollback();
    return unexpected(query_failed({}, after.error()));
  }
  // Rows that already referred to nothing (written while foreign keys were off) stay as they
  // were; a migration must not add any.
  if (auto broken = first_new_violation(*before, *after)) {
    tx->rollback();
    return unexpected(
        DbError::migration(std::string(kQueryFailed) + "foreign key check failed: " + *broken));
  }
  if (auto set = execute_batch(connection, "PRAGMA user_version = " + std::to_string(latest));
      !set) {
    tx->rollback();
    return unexpected(query_failed({}, set.error()));
  }
  if (auto committed = tx->commit(); !committed)
    return unexpected(query_failed({}, committed.error()));
  if (auto restored = keys->restore(); !restored)
    return unexpected(query_failed({}, restored.error()));
  return {};
}

}  // namespace velto::db
