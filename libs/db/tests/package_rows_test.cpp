// The rows program packages read: what an import counts as a song of the same title, and what
// the clean-up after an interrupted import counts as a reference to a staged file.
#include "velto/db/package_rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db_test_support.hpp"
#include "velto/db/repo/media.hpp"
#include "velto/db/repo/songs.hpp"

namespace velto::db {
namespace {

using testing::LibraryTest;

// Songs are made through the ordinary repository calls, so the package queries run against rows
// that a normal save leaves behind.
class PackageRowsTest : public LibraryTest {
 protected:
  // ASSERT macros need a function returning void, so a failed save is recorded with EXPECT_TRUE
  // and the caller goes on with an empty id.
  std::string song(const std::string& title, const std::string& workspace = "w") {
    auto made = create_song(db_, workspace, title, std::nullopt, "[Verse]\nla\n", 2, std::nullopt);
    EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().to_string());
    return made ? made->id : std::string();
  }
};

TEST_F(PackageRowsTest, TitledSongsFoldCaseForTheClashButMatchTitlesExactly) {
  const std::string plain = song("Amazing Grace");
  song("AMAZING GRACE");
  const std::string marked = song("Amazing Grace (imported)");
  song("Amazing Grace", "w2");  // another workspace
  const std::string gone = song("Amazing Grace");
  ASSERT_TRUE(delete_song(db_, gone).has_value());

  struct Case {
    const char* title;
    const char* marked;
    bool taken;
    std::vector<std::string> ids;
  };
  // For the first case only the two exact titles are listed. The upper-case song can raise
  // title_taken but is not returned, and the deleted song and the one in w2 count for nothing.
  const std::vector<Case> cases = {
      {"Amazing Grace", "Amazing Grace (imported)", true, {plain, marked}},
      {"amazing grace", "amazing grace (imported)", true, {}},  // exact titles only
      {"Other", "Amazing Grace (imported)", false, {marked}},
      {"Other", "Other (imported)", false, {}},
  };
  for (const Case& c : cases) {
    ConnectionGuard guard = lock_connection(db_);
    const TitledSongs found = list_live_songs_titled(guard.connection(), "w", c.title, c.marked);
    std::vector<std::string> ids;
    for (const ExportedSong& s : found.songs) ids.push_back(s.id);
    // Both lists are sorted because the order in which the query returns songs is not part of what
    // is checked.
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> expected = c.ids;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found.title_taken, c.taken) << c.title;
    EXPECT_EQ(ids, expected) << c.title;
  }
}

TEST_F(PackageRowsTest, PackageFormOfALiveSongCarriesItsGroupsAndNothingOfADeletedOne) {
  const std::string id = song("Hymn");
  const std::string gone = song("Gone");
  ASSERT_TRUE(delete_song(db_, gone).has_value());
  ConnectionGuard guard = lock_connection(db_);
  // The result has two layers: the outer one carries a database error, the inner one is empty when
  // no live song has the id.
  auto form = find_live_song_package_form(guard.connection(), id);
  ASSERT_TRUE(form.has_value()) << form.error().to_string();
  ASSERT_TRUE(form->has_value());
  EXPECT_EQ((*form)->title, "Hymn");
  auto groups = list_song_slide_groups(guard.connection(), id);
  ASSERT_TRUE(groups.has_value());
  EXPECT_EQ((*form)->groups, *groups);
  EXPECT_EQ((*form)->groups.size(), 1u);
  EXPECT_EQ((*form)->arrangements.size(), 1u);  // the default
  // A deleted song is a successful lookup with nothing in it, not an error.
  auto none = find_live_song_package_form(guard.connection(), gone);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

// The clean-up keeps a staged file while any row names it: a deleted media item still does (its
// file may be restored with it).
TEST_F(PackageRowsTest, StagedFilesCountAsReferencedByAnyRowThatNamesThem) {
  auto item = insert_media_item(db_, "w", "image", "ab/abcd.png", "abcd", "image/png", 3);
  ASSERT_TRUE(item.has_value());
  ASSERT_TRUE(delete_media_item(db_, item->id).has_value());
  // The argument is built before exec runs, so the song row exists by the time the scene row
  // refers to it.
  exec("INSERT INTO slide_scenes (song_id, slide_index, scene_json) VALUES ('" + song("Deck") +
       "', 0, '{\"src\":\"pptx:deck/slide1.png\"}')");
  ConnectionGuard guard = lock_connection(db_);
  // Turns yes, no and error into text, so a failed query shows its message in the mismatch instead
  // of being dereferenced.
  auto answer = [](DbResult<bool> r) {
    return r ? std::string(*r ? "yes" : "no") : r.error().to_string();
  };
  EXPECT_EQ(answer(media_row_names_file(guard.connection(), "ab/abcd.png")), "yes");
  EXPECT_EQ(answer(media_row_names_file(guard.connection(), "ab/other.png")), "no");
  EXPECT_EQ(answer(slide_scene_mentions(guard.connection(), "pptx:deck/slide1.png")), "yes");
  // The scene holds slide1 only, so sharing the deck's prefix must not be enough for a match.
  EXPECT_EQ(answer(slide_scene_mentions(guard.connection(), "pptx:deck/slide2.png")), "no");
}

}  // namespace
}  // namespace velto::db
