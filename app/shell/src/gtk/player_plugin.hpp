// Where the media player's GStreamer plugin (gst/velto_media_src.cpp) is looked for. WebKit's
// player can play the shell's schemes only through it: without it every video and audio element
// of those schemes stays silent and black, so the pages are told why (the bridge's mediaProblem).
//
// Thread-safety: pure functions, apart from find_player_plugin's look at the file system.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velto::shell {

inline constexpr const char* kPlayerPluginFile = "libgstveltomedia.so";

// The folders to look in, in order: "gst" beside the executable (the build tree, a copied
// program folder), then the installation's plugin folder found from the executable's own folder
// (`relative_to_bin`, so that an installed tree moved elsewhere still works), then the
// installation's folder as configured (`installed`). Empty settings are left out, and a folder
// is listed once.
std::vector<std::filesystem::path> player_plugin_dirs(const std::filesystem::path& exe_dir,
                                                      const std::string& relative_to_bin,
                                                      const std::string& installed);

// The same with the settings this program was built with.
std::vector<std::filesystem::path> player_plugin_dirs(const std::filesystem::path& exe_dir);

struct PlayerPluginLookup {
  std::optional<std::filesystem::path> dir;  // the first folder that holds the plugin
  std::vector<std::filesystem::path> tried;  // every folder looked in, in order
};

PlayerPluginLookup find_player_plugin(const std::vector<std::filesystem::path>& dirs);

// What the operator is told when the plugin is found nowhere.
std::string player_plugin_missing_text(const std::vector<std::filesystem::path>& tried);

}  // namespace velto::shell
