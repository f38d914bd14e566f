// The command manifest: the one list of the application's commands, kept in
// app/context/command_manifest.json and built into the executable. For each command it names where
// it runs, its arguments in order, the windows allowed to call it and the notice the pages raise
// after it succeeded.
//
// The window permissions (acl.hpp) are built from it; the command table is checked against it
// by its tests, and the web UI's command wrappers are written from the table with the notices
// named here (app/schema), so the places that name a command cannot drift apart.
//
// Thread-safety: the manifest is read once, on first use (thread-safe static initialisation),
// and read-only afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::app {

// Where a command runs: inline in the dispatcher, through its synchronous glue (both on the
// calling thread, before the dispatcher returns), or as a task on the asynchronous runtime.
enum class Route : std::uint8_t { kInline, kSync, kAsync };

// What a page announces on its own window once a command succeeded: "data" when the command
// changed the library (songs, programs, media, themes; the cloud sync then uploads again),
// "cloud" when it changed the cloud session (sign-in, sign-up, sign-out).
enum class ChangeNotice : std::uint8_t { kData, kCloud };

struct ManifestEntry {
  std::string name;
  Route route = Route::kSync;
  // The arguments in order: "app", "state" and "boot" take no payload; any other entry is a
  // payload key, ending in "?" when the key may be absent or null.
  std::vector<std::string> args;
  // Window kinds allowed to call it: "operator", "stage-look", "audience".
  std::vector<std::string> windows;
  // Absent for a command that changes neither.
  std::optional<ChangeNotice> notice;
};

// Every command, in the manifest's order. A manifest that does not read ends the process at
// first use: it is part of the build, and a test reads it.
const std::vector<ManifestEntry>& command_manifest();

// The notice as the manifest writes it ("data", "cloud").
std::string_view notice_name(ChangeNotice notice);

// The manifest as written (JSON text).
std::string_view command_manifest_text();

}  // namespace velto::app
