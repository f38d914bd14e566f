// Which stored files a phone may fetch under "/lan-media/": the mapping from a media path to a
// media item or an image of an imported presentation, checked by the media store's path check.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "velto/app/commands/lan_commands.hpp"
#include "velto/app/testing/harness.hpp"
#include "velto/db/repo/media.hpp"
#include "velto/db/repo/workspace.hpp"

namespace velto::app {
namespace {

using commands::media_store_file;
using commands::resolve_lan_media;

// Sixty-four hex characters. The first two, "3f", are the shard folder the tests put in front of
// it, as in "3f/3fa900….png".
const std::string kDigest = "3fa9" + std::string(60, '0');

// The resolver takes the media root, the database and the request as plain arguments, so these
// tests need no running back end: the harness is not started and only lends its data folder, and
// the fixture opens a library database of its own there.
class LanMediaResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = h_.data_dir() / "media";
    // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs on an empty db_ or
    // workspace_.
    auto db = db::open_library_database(h_.data_dir() / "media-test.db");
    ASSERT_TRUE(db);
    db_ = *db;
    auto ws = db::ensure_workspace(db_);
    ASSERT_TRUE(ws);
    workspace_ = ws->id;
  }
  std::string add_item(const std::string& rel_path, const std::string& mime) {
    // The digest column gets a made-up value, "1aaa…" for the first item and "2aaa…" for the next,
    // so no two rows share one. It does not match the digest in rel_path, so a served item shows
    // that the stored path is what counts.
    auto row = db::insert_media_item(db_, workspace_, "image", rel_path,
                                     std::to_string(next_++) + std::string(63, 'a'), mime, 3);
    // ASSERT cannot be used in a function that returns a value. The failure must still be
    // recorded, because the "" returned below is itself a request that gets refused and would
    // otherwise pass for an expected refusal.
    EXPECT_TRUE(row) << rel_path;
    return row ? row->id : "";
  }
  std::filesystem::path write(const std::string& rel, const std::string& content = "abc") {
    // The path is not normalised, so a rel of "../outside.png" really lands beside the media
    // folder.
    auto path = root_ / rel;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // Declared first and so destroyed last: db_ is released before the harness that owns the folder
  // its file lies in.
  testing::Harness h_{[] {
    testing::HarnessOptions o;
    o.start = false;
    return o;
  }()};
  std::filesystem::path root_;
  db::Database db_;
  std::string workspace_;
  int next_ = 1;
};

TEST_F(LanMediaResolverTest, ServesADigestFileOfTheMediaFolder) {
  auto path = write("3f/" + kDigest + ".png");
  std::string id = add_item("3f/" + kDigest + ".png", "image/png");
  // Leading slashes, segments after the id and blanks around it must all lead to the same item.
  for (const std::string& request : {id, "/" + id, "//" + id + "/extra/segments", " " + id + " "}) {
    auto file = resolve_lan_media(root_, db_, request);
    ASSERT_TRUE(file.has_value()) << request;
    EXPECT_EQ(file->path, path);
    EXPECT_EQ(file->mime, "image/png");
  }
}

TEST_F(LanMediaResolverTest, AnAudioItemIsServedWithItsOwnType) {
  auto path = write("3f/" + kDigest + ".mp3");
  // Inserted directly because add_item fixes the kind to "image".
  auto row = db::insert_media_item(db_, workspace_, "audio", "3f/" + kDigest + ".mp3", kDigest,
                                   "audio/mpeg", 3);
  ASSERT_TRUE(row) << row.error().to_string();
  auto file = resolve_lan_media(root_, db_, row->id);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->path, path);
  EXPECT_EQ(file->mime, "audio/mpeg");
}

TEST_F(LanMediaResolverTest, ADeletedItemIsNotServedThoughItsFileRemains) {
  write("3f/" + kDigest + ".png");
  std::string id = add_item("3f/" + kDigest + ".png", "image/png");
  // Shows that the item was served while its row existed, so the refusal below can only come from
  // the deletion.
  ASSERT_TRUE(resolve_lan_media(root_, db_, id).has_value());
  ASSERT_TRUE(db::delete_media_item(db_, id));
  EXPECT_FALSE(resolve_lan_media(root_, db_, id).has_value());
}

TEST_F(LanMediaResolverTest, PathsOutsideTheStoreLinksAndMissingFilesAreRefused) {
  write("3f/" + kDigest + ".png");
  std::filesystem::create_directories(root_ / "40");
  // The link's name is "40" plus the last 62 characters of kDigest, again 64 characters that agree
  // with shard "40". Its form is therefore valid and its target exists, which leaves the link as
  // the reason for refusal.
  std::filesystem::create_symlink(root_ / "3f" / (kDigest + ".png"),
                                  root_ / "40" / ("40" + kDigest.substr(2) + ".png"));
  std::filesystem::create_directory_symlink(root_ / "3f", root_ / "3e");
  // With this file in place the "../" requests below lead to something that exists, so they are
  // not refused merely for a missing file.
  write("../outside.png");
  write("pptx/song/slide1.png");
  // Entries made with add_item are ids whose stored path is at fault; the others are sent as the
  // request itself.
  const std::string cases[] = {
      add_item("../outside.png", "image/png"),
      add_item("3f/../../outside.png", "image/png"),
      add_item("/etc/passwd", "text/plain"),
      add_item("40/40" + kDigest.substr(2) + ".png", "image/png"),  // the file is a link
      add_item("3e/3e" + kDigest.substr(2) + ".png", "image/png"),  // the shard is a link
      add_item("3f/" + kDigest + ".png/", "image/png"),
      add_item("ab/" + kDigest + ".png", "image/png"),  // shard of another digest
      add_item("3f/" + kDigest + ".missing", "image/png"),
      add_item("3F/" + kDigest + ".png", "image/png"),  // upper-case hex
      "no-such-item",
      "",
      "/",
      "pptx/../../outside.png",
      "pptx/song/../../../outside.png",
  };
  for (const std::string& request : cases) {
    EXPECT_FALSE(resolve_lan_media(root_, db_, request).has_value()) << "[" << request << "]";
  }
  // The counterpart to the refusals: the folder the last "../" request starts from does serve its
  // own image.
  auto slide = resolve_lan_media(root_, db_, "pptx/song/slide1.png");
  ASSERT_TRUE(slide.has_value()) << "a presentation image is served";
  EXPECT_EQ(slide->mime, "image/png");
}

// The images of imported presentations go through the path check as a whole path and take
// their type from the extension; a media item's stored path (not the request) is what is
// checked. The check here admits any existing file, as the media store's will for these.
TEST_F(LanMediaResolverTest, PresentationImagesAreCheckedAndTypedByExtension) {
  std::vector<std::string> checked;
  // Stands in for the media store's check and records each path it is handed, which shows what the
  // resolver passes on after trimming the request.
  commands::MediaPathCheck any_file = [&checked](const std::filesystem::path& root,
                                                 std::string_view rel) {
    // Copies the text, since a string_view need not outlive the call.
    checked.emplace_back(rel);
    std::filesystem::path file = root / std::string(rel);
    return std::filesystem::is_regular_file(file) ? std::optional(file) : std::nullopt;
  };
  struct Case {
    std::string request;
    std::string checked;
    std::string mime;  // "" when nothing is served
  };
  for (const char* name :
       {"a.PNG", "b.JPEG", "c.jpg", "d.webp", "e.gif", "f.svg", "noext", ".hidden", "g.tiff"}) {
    write(std::string("pptx/s1/") + name);
  }
  // The ".bin" extension says nothing about images, so "image/webp" can only come from the row.
  std::string id = add_item("items/photo.bin", "image/webp");
  write("items/photo.bin");
  const Case cases[] = {
      {"pptx/s1/a.PNG", "pptx/s1/a.PNG", "image/png"},
      {"//pptx/s1/b.JPEG", "pptx/s1/b.JPEG", "image/jpeg"},
      {"pptx/s1/c.jpg", "pptx/s1/c.jpg", "image/jpeg"},
      {"pptx/s1/d.webp", "pptx/s1/d.webp", "image/webp"},
      {"pptx/s1/e.gif", "pptx/s1/e.gif", "image/gif"},
      {"pptx/s1/f.svg", "pptx/s1/f.svg", "image/svg+xml"},
      {"pptx/s1/noext", "pptx/s1/noext", "application/octet-stream"},
      {"pptx/s1/.hidden", "pptx/s1/.hidden", "application/octet-stream"},
      {"pptx/s1/g.tiff", "pptx/s1/g.tiff", "application/octet-stream"},
      {"pptx/s1/missing.png", "pptx/s1/missing.png", ""},
      {id + "/ignored.png", "items/photo.bin", "image/webp"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the comparison below demands exactly one check per request, even
    // for the missing file.
    checked.clear();
    auto file = resolve_lan_media(root_, db_, c.request, any_file);
    EXPECT_EQ(checked, std::vector<std::string>{c.checked}) << c.request;
    // A refusal is turned into "", the value the missing.png case expects.
    EXPECT_EQ(file ? file->mime : "", c.mime) << c.request;
  }
  // The same file also passes the real check, upper-case extension included.
  EXPECT_TRUE(media_store_file(root_, "pptx/s1/a.PNG").has_value());
}

}  // namespace
}  // namespace velto::app
