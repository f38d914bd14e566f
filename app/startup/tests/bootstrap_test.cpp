// First-run seeding against real library databases in temporary folders.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log_capture.hpp"
#include "test_home.hpp"
#include "velto/app/startup/bootstrap.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/repo/workspace.hpp"
#include "velto/db/statement.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

using testing::count_rows;
using testing::TempDir;

// The messages written on the seeding log target while it lives.
struct SeedLog : testing::LogCapture {
  // The pattern "%v" keeps only the message text, so tests can compare whole lines without a level
  // or target in front.
  SeedLog() : LogCapture({"velto_lib::bootstrap"}, "%v") {}
};

// Returns void because ASSERT_TRUE needs that. A failed batch ends only this helper, and the
// calling test runs on with the failure recorded. The connection stays locked until the guard goes
// at the end of the call.
void exec(const db::Database& db, const std::string& sql) {
  auto guard = db::lock_connection(db);
  auto r = db::execute_batch(guard.connection(), sql);
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
}

// The defaulted comparison covers all six counts, so one extra row in a single table makes two
// snapshots differ.
struct RowCounts {
  std::int64_t workspaces, songs, groups, arrangements, programs, entries;
  friend bool operator==(const RowCounts&, const RowCounts&) = default;
};

// The values fill RowCounts by position, so the queries must keep the order of its fields. None of
// them filters on deleted_at, so rows that are only marked as deleted count too.
RowCounts row_counts(const db::Database& db) {
  return {count_rows(db, "SELECT COUNT(*) FROM workspace"),
          count_rows(db, "SELECT COUNT(*) FROM songs"),
          count_rows(db, "SELECT COUNT(*) FROM slide_groups"),
          count_rows(db, "SELECT COUNT(*) FROM arrangements"),
          count_rows(db, "SELECT COUNT(*) FROM programs"),
          count_rows(db, "SELECT COUNT(*) FROM program_entries")};
}

// Gives each test an empty library in its own folder. Members are destroyed in reverse order, so
// db_ goes before dir_ and the database is let go before its folder; keep them declared in this
// order.
class SeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a database that
    // did not open.
    auto opened = db::open_library_database(dir_.path() / "velto.db");
    ASSERT_TRUE(opened.has_value()) << opened.error().to_string();
    db_ = std::move(*opened);
  }

  // Uses EXPECT rather than ASSERT because it returns a value. If seeding fails, the caller gets a
  // default SeededLibrary and continues, with the failure already recorded.
  SeededLibrary seed() {
    auto r = seed_first_run_data(db_);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
    return r ? *r : SeededLibrary{};
  }

  TempDir dir_;
  db::Database db_;
};

// Pins the exact text of the sample. 17 line feeds separate 18 lines because the last line has
// none after it.
TEST(SampleSong, LyricsAre352BytesIn18LinesWithoutFinalLineFeed) {
  EXPECT_EQ(kSampleSongLyrics.size(), 352u);
  EXPECT_EQ(std::count(kSampleSongLyrics.begin(), kSampleSongLyrics.end(), '\n'), 17);
  EXPECT_NE(kSampleSongLyrics.back(), '\n');
  EXPECT_EQ(kSampleSongArtist.size(), 11u);
  // The cast matters where char is signed: a byte such as 0xC3 would then be negative and pass the
  // comparison. With ASCII alone, the byte counts above are character counts as well.
  EXPECT_TRUE(std::all_of(kSampleSongLyrics.begin(), kSampleSongLyrics.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST_F(SeedTest, FreshLibraryGetsWorkspaceSampleSongAndSundayServiceWithTheSong) {
  SeedLog log;
  SeededLibrary seeded = seed();

  // Called after seeding, this returns the workspace that seeding made, which is how the two ids
  // can be compared.
  auto workspace = db::ensure_workspace(db_);
  ASSERT_TRUE(workspace.has_value());
  EXPECT_EQ(workspace->name, "Local Library");
  EXPECT_EQ(seeded.workspace_id, workspace->id);

  auto songs = db::list_songs(db_, seeded.workspace_id);
  ASSERT_TRUE(songs.has_value());
  ASSERT_EQ(songs->size(), 1u);
  EXPECT_EQ((*songs)[0].title, "Amazing Grace");
  EXPECT_EQ((*songs)[0].artist, std::optional<std::string>("John Newton"));
  EXPECT_EQ((*songs)[0].lyrics, kSampleSongLyrics);
  EXPECT_EQ((*songs)[0].lines_per_slide, std::nullopt);
  // Three live groups in total, and three among the expected names below, together mean that no
  // live group has another name.
  EXPECT_EQ(count_rows(db_, "SELECT COUNT(*) FROM slide_groups WHERE deleted_at IS NULL"), 3);
  EXPECT_EQ(count_rows(db_,
                       "SELECT COUNT(*) FROM slide_groups WHERE name IN "
                       "('Verse 1', 'Verse 2', 'Chorus') AND deleted_at IS NULL"),
            3);

  auto program = db::load_program(db_, seeded.program_id);
  ASSERT_TRUE(program.has_value());
  EXPECT_EQ(program->program.title, "Sunday Service");
  ASSERT_EQ(program->entries.size(), 1u);
  EXPECT_EQ(program->entries[0].song_id, (*songs)[0].id);
  EXPECT_EQ(program->entries[0].arrangement_id, std::nullopt);
  auto current = db::get_setting(db_, db::kSettingCurrentProgramId);
  ASSERT_TRUE(current.has_value());
  // The type is asserted first because as_string is only meaningful on a string value.
  ASSERT_TRUE(current->is_string());
  EXPECT_EQ(current->as_string(), seeded.program_id);

  // The whole log is compared, so a missing, extra or reordered step fails. The has_songs=false
  // and entry_count=0 values describe what was found before the step that then fills the gap: the
  // entry is counted first and added afterwards.
  const std::vector<std::string> expected = {
      "seed_workspace_begin",    "seed_workspace_done workspace_id=" + seeded.workspace_id,
      "seed_settings_begin",     "seed_settings_done max_lines_per_slide=2",
      "seed_songs_list_begin",   "seed_songs_list_done has_songs=false",
      "seed_song_create_begin",  "seed_song_create_done",
      "seed_program_begin",      "seed_program_done program_id=" + seeded.program_id,
      "seed_entries_load_begin", "seed_entries_load_done entry_count=0",
      "seed_entry_add_begin",    "seed_entry_add_done",
      "seed_complete",
  };
  EXPECT_EQ(log.lines(), expected);
}

// Seeding has to be repeatable: a second run must return the same ids and leave all row counts as
// they were.
TEST_F(SeedTest, SecondRunCreatesNothingAndLogsOneSongAndOneEntry) {
  SeededLibrary first = seed();
  RowCounts before = row_counts(db_);

  // Created after the first run so that it holds the messages of the second run only; otherwise
  // the checks for absent messages below would fail.
  SeedLog log;
  SeededLibrary second = seed();
  EXPECT_EQ(second.workspace_id, first.workspace_id);
  EXPECT_EQ(second.program_id, first.program_id);
  EXPECT_EQ(row_counts(db_), before);
  EXPECT_TRUE(log.contains("seed_songs_list_done has_songs=true"));
  EXPECT_TRUE(log.contains("seed_entries_load_done entry_count=1"));
  EXPECT_FALSE(log.contains("seed_song_create_begin"));
  EXPECT_FALSE(log.contains("seed_entry_add_begin"));
  EXPECT_TRUE(log.contains("seed_complete"));
}

TEST_F(SeedTest, LibraryWithSongsGetsNoSampleAndItsFirstTitleBecomesTheEntry) {
  auto workspace = db::ensure_workspace(db_);
  ASSERT_TRUE(workspace.has_value());
  // The titles tell the possible orders apart. Creation order would put "zion" first and plain
  // byte order "Bright Morning", since capitals sort before small letters; only an order that
  // ignores case starts with "abide with me".
  for (const char* title : {"zion", "Bright Morning", "abide with me"}) {
    auto song = db::create_song(db_, workspace->id, title, std::nullopt, "[Verse 1]\nOne line", 2,
                                std::nullopt);
    ASSERT_TRUE(song.has_value()) << song.error().to_string();
  }
  SeedLog log;
  SeededLibrary seeded = seed();
  EXPECT_FALSE(log.contains("seed_song_create_begin"));
  EXPECT_TRUE(log.contains("seed_songs_list_done has_songs=true"));
  auto program = db::load_program(db_, seeded.program_id);
  ASSERT_TRUE(program.has_value());
  ASSERT_EQ(program->entries.size(), 1u);
  EXPECT_EQ(program->entries[0].song_title, "abide with me");
  EXPECT_EQ(count_rows(db_, "SELECT COUNT(*) FROM songs WHERE title = 'Amazing Grace'"), 0);
}

// Having songs means having live ones: once the only song is deleted, seeding treats the library
// as it would a new one.
TEST_F(SeedTest, LibraryWhoseSongsWereAllDeletedGetsTheSampleAgain) {
  SeededLibrary first = seed();
  auto songs = db::list_songs(db_, first.workspace_id);
  ASSERT_TRUE(songs.has_value());
  ASSERT_TRUE(db::delete_song(db_, (*songs)[0].id).has_value());

  SeedLog log;
  SeededLibrary second = seed();
  EXPECT_TRUE(log.contains("seed_songs_list_done has_songs=false"));
  EXPECT_TRUE(log.contains("seed_song_create_done"));
  auto again = db::list_songs(db_, second.workspace_id);
  ASSERT_TRUE(again.has_value());
  ASSERT_EQ(again->size(), 1u);
  // A different id shows that a new song was created and the deleted one was not brought back.
  EXPECT_NE((*again)[0].id, (*songs)[0].id);
  // The deleted song's entry went with it; the program gets the new sample as its entry.
  auto program = db::load_program(db_, second.program_id);
  ASSERT_TRUE(program.has_value());
  ASSERT_EQ(program->entries.size(), 1u);
  EXPECT_EQ(program->entries[0].song_id, (*again)[0].id);
}

// The song still exists here and only the program's entry is gone, so seeding must add an entry
// without creating another sample.
TEST_F(SeedTest, EmptiedCurrentProgramGetsTheFirstSongAgain) {
  SeededLibrary first = seed();
  auto program = db::load_program(db_, first.program_id);
  ASSERT_TRUE(program.has_value());
  ASSERT_EQ(program->entries.size(), 1u);
  ASSERT_TRUE(db::remove_program_entry(db_, program->entries[0].id).has_value());

  SeedLog log;
  seed();
  EXPECT_TRUE(log.contains("seed_entries_load_done entry_count=0"));
  EXPECT_TRUE(log.contains("seed_entry_add_done"));
  EXPECT_FALSE(log.contains("seed_song_create_begin"));
  // Loaded through the id from the first run, which shows that the same program was refilled and
  // not replaced by a new one.
  auto reloaded = db::load_program(db_, first.program_id);
  ASSERT_TRUE(reloaded.has_value());
  ASSERT_EQ(reloaded->entries.size(), 1u);
}

// Seeding reads the line limit before it creates the sample, so a value stored beforehand decides
// how the slides are cut.
TEST_F(SeedTest, SampleSlidesAreCutWithTheSettingInForce) {
  ASSERT_TRUE(db::set_setting(db_, db::kSettingMaxLinesPerSlide, json::Value(std::uint64_t{1}))
                  .has_value());
  SeedLog log;
  SeededLibrary seeded = seed();
  EXPECT_TRUE(log.contains("seed_settings_done max_lines_per_slide=1"));
  auto program = db::load_program(db_, seeded.program_id);
  ASSERT_TRUE(program.has_value());
  ASSERT_EQ(program->entries.size(), 1u);
  EXPECT_EQ(program->entries[0].slide_count, 11u);  // one slide per text line: 4 + 4 + 3

  // A second library without the stored setting falls back to the default of 2. Its 4 + 4 + 3
  // lines then need at least 2 + 2 + 2 = 6 slides; the check asks only for fewer than 11.
  TempDir other;
  auto fresh = db::open_library_database(other.path() / "velto.db");
  ASSERT_TRUE(fresh.has_value());
  auto two = seed_first_run_data(*fresh);
  ASSERT_TRUE(two.has_value());
  auto program2 = db::load_program(*fresh, two->program_id);
  ASSERT_TRUE(program2.has_value());
  ASSERT_EQ(program2->entries.size(), 1u);
  EXPECT_LT(program2->entries[0].slide_count, 11u);
}

// With a live current program, seeding must not add "Sunday Service" beside it, hence the count of
// one.
TEST_F(SeedTest, CurrentProgramSettingIsKeptWhenItNamesALiveProgram) {
  auto workspace = db::ensure_workspace(db_);
  ASSERT_TRUE(workspace.has_value());
  auto rehearsal = db::create_program_and_make_current(db_, workspace->id, "Rehearsal");
  ASSERT_TRUE(rehearsal.has_value());
  SeededLibrary seeded = seed();
  EXPECT_EQ(seeded.program_id, rehearsal->id);
  EXPECT_EQ(count_rows(db_, "SELECT COUNT(*) FROM programs"), 1);
}

// The setting names no live program while a live "Sunday Service" exists: seeding adopts that
// program as the current one instead of failing on the title.
TEST_F(SeedTest, SundayServiceTitleClashAdoptsTheExistingProgram) {
  auto workspace = db::ensure_workspace(db_);
  ASSERT_TRUE(workspace.has_value());
  // The title is in small letters on purpose: the clash must be found regardless of case, or a
  // second program would be created and the count would be 2.
  auto existing = db::create_program(db_, workspace->id, "sunday service");
  ASSERT_TRUE(existing.has_value());
  ASSERT_TRUE(db::set_setting(db_, db::kSettingCurrentProgramId, json::Value("no-such-program"))
                  .has_value());

  SeededLibrary seeded = seed();
  EXPECT_EQ(seeded.program_id, existing->id);
  EXPECT_EQ(count_rows(db_, "SELECT COUNT(*) FROM programs"), 1);
  // The setting must be rewritten as well, replacing the id that names no program.
  auto current = db::get_setting(db_, db::kSettingCurrentProgramId);
  ASSERT_TRUE(current.has_value());
  ASSERT_TRUE(current->is_string());
  EXPECT_EQ(current->as_string(), existing->id);
}

TEST_F(SeedTest, RepositoryFailureEndsSeedingWithTheFullErrorText) {
  // The tables are dropped in steps so that listing songs is the first query to fail, after the
  // workspace and settings steps have passed.
  exec(db_, "DROP TABLE songs_fts; DROP TABLE arrangements; DROP TABLE program_entries;");
  // With foreign keys on, SQLite deletes a table's rows before dropping it, and that can fail on
  // references from other tables.
  exec(db_, "PRAGMA foreign_keys = OFF; DROP TABLE slide_groups; DROP TABLE songs;");
  SeedLog log;
  // Calls the function directly because the fixture's seed() records a failure whenever seeding
  // returns an error.
  auto r = seed_first_run_data(db_);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "sqlite: no such table: songs");
  EXPECT_TRUE(log.contains("seed_songs_list_begin"));
  EXPECT_FALSE(log.contains("seed_songs_list_done has_songs=false"));
  // The workspace written before the failure stays.
  EXPECT_EQ(count_rows(db_, "SELECT COUNT(*) FROM workspace"), 1);
}

// The text is the kind, a colon and the message. The two numbers given to the sqlite error do not
// appear in it.
TEST(BootstrapDbErrorMessage, KeepsThePrefixOfEveryKind) {
  EXPECT_EQ(bootstrap_db_error_message(
                db::DbError::validation("a program with this name already exists")),
            "validation: a program with this name already exists");
  EXPECT_EQ(bootstrap_db_error_message(db::DbError::not_found("song")), "not found: song");
  EXPECT_EQ(bootstrap_db_error_message(db::DbError::sqlite("disk I/O error", 10, 10)),
            "sqlite: disk I/O error");
  EXPECT_EQ(bootstrap_db_error_message(db::DbError::internal("database lock poisoned")),
            "internal: database lock poisoned");
}

}  // namespace
}  // namespace velto::app
