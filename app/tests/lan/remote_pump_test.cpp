// The remote-command pump and the LAN media resolver without a network: what a phone's command
// becomes, what happens when the engine refuses it, which media files a phone may fetch.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>

#include "log_capture.hpp"
#include "velto/app/commands/lan_commands.hpp"
#include "velto/app/core/state.hpp"
#include "velto/app/testing/harness.hpp"
#include "velto/db/repo/media.hpp"
#include "velto/db/repo/workspace.hpp"

namespace velto::app {
namespace {

using namespace std::chrono_literals;
using commands::live_command_for_remote;
using commands::resolve_lan_media;
using commands::run_remote_command_pump;
using testing::Harness;

TEST(RemoteCommandPump, WithoutAProgramCommandsAreDroppedSilently) {
  testing::HarnessOptions options;
  options.start = false;
  Harness h(options);
  auto db = db::open_library_database(h.data_dir() / "empty.db");
  ASSERT_TRUE(db);
  auto state = std::make_shared<AppState>(
      "ws", *db, shell::Watch<LanRemoteState>(h.app().runtime.executor(), LanRemoteState{}),
      "no-such-program");
  ASSERT_TRUE(h.app().states.manage(state));
  EXPECT_EQ(live_command_for_remote(lan::LanCommand::Blackout, *state).value,
            core::LiveCommand::Variant(core::LiveCommand::Blackout{true}))
      << "an unreadable snapshot asks for blackout";
  EXPECT_EQ(live_command_for_remote(lan::LanCommand::Next, *state).value,
            core::LiveCommand::Variant(core::LiveCommand::Next{}));

  testing::LogCapture logs({"velto_lib::commands::lan", "velto_lib::commands::live_cmd",
                            "velto_lib::commands::windows"});
  auto queue = std::make_shared<lan::CommandQueue>(h.app().runtime.executor());
  std::promise<void> ended;
  boost::asio::co_spawn(h.app().runtime.executor(), run_remote_command_pump(h.app(), queue),
                        [&](std::exception_ptr) { ended.set_value(); });
  for (auto c : {lan::LanCommand::Next, lan::LanCommand::Prev, lan::LanCommand::Blackout}) {
    ASSERT_TRUE(queue->send(c));
  }
  queue->close();
  ASSERT_EQ(ended.get_future().wait_for(5s), std::future_status::ready) << "the pump ends";
  h.pump(200ms);
  EXPECT_TRUE(h.events().empty());
  EXPECT_TRUE(logs.lines().empty());
}

class LanMediaResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = h_.data_dir() / "media";
    auto db = db::open_library_database(h_.data_dir() / "media-test.db");
    ASSERT_TRUE(db);
    db_ = *db;
    auto ws = db::ensure_workspace(db_);
    ASSERT_TRUE(ws);
    workspace_ = ws->id;
  }
  std::string add_item(const std::string& rel_path, const std::string& mime) {
    auto row = db::insert_media_item(db_, workspace_, "image", rel_path,
                                     std::to_string(next_++) + std::string(63, 'a'), mime, 3);
    EXPECT_TRUE(row) << rel_path;
    return row ? row->id : "";
  }
  std::filesystem::path write(const std::string& rel, const std::string& content = "abc") {
    auto path = root_ / rel;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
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

const std::string kDigest = "3fa9" + std::string(60, '0');

TEST_F(LanMediaResolverTest, ServesADigestFileOfTheMediaFolder) {
  auto path = write("3f/" + kDigest + ".png");
  std::string id = add_item("3f/" + kDigest + ".png", "image/png");
  for (std::string request : {id, "/" + id, "//" + id + "/extra/segments", " " + id + " "}) {
    auto file = resolve_lan_media(root_, db_, request);
    ASSERT_TRUE(file.has_value()) << request;
    EXPECT_EQ(file->path, path);
    EXPECT_EQ(file->mime, "image/png");
  }
}

TEST_F(LanMediaResolverTest, RefusesEverythingElse) {
  write("3f/" + kDigest + ".png");
  std::filesystem::create_directories(root_ / "40");
  std::filesystem::create_symlink(root_ / "3f" / (kDigest + ".png"),
                                  root_ / "40" / ("40" + kDigest.substr(2) + ".png"));
  write("../outside.png");
  const std::string cases[] = {
      add_item("../outside.png", "image/png"),
      add_item("3f/../../outside.png", "image/png"),
      add_item("/etc/passwd", "text/plain"),
      add_item("40/40" + kDigest.substr(2) + ".png", "image/png"),  // a link
      add_item("3f/" + kDigest + ".png/", "image/png"),
      add_item("ab/" + kDigest + ".png", "image/png"),  // shard of another digest
      add_item("3f/" + kDigest + ".missing", "image/png"),
      "no-such-item",
      "",
      "pptx/song/slide1.png",
  };
  for (const std::string& request : cases) {
    EXPECT_FALSE(resolve_lan_media(root_, db_, request).has_value()) << request;
  }
}

}  // namespace
}  // namespace velto::app
