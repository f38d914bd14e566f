/*
 * Checks how media rows are stored, found, listed and deleted, against a library database supplied
 * by the fixture. Rows are keyed by content hash within a workspace, and several tests show what
 * follows from that: repeated content returns the existing row, other workspaces are separate, and
 * deletion frees the hash. Raw SQL is used where a test needs times or values that the insert call
 * does not take.
 */
#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "velto/db/repo/media.hpp"

namespace velto::db {
namespace {

using testing::LibraryTest;

class MediaTest : public LibraryTest {
 protected:
  // The path is built from the hash, and the size and MIME type are fixed. A failed insert is
  // recorded as a test failure and yields an empty row, so the caller carries on without
  // dereferencing an error.
  MediaItemRow insert(const std::string& sha, const std::string& workspace = "w",
                      const std::string& kind = "image") {
    auto item =
        insert_media_item(db_, workspace, kind, "ab/" + sha + ".png", sha, "image/png", 1234);
    EXPECT_TRUE(item.has_value()) << (item ? "" : item.error().to_string());
    return item ? *item : MediaItemRow{};
  }
};

TEST_F(MediaTest, InsertReadsBackTheStoredRow) {
  const MediaItemRow item = insert("aaa");
  EXPECT_EQ(item.id.size(), 36u);
  EXPECT_EQ(item.workspace_id, "w");
  EXPECT_EQ(item.kind, "image");
  EXPECT_EQ(item.rel_path, "ab/aaa.png");
  EXPECT_EQ(item.sha256, "aaa");
  EXPECT_EQ(item.mime, "image/png");
  EXPECT_EQ(item.bytes, 1234);
  // Insert takes no dimensions, duration or thumbnail, so these stay unset.
  EXPECT_FALSE(item.width || item.height || item.duration_ms || item.thumb_rel_path);
  EXPECT_EQ(item.created_at, item.updated_at);
  EXPECT_EQ(*get_media_item(db_, item.id), item);
}

TEST_F(MediaTest, SameContentTwiceGivesTheFirstRow) {
  const MediaItemRow first = insert("same");
  // Everything but the workspace and hash differs, which shows that those two alone decide the
  // match and that the first row is not overwritten.
  auto second = insert_media_item(db_, "w", "video", "other/path", "same", "video/mp4", 1);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, first);
  EXPECT_EQ(integer("SELECT count(*) FROM media_items"), 1);
  // Another workspace gets its own row.
  EXPECT_NE(insert("same", "w2").id, first.id);
}

// Deleting marks the row instead of removing it. Lookups then treat it as gone, and the same
// content can be inserted again under a new id.
TEST_F(MediaTest, DeleteHidesTheItemAndFreesItsHash) {
  const MediaItemRow first = insert("h");
  ASSERT_TRUE(delete_media_item(db_, first.id).has_value());
  EXPECT_EQ(get_media_item(db_, first.id).error().to_string(), "not found: media");
  EXPECT_EQ(delete_media_item(db_, first.id).error().to_string(), "not found: media");
  EXPECT_EQ(delete_media_item(db_, "nope").error().to_string(), "not found: media");
  // A search without a match succeeds with an empty optional, whereas a get by id reports an
  // error.
  EXPECT_FALSE(find_media_item_by_sha256(db_, "w", "h")->has_value());
  const MediaItemRow again = insert("h");
  EXPECT_NE(again.id, first.id);
  // SQL equality gives 1, so this shows that the row still exists and that both times were set
  // alike.
  EXPECT_EQ(
      integer("SELECT deleted_at = updated_at FROM media_items WHERE id = '" + first.id + "'"), 1);
}

TEST_F(MediaTest, SchemaAdmitsImagesVideosAndAudioOnly) {
  for (const char* kind : {"image", "video", "audio"}) {
    // The hash differs for each kind; with a shared one, the later inserts would return the first
    // row.
    auto row = insert_media_item(db_, "w", kind, "p", std::string("h-") + kind, "x/y", 1);
    ASSERT_TRUE(row.has_value()) << kind << ": " << row.error().to_string();
    EXPECT_EQ(row->kind, kind);
    EXPECT_EQ(get_media_item(db_, row->id)->kind, kind);
  }
  for (const char* kind : {"document", "Audio", ""}) {
    auto refused = insert_media_item(db_, "w", kind, "p", "x", "audio/mpeg", 1);
    ASSERT_FALSE(refused.has_value()) << kind;
    EXPECT_EQ(refused.error().kind, DbError::Kind::Sqlite);
    // Matches the start of the message, because the constraint text after it may vary.
    EXPECT_EQ(refused.error().to_string().rfind("sqlite: CHECK constraint failed", 0), 0u);
  }
  EXPECT_FALSE(insert_media_item(db_, "w", "image", "p", "y", "image/png", -1).has_value());
  EXPECT_EQ(insert_media_item(db_, "nope", "image", "p", "z", "image/png", 1).error().to_string(),
            "sqlite: FOREIGN KEY constraint failed");
  // Just the three accepted kinds are stored, so the refused inserts left nothing behind.
  EXPECT_EQ(integer("SELECT count(*) FROM media_items"), 3);
}

TEST_F(MediaTest, ListIsNewestFirstAndScoped) {
  const MediaItemRow a = insert("a");
  const MediaItemRow b = insert("b");
  const MediaItemRow c = insert("c");
  insert("d", "w2");
  // Times are set by hand because rows inserted in quick succession could share one. The order 10,
  // 30, 20 also differs from insertion order, so b must come before a.
  exec("UPDATE media_items SET created_at = 10 WHERE id = '" + a.id +
       "';"
       "UPDATE media_items SET created_at = 30 WHERE id = '" +
       b.id +
       "';"
       "UPDATE media_items SET created_at = 20 WHERE id = '" +
       c.id + "';");
  ASSERT_TRUE(delete_media_item(db_, c.id).has_value());
  auto list = list_media_items(db_, "w");
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].id, b.id);
  EXPECT_EQ((*list)[1].id, a.id);
  EXPECT_TRUE(list_media_items(db_, "empty")->empty());
}

TEST_F(MediaTest, FindByHashIsScopedToTheWorkspace) {
  const MediaItemRow a = insert("a");
  EXPECT_EQ(find_media_item_by_sha256(db_, "w", "a")->value(), a);
  EXPECT_FALSE(find_media_item_by_sha256(db_, "w2", "a")->has_value());
}

TEST_F(MediaTest, UnreadableRowIsAnSqliteError) {
  const MediaItemRow a = insert("a");
  // SQLite stores 64-bit integers and accepts this width, but it is above the 32-bit maximum of
  // 2147483647. Reading the row must fail instead of returning a truncated number.
  exec("UPDATE media_items SET width = 5000000000 WHERE id = '" + a.id + "'");
  auto item = get_media_item(db_, a.id);
  ASSERT_FALSE(item.has_value());
  EXPECT_EQ(item.error().kind, DbError::Kind::Sqlite);
}

}  // namespace
}  // namespace velto::db
