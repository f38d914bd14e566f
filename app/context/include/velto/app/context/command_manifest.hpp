// The command manifest: the one list of the application's commands, kept in
// app/context/command_manifest.json and built into the executable. For each command it names where
// it runs, its arguments in order and the windows allowed to call it.
//
// The window permissions (acl.hpp) are built from it; the command table, and the web UI's
// command wrappers, are checked against it by their tests, so the four places that name a
// command cannot drift apart.
//
// Thread-safety: the manifest is read once, on first use (thread-safe static initialisation),
// and read-only afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto::app {

// Where a command runs: inline in the dispatcher, through its synchronous glue (both on the
// calling thread, before the dispatcher returns), or as a task on the asynchronous runtime.
enum class Route : std::uint8_t { kInline, kSync, kAsync };

struct CommandSpec {
  std::string name;
  Route route = Route::kSync;
  // The arguments in order: "app", "state" and "boot" take no payload; any other entry is a
  // payload key, ending in "?" when the key may be absent or null.
  std::vector<std::string> args;
  // Window kinds allowed to call it: "operator", "stage-look", "audience".
  std::vector<std::string> windows;
};

// Every command, in the manifest's order. A manifest that does not read ends the process at
// first use: it is part of the build, and a test reads it.
const std::vector<CommandSpec>& command_manifest();

// The manifest as written (JSON text).
std::string_view command_manifest_text();

}  // namespace velto::app
