/*
 * Checks how the live state is kept in a single row and rebuilt from it. The program id to store
 * is a separate argument of save_live_state and wins over the one inside the state, while entry
 * count, slide count and scripture do not come back from a load. The tests save a filled or
 * extreme state, look at the raw columns where the stored form matters, and load it again. Damaged
 * override JSON costs only that override, but a number out of range fails the load.
 */
#include <gtest/gtest.h>

#include <limits>

#include "db_test_support.hpp"
#include "velto/db/repo/live_state.hpp"

namespace velto::db {
namespace {

using testing::LibraryTest;
using testing::open_or_die;

using LiveStateTest = LibraryTest;

// The counts and indices all differ from one another, so two swapped columns would show up in a
// comparison.
core::LiveState busy_state() {
  core::LiveState state;
  state.program_id = "ignored";
  state.entry_count = 9;
  state.entry_index = 3;
  state.slide_index = 4;
  state.slide_count = 8;
  state.next_entry_index = 5;
  state.next_slide_index = 6;
  state.blackout = true;
  state.media_cleared = true;
  state.background_override = core::SongBackground{core::BackgroundKind::color, "#123456", 40, 5,
                                                   core::BackgroundFit::contain};
  core::SlideTextStyle style = core::default_text_style();
  style.weight = 800;
  style.fontId = "mono";
  state.text_override = style;
  state.seq = 42;
  state.live_entry_id = "entry-a";
  state.next_entry_id = "entry-b";
  return state;
}

TEST_F(LiveStateTest, FreshDatabaseLoadsAndStoresTheDefaultState) {
  auto state = load_live_state(db_);
  ASSERT_TRUE(state.has_value()) << state.error().to_string();
  EXPECT_EQ(*state, core::LiveState{});
  // One row is present after a load alone, with no save before it.
  EXPECT_EQ(integer("SELECT count(*) FROM live_state"), 1);
  EXPECT_EQ(integer("SELECT program_id IS NULL AND background_override_json IS NULL AND "
                    "text_override_json IS NULL "
                    "AND live_entry_id IS NULL AND next_entry_id IS NULL FROM live_state"),
            1);
  EXPECT_EQ(
      integer("SELECT entry_index + slide_index + next_entry_index + next_slide_index + blackout + "
              "slide_cleared + media_cleared + seq FROM live_state"),
      0);
}

TEST_F(LiveStateTest, SaveAndLoadRoundTripWithoutCountsAndScripture) {
  core::LiveState state = busy_state();
  // The scripture gets one slide so that its absence after loading is a real loss and not an empty
  // value.
  state.scripture = core::LiveScripture{};
  state.scripture->slides.resize(1);
  ASSERT_TRUE(save_live_state(db_, std::string("program-1"), state).has_value());
  auto loaded = load_live_state(db_);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().to_string();
  core::LiveState expected = busy_state();
  expected.program_id = "program-1";  // the argument, not the state's own field
  // The counts 9 and 8 from busy_state are not restored, so both are expected as 0.
  expected.entry_count = 0;
  expected.slide_count = 0;
  EXPECT_EQ(*loaded, expected);
  EXPECT_FALSE(loaded->scripture.has_value());
}

TEST_F(LiveStateTest, SecondSaveOverwritesTheWholeRow) {
  ASSERT_TRUE(save_live_state(db_, std::string("p"), busy_state()).has_value());
  // Saving defaults over a filled row has to write NULL into the override columns; leaving unset
  // fields alone would keep the old overrides.
  ASSERT_TRUE(save_live_state(db_, std::nullopt, core::LiveState{}).has_value());
  EXPECT_EQ(integer("SELECT count(*) FROM live_state"), 1);
  EXPECT_EQ(*load_live_state(db_), core::LiveState{});
  EXPECT_EQ(
      integer(
          "SELECT background_override_json IS NULL AND text_override_json IS NULL FROM live_state"),
      1);
}

TEST_F(LiveStateTest, SeqNearTheTopOfItsRangeRoundTrips) {
  // SQLite integers are signed 64-bit, so the values lie on both sides of the sign change: (1 <<
  // 63) - 1 is the largest positive one, and 1 << 63 is stored as the most negative.
  for (const std::uint64_t seq :
       {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max() - 1,
        std::uint64_t{1} << 63, (std::uint64_t{1} << 63) - 1}) {
    core::LiveState state;
    state.seq = seq;
    ASSERT_TRUE(save_live_state(db_, std::nullopt, state).has_value());
    EXPECT_EQ(load_live_state(db_)->seq, seq);
  }
  core::LiveState top;
  top.seq = std::numeric_limits<std::uint64_t>::max();
  ASSERT_TRUE(save_live_state(db_, std::nullopt, top).has_value());
  EXPECT_EQ(integer("SELECT seq FROM live_state"), -1);  // stored by its bit pattern
}

TEST_F(LiveStateTest, IndicesAreStoredAsTheirLow32BitsSigned) {
  core::LiveState state;
  // The low 32 bits of 0x1'0000'0007 are 7, so the high part is lost. 0xFFFF'FFFF is stored as -1
  // and comes back as the 64-bit maximum, so indices keep their value only up to 2147483647.
  state.entry_index = 0x1'0000'0007;
  state.slide_index = 0xFFFF'FFFF;
  ASSERT_TRUE(save_live_state(db_, std::nullopt, state).has_value());
  EXPECT_EQ(integer("SELECT entry_index FROM live_state"), 7);
  EXPECT_EQ(integer("SELECT slide_index FROM live_state"), -1);
  auto loaded = load_live_state(db_);
  EXPECT_EQ(loaded->entry_index, 7u);
  EXPECT_EQ(loaded->slide_index,
            std::numeric_limits<std::uint64_t>::max());  // widened with its sign
}

TEST_F(LiveStateTest, BrokenOverrideJsonIsDroppedAndTheRestLoads) {
  ASSERT_TRUE(save_live_state(db_, std::string("p"), busy_state()).has_value());
  // The first text is not JSON at all; the second parses but has none of the style's fields. Both
  // kinds of damage must lead to an empty override.
  exec("UPDATE live_state SET background_override_json = 'not json', text_override_json = '{}'");
  auto loaded = load_live_state(db_);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_FALSE(loaded->background_override.has_value());
  EXPECT_FALSE(loaded->text_override.has_value());
  EXPECT_EQ(loaded->entry_index, 3u);
  EXPECT_EQ(loaded->program_id, "p");
}

TEST_F(LiveStateTest, ConversionFailureIsAnSqliteError) {
  ASSERT_TRUE(save_live_state(db_, std::nullopt, core::LiveState{}).has_value());
  // The value fits an SQLite integer but not the 32 bits an index is read into. Unlike a broken
  // override, this makes the whole load fail.
  exec("UPDATE live_state SET entry_index = 5000000000");
  auto loaded = load_live_state(db_);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().kind, DbError::Kind::Sqlite);
}

TEST(LiveStateReopen, RowSurvivesReopeningTheFile) {
  testing::TempDir dir;
  const auto path = dir.path() / "velto.db";
  {
    // This handle is closed at the end of the scope, so the load below works from the file.
    Database db = open_or_die(path);
    ASSERT_TRUE(save_live_state(db, std::string("program-9"), busy_state()).has_value());
  }
  Database db = open_or_die(path);
  auto loaded = load_live_state(db);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->program_id, "program-9");
  EXPECT_EQ(loaded->seq, 42u);
  EXPECT_EQ(loaded->background_override, busy_state().background_override);
  EXPECT_EQ(loaded->text_override, busy_state().text_override);
  EXPECT_EQ(loaded->live_entry_id, "entry-a");
}

}  // namespace
}  // namespace velto::db
