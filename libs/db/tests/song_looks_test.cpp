/*
 * Checks how a song's look is stored: its background and text style, the backgrounds of single
 * slides, and the scenes of its slides. Each test starts from one song that SetUp creates and
 * keeps in song_, and addresses the data by that song's id. Values go in through the setters or as
 * raw SQL and come back through the getters, often next to a direct column query. Together the
 * tests contrast strict writing of a song's background, where bad values are refused, with lenient
 * reading, where they are replaced or skipped.
 */
#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "velto/db/look_json.hpp"
#include "velto/db/repo/song_looks.hpp"
#include "velto/db/repo/songs.hpp"

namespace velto::db {
namespace {

using core::BackgroundFit;
using core::BackgroundKind;
using core::SongBackground;
using testing::LibraryTest;

class SongLooksTest : public LibraryTest {
 protected:
  void SetUp() override {
    // Songs refer to their workspace by foreign key, so the base set-up has to run before
    // create_song can succeed.
    LibraryTest::SetUp();
    auto s = create_song(db_, "w", "Song", std::nullopt, "x", 2, std::nullopt);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so a running body can rely on
    // song_ being filled.
    ASSERT_TRUE(s.has_value());
    song_ = *s;
  }
  static SongBackground bg(BackgroundKind kind, std::string ref, std::uint8_t dim = 0,
                           std::uint8_t blur = 0, BackgroundFit fit = BackgroundFit::cover) {
    return SongBackground{kind, std::move(ref), dim, blur, fit};
  }
  // Inserts by column position and splices the text in unescaped, so it must not contain a single
  // quote. Going around the setters allows negative indexes and text that is not JSON.
  void put_slide_background(std::int64_t index, const std::string& json) {
    exec("INSERT INTO slide_backgrounds VALUES ('" + song_.id + "', " + std::to_string(index) +
         ", '" + json + "')");
  }
  SongRow song_;
};

TEST_F(SongLooksTest, NewSongHasDefaultLooks) {
  EXPECT_EQ(*get_song_background(db_, song_.id), bg(BackgroundKind::preset, "void"));
  EXPECT_EQ(*get_song_text_style(db_, song_.id), core::default_text_style());
}

TEST_F(SongLooksTest, BackgroundRoundTripsWithUntrimmedReference) {
  // The spaces and the mixed case must survive, so the colour check tolerates them without
  // changing what is stored. Dim 80 and blur 24 are the highest accepted values; 81 and 25 are
  // refused in a later test.
  const SongBackground colour =
      bg(BackgroundKind::color, " #1a2B3c ", 80, 24, BackgroundFit::contain);
  auto stored = set_song_background(db_, song_.id, colour);
  ASSERT_TRUE(stored.has_value()) << stored.error().to_string();
  EXPECT_EQ(*stored, colour);
  // No WHERE is needed, because the fixture holds a single song.
  EXPECT_EQ(text("SELECT bg_ref FROM songs"), " #1a2B3c ");
  EXPECT_EQ(text("SELECT bg_fit FROM songs"), "contain");
  // 64 characters is the longest accepted reference; the next test shows 65 being refused.
  const SongBackground media = bg(BackgroundKind::media, std::string(64, 'm'), 10, 3);
  EXPECT_EQ(*set_song_background(db_, song_.id, media), media);
  // A made-up preset name is accepted, so the name is not checked against a list of presets here.
  const SongBackground preset = bg(BackgroundKind::preset, "qwzx");
  EXPECT_EQ(*set_song_background(db_, song_.id, preset), preset);
}

TEST_F(SongLooksTest, BackgroundReferenceChecksByKind) {
  struct Case {
    SongBackground background;
    const char* error;
  };
  // The colours fail for different reasons: one digit too few, seven characters without the
  // leading hash, and a final g that is no hex digit. References of the other kinds fail when
  // empty or one character over the limit of 64.
  const Case cases[] = {
      {bg(BackgroundKind::color, "#1a2b3"), "validation: color must be #rrggbb"},
      {bg(BackgroundKind::color, "1a2b3c4"), "validation: color must be #rrggbb"},
      {bg(BackgroundKind::color, "#1a2b3g"), "validation: color must be #rrggbb"},
      {bg(BackgroundKind::media, ""), "validation: invalid media reference"},
      {bg(BackgroundKind::media, std::string(65, 'm')), "validation: invalid media reference"},
      {bg(BackgroundKind::preset, ""), "validation: invalid preset reference"},
      {bg(BackgroundKind::preset, std::string(65, 'p')), "validation: invalid preset reference"},
  };
  for (const auto& c : cases) {
    auto result = set_song_background(db_, song_.id, c.background);
    ASSERT_FALSE(result.has_value()) << c.error;
    EXPECT_EQ(result.error().to_string(), c.error);
  }
  // None of the refused calls may have touched the background the song was created with.
  EXPECT_EQ(*get_song_background(db_, song_.id), bg(BackgroundKind::preset, "void"));
}

TEST_F(SongLooksTest, DimOrBlurAboveTheLimitFailsOnTheSchema) {
  // 81 is one above the limit. The repository passes it on and the table's CHECK refuses it, so
  // the error kind is Sqlite, not a validation error.
  auto dim = set_song_background(db_, song_.id, bg(BackgroundKind::preset, "void", 81, 0));
  ASSERT_FALSE(dim.has_value());
  EXPECT_EQ(dim.error().kind, DbError::Kind::Sqlite);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test and leaves the rest of SQLite's message open.
  EXPECT_EQ(dim.error().to_string().rfind("sqlite: CHECK constraint failed", 0), 0u);
  EXPECT_FALSE(
      set_song_background(db_, song_.id, bg(BackgroundKind::preset, "void", 0, 25)).has_value());
  EXPECT_EQ(*get_song_background(db_, song_.id), bg(BackgroundKind::preset, "void"));
}

TEST_F(SongLooksTest, ReadingMapsUnknownTextsAndClamps) {
  // With the checks off, SQLite accepts values the schema forbids. On reading, the unknown kind
  // becomes preset and the unknown fit cover, dim 300 is cut to 80 and blur -4 is raised to 0. The
  // reference was not changed and is still void.
  exec(
      "PRAGMA ignore_check_constraints = ON;"
      "UPDATE songs SET bg_kind = 'video', bg_fit = 'fill', bg_dim = 300, bg_blur = -4;"
      "PRAGMA ignore_check_constraints = OFF;");
  EXPECT_EQ(*get_song_background(db_, song_.id), bg(BackgroundKind::preset, "void", 80, 0));
}

TEST_F(SongLooksTest, DeletedOrMissingSongIsNotFound) {
  ASSERT_TRUE(delete_song(db_, song_.id).has_value());
  // A soft-deleted song and an id that never existed must give the same answer in all four
  // functions. The values passed to the setters are valid, so the error can come only from the
  // song lookup.
  for (const auto& id : {song_.id, std::string("nope")}) {
    EXPECT_EQ(get_song_background(db_, id).error().to_string(), "not found: song");
    EXPECT_EQ(set_song_background(db_, id, bg(BackgroundKind::preset, "void")).error().to_string(),
              "not found: song");
    EXPECT_EQ(get_song_text_style(db_, id).error().to_string(), "not found: song");
    EXPECT_EQ(set_song_text_style(db_, id, core::default_text_style()).error().to_string(),
              "not found: song");
  }
}

TEST_F(SongLooksTest, TextStyleRoundTripsAndBadJsonFallsBackToDefault) {
  core::SlideTextStyle style = core::default_text_style();
  style.fontId = "serif";
  // 3.25 has an exact binary form, so rounding cannot disturb the equality checks after the trip
  // through JSON.
  style.sizeRem = 3.25f;
  style.weight = 700;
  style.align = core::TextAlign::left;
  style.textCase = core::TextCase::uppercase;
  style.boxEnabled = true;
  // Set back so that the write below must visibly raise the time.
  exec("UPDATE songs SET updated_at = 1");
  auto stored = set_song_text_style(db_, song_.id, style);
  ASSERT_TRUE(stored.has_value()) << stored.error().to_string();
  EXPECT_EQ(*stored, style);
  EXPECT_EQ(text("SELECT text_style_json FROM songs"), serialize_text_style(style));
  EXPECT_GT(integer("SELECT updated_at FROM songs"), 1);
  // An object without fields, text that is no JSON and an array all read as the complete default
  // style, not as an error.
  for (const char* bad : {"{}", "not json", "[1,2]"}) {
    exec(std::string("UPDATE songs SET text_style_json = '") + bad + "'");
    EXPECT_EQ(*get_song_text_style(db_, song_.id), core::default_text_style()) << bad;
  }
}

TEST_F(SongLooksTest, SlideBackgroundsReadAsStoredAndSkipBadRows) {
  // 200 and 100 exceed the limits of 80 and 24 that hold for a song's own background, yet fit the
  // 8-bit fields. They show that slide backgrounds are returned without clamping.
  const SongBackground wide = bg(BackgroundKind::color, "#000000", 200, 100);
  put_slide_background(0, serialize_song_background(wide));
  put_slide_background(2, "not json");
  put_slide_background(-1, serialize_song_background(wide));
  put_slide_background(5, serialize_song_background(bg(BackgroundKind::media, "abc")));
  EXPECT_EQ(*get_slide_background(db_, song_.id, 0),
            std::optional<SongBackground>(wide));  // not clamped
  // The outer result succeeds and the inner optional is empty. A missing row, as here, and an
  // unreadable one, as in the next line, look the same to the caller.
  EXPECT_FALSE(get_slide_background(db_, song_.id, 1)->has_value());
  EXPECT_FALSE(get_slide_background(db_, song_.id, 2)->has_value());
  auto all = list_slide_backgrounds(db_, song_.id);
  ASSERT_TRUE(all.has_value());
  // Four rows were inserted; the unreadable one at index 2 and the one at index -1 are left out.
  EXPECT_EQ(all->size(), 2u);
  EXPECT_EQ(all->at(0), wide);
  EXPECT_EQ(all->at(5).ref, "abc");
  // They stay readable after the song is deleted.
  ASSERT_TRUE(delete_song(db_, song_.id).has_value());
  EXPECT_EQ(list_slide_backgrounds(db_, song_.id)->size(), 2u);
}

TEST_F(SongLooksTest, ScenesAreUpsertedListedAndDeleted) {
  ASSERT_TRUE(upsert_slide_scene(db_, song_.id, 3, "{\"a\":1}").has_value());
  // Writing the same song and index again overwrites the text. The text is not JSON, so scenes are
  // stored without being parsed.
  ASSERT_TRUE(upsert_slide_scene(db_, song_.id, 3, "second").has_value());
  ASSERT_TRUE(upsert_slide_scene(db_, song_.id, 0, "zero").has_value());
  // No song has this id, so a scene can be stored without a matching song row.
  ASSERT_TRUE(upsert_slide_scene(db_, "other-song", 0, "other").has_value());
  // The listing has to drop this row, because the keys of its result are unsigned.
  exec("INSERT INTO slide_scenes VALUES ('" + song_.id + "', -2, 'negative')");
  EXPECT_EQ(integer("SELECT count(*) FROM slide_scenes WHERE slide_index = 3"), 1);
  auto scenes = list_slide_scenes(db_, song_.id);
  ASSERT_TRUE(scenes.has_value());
  EXPECT_EQ(*scenes, (std::map<std::uint64_t, std::string>{{0, "zero"}, {3, "second"}}));
  ASSERT_TRUE(delete_slide_scenes(db_, song_.id).has_value());
  EXPECT_TRUE(list_slide_scenes(db_, song_.id)->empty());
  EXPECT_EQ(list_slide_scenes(db_, "other-song")->size(), 1u);
}

TEST_F(SongLooksTest, ReplacingScenesLeavesExactlyTheNewOnesIndexedFromZero) {
  // Starts with more scenes than the later replacement has, so leftovers at indexes 2 to 4 would
  // show if rows were merely overwritten.
  ASSERT_TRUE(replace_slide_scenes(db_, song_.id, {"a", "b", "c", "d", "e"}).has_value());
  ASSERT_TRUE(upsert_slide_scene(db_, "other-song", 0, "other").has_value());
  ASSERT_TRUE(replace_slide_scenes(db_, song_.id, {"x", "y"}).has_value());
  EXPECT_EQ(*list_slide_scenes(db_, song_.id),
            (std::map<std::uint64_t, std::string>{{0, "x"}, {1, "y"}}));
  EXPECT_EQ(list_slide_scenes(db_, "other-song")->size(), 1u);
}

TEST_F(SongLooksTest, AFailedSceneReplaceKeepsTheOldScenes) {
  ASSERT_TRUE(replace_slide_scenes(db_, song_.id, {"old0", "old1"}).has_value());
  // Only index 2 is refused, so the two old scenes can be stored but a replacement with three must
  // fail.
  exec(
      "CREATE TRIGGER refuse_third BEFORE INSERT ON slide_scenes WHEN NEW.slide_index = 2 "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto r = replace_slide_scenes(db_, song_.id, {"n0", "n1", "n2"});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, DbError::Kind::Sqlite);
  // Neither n0 nor n1 may remain, so removing the old scenes and inserting the new ones must
  // succeed or fail as one.
  EXPECT_EQ(*list_slide_scenes(db_, song_.id),
            (std::map<std::uint64_t, std::string>{{0, "old0"}, {1, "old1"}}));
}

}  // namespace
}  // namespace velto::db
