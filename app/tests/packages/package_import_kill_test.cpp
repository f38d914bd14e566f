// A process killed with SIGKILL in the middle of an import: after the next start the library has
// no row of that import and the media folder no file of it; killed after its commit, everything
// it imported stays. The import runs in a child process (this test executable again, running
// only PackageImportKillChild), which stops at a chosen phase and waits to be killed.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "package_test_support.hpp"
#include "velto/app/packages/package_export.hpp"
#include "velto/app/packages/package_import.hpp"
#include "velto/app/testing/harness.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX, for posix_spawn

namespace velto::app::packages {
namespace {

namespace fs = std::filesystem;
using test_support::files_below;
using test_support::PackageLibrary;

constexpr const char* kDirEnv = "VELTO_PACKAGE_KILL_DIR";
constexpr const char* kPhaseEnv = "VELTO_PACKAGE_KILL_AT";

// The child: imports "package.velto" into the library in the folder it is given, and at the
// named phase writes "reached" and waits to be killed.
TEST(PackageImportKillChild, ImportsUntilKilled) {
  const char* dir = std::getenv(kDirEnv);
  const char* phase = std::getenv(kPhaseEnv);
  if (dir == nullptr || phase == nullptr) GTEST_SKIP() << "only run by PackageImportKill";
  auto db = db::open_library_database(fs::path(dir) / "velto.db");
  ASSERT_TRUE(db);
  auto ws = db::ensure_workspace(*db);
  ASSERT_TRUE(ws);
  PackageImportOptions options;
  options.on_phase = [&](std::string_view p) {
    if (p != phase) return;
    test_support::write_file(fs::path(dir) / "reached", p);
    std::this_thread::sleep_for(std::chrono::minutes(5));
  };
  (void)import_program_package(*db, fs::path(dir) / "media", ws->id,
                               fs::path(dir) / "package.velto", options);
  ADD_FAILURE() << "the import ended before it was killed";
}

class PackageImportKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto item =
        source_.add_media("clip.mp4", test_support::patterned(test_support::kMp4Head, 3 << 20));
    auto png = source_.add_media("a.png", test_support::patterned(test_support::kPngHead, 4000));
    auto song = source_.add_song("Interrupted Song");
    ASSERT_TRUE(
        db::set_song_background(source_.db(), song.id, test_support::media_background(item.id)));
    auto deck = source_.add_deck("Interrupted Deck.pptx",
                                 test_support::patterned(test_support::kPngHead, 6000));
    source_.add_theme("Interrupted Theme", test_support::media_background(png.id));
    auto program = source_.add_program("Interrupted Program", {song.id, deck.id});
    ASSERT_TRUE(export_program_package(source_.db(), source_.root(), source_.workspace(),
                                       program.id, "0.1.6", std::nullopt,
                                       source_.dir() / "package.velto"));
  }

  // Runs the child until it reaches `phase`, then kills it. Answers the folder it imported into.
  fs::path kill_at(const std::string& phase, const fs::path& dir) {
    fs::create_directories(dir / "media");
    fs::copy_file(source_.dir() / "package.velto", dir / "package.velto");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--gtest_filter=PackageImportKillChild.*"};
    std::vector<std::string> env_strings = {std::string(kDirEnv) + "=" + dir.string(),
                                            std::string(kPhaseEnv) + "=" + phase};
    for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(dir / "reached") && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ADD_FAILURE() << "the child ended before " << phase;
        return dir;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(fs::exists(dir / "reached")) << phase;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << phase;
    return dir;
  }

  PackageLibrary source_;
};

std::int64_t count(const db::Database& db, const std::string& sql) {
  auto guard = db::lock_connection(db);
  auto stmt = db::prepare(guard.connection(), sql);
  if (!stmt || !stmt->step().value_or(false)) return -1;
  return stmt->column_int64(0).value_or(-1);
}

TEST_F(PackageImportKillTest, TheNextStartFindsNoPartOfAnImportKilledBeforeItsCommit) {
  struct Case {
    std::string phase;
    bool committed;
  };
  const Case cases[] = {
      {"placed", false},      // a file is in the store, more are coming
      {"database", false},    // every file is in the store, no row yet
      {"committing", false},  // every row is written, the transaction is open
      {"committed", true},    // committed, the staging folder still there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    test_support::TempDir dir;
    kill_at(c.phase, dir.path());

    // The next start runs over that library and media folder, moved as they are (a copy would
    // not keep the store's files and the staging folder's as one file each).
    testing::HarnessOptions options;
    options.start = false;
    testing::Harness h(options);
    fs::create_directories(h.data_dir());
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("velto.db") || name == "media") {
        std::error_code ec;
        fs::rename(entry.path(), h.data_dir() / name, ec);
        if (ec) GTEST_SKIP() << "the test folders are on two file systems: " << ec.message();
      }
    }
    h.start();
    ASSERT_TRUE(h.wait_ready(std::chrono::seconds(30))) << h.boot_error();

    auto db = db::open_library_database(h.data_dir() / "velto.db");
    ASSERT_TRUE(db);
    const fs::path media = h.data_dir() / "media";
    const std::int64_t programs =
        count(*db, "SELECT count(*) FROM programs WHERE title = 'Interrupted Program'");
    const std::int64_t items = count(*db, "SELECT count(*) FROM media_items");
    const std::int64_t themes =
        count(*db, "SELECT count(*) FROM stage_themes WHERE name = 'Interrupted Theme'");
    const std::int64_t songs =
        count(*db, "SELECT count(*) FROM songs WHERE title LIKE 'Interrupted%'");
    std::vector<std::string> files = files_below(media);
    if (c.committed) {
      EXPECT_EQ(programs, 1);
      EXPECT_EQ(items, 2);
      EXPECT_EQ(themes, 1);
      EXPECT_EQ(songs, 2);
      // Both media files and the deck's picture stay; the staging folder went.
      EXPECT_EQ(files, files_below(source_.root()));
    } else {
      EXPECT_EQ(programs, 0);
      EXPECT_EQ(items, 0);
      EXPECT_EQ(themes, 0);
      EXPECT_EQ(songs, 0);
      EXPECT_EQ(files, std::vector<std::string>{});
    }
    for (const auto& entry : fs::directory_iterator(media)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".package-import-"))
          << entry.path();
    }
  }
}

}  // namespace
}  // namespace velto::app::packages
