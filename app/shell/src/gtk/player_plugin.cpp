/*
 * Builds an ordered, duplicate-free list of candidate directories for the media player plugin,
 * probes them until one holds the plugin file, and words the error for when none does. The
 * directories a lookup records in `tried` are what the message function expects, so the text can
 * name the places really searched.
 */
#include "gtk/player_plugin.hpp"

#include <algorithm>
#include <system_error>

namespace velto::shell {

std::vector<std::filesystem::path> player_plugin_dirs(const std::filesystem::path& exe_dir,
                                                      const std::string& relative_to_bin,
                                                      const std::string& installed) {
  std::vector<std::filesystem::path> dirs;
  // Normalising is purely lexical, so "bin/../lib" and "lib" count as one entry, but symlinks to
  // the same place do not.
  auto add = [&dirs](const std::filesystem::path& dir) {
    const std::filesystem::path clean = dir.lexically_normal();
    if (clean.empty() || std::find(dirs.begin(), dirs.end(), clean) != dirs.end()) return;
    dirs.push_back(clean);
  };
  // Order is priority, since the search stops at the first match: the folder beside the executable
  // wins over the build-time paths.
  add(exe_dir / "gst");
  if (!relative_to_bin.empty()) add(exe_dir / relative_to_bin);
  if (!installed.empty()) add(installed);
  return dirs;
}

std::vector<std::filesystem::path> player_plugin_dirs(const std::filesystem::path& exe_dir) {
#ifdef VELTO_GST_PLUGIN_RELATIVE_DIR
  // Without the macro the string stays empty, and the three-argument overload skips that
  // candidate.
  const std::string relative = VELTO_GST_PLUGIN_RELATIVE_DIR;
#else
  const std::string relative;
#endif
#ifdef VELTO_GST_PLUGIN_INSTALL_DIR
  const std::string installed = VELTO_GST_PLUGIN_INSTALL_DIR;
#else
  const std::string installed;
#endif
  return player_plugin_dirs(exe_dir, relative, installed);
}

PlayerPluginLookup find_player_plugin(const std::vector<std::filesystem::path>& dirs) {
  PlayerPluginLookup out;
  for (const auto& dir : dirs) {
    out.tried.push_back(dir);
    // With the error_code overload, an unreadable or absent directory counts as no match instead
    // of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(dir / kPlayerPluginFile, ec)) {
      out.dir = dir;
      break;
    }
  }
  // When nothing matched, `dir` is left as initialised and `tried` holds every candidate.
  return out;
}

std::string player_plugin_missing_text(const std::vector<std::filesystem::path>& tried) {
  std::string where;
  // The separator goes before each entry but the first, giving "a, b".
  for (const auto& dir : tried) where += (where.empty() ? "" : ", ") + dir.string();
  return std::string("Audio and video cannot play: the media player plugin (") + kPlayerPluginFile +
         ") is missing. It was looked for in " + where +
         ". Reinstall Velto, or copy the \"gst\" folder that came with it beside the program.";
}

}  // namespace velto::shell
