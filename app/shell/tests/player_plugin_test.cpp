// Where the media player's plugin is looked for: beside the program, then where an installation
// puts it (from the program's own folder, then as configured); and what the operator is told
// when it is nowhere.
#include "gtk/player_plugin.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "common/bridge_script.hpp"
#include "test_support.hpp"

namespace velto::shell {
namespace {

namespace fs = std::filesystem;

void put_plugin(const fs::path& dir) {
  fs::create_directories(dir);
  std::ofstream(dir / kPlayerPluginFile) << "module";
}

TEST(PlayerPlugin, FoldersAreBesideTheProgramThenTheInstallationsOnce) {
  EXPECT_EQ(player_plugin_dirs("/opt/velto/bin", "../lib/velto/gst", "/usr/lib/velto/gst"),
            (std::vector<fs::path>{"/opt/velto/bin/gst", "/opt/velto/lib/velto/gst",
                                   "/usr/lib/velto/gst"}));
  // An installation in its configured place names the same folder twice: looked in once.
  EXPECT_EQ(player_plugin_dirs("/usr/bin", "../lib/velto/gst", "/usr/lib/velto/gst"),
            (std::vector<fs::path>{"/usr/bin/gst", "/usr/lib/velto/gst"}));
  EXPECT_EQ(player_plugin_dirs("/x", "", ""), (std::vector<fs::path>{"/x/gst"}));
}

TEST(PlayerPlugin, TheFirstFolderHoldingItWins) {
  testing::TempDir tmp;
  const fs::path bin = tmp.path() / "bin";
  const fs::path installed = tmp.path() / "lib" / "velto" / "gst";
  fs::create_directories(bin);
  const auto dirs = player_plugin_dirs(bin, "../lib/velto/gst", "/nonexistent/velto/gst");

  PlayerPluginLookup none = find_player_plugin(dirs);
  EXPECT_FALSE(none.dir);
  EXPECT_EQ(none.tried, dirs);

  put_plugin(installed);
  EXPECT_EQ(find_player_plugin(dirs).dir, installed.lexically_normal());

  put_plugin(bin / "gst");
  const PlayerPluginLookup beside = find_player_plugin(dirs);
  EXPECT_EQ(beside.dir, bin / "gst");
  EXPECT_EQ(beside.tried.size(), 1U);

  // A folder of that name is no plugin.
  fs::remove_all(bin / "gst");
  fs::remove_all(installed);
  fs::create_directories(bin / "gst" / kPlayerPluginFile);
  EXPECT_FALSE(find_player_plugin(dirs).dir);
}

TEST(PlayerPlugin, TheMissingPluginIsExplainedWithEveryPlaceTried) {
  const std::string text = player_plugin_missing_text({"/a/gst", "/b/velto/gst"});
  EXPECT_EQ(text,
            "Audio and video cannot play: the media player plugin (libgstveltomedia.so) is "
            "missing. It was looked for in /a/gst, /b/velto/gst. Reinstall Velto, or copy the "
            "\"gst\" folder that came with it beside the program.");
}

TEST(PlayerPlugin, TheBridgeTellsEveryPageTheProblemOrNull) {
  EXPECT_NE(make_bridge_script("operator").find("var MEDIA_PROBLEM = null;"), std::string::npos);
  const std::string with = make_bridge_script("audience-0", std::string("no \"plugin\"\n"));
  EXPECT_NE(with.find(R"(var MEDIA_PROBLEM = "no \"plugin\"\n";)"), std::string::npos);
  EXPECT_NE(with.find("mediaProblem: MEDIA_PROBLEM"), std::string::npos);
}

}  // namespace
}  // namespace velto::shell
