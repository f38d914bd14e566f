// The shell's own commands ("plugin:<plugin>|<command>"): event subscription and emit, the
// calling window's own operations, window-geometry persistence, the URL opener and application
// facts. The access check happens before these run (the caller's job).
//
// Thread-safety: main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "velto/shell/ipc.hpp"

namespace velto::shell {

class Shell;

struct PluginSettings {
  std::string app_name;
  std::string app_version;
  std::string app_identifier;
  std::vector<std::string> opener_allow_list;  // exact addresses plugin:opener|open_url may open
};

inline bool is_plugin_command(std::string_view key) { return key.substr(0, 7) == "plugin:"; }

// Runs a granted shell command and answers its reply. Keys this shell does not implement are
// answered with "Command {key} not found". Window operations act only on the calling window.
void handle_plugin_command(Shell& shell, Call call, const PluginSettings& settings);

}  // namespace velto::shell
