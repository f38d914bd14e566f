// Importing files into the media store: recognition and limits as the import applies them, the
// one-pass copy through a temporary file, the digest-named store shared by workspaces, and the
// errors, each of which leaves the store and the library as they were.
#include "velto/app/media/media_import.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "media_test_support.hpp"
#include "test_names.hpp"
#include "velto/app/media/media_store.hpp"
#include "velto/db/repo/media.hpp"

namespace velto::app {
namespace {

namespace fs = std::filesystem;
using namespace test_support;

// 2,008 bytes: the PNG signature and a line repeated; its SHA-256 worked out apart.
const std::string kFixturePng = [] {
  std::string s = kPngHead;
  for (int i = 0; i < 100; ++i) s += "velto media fixture\n";
  return s;
}();
constexpr std::string_view kFixtureSha =
    "f5239082fc0683500f01ebdc3282862043392db2b6b7ba4633856bbbafc52fc7";

class MediaImportTest : public ::testing::Test {
 protected:
  velto::Result<db::MediaItemRow, std::string> import(const fs::path& file,
                                                      std::string_view workspace = "w") {
    return import_media_file(lib_.db(), workspace, lib_.root(), file);
  }
  // Writes `bytes` as `name` in the source folder (outside the media root) and answers its path.
  fs::path source(const std::string& name, std::string_view bytes) {
    fs::path p = sources_.path() / name;
    write_file(p, bytes);
    return p;
  }
  std::int64_t live_items() {
    auto rows = db::list_media_items(lib_.db(), "w");
    auto rows2 = db::list_media_items(lib_.db(), "w2");
    return static_cast<std::int64_t>(rows->size() + rows2->size());
  }
  void expect_failure(const fs::path& file, std::string_view message_start) {
    const auto before = files_below(lib_.root());
    const std::int64_t items = live_items();
    auto r = import(file);
    ASSERT_FALSE(r.has_value()) << file;
    EXPECT_EQ(r.error().rfind(message_start, 0), 0u) << r.error();
    EXPECT_EQ(files_below(lib_.root()), before) << "the store changed";
    EXPECT_EQ(live_items(), items) << "the library changed";
  }

  MediaLibrary lib_;
  TempDir sources_;
};

TEST_F(MediaImportTest, StoresTheFileUnderItsDigestAndRecordsTheItem) {
  const fs::path file = source("slide.png", kFixturePng);
  auto item = import(file);
  ASSERT_TRUE(item.has_value()) << item.error();
  const std::string rel = "f5/" + std::string(kFixtureSha) + ".png";
  EXPECT_EQ(item->workspace_id, "w");
  EXPECT_EQ(item->kind, "image");
  EXPECT_EQ(item->mime, "image/png");
  EXPECT_EQ(item->sha256, kFixtureSha);
  EXPECT_EQ(item->rel_path, rel);
  EXPECT_EQ(item->bytes, 2008);
  EXPECT_EQ(item->created_at, item->updated_at);
  EXPECT_FALSE(item->width || item->height || item->duration_ms || item->thumb_rel_path);
  // The store holds the one file (no temporary file left), the source is untouched.
  EXPECT_EQ(files_below(lib_.root()), std::vector<std::string>{rel});
  EXPECT_EQ(read_file(lib_.root() / rel), kFixturePng);
  EXPECT_EQ(read_file(file), kFixturePng);
}

struct RecognisedCase {
  const char* file;
  std::string bytes;
  const char* kind;
  const char* mime;
  const char* stored_extension;
};

class ImportRecognition : public MediaImportTest,
                          public ::testing::WithParamInterface<RecognisedCase> {};

TEST_P(ImportRecognition, ContentDecidesBeforeTheName) {
  const RecognisedCase& c = GetParam();
  auto item = import(source(c.file, c.bytes));
  ASSERT_TRUE(item.has_value()) << item.error();
  EXPECT_EQ(item->kind, c.kind);
  EXPECT_EQ(item->mime, c.mime);
  EXPECT_EQ(fs::path(item->rel_path).extension().string(), std::string(".") + c.stored_extension);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportRecognition,
    ::testing::Values(
        RecognisedCase{"photo.png", kJpegHead + "jpeg data", "image", "image/jpeg", "jpg"},
        RecognisedCase{"clip.mov", kMp4Head + "mp4 data", "video", "video/mp4", "mp4"},
        RecognisedCase{"Clip.MOV", "no known head", "video", "video/quicktime", "mov"},
        RecognisedCase{"drawing.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", "image",
                       "image/svg+xml", "svg"},
        RecognisedCase{"film.mkv", "unknown bytes", "video", "video/x-matroska", "mkv"},
        RecognisedCase{"scan.bmp", "BM unknown bytes", "image", "image/bmp", "bmp"},
        // Audio, by content first, then by the name.
        RecognisedCase{"hymn.mp3", "ID3\x04 tags and frames", "audio", "audio/mpeg", "mp3"},
        RecognisedCase{"frames.bin", "\xFF\xFB\x90\x64 mpeg frame", "audio", "audio/mpeg", "mp3"},
        RecognisedCase{"take.dat", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), "audio", "audio/wav",
                       "wav"},
        RecognisedCase{"choir.mp3", std::string("OggS\0\x02\0\0", 8), "audio", "audio/ogg", "ogg"},
        RecognisedCase{"clip.mp4",
                       std::string("\0\0\0\x20"
                                   "ftypM4A \0\0\0\0",
                                   16),
                       "audio", "audio/mp4", "m4a"},
        RecognisedCase{"track.MP3", "no known head", "audio", "audio/mpeg", "mp3"},
        RecognisedCase{"voice.aac", "adts without a known head", "audio", "audio/mp4", "m4a"},
        RecognisedCase{"organ.flac", "fLaC stream", "audio", "audio/flac", "flac"}),
    [](const auto& info) { return testing::test_name(info.param.file); });

TEST_F(MediaImportTest, UnrecognisedFilesAndUnreadableSourcesFailWithTheirTexts) {
  expect_failure(source("picture.jpg", "not really a jpeg"),
                 "unsupported or unrecognized media file");
  expect_failure(source("one.bin", "\xFF"), "unsupported or unrecognized media file");
  expect_failure(source("empty.dat", ""), "unsupported or unrecognized media file");
  expect_failure(sources_.path() / "missing.png", "open file: No such file or directory");
  fs::create_directories(sources_.path() / "folder.png");
  expect_failure(sources_.path() / "folder.png", "read sniff prefix: Is a directory");
}

TEST_F(MediaImportTest, SizeLimitsHoldAtTheirEdgeAndAreCheckedBeforeTheFileIsRead) {
  const fs::path at_limit = sources_.path() / "at-limit.png";
  write_sparse(at_limit, kPngHead, kMaxImageBytes);
  auto item = import(at_limit);
  ASSERT_TRUE(item.has_value()) << item.error();
  EXPECT_EQ(item->bytes, 26214400);

  struct Over {
    const char* name;
    std::string head;
    std::uint64_t size;
    const char* error;
  };
  for (const Over& c :
       {Over{"over.png", kPngHead, kMaxImageBytes + 1, "image exceeds 25MB limit"},
        Over{"over.mp4", kMp4Head, kMaxVideoBytes + 1, "video exceeds 2GB limit"},
        Over{"over.mp3", "ID3\x04", kMaxVideoBytes + 1, "video exceeds 2GB limit"}}) {
    SCOPED_TRACE(c.name);
    const fs::path file = sources_.path() / c.name;
    write_sparse(file, c.head, c.size);
    const std::uint64_t read_before = bytes_read_by_process();
    expect_failure(file, c.error);
    // Only the sniff prefix (and a little of the test's own reading) was read.
    EXPECT_LT(bytes_read_by_process() - read_before, 1u << 20);
  }
  EXPECT_EQ(media_size_error("image", kMaxImageBytes), std::nullopt);
  EXPECT_EQ(media_size_error("video", kMaxVideoBytes), std::nullopt);
  EXPECT_EQ(media_size_error("audio", kMaxVideoBytes + 1), "video exceeds 2GB limit");
}

TEST_F(MediaImportTest, TheFileIsReadOnce) {
  const std::string video = patterned(kMp4Head, 3 << 20);
  const fs::path file = source("clip.mp4", video);
  const std::uint64_t read_before = bytes_read_by_process();
  auto item = import(file);
  const std::uint64_t read = bytes_read_by_process() - read_before;
  ASSERT_TRUE(item.has_value()) << item.error();
  EXPECT_GE(read, video.size());
  EXPECT_LT(read, video.size() + video.size() / 2) << "read more than once";
  EXPECT_EQ(read_file(lib_.root() / item->rel_path), video);
}

TEST_F(MediaImportTest, SameContentIsStoredOnceAndGivesOneItemPerWorkspace) {
  const fs::path a = source("a.png", kFixturePng);
  const fs::path b = source("copy of a.png", kFixturePng);
  auto first = import(a);
  ASSERT_TRUE(first.has_value()) << first.error();
  const fs::path stored = lib_.root() / first->rel_path;
  const std::uint64_t inode = inode_of(stored);

  auto again = import(b);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(*again, *first);
  auto other = import(a, "w2");
  ASSERT_TRUE(other.has_value()) << other.error();
  EXPECT_NE(other->id, first->id);
  EXPECT_EQ(other->rel_path, first->rel_path);
  EXPECT_EQ(inode_of(stored), inode) << "the stored file was written again";
  EXPECT_EQ(files_below(lib_.root()).size(), 1u);
}

TEST_F(MediaImportTest, ContentOfADeletedItemGetsANewItemAndKeepsItsStoredFile) {
  const fs::path file = source("a.png", kFixturePng);
  auto first = import(file);
  ASSERT_TRUE(first.has_value()) << first.error();
  const std::uint64_t inode = inode_of(lib_.root() / first->rel_path);
  ASSERT_TRUE(db::delete_media_item(lib_.db(), first->id).has_value());
  auto second = import(file);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_NE(second->id, first->id);
  EXPECT_EQ(second->rel_path, first->rel_path);
  EXPECT_EQ(inode_of(lib_.root() / first->rel_path), inode);
}

TEST_F(MediaImportTest, AStoredFileOfAnotherSizeIsReplacedNotTrusted) {
  const std::string rel = "f5/" + std::string(kFixtureSha) + ".png";
  // A copy cut short (an interrupted write, a damaged disk) under the digest name.
  write_file(lib_.root() / rel, kFixturePng.substr(0, 100));
  auto item = import(source("a.png", kFixturePng));
  ASSERT_TRUE(item.has_value()) << item.error();
  EXPECT_EQ(read_file(lib_.root() / rel), kFixturePng);

  // The item's file goes missing later: importing the content again puts it back.
  fs::remove(lib_.root() / rel);
  auto again = import(source("b.png", kFixturePng));
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(again->id, item->id);
  EXPECT_EQ(read_file(lib_.root() / rel), kFixturePng);

  // A link under the digest name is replaced by the file itself.
  fs::remove(lib_.root() / rel);
  write_file(sources_.path() / "elsewhere.png", kFixturePng);
  fs::create_symlink(sources_.path() / "elsewhere.png", lib_.root() / rel);
  ASSERT_TRUE(import(source("c.png", kFixturePng)).has_value());
  EXPECT_FALSE(fs::is_symlink(lib_.root() / rel));
  EXPECT_EQ(read_file(lib_.root() / rel), kFixturePng);
}

TEST_F(MediaImportTest, AFailedCopyLeavesNoTemporaryFile) {
  const fs::path file = source("a.png", kFixturePng);
  // The shard folder's place is taken by a file: the stored file cannot be made.
  write_file(lib_.root() / "f5", "in the way");
  expect_failure(file, "create shard dir: ");
  fs::remove(lib_.root() / "f5");
  // A media root that is gone: nothing can be written at all.
  const fs::path missing_root = lib_.dir() / "no-media";
  auto r = import_media_file(lib_.db(), "w", missing_root, file);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "copy media file: No such file or directory");
  EXPECT_FALSE(fs::exists(missing_root));
  EXPECT_EQ(live_items(), 0);
}

TEST_F(MediaImportTest, AWriteThatFailsMidwayEndsTheImportAndLeavesNoTemporaryFile) {
  // Files of this process may not grow past 2.5 MiB for the moment: the copy of a 6 MiB video
  // fails on a write some chunks in, while earlier chunks are still being hashed and written.
  const fs::path file = source("clip.mp4", patterned(kMp4Head, 6 << 20));
  struct sigaction ignore {
  }, before_signal{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &before_signal), 0);
  rlimit before_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before_limit), 0);
  rlimit small = before_limit;
  small.rlim_cur = (5 << 20) / 2;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto files_before = files_below(lib_.root());
  auto r = import(file);
  ::setrlimit(RLIMIT_FSIZE, &before_limit);
  ::sigaction(SIGXFSZ, &before_signal, nullptr);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "copy media file: File too large");
  EXPECT_EQ(files_below(lib_.root()), files_before);
  EXPECT_EQ(live_items(), 0);
}

TEST_F(MediaImportTest, AnItemTheLibraryRefusesTakesItsCopyBack) {
  // These files are recognised and copied into the store, then refused by the library (their
  // workspace does not exist). Neither the copy nor its shard folder stays.
  const std::string png = source("keep.png", kFixturePng).string();
  ASSERT_TRUE(import(png).has_value());  // something of its own in the store, which stays
  const auto files = files_below(lib_.root());
  const auto folders = folders_below(lib_.root());
  for (const auto& [name, bytes] :
       {std::pair<std::string, std::string>{"hymn.mp3", "ID3\x04" + std::string(1000, 'a')},
        std::pair<std::string, std::string>{"hymn.ogg", "OggS" + std::string(1000, 'b')}}) {
    SCOPED_TRACE(name);
    auto r = import(source(name, bytes), "no such workspace");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "sqlite: FOREIGN KEY constraint failed");
    EXPECT_EQ(files_below(lib_.root()), files);
    EXPECT_EQ(folders_below(lib_.root()), folders);
    EXPECT_EQ(live_items(), 1);
  }
}

TEST_F(MediaImportTest, ACopyTakenBackNeverTakesAFileALiveItemNames) {
  // The item of "w2" lost its file; an import for a workspace the library does not have puts
  // the file back, is refused, and leaves the file for the item of "w2".
  const fs::path file = source("a.png", kFixturePng);
  auto item = import(file, "w2");
  ASSERT_TRUE(item.has_value()) << item.error();
  const fs::path stored = lib_.root() / item->rel_path;
  fs::remove(stored);
  auto refused = import(file, "no such workspace");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "sqlite: FOREIGN KEY constraint failed");
  EXPECT_EQ(read_file(stored), kFixturePng);
}

TEST_F(MediaImportTest, AShardFolderThatIsALinkIsRefusedAndNothingIsWrittenThroughIt) {
  const fs::path file = source("a.png", kFixturePng);
  auto item = import(file);
  ASSERT_TRUE(item.has_value()) << item.error();
  // The shard folder becomes a link to an empty folder outside the media folder: neither the
  // re-import of the same picture nor a first import of other content may write there.
  const fs::path outside = sources_.path() / "outside";
  fs::create_directories(outside);
  fs::remove_all(lib_.root() / "f5");
  fs::create_directory_symlink(outside, lib_.root() / "f5");
  auto again = import(file);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), "create shard dir: f5 is a symbolic link");

  std::string other = kFixturePng;
  other.back() = '!';  // another digest, which begins "97"
  auto first = import(source("b.png", other));
  ASSERT_TRUE(first.has_value()) << first.error();
  fs::rename(lib_.root() / first->rel_path.substr(0, 2), sources_.path() / "moved");
  fs::create_directory_symlink(outside, lib_.root() / first->rel_path.substr(0, 2));
  ASSERT_TRUE(db::delete_media_item(lib_.db(), first->id).has_value());
  auto fresh = import(source("c.png", other));
  ASSERT_FALSE(fresh.has_value());
  EXPECT_EQ(fresh.error(),
            "create shard dir: " + first->rel_path.substr(0, 2) + " is a symbolic link");
  EXPECT_EQ(files_below(outside), std::vector<std::string>{});
  EXPECT_EQ(live_items(), 1);
}

TEST_F(MediaImportTest, AFileThatGrowsPastTheLimitWhileReadIsRefused) {
  // A pipe has no size up front: its bytes are counted as they arrive.
  const fs::path fifo = sources_.path() / "stream.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);  // a closed reader gives EPIPE instead
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    std::string chunk = kPngHead + std::string(4096 - kPngHead.size(), 'x');
    ssize_t n = ::write(fd, chunk.data(), chunk.size());
    chunk.assign(1 << 20, 'y');
    for (int i = 0; i < 30 && n > 0; ++i) n = ::write(fd, chunk.data(), chunk.size());
    ::close(fd);
  });
  expect_failure(fifo, "image exceeds 25MB limit");
  writer.join();
}

}  // namespace
}  // namespace velto::app
