// A small library for the presentation tests: a real SQLite library database
// in a temporary folder, with helpers that store songs, arrangements, slide
// backgrounds and scenes, media items and programs through libs/db (and plain
// SQL where the library has no writer, for example a slide's own background),
// and a counter of the SQL statements run on the connection.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "velto/core/background.hpp"
#include "velto/db/database.hpp"
#include "velto/db/look_json.hpp"
#include "velto/db/repo/arrangements.hpp"
#include "velto/db/repo/media.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/song_looks.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/repo/workspace.hpp"
#include "velto/db/statement.hpp"

namespace velto::app::testing {

// Unwraps a result or ends the test program. The failure is recorded first so that the message
// names the error, then abort stops the process, because there is no value to hand back.
template <class R>
auto ok(R result) {
  if (!result) {
    // Text errors print directly; other error types must offer to_string().
    if constexpr (std::is_same_v<typename R::error_type, std::string>) {
      ADD_FAILURE() << "unexpected error: " << result.error();
    } else {
      ADD_FAILURE() << "unexpected error: " << result.error().to_string();
    }
    std::abort();
  }
  // For a result without a value this return is dropped at compile time, and the function's
  // deduced return type becomes void.
  if constexpr (!std::is_void_v<typename R::value_type>) return std::move(result).value();
}

// Owns one temporary folder and the library database in it. Its helpers pass database results
// through ok, so a failed setup step aborts instead of leaving a test running on half-built data.
// Copying is disabled because each copy's destructor would delete the same folder.
class FixtureLibrary {
 public:
  FixtureLibrary() {
    std::random_device rd;
    // Two random numbers in the name keep fixtures apart, including those of test processes
    // running side by side.
    dir_ = std::filesystem::temp_directory_path() /
           ("velto-presentation-" + std::to_string(rd()) + std::to_string(rd()));
    db = ok(db::open_library_database(dir_ / "velto.db"));
    workspace_id = ok(db::ensure_workspace(db)).id;
  }
  ~FixtureLibrary() {
    // Members are destroyed only after this body has run, so the handle is let go here, before the
    // database files are deleted.
    db = db::Database();
    std::error_code ec;
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
  }
  FixtureLibrary(const FixtureLibrary&) = delete;
  FixtureLibrary& operator=(const FixtureLibrary&) = delete;

  std::string add_song(const std::string& title, std::optional<std::string> artist,
                       const std::string& lyrics, std::size_t lines = 2) {
    return ok(db::create_song(db, workspace_id, title, artist, lyrics, lines, std::nullopt)).id;
  }

  // Gives the song's stored groups (in position order) the ids `ids`, also in
  // its default arrangement.
  void rename_groups(const std::string& song_id, const std::vector<std::string>& ids) {
    // Read before anything changes, because the updates below find each group by its old id.
    const auto slides = ok(db::load_song_slides(db, song_id, std::nullopt));
    // A wrong number of ids fails the test and returns before any row is touched.
    ASSERT_EQ(slides.groups.size(), ids.size());
    auto guard = db::lock_connection(db);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      ok(db::execute(guard.connection(), "UPDATE slide_groups SET id = ?1 WHERE id = ?2", ids[i],
                     slides.groups[i].id));
    }
    // Builds the list by hand, so {"a", "b"} becomes ["a","b"]. Ids are not escaped and must not
    // contain quotes or backslashes.
    std::string json = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) json += (i ? ",\"" : "\"") + ids[i] + "\"";
    json += "]";
    // The arrangement refers to groups by id and would otherwise still name the old ones.
    ok(db::execute(guard.connection(), "UPDATE arrangements SET group_ids_json = ?1 WHERE id = ?2",
                   json, slides.arrangement_id));
  }

  std::string add_arrangement(const std::string& song_id,
                              const std::vector<std::string>& group_ids) {
    auto guard = db::lock_connection(db);
    auto tx = ok(db::Transaction::begin(guard.connection()));
    // The counter makes the names "Custom 1", "Custom 2" and so on, distinct within one fixture.
    std::string id = ok(db::insert_arrangement(tx, workspace_id, song_id,
                                               "Custom " + std::to_string(++arrangements_), false,
                                               group_ids, db::now_millis()));
    ok(tx.commit());
    return id;
  }

  void set_slide_background(const std::string& song_id, std::uint64_t k,
                            const core::SongBackground& background) {
    set_slide_background_json(song_id, k, db::serialize_song_background(background));
  }
  // Stores the text as given, so a test can also supply JSON that the serialiser wouldn't write. A
  // row already there for the same key is replaced. The index is cast because SQLite integers are
  // signed.
  void set_slide_background_json(const std::string& song_id, std::uint64_t k,
                                 const std::string& json) {
    auto guard = db::lock_connection(db);
    ok(db::execute(
        guard.connection(),
        "INSERT OR REPLACE INTO slide_backgrounds (song_id, slide_index, background_json) "
        "VALUES (?1, ?2, ?3)",
        song_id, static_cast<std::int64_t>(k), json));
  }
  void set_scene(const std::string& song_id, std::uint64_t k, const std::string& json) {
    ok(db::upsert_slide_scene(db, song_id, k, json));
  }
  void set_song_background(const std::string& song_id, const core::SongBackground& background) {
    ok(db::set_song_background(db, song_id, background));
  }

  // Adds only the database row; no file is written under the path made from `sha`. Any kind other
  // than "image" gets the video type.
  std::string add_media(const std::string& kind, const std::string& sha) {
    return ok(db::insert_media_item(db, workspace_id, kind, "ab/" + sha, sha,
                                    kind == "image" ? "image/png" : "video/mp4", 100))
        .id;
  }

  std::string add_program(const std::string& title, const std::vector<std::string>& song_ids) {
    std::string id = ok(db::create_program(db, workspace_id, title)).id;
    // Entries are added in list order, and an id given twice makes two entries.
    for (const auto& song : song_ids) add_entry(id, song);
    return id;
  }
  std::string add_entry(const std::string& program_id, const std::string& song_id,
                        const std::optional<std::string>& arrangement_id = std::nullopt) {
    return ok(db::add_program_entry(db, program_id, workspace_id, song_id, arrangement_id)).id;
  }

  // Raw SQL on the connection, for states the repositories never produce.
  void exec(const std::string& sql) {
    auto guard = db::lock_connection(db);
    ok(db::execute_batch(guard.connection(), sql));
  }

  db::Database db;
  std::string workspace_id;

 private:
  std::filesystem::path dir_;
  int arrangements_ = 0;
};

// Counts the SQL statements started on the library's connection while alive
// (trigger sub-programs not counted).
class StatementCounter {
 public:
  // SQLite keeps one trace callback per connection, so a second counter on the same library would
  // take over from the first, and destroying either would stop the tracing. The callback holds a
  // raw pointer to this object, which is why it can't be copied.
  explicit StatementCounter(const db::Database& db) : db_(db) {
    auto guard = db::lock_connection(db_);
    sqlite3_trace_v2(guard.connection(), SQLITE_TRACE_STMT, &StatementCounter::on_trace, this);
  }
  ~StatementCounter() {
    // Tracing is switched off under the lock, before the object that the callback points to
    // disappears.
    auto guard = db::lock_connection(db_);
    sqlite3_trace_v2(guard.connection(), 0, nullptr, nullptr);
  }
  StatementCounter(const StatementCounter&) = delete;
  StatementCounter& operator=(const StatementCounter&) = delete;

  std::size_t count() const { return count_; }
  const std::vector<std::string>& statements() const { return statements_; }
  void reset() {
    count_ = 0;
    statements_.clear();
  }

 private:
  static int on_trace(unsigned, void* self, void* stmt, void* text) {
    auto* counter = static_cast<StatementCounter*>(self);
    const char* sql = static_cast<const char*>(text);
    // For a trigger's sub-program SQLite passes a text starting with "--" instead of the
    // statement's SQL, and those calls are skipped.
    if (sql && sql[0] == '-' && sql[1] == '-') return 0;
    ++counter->count_;
    // This is the SQL as prepared, with placeholders such as ?1 left in, so repeated runs with
    // different values give equal texts. The string is copied because SQLite's own text lasts only
    // as long as the statement.
    counter->statements_.emplace_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
    return 0;
  }

  // A handle of its own, through which the destructor reaches the connection again.
  db::Database db_;
  std::size_t count_ = 0;
  std::vector<std::string> statements_;
};

}  // namespace velto::app::testing
