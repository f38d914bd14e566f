// Imports killed with SIGKILL half-way leave their files in the media store: a media import its
// temporary copy, a PowerPoint import the pictures of a song it never stored, a video download its
// work folder. The next start removes them once the application is ready, and nothing that a row
// of the library refers to or that an import of the running process is working on. Each import
// runs in a child process (this test executable again, running only ImportLeftoversChild), which
// is killed once the import has written its files.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "log_capture.hpp"
#include "package_test_support.hpp"
#include "velto/app/media/media_import.hpp"
#include "velto/app/media/media_work.hpp"
#include "velto/app/media/pptx_import.hpp"
#include "velto/app/testing/harness.hpp"
#include "velto/app/youtube/youtube_import.hpp"
#include "velto/core/id.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/repo/workspace.hpp"
#include "youtube/youtube_test_support.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX, for posix_spawn

namespace velto::app {
namespace {

namespace fs = std::filesystem;
using test_support::patterned;
using test_support::write_file;

constexpr const char* kDirEnv = "VELTO_LEFTOVERS_DIR";
constexpr const char* kKindEnv = "VELTO_LEFTOVERS_KIND";

// A deck of one slide with one picture.
std::string deck_bytes() {
  using pptx::testing::stored;
  const std::string slide =
      "<p:sld><p:cSld><p:spTree><p:sp><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
      "<a:ext cx=\"1\" cy=\"1\"/></a:xfrm></p:spPr><p:txBody><a:p><a:r><a:t>Welcome</a:t></a:r>"
      "</a:p></p:txBody></p:sp><p:pic><p:blipFill><a:blip r:embed=\"rA\"/></p:blipFill><p:spPr>"
      "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"6096000\" cy=\"3429000\"/></a:xfrm></p:spPr>"
      "</p:pic></p:spTree></p:cSld></p:sld>";
  return pptx::testing::zip_bytes(
      {stored("ppt/slides/slide1.xml", slide),
       stored("ppt/slides/_rels/slide1.xml.rels",
              "<Relationships><Relationship Id=\"rA\" Target=\"../media/image1.png\"/>"
              "</Relationships>"),
       stored("ppt/media/image1.png", patterned(test_support::kPngHead, 6000))});
}

// The child: runs one import of `kind` in the library of the folder it is given until it is
// killed. The media and PowerPoint imports stop at their first database call, after they wrote
// their files (another thread holds the connection); the downloader stops after its file.
TEST(ImportLeftoversChild, ImportsUntilKilled) {
  const char* dir_text = std::getenv(kDirEnv);
  const char* kind_text = std::getenv(kKindEnv);
  if (dir_text == nullptr || kind_text == nullptr) GTEST_SKIP() << "only run by ImportLeftovers";
  const fs::path dir(dir_text);
  const std::string kind(kind_text);
  auto db = db::open_library_database(dir / "velto.db");
  ASSERT_TRUE(db);
  auto ws = db::ensure_workspace(*db);
  ASSERT_TRUE(ws);
  const fs::path media = dir / "media";
  if (kind == "video") {
    const YoutubeImportContext ctx{*db, ws->id, media, {nullptr, ""}, nullptr, {}};
    (void)import_video_from_address(ctx, "https://youtu.be/abc");
  } else {
    std::promise<void> held;
    std::thread([db = *db, &held] {
      const db::ConnectionGuard guard = db::lock_connection(db);
      held.set_value();
      std::this_thread::sleep_for(std::chrono::minutes(5));
    }).detach();
    held.get_future().wait();
    if (kind == "media") {
      (void)import_media_file(*db, ws->id, media, dir / "clip.mp4");
    } else {
      (void)import_pptx_file(*db, ws->id, media, dir / "Deck.pptx");
    }
  }
  ADD_FAILURE() << "the import ended before it was killed";
}

// Whether some file below `dir` (recursively) satisfies `test`.
bool any_file(const fs::path& dir, const std::function<bool(const fs::path&)>& test) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code st;
    if (it->is_regular_file(st) && test(it->path())) return true;
  }
  return false;
}

class ImportLeftoversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir() / "media");
    write_file(dir() / "clip.mp4", patterned(test_support::kMp4Head, 3 << 20));
    write_file(dir() / "Deck.pptx", deck_bytes());
    fs::create_directories(dir() / "search");
    test_support::write_fake_downloader(dir() / "search" / "yt-dlp", dir() / "args",
                                        "echo $$ > '" + (dir() / "downloader.pid").string() +
                                            "'\ncp '" + (dir() / "clip.mp4").string() +
                                            "' \"$OUT/video.mp4\"\ntouch '" +
                                            (dir() / "reached").string() + "'\nsleep 300");
  }
  void TearDown() override {
    // The downloader of the killed child runs on in a group of its own.
    const std::vector<std::string> pid = test_support::read_lines(dir() / "downloader.pid");
    if (!pid.empty()) ::kill(-std::stoi(pid[0]), SIGKILL);
  }
  const fs::path& dir() const { return dir_.path(); }

  // Runs the child for `kind` until `reached` says its files are written, then kills it.
  void kill_when(const std::string& kind, const std::function<bool()>& reached) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--gtest_filter=ImportLeftoversChild.*"};
    std::vector<std::string> env_strings = {std::string(kDirEnv) + "=" + dir().string(),
                                            std::string(kKindEnv) + "=" + kind,
                                            "PATH=" + (dir() / "search").string()};
    for (char** e = environ; *e != nullptr; ++e) {
      if (!std::string_view(*e).starts_with("PATH=")) env_strings.emplace_back(*e);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool got_there = false;
    while (!(got_there = reached()) && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ADD_FAILURE() << "the " << kind << " child ended before it was killed";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(got_there) << kind;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << kind;
  }

  test_support::TempDir dir_;
};

TEST_F(ImportLeftoversTest, TheNextStartRemovesWhatKilledImportsLeftAndNothingElse) {
  const fs::path media = dir() / "media";
  kill_when("media", [&] {
    return any_file(media, [](const fs::path& p) {
      return p.filename().string().starts_with(".import-") && fs::file_size(p) == 3u << 20;
    });
  });
  kill_when("pptx", [&] {
    return any_file(media / "pptx", [](const fs::path& p) { return p.extension() == ".png"; });
  });
  kill_when("video", [&] { return fs::exists(dir() / "reached"); });

  // Picture folders that rows refer to: a song's own, and one a stored scene names (a package
  // keeps the pictures of its decks under the packaged song's identifier).
  std::string own_folder;
  {
    auto db = db::open_library_database(dir() / "velto.db");
    ASSERT_TRUE(db);
    auto ws = db::ensure_workspace(*db);
    ASSERT_TRUE(ws);
    auto song = db::create_song(*db, ws->id, "Own Pictures", std::nullopt, "one", 2, std::nullopt);
    ASSERT_TRUE(song);
    own_folder = song->id;
    write_file(media / "pptx" / own_folder / "a.png", "picture");
    auto deck = db::create_song_with_scenes(
        *db, core::new_id(), ws->id, "Packaged Deck", std::nullopt, "[Slide 1]\nx", 12,
        std::nullopt, {{0, R"({"backgroundImageUrl":"pptx:pkg-song/b.png"})"}});
    ASSERT_TRUE(deck);
    write_file(media / "pptx" / "pkg-song" / "b.png", "picture");
  }

  testing::HarnessOptions options;
  options.start = false;
  testing::Harness h(options);
  fs::create_directories(h.data_dir());
  for (const char* name : {"velto.db", "velto.db-wal", "velto.db-shm", "media"}) {
    std::error_code ec;
    if (fs::exists(dir() / name)) fs::rename(dir() / name, h.data_dir() / name, ec);
    if (ec) GTEST_SKIP() << "the test folders are on two file systems: " << ec.message();
  }
  const fs::path root = h.data_dir() / "media";
  // An import of this process at work: its places are claimed, and stay.
  const MediaWorkClaim busy_copy = claim_media_work(root / ".import-busy");
  write_file(root / ".import-busy", "half a copy");
  const MediaWorkClaim busy_download = claim_media_work(root / ".tmp-yt-busy");
  write_file(root / ".tmp-yt-busy" / "video.mp4", "half a video");
  const std::vector<std::string> left_before = test_support::names_in(root);

  testing::LogCapture log({"velto_lib::startup"});
  h.start();
  ASSERT_TRUE(h.wait_ready(std::chrono::seconds(30))) << h.boot_error();
  const std::string marker = "velto_lib::startup|info|import_leftovers_removed";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!log.any_starting(marker) && std::chrono::steady_clock::now() < deadline) {
    h.pump(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(log.contains(marker + " temp_files=1 picture_folders=1 download_folders=1"))
      << ::testing::PrintToString(log.lines())
      << "\nin the media folder before: " << ::testing::PrintToString(left_before);

  std::vector<std::string> work;
  for (const std::string& name : test_support::names_in(root)) {
    if (name.starts_with(".")) work.push_back(name);
  }
  EXPECT_EQ(work, (std::vector<std::string>{".import-busy", ".tmp-yt-busy"}));
  EXPECT_EQ(test_support::names_in(root / "pptx"),
            (std::vector<std::string>{own_folder, "pkg-song"}));
  EXPECT_EQ(test_support::read_file(root / "pptx" / own_folder / "a.png"), "picture");
  EXPECT_EQ(test_support::read_file(root / "pptx" / "pkg-song" / "b.png"), "picture");
}

}  // namespace
}  // namespace velto::app
