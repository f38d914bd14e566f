/*
 * Checks how a song's lyrics, slide groups and arrangements turn into the ordered slides that
 * load_song_slides returns. Each test creates a song, which also gives it a default arrangement,
 * and many then edit rows with raw SQL to set up states such as soft-deleted groups or malformed
 * id lists. Results are read back through the repository calls or straight from the tables. The
 * helper that locks the connection holds it for its own scope, and the one test that takes the
 * lock itself does so after its last call through db_.
 */
#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "velto/db/repo/arrangements.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/db/repo/songs.hpp"

namespace velto::db {
namespace {

using testing::LibraryTest;

class ArrangementsTest : public LibraryTest {
 protected:
  // Without an own value the song is created at two lines per slide and follows the setting later;
  // with one, the same number goes into both arguments. If creation fails, the test is marked
  // failed and an empty row comes back, so later checks run with an empty id.
  SongRow create(const std::string& lyrics, std::optional<std::int64_t> own = std::nullopt) {
    auto song = create_song(db_, "w", "Song", std::nullopt, lyrics,
                            own ? static_cast<std::size_t>(*own) : 2, own);
    EXPECT_TRUE(song.has_value()) << (song ? "" : song.error().to_string());
    return song ? *song : SongRow{};
  }
  // Keeps the order of the loaded groups, so for kThreeGroups index 0 is the verse, 1 the chorus
  // and 2 the bridge. The song must exist and have a live default arrangement, because the load
  // result is dereferenced directly.
  std::vector<std::string> group_ids(const std::string& song_id) {
    std::vector<std::string> ids;
    auto slides = load_song_slides(db_, song_id, std::nullopt);
    for (const auto& g : slides->groups) ids.push_back(g.id);
    return ids;
  }
  std::string add_arrangement(const std::string& song_id, const std::string& name, bool is_default,
                              const std::vector<std::string>& ids) {
    // The guard is declared before the transaction, so the transaction is destroyed first and the
    // lock is released last. Both are gone on return, which leaves db_ free for the caller.
    auto guard = lock_connection(db_);
    auto tx = Transaction::begin(guard.connection());
    auto id = insert_arrangement(*tx, "w", song_id, name, is_default, ids, 100);
    EXPECT_TRUE(id.has_value()) << (id ? "" : id.error().to_string());
    EXPECT_TRUE(tx->commit().has_value());
    return id ? *id : "";
  }
  // Stores the JSON text as given instead of going through the settings code, so a test can plant
  // a value of the wrong type or out of range. Replacing the row lets a loop call this repeatedly.
  // The text is spliced between single quotes and must not contain one.
  void set_raw_setting(const std::string& json) {
    exec(
        "INSERT OR REPLACE INTO settings (key, value_json, updated_at) VALUES "
        "('max_lines_per_slide', '" +
        json + "', 1)");
  }
};

// At two lines per slide this makes four slides: the three chorus lines split into c1+c2 and c3,
// while the verse and the bridge take one slide each.
const char* const kThreeGroups = "[Verse 1]\nv1\n[Chorus]\nc1\nc2\nc3\n[Bridge]\nb1";

TEST_F(ArrangementsTest, NewSongLoadsDefaultArrangementInLyricsOrder) {
  const SongRow song = create(kThreeGroups);
  auto slides = load_song_slides(db_, song.id, std::nullopt);
  ASSERT_TRUE(slides.has_value()) << slides.error().to_string();
  EXPECT_EQ(slides->song, song);
  ASSERT_EQ(slides->groups.size(), 3u);
  EXPECT_EQ(slides->groups[1].name, "Chorus");
  EXPECT_EQ(slides->groups[1].kind, "chorus");
  EXPECT_EQ(slides->groups[1].position, 1);
  EXPECT_EQ(slides->groups[1].slide_count, 2);
  // One song exists here, so a single default row can match the query.
  EXPECT_EQ(slides->arrangement_id, *text("SELECT id FROM arrangements WHERE is_default = 1"));
  EXPECT_EQ(slides->group_ids.size(), 3u);
  EXPECT_EQ(slides->slides, (std::vector<std::string>{"v1", "c1\nc2", "c3", "b1"}));
}

TEST_F(ArrangementsTest, RepeatedGroupsRepeatTheirSlides) {
  const SongRow song = create(kThreeGroups);
  const auto ids = group_ids(song.id);
  // Verse, bridge, verse: the chorus is left out and the verse is named twice, which shows that
  // the id list decides both order and repetition, not the lyrics.
  const std::string arrangement = add_arrangement(song.id, "Live", false, {ids[0], ids[2], ids[0]});
  auto slides = load_song_slides(db_, song.id, arrangement);
  ASSERT_TRUE(slides.has_value());
  EXPECT_EQ(slides->arrangement_id, arrangement);
  EXPECT_EQ(slides->slides, (std::vector<std::string>{"v1", "b1", "v1"}));
}

// The stored list comes back unchanged, with the unknown id and the empty one still in place,
// while slides are built from the one id that matches a group. A caller can therefore not pair
// group_ids with slides by index.
TEST_F(ArrangementsTest, UnknownGroupIdsAreSkippedButKept) {
  const SongRow song = create(kThreeGroups);
  const auto ids = group_ids(song.id);
  const std::string arrangement = add_arrangement(song.id, "Odd", false, {"ghost", ids[1], ""});
  auto slides = load_song_slides(db_, song.id, arrangement);
  ASSERT_TRUE(slides.has_value());
  EXPECT_EQ(slides->group_ids, (std::vector<std::string>{"ghost", ids[1], ""}));
  EXPECT_EQ(slides->slides, (std::vector<std::string>{"c1\nc2", "c3"}));
}

TEST_F(ArrangementsTest, SongWithoutLiveGroupsHasNoSlides) {
  const SongRow song = create(kThreeGroups);
  // Soft-deletes the groups but leaves the default arrangement, whose ids now match nothing. That
  // counts as a song with no slides, not as an error.
  exec("UPDATE slide_groups SET deleted_at = 1");
  auto slides = load_song_slides(db_, song.id, std::nullopt);
  ASSERT_TRUE(slides.has_value());
  EXPECT_TRUE(slides->slides.empty());
  EXPECT_TRUE(slides->groups.empty());
}

TEST_F(ArrangementsTest, ArrangementOfAnotherSongOrOfAnEarlierSaveIsNotFound) {
  const SongRow song = create(kThreeGroups);
  const SongRow other = create("x");
  const std::string other_default =
      *text("SELECT id FROM arrangements WHERE song_id = '" + other.id + "'");
  EXPECT_EQ(load_song_slides(db_, song.id, other_default).error().to_string(),
            "not found: arrangement");
  // Saving the song replaces its default arrangement even when the lyrics are identical, so the id
  // has to be read before the update to have a stale one to try.
  const std::string before = *text("SELECT id FROM arrangements WHERE song_id = '" + song.id + "'");
  ASSERT_TRUE(
      update_song(db_, song.id, "Song", std::nullopt, kThreeGroups, 2, std::nullopt).has_value());
  EXPECT_EQ(load_song_slides(db_, song.id, before).error().to_string(), "not found: arrangement");
  EXPECT_EQ(load_song_slides(db_, "nope", std::nullopt).error().to_string(), "not found: song");
  // With no live default left, loading without an id fails instead of falling back to the order of
  // the lyrics.
  exec("UPDATE arrangements SET deleted_at = 1");
  EXPECT_EQ(load_song_slides(db_, song.id, std::nullopt).error().to_string(),
            "not found: arrangement");
}

TEST_F(ArrangementsTest, UnreadableIdListFailsTheLoadButNotTheList) {
  const SongRow song = create(kThreeGroups);
  // Valid JSON of the wrong element type: loading reports it as an internal error, while listing
  // still returns the row, with an empty id list, so one bad row does not hide the arrangement.
  exec("UPDATE arrangements SET group_ids_json = '[1,2]'");
  auto slides = load_song_slides(db_, song.id, std::nullopt);
  ASSERT_FALSE(slides.has_value());
  EXPECT_EQ(slides.error().kind, DbError::Kind::Internal);
  EXPECT_NE(slides.error().to_string().find("invalid type: integer `1`, expected a string"),
            std::string::npos)
      << slides.error().to_string();
  auto listed = list_arrangements(db_, song.id);
  ASSERT_TRUE(listed.has_value());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_TRUE(listed->front().group_ids.empty());
}

TEST_F(ArrangementsTest, IdListReadingRules) {
  const SongRow song = create(kThreeGroups);
  struct Case {
    const char* stored;
    bool ok;
    std::vector<std::string> ids;
  };
  // Whitespace around tokens, duplicates and empty strings are accepted; a trailing comma, text
  // after the array and any other JSON type are refused. Refused cases carry an empty id list
  // because that is what the listing must show for them.
  const Case cases[] = {
      {"[ \"a\" ,\n\t\"b\" ]\r\n", true, {"a", "b"}},
      {"[]", true, {}},
      {"[\"a\",\"a\",\"\"]", true, {"a", "a", ""}},
      {"[\"a\",]", false, {}},
      {"[\"a\"] x", false, {}},
      {"{\"a\":1}", false, {}},
      {"\"a\"", false, {}},
      {"not json", false, {}},
  };
  for (const auto& c : cases) {
    exec(std::string("UPDATE arrangements SET group_ids_json = '") + c.stored + "'");
    auto slides = load_song_slides(db_, song.id, std::nullopt);
    EXPECT_EQ(slides.has_value(), c.ok) << c.stored;
    if (slides) {
      EXPECT_EQ(slides->group_ids, c.ids) << c.stored;
    }
    auto listed = list_arrangements(db_, song.id);
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->front().group_ids, c.ids) << c.stored;
  }
  exec("UPDATE arrangements SET group_ids_json = '{}'");
  EXPECT_NE(
      load_song_slides(db_, song.id, std::nullopt).error().to_string().find("expected a sequence"),
      std::string::npos);
}

TEST_F(ArrangementsTest, LinesPerSlideFollowTheSetting) {
  const SongRow song = create("l1\nl2\nl3\nl4\nl5\nl6");
  struct Case {
    const char* setting;
    std::size_t per_slide;
    std::size_t slides;
  };
  // Six lines make the slide counts easy to follow: 4 per slide gives 2 slides, 0 is raised to 1
  // and gives 6, 40 is lowered to 12 and gives 1. A JSON string and a negative number are not
  // clamped but fall back to 2, giving 3.
  const Case cases[] = {{"4", 4, 2}, {"0", 1, 6}, {"40", 12, 1}, {"\"4\"", 2, 3}, {"-3", 2, 3}};
  for (const auto& c : cases) {
    set_raw_setting(c.setting);
    EXPECT_EQ(*song_lines_per_slide(db_, song.id), c.per_slide) << c.setting;
    EXPECT_EQ(load_song_slides(db_, song.id, std::nullopt)->slides.size(), c.slides) << c.setting;
  }
  set_raw_setting("4");
  EXPECT_EQ(load_song_slides(db_, song.id, std::nullopt)->slides,
            (std::vector<std::string>{"l1\nl2\nl3\nl4", "l5\nl6"}));
}

TEST_F(ArrangementsTest, OwnLinesPerSlideIgnoresTheSetting) {
  // Three lines per slide turn six lines into 2 slides; had the setting of 1 applied, there would
  // be 6.
  const SongRow song = create("l1\nl2\nl3\nl4\nl5\nl6", 3);
  set_raw_setting("1");
  EXPECT_EQ(*song_lines_per_slide(db_, song.id), 3u);
  EXPECT_EQ(load_song_slides(db_, song.id, std::nullopt)->slides.size(), 2u);
  EXPECT_EQ(song_lines_per_slide(db_, "nope").error().to_string(), "not found: song");
}

TEST_F(ArrangementsTest, APowerPointDeckKeepsOneSlidePerSectionWhateverTheSetting) {
  // As an import stores a deck: a section per deck slide, no lines per slide of its own.
  std::string twelve;
  // Each line starts with a newline, so the first one ends the section header it is appended to.
  // The expected slide drops that newline again with substr(1).
  for (int i = 1; i <= 12; ++i) twelve += "\nline " + std::to_string(i);
  const std::string lyrics = "[Slide 1]\none\n\n[Slide 2]\na\nb\nc\n\n[Slide 3]" + twelve;
  auto deck = [&](const char* artist, std::optional<std::int64_t> own) {
    auto song = create_song(db_, "w", "Deck", std::string(artist), lyrics, 12, own);
    EXPECT_TRUE(song.has_value());
    return song ? song->id : "";
  };
  const std::string imported = deck("PowerPoint", std::nullopt);
  const std::string chosen = deck("PowerPoint", 1);
  // Differs from the imported deck in letter case alone, which is enough for it to follow the
  // setting.
  const std::string other = deck("powerpoint", std::nullopt);
  // The song with an own value of 1 gets one slide per line at each setting: 1 + 3 + 12 = 16. The
  // setting 40 also shows why the last check compares with the value read back, which is clamped
  // to 12.
  for (const char* setting : {"2", "1", "40"}) {
    set_raw_setting(setting);
    EXPECT_EQ(*song_lines_per_slide(db_, imported), 12u) << setting;
    EXPECT_EQ(load_song_slides(db_, imported, std::nullopt)->slides,
              (std::vector<std::string>{"one", "a\nb\nc", twelve.substr(1)}))
        << setting;
    // An own value chosen for the song still wins; any other artist follows the setting.
    EXPECT_EQ(load_song_slides(db_, chosen, std::nullopt)->slides.size(), 16u) << setting;
    EXPECT_EQ(*song_lines_per_slide(db_, other), *read_max_lines_per_slide(db_)) << setting;
  }
}

TEST_F(ArrangementsTest, LyricsThatNoLongerParseAreAValidationError) {
  const SongRow song = create("x");
  // Blank lyrics are written by SQL after a valid creation. The load parses the lyrics column
  // again, so it is the load that reports the problem.
  exec("UPDATE songs SET lyrics = '   '");
  EXPECT_EQ(load_song_slides(db_, song.id, std::nullopt).error().to_string(),
            "validation: validation failed: lyrics must not be empty");
}

TEST_F(ArrangementsTest, ListPutsTheDefaultFirstThenNamesWithoutCase) {
  const SongRow song = create(kThreeGroups);
  add_arrangement(song.id, "beta", false, {});
  add_arrangement(song.id, "Alpha", false, {"x"});
  add_arrangement(song.id, "acoustic", false, {});
  auto listed = list_arrangements(db_, song.id);
  ASSERT_TRUE(listed.has_value());
  std::vector<std::string> names;
  for (const auto& a : *listed) names.push_back(a.name);
  // By name alone "Default" would come last, so its flag is what puts it first. Plain byte order
  // would place "Alpha" before "acoustic".
  EXPECT_EQ(names, (std::vector<std::string>{"Default", "acoustic", "Alpha", "beta"}));
  EXPECT_TRUE(listed->front().is_default);
  EXPECT_FALSE(listed->back().is_default);
  EXPECT_EQ((*listed)[2].group_ids, (std::vector<std::string>{"x"}));
}

TEST_F(ArrangementsTest, InsertArrangementStoresCompactJsonAndRefusesBadNames) {
  const SongRow song = create(kThreeGroups);
  const std::string id = add_arrangement(song.id, "Second default", true, {"a", "b"});
  EXPECT_EQ(text("SELECT group_ids_json FROM arrangements WHERE id = '" + id + "'"),
            "[\"a\",\"b\"]");
  // Inserting a default does not clear the flag on the existing one, so two live defaults remain.
  EXPECT_EQ(
      integer("SELECT count(*) FROM arrangements WHERE is_default = 1 AND deleted_at IS NULL"), 2);
  EXPECT_EQ(integer("SELECT created_at FROM arrangements WHERE id = '" + id + "'"), 100);
  // With two defaults one of them is used.
  EXPECT_TRUE(load_song_slides(db_, song.id, std::nullopt).has_value());

  auto guard = lock_connection(db_);
  auto tx = Transaction::begin(guard.connection());
  auto empty_name = insert_arrangement(*tx, "w", song.id, "", false, {}, 1);
  ASSERT_FALSE(empty_name.has_value());
  // The refusal has the Sqlite kind, so it comes from the database and not from a validation step.
  // The transaction is still usable for the next insert and is never committed.
  EXPECT_EQ(empty_name.error().kind, DbError::Kind::Sqlite);
  auto long_name = insert_arrangement(*tx, "w", song.id, std::string(81, 'n'), false, {}, 1);
  ASSERT_FALSE(long_name.has_value());
}

}  // namespace
}  // namespace velto::db
