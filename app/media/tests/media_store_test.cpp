// The media store's folder and the path check every served file goes through.
#include "velto/app/media/media_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "media_test_support.hpp"

namespace velto::app {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::write_file;
using Kind = MediaPathError::Kind;

TEST(MediaDir, IsCreatedWithItsParentsAndAnExistingOneIsFine) {
  TempDir dir;
  auto root = ensure_media_dir(dir.path() / "a" / "b");
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(*root, dir.path() / "a" / "b" / "media");
  EXPECT_TRUE(fs::is_directory(*root));
  // The second call finds the folder in place and must succeed as well, so calling it again on an
  // existing library does no harm.
  EXPECT_TRUE(ensure_media_dir(dir.path() / "a" / "b").has_value());

  // A regular file where a parent folder is needed makes the creation fail. Just the start of the
  // message is compared, because the rest is the system's own text.
  write_file(dir.path() / "file", "x");
  auto blocked = ensure_media_dir(dir.path() / "file");
  ASSERT_FALSE(blocked.has_value());
  EXPECT_EQ(blocked.error().rfind("create media dir: ", 0), 0u) << blocked.error();
}

TEST(MediaRelPath, IsTheShardSlashDigestDotExtension) {
  const std::string sha = "3fa9c2d41b7e8a60aa00aa00aa00aa00aa00aa00aa00aa00aa00aa00aa00aa00";
  EXPECT_EQ(media_rel_path(sha, "png"), "3f/" + sha + ".png");
  // The shard is the digest's first two characters, and the file name repeats them: a digest of
  // "ab" gives ab/ab.mp4.
  EXPECT_EQ(media_rel_path("ab", "mp4"), "ab/ab.mp4");
}

// Lays out a media root with a sharded file and a song's picture, plus velto.db next to the root
// as the file that must stay out of reach.
class ResolveMediaPath : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root());
    write_file(root() / "3f" / "3fa9.png", "png");
    write_file(root() / "pptx" / "song-1" / "a.png", "png");
    write_file(dir_.path() / "velto.db", "db");
  }
  fs::path root() const { return dir_.path() / "media"; }

  // rfind with position 0 tests for a prefix, so a message may end in system text. The ASSERT
  // leaves this helper alone; the calling test goes on with its next path.
  void expect_refused(const fs::path& base, std::string_view rel, Kind kind,
                      std::string_view message_start) {
    auto r = resolve_media_path(base, rel);
    ASSERT_FALSE(r.has_value()) << rel << " resolved to " << *r;
    EXPECT_EQ(r.error().kind, kind) << rel;
    EXPECT_EQ(r.error().message.rfind(message_start, 0), 0u) << rel << ": " << r.error().message;
  }

  TempDir dir_;
};

TEST_F(ResolveMediaPath, AnswersTheCanonicalPathOfAFileBelowTheRoot) {
  // The temporary folder may itself lie behind a link, so the expected paths are built from the
  // resolved root.
  const fs::path canonical_root = fs::canonical(root());
  EXPECT_EQ(resolve_media_path(root(), "3f/3fa9.png").value(), canonical_root / "3f" / "3fa9.png");
  EXPECT_EQ(resolve_media_path(root(), "pptx/song-1/a.png").value(),
            canonical_root / "pptx" / "song-1" / "a.png");
  // Going up is allowed as long as the result stays below the root: the two ".." cancel
  // pptx/song-1.
  EXPECT_EQ(resolve_media_path(root(), "pptx/song-1/../../3f/3fa9.png").value(),
            canonical_root / "3f" / "3fa9.png");
}

TEST_F(ResolveMediaPath, RefusesWhatLiesOutsideOrIsMissing) {
  expect_refused(root(), "../velto.db", Kind::kEscapes, "path escapes media root");
  // Two ".." lead back to the root and the third one leaves it. The target exists, so the refusal
  // is about its place, not about a missing file.
  expect_refused(root(), "pptx/song-1/../../../velto.db", Kind::kEscapes,
                 "path escapes media root");
  // Joining an absolute path with std::filesystem drops the base, so this names the database
  // directly.
  expect_refused(root(), (dir_.path() / "velto.db").string(), Kind::kEscapes,
                 "path escapes media root");
  // An empty path and "." both name the root itself, which is not a file below it.
  expect_refused(root(), "", Kind::kEscapes, "path escapes media root");
  expect_refused(root(), ".", Kind::kEscapes, "path escapes media root");
  expect_refused(root(), "3f/missing.png", Kind::kFileMissing,
                 "media file missing: No such file or directory");
  expect_refused(root(), "3f/3fa9.png/x", Kind::kFileMissing, "media file missing: ");
  expect_refused(dir_.path() / "nowhere", "3f/3fa9.png", Kind::kRootMissing,
                 "media root missing: No such file or directory");
}

TEST_F(ResolveMediaPath, RefusesALinkInsideTheRootBeforeResolvingIt) {
  // Both links point at a file inside the root: following them would pass the containment check.
  fs::create_symlink(root() / "3f" / "3fa9.png", root() / "3f" / "link.png");
  // The link is a folder in the middle of the path, so checking the last component alone would
  // miss it.
  fs::create_directory_symlink(root() / "pptx" / "song-1", root() / "pptx" / "song-2");
  expect_refused(root(), "3f/link.png", Kind::kLink, "symlink not allowed");
  expect_refused(root(), "pptx/song-2/a.png", Kind::kLink, "symlink not allowed");
  // A dangling link is a link too.
  fs::create_symlink(root() / "gone.png", root() / "3f" / "dangling.png");
  // The target does not exist, yet the error is kLink and not kFileMissing: links are looked for
  // before the file is resolved.
  expect_refused(root(), "3f/dangling.png", Kind::kLink, "symlink not allowed");
}

TEST_F(ResolveMediaPath, TheRootItselfMayBeReachedThroughALink) {
  // The link rule covers the components below the root. The root may be a link, and the answer
  // then lies under its real location.
  fs::create_directory_symlink(root(), dir_.path() / "media-link");
  EXPECT_EQ(resolve_media_path(dir_.path() / "media-link", "3f/3fa9.png").value(),
            fs::canonical(root()) / "3f" / "3fa9.png");
}

}  // namespace
}  // namespace velto::app
