// The live engine over a real library database: loading, re-fitting, commands and the row it
// writes.
#include "velto/app/live/live_engine.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_home.hpp"
#include "velto/app/presentation/live_snapshot.hpp"
#include "velto/db/repo/live_state.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/repo/workspace.hpp"
#include "velto/db/statement.hpp"

namespace velto::app {
namespace {

using core::LiveCommand;

// Two lines per slide: song A shows 2 slides, B 1 slide, C 3 slides.
constexpr const char* kLyricsA = "[Verse 1]\na1\na2\n\na3\na4";
constexpr const char* kLyricsB = "[Verse 1]\nb1\nb2";
// C is the only song whose slides reach index 2: c1/c2, c3/c4 and the chorus c5/c6. GoTo{2, 2} is
// therefore the very last slide of the program in the tests below.
constexpr const char* kLyricsC = "[Verse 1]\nc1\nc2\n\nc3\nc4\n\n[Chorus]\nc5\nc6";

// Gives each test its own database with one program holding A, B and C in that order. The tests
// compare two copies of the live state: memory() is what the engine holds, row() is what the
// database would give back after a restart. Nothing is loaded into the engine here, so a test has
// to call load_live_program before its first command.
class LiveEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = db::open_library_database(home.root() / "velto.db").value();
    ws = db::ensure_workspace(db).value().id;
    song_a = add_song("Song A", kLyricsA);
    song_b = add_song("Song B", kLyricsB);
    song_c = add_song("Song C", kLyricsC);
    program = db::create_program(db, ws, "Service").value().id;
    // Entry identifiers in the order of the program at set-up, so entries[1] is B's entry. The
    // vector is not updated when a test reorders or removes entries; it keeps naming the same
    // entries wherever they have moved.
    entries = {add_entry(program, song_a), add_entry(program, song_b), add_entry(program, song_c)};
  }

  std::string add_song(const std::string& title, const std::string& lyrics) {
    return db::create_song(db, ws, title, std::nullopt, lyrics, 2, std::nullopt).value().id;
  }
  std::string add_entry(const std::string& program_id, const std::string& song_id) {
    return db::add_program_entry(db, program_id, ws, song_id, std::nullopt).value().id;
  }
  core::LiveState memory() { return engine.state(); }
  core::LiveState row() { return db::load_live_state(db).value(); }
  // Uses EXPECT because ASSERT macros need a function returning void. After a failed command the
  // test goes on with an empty view, so the error printed here comes before any mismatches that
  // follow from it.
  protocol::LiveSnapshotView run(LiveCommand command) {
    auto r = run_live_command(engine, db, std::move(command));
    EXPECT_TRUE(r) << r.error();
    return r ? *r : protocol::LiveSnapshotView{};
  }
  // Runs raw SQL for what the repository calls do not offer. The connection lock is held until
  // this function returns, so a later engine call can take it again. A failed ASSERT leaves only
  // this function, not the test that called it.
  void exec(const std::string& sql) {
    auto guard = db::lock_connection(db);
    ASSERT_TRUE(db::execute_batch(guard.connection(), sql)) << sql;
  }

  // Declared before the database because members are destroyed in reverse order: db goes first,
  // while home still exists.
  testing::TempHome home;
  db::Database db;
  std::string ws;
  std::string song_a, song_b, song_c, program;
  std::vector<std::string> entries;
  LiveEngine engine;
};

// Guards the numbers the other tests rest on. If slides were split differently, positions such as
// GoTo{2, 2} would mean something else and those tests would fail for a misleading reason.
TEST_F(LiveEngineTest, SongsOfTheFixtureShowTwoOneAndThreeSlides) {
  EXPECT_EQ(db::program_slide_counts(db, program).value(), (std::vector<std::size_t>{2, 1, 3}));
}

TEST_F(LiveEngineTest, CommandsAndSnapshotsFailBeforeAnyProgramIsLoaded) {
  // A row can be read even before any program is loaded. Comparing it afterwards shows that the
  // refused command and the refused snapshot wrote nothing.
  const core::LiveState before = row();
  auto command = run_live_command(engine, db, LiveCommand::Next{});
  ASSERT_FALSE(command);
  EXPECT_EQ(command.error(), "no program loaded");
  auto snapshot = current_live_snapshot(engine, db);
  ASSERT_FALSE(snapshot);
  EXPECT_EQ(snapshot.error(), "no program loaded");
  EXPECT_EQ(row(), before);
  EXPECT_EQ(live_program_id(engine).value(), std::nullopt);
}

TEST_F(LiveEngineTest, LoadingAProgramStartsAtItsFirstSlideWithTheSlideLayerCleared) {
  ASSERT_TRUE(load_live_program(engine, db, program));
  EXPECT_EQ(live_program_id(engine).value(), program);
  core::LiveState s = memory();
  EXPECT_EQ(s.program_id, program);
  EXPECT_EQ(s.entry_count, 3u);
  EXPECT_EQ(s.slide_count, 2u);
  EXPECT_EQ(s.entry_index, 0u);
  EXPECT_EQ(s.slide_index, 0u);
  EXPECT_EQ(s.next_entry_index, 0u);
  EXPECT_EQ(s.next_slide_index, 0u);  // nothing shown yet: the first step shows slide 0
  EXPECT_TRUE(s.slide_cleared);
  // Loading counts as the first change. Later tests count on from here: one more for each command,
  // so load and GoTo give 2.
  EXPECT_EQ(s.seq, 1u);
  core::LiveState stored = row();
  EXPECT_EQ(stored.program_id, program);
  EXPECT_EQ(stored.seq, 1u);
  // The entry is named although its slide is still cleared: the position and the visibility of the
  // slide layer are kept apart.
  EXPECT_EQ(stored.live_entry_id, entries[0]);
  EXPECT_EQ(stored.next_entry_id, entries[0]);
  EXPECT_EQ(stored.entry_count, 0u);  // counts are not stored
}

// Loading leaves the next position at entry 0, slide 0, so Next moves there and uncovers it. Were
// the next position already slide 1, the operator's first step would skip "a1\na2".
TEST_F(LiveEngineTest, TheFirstNextAfterLoadingShowsTheFirstSlide) {
  ASSERT_TRUE(load_live_program(engine, db, program));
  protocol::LiveSnapshotView s = run(LiveCommand::Next{});
  EXPECT_EQ(s.state.entryIndex, 0u);
  EXPECT_EQ(s.state.slideIndex, 0u);
  EXPECT_FALSE(s.state.slideCleared);
  EXPECT_EQ(s.cues.liveText, "a1\na2");
}

// B has a single slide, so the step after entry 1, slide 0 crosses into entry 2, and the cue text
// is C's first slide. The view, the row and the memory must all agree on seq 2.
TEST_F(LiveEngineTest, EveryCommandWritesTheRowBeforeTheStateIsKept) {
  ASSERT_TRUE(load_live_program(engine, db, program));
  protocol::LiveSnapshotView s = run(LiveCommand::GoTo{1, 0});
  EXPECT_EQ(s.state.entryIndex, 1u);
  EXPECT_EQ(s.state.nextEntryIndex, 2u);
  EXPECT_EQ(s.state.seq, 2u);
  EXPECT_FALSE(s.state.slideCleared);
  EXPECT_EQ(s.cues.liveText, "b1\nb2");
  EXPECT_EQ(s.cues.nextText, "c1\nc2");
  core::LiveState stored = row();
  EXPECT_EQ(stored.entry_index, 1u);
  EXPECT_EQ(stored.seq, 2u);
  EXPECT_EQ(stored.live_entry_id, entries[1]);
  EXPECT_EQ(stored.next_entry_id, entries[2]);
  EXPECT_EQ(memory().seq, 2u);
}

// With no slide after entry 2, slide 2, the next position equals the live one. Seq still goes load
// 1, GoTo 2, Next 3, so a command without visible effect is also numbered and stored.
TEST_F(LiveEngineTest, NextOnTheLastSlideKeepsThePositionAndStillRaisesSeq) {
  ASSERT_TRUE(load_live_program(engine, db, program));
  run(LiveCommand::GoTo{2, 2});
  protocol::LiveSnapshotView s = run(LiveCommand::Next{});
  EXPECT_EQ(s.state.entryIndex, 2u);
  EXPECT_EQ(s.state.slideIndex, 2u);
  EXPECT_EQ(s.state.nextEntryIndex, 2u);
  EXPECT_EQ(s.state.nextSlideIndex, 2u);
  EXPECT_EQ(s.state.seq, 3u);
  EXPECT_EQ(row().seq, 3u);
}

// Seq runs load 1, GoTo 2, Blackout 3, SetBackground 4, and the reload leaves it at 4. The reorder
// changes only the database; the reload finds B through its entry identifier and moves the index
// from 1 to 0. Keeping the index instead would put C on screen.
TEST_F(LiveEngineTest, ReloadingTheSameProgramKeepsSeqOverridesAndFindsTheLiveEntryAfterAReorder) {
  ASSERT_TRUE(load_live_program(engine, db, program));
  run(LiveCommand::GoTo{1, 0});
  run(LiveCommand::Blackout{true});
  core::SongBackground bg;
  bg.kind = core::BackgroundKind::color;
  bg.ref = "#112233";
  run(LiveCommand::SetBackground{bg});
  ASSERT_TRUE(db::reorder_program_entries(db, program, {entries[1], entries[2], entries[0]}));

  ASSERT_TRUE(load_live_program(engine, db, program));
  core::LiveState s = memory();
  EXPECT_EQ(s.seq, 4u);
  EXPECT_EQ(s.entry_index, 0u);  // entry B is now first
  EXPECT_EQ(s.live_entry_id, entries[1]);
  EXPECT_TRUE(s.blackout);
  EXPECT_EQ(s.background_override, bg);
  EXPECT_EQ(row().seq, 4u);
}

// Seq is the one value carried across: load 1, GoTo 2, SetBackground 3, other program 4. The
// position and the background override belong to the old program and are dropped.
TEST_F(LiveEngineTest, LoadingAnotherProgramResetsTheStateAndRaisesSeqByOne) {
  ASSERT_TRUE(load_live_program(engine, db, program));
  run(LiveCommand::GoTo{2, 1});
  core::SongBackground bg;
  bg.kind = core::BackgroundKind::color;
  bg.ref = "#000000";
  run(LiveCommand::SetBackground{bg});
  std::string other = db::create_program(db, ws, "Other").value().id;
  add_entry(other, song_c);

  ASSERT_TRUE(load_live_program(engine, db, other));
  core::LiveState s = memory();
  EXPECT_EQ(s.program_id, other);
  EXPECT_EQ(s.seq, 4u);
  EXPECT_EQ(s.entry_index, 0u);
  EXPECT_EQ(s.slide_index, 0u);
  EXPECT_TRUE(s.slide_cleared);
  EXPECT_EQ(s.background_override, std::nullopt);
  EXPECT_EQ(live_program_id(engine).value(), other);
}

// Index 0 does not prove that an entry exists; entry_count has to be looked at first. An empty
// program still counts as loaded, so the snapshot succeeds with no entries instead of failing with
// "no program loaded".
TEST_F(LiveEngineTest, AnEmptyProgramLoadsWithNothingLiveAndNoEntryIds) {
  std::string empty = db::create_program(db, ws, "Empty").value().id;
  ASSERT_TRUE(load_live_program(engine, db, empty));
  core::LiveState s = memory();
  EXPECT_EQ(s.entry_count, 0u);
  EXPECT_EQ(s.entry_index, 0u);
  EXPECT_EQ(s.next_entry_index, 0u);
  EXPECT_TRUE(s.slide_cleared);
  core::LiveState stored = row();
  EXPECT_EQ(stored.live_entry_id, std::nullopt);
  EXPECT_EQ(stored.next_entry_id, std::nullopt);
  auto snapshot = current_live_snapshot(engine, db);
  ASSERT_TRUE(snapshot) << snapshot.error();
  EXPECT_TRUE(snapshot->entries.empty());
  EXPECT_EQ(snapshot->cues.liveText, std::nullopt);
}

TEST_F(LiveEngineTest, RemovingTheLiveEntryClearsTheSlideLayerAndKeepsSeq) {
  ASSERT_TRUE(load_live_program(engine, db, program));
  run(LiveCommand::GoTo{2, 1});
  ASSERT_TRUE(db::remove_program_entry(db, entries[2]));
  // The list holds the positions the removed entries had before the removal. Position 2 was the
  // live one, so the slide layer is cleared and B, now at the clamped position, does not appear
  // unasked.
  ASSERT_TRUE(refresh_live_program(engine, db, program, {2}, std::nullopt));
  core::LiveState s = memory();
  EXPECT_EQ(s.seq, 2u);
  EXPECT_EQ(s.entry_count, 2u);
  EXPECT_EQ(s.entry_index, 1u);  // clamped to the new last entry
  EXPECT_TRUE(s.slide_cleared);
  EXPECT_EQ(row().seq, 2u);
}

// The removed position 0 lies before the live position 2, so the index drops to 1 while the entry,
// its slide 1 and its visibility stay. What is shown does not change, and neither does seq.
TEST_F(LiveEngineTest, RemovingAnEarlierEntryMovesTheLivePositionBack) {
  ASSERT_TRUE(load_live_program(engine, db, program));
  run(LiveCommand::GoTo{2, 1});
  ASSERT_TRUE(db::remove_program_entry(db, entries[0]));
  ASSERT_TRUE(refresh_live_program(engine, db, program, {0}, std::nullopt));
  core::LiveState s = memory();
  EXPECT_EQ(s.entry_index, 1u);
  EXPECT_EQ(s.slide_index, 1u);
  EXPECT_FALSE(s.slide_cleared);
  EXPECT_EQ(s.live_entry_id, entries[2]);
  EXPECT_EQ(s.seq, 2u);
}

TEST_F(LiveEngineTest, AReorderFollowsTheLiveEntryToItsNewPlace) {
  ASSERT_TRUE(load_live_program(engine, db, program));
  run(LiveCommand::GoTo{0, 1});
  std::vector<std::string> after{entries[2], entries[1], entries[0]};
  ASSERT_TRUE(db::reorder_program_entries(db, program, after));
  // The relocation gives the identifiers in their old and new order. A stood at 0 in the first
  // list and stands at 2 in the second, so the live index follows it there.
  ASSERT_TRUE(refresh_live_program(engine, db, program, {}, EntryRelocation{entries, after}));
  core::LiveState s = memory();
  EXPECT_EQ(s.entry_index, 2u);
  EXPECT_EQ(s.slide_index, 1u);
  EXPECT_EQ(s.live_entry_id, entries[0]);
  EXPECT_EQ(s.next_entry_index, 2u);  // no wrap-around to the first entry
  EXPECT_EQ(s.next_slide_index, 1u);
}

// The edit cuts C from three slides to one while slide 2 is live, so the slide index is clamped
// from 2 to 0. The next position is worked out again too, or it would still point at a slide that
// is gone.
TEST_F(LiveEngineTest, ARefreshClampsToAnEntryThatNowHasFewerSlides) {
  ASSERT_TRUE(load_live_program(engine, db, program));
  run(LiveCommand::GoTo{2, 2});
  ASSERT_TRUE(
      db::update_song(db, song_c, "Song C", std::nullopt, "[Verse 1]\nc1\nc2", 2, std::nullopt));
  ASSERT_TRUE(refresh_live_program(engine, db, program, {}, std::nullopt));
  core::LiveState s = memory();
  EXPECT_EQ(s.slide_count, 1u);
  EXPECT_EQ(s.slide_index, 0u);
  EXPECT_EQ(s.next_entry_index, 2u);
  EXPECT_EQ(s.next_slide_index, 0u);
  EXPECT_EQ(s.seq, 2u);
}

TEST_F(LiveEngineTest, AFailedRowWriteLeavesTheStateAsItWas) {
  ASSERT_TRUE(load_live_program(engine, db, program));
  run(LiveCommand::GoTo{1, 0});
  const core::LiveState before = memory();
  // The trigger makes SQLite itself refuse the update while reads still work, so row() can be
  // checked afterwards. It has to come after the load and GoTo, which need to write the row.
  exec(
      "CREATE TRIGGER live_state_full BEFORE UPDATE ON live_state "
      "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  bool published = false;
  // The callback must stay silent here: publishing before the write succeeded would show the
  // windows a state that the database does not hold.
  auto r = run_live_command(engine, db, LiveCommand::Next{},
                            [&](const protocol::LiveSnapshotView&) { published = true; });
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("sqlite: "), std::string::npos) << r.error();
  EXPECT_NE(r.error().find("disk is full"), std::string::npos) << r.error();
  EXPECT_FALSE(published);
  EXPECT_EQ(memory(), before);
  EXPECT_EQ(row().seq, before.seq);

  exec("DROP TRIGGER live_state_full");
  protocol::LiveSnapshotView s = run(LiveCommand::Next{});
  EXPECT_EQ(s.state.seq, before.seq + 1);  // starts again from the kept state
  EXPECT_EQ(s.state.entryIndex, 2u);
}

// The scripture is laid over the program position, which stays at entry 1. Reloading drops the
// scripture but keeps that position and seq 3 (load, GoTo, ShowScripture).
TEST_F(LiveEngineTest, AScriptureRunEndsWhenTheProgramIsLoadedAgain) {
  ASSERT_TRUE(load_live_program(engine, db, program));
  run(LiveCommand::GoTo{1, 0});
  LiveCommand::ShowScripture show;
  show.slides = {{"John 3:16", "For God so loved the world", "KJV"}};
  protocol::LiveSnapshotView s = run(show);
  EXPECT_EQ(s.cues.liveGroup, "Scripture");
  ASSERT_TRUE(load_live_program(engine, db, program));
  core::LiveState after = memory();
  EXPECT_EQ(after.scripture, std::nullopt);
  EXPECT_EQ(after.entry_index, 1u);
  EXPECT_EQ(after.seq, 3u);
}

TEST_F(LiveEngineTest, ALoadContinuesSeqFromMemoryWhenTheStoredRowIsOlder) {
  ASSERT_TRUE(load_live_program(engine, db, program));
  for (int i = 0; i < 5; ++i) run(LiveCommand::Next{});
  ASSERT_EQ(memory().seq, 6u);
  // The row is replaced by an older one (as a restored library would hold).
  core::LiveState old;
  old.seq = 2;
  ASSERT_TRUE(db::save_live_state(db, program, old));

  ASSERT_TRUE(load_live_program(engine, db, program));
  EXPECT_EQ(memory().seq, 6u);  // not 2: windows that saw 6 would drop it
  EXPECT_EQ(row().seq, 6u);

  std::string other = db::create_program(db, ws, "Other").value().id;
  // The reload above wrote 6 into the row, so the older one is put back. The new program then gets
  // 6 + 1 = 7 from memory, not 2 + 1 = 3 from the row.
  ASSERT_TRUE(db::save_live_state(db, program, old));
  ASSERT_TRUE(load_live_program(engine, db, other));
  EXPECT_EQ(memory().seq, 7u);
}

TEST_F(LiveEngineTest, SyncLoadsAnotherProgramButRefitsTheOneAlreadyLive) {
  ASSERT_TRUE(load_live_program(engine, db, program));
  run(LiveCommand::GoTo{1, 0});
  add_entry(program, song_a);
  std::vector<std::uint64_t> published;
  auto publish = [&](const protocol::LiveSnapshotView& s) { published.push_back(s.state.seq); };
  // A refit publishes as well, although seq stays 2, because the entry count has changed from 3 to
  // 4. Switching programs raises it to 3, which gives the published list 2, 3.
  auto same = sync_live_to_program(engine, db, program, publish);
  ASSERT_TRUE(same) << same.error();
  EXPECT_EQ(same->state.entryCount, 4u);
  EXPECT_EQ(same->state.seq, 2u);
  EXPECT_EQ(same->state.entryIndex, 1u);

  std::string other = db::create_program(db, ws, "Other").value().id;
  auto switched = sync_live_to_program(engine, db, other, publish);
  ASSERT_TRUE(switched) << switched.error();
  EXPECT_EQ(switched->state.seq, 3u);
  EXPECT_EQ(switched->programId, other);
  EXPECT_EQ(published, (std::vector<std::uint64_t>{2, 3}));
}

// The failed load leaves the engine without a program, not half set to the unknown identifier.
TEST_F(LiveEngineTest, AProgramThatNoLongerExistsIsReportedWithItsPrefix) {
  auto r = load_live_program(engine, db, "no-such-program");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "not found: program");
  EXPECT_EQ(live_program_id(engine).value(), std::nullopt);
}

}  // namespace
}  // namespace velto::app
