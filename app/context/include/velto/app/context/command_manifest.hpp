// The command manifest: the list of the application's commands as the window permissions need
// it, kept in app/context/command_manifest.json and built into the executable. For each command it
// names where it runs, its arguments in order, the windows allowed to call it and the notice the
// pages raise after it succeeded.
//
// The file is written from the command table's rows (app/schema, `cmake --build <build> --target
// wire_ts`; the test CommandManifestFile.IsCurrent fails while it differs): the table sits above
// this library, so the window permissions (acl.hpp) read this copy of what the rows say.
//
// Thread-safety: the manifest is read once, on first use (thread-safe static initialisation),
// and read-only afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/json/json.hpp"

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

// The manifest's JSON form: one object per entry, `notice` left out when there is none.
namespace velto::json {

template <>
struct Describe<app::Route> {
  static const EnumTable<app::Route>& table() {
    static const EnumTable<app::Route> t{"inline", "sync", "async"};
    return t;
  }
};

template <>
struct Describe<app::ChangeNotice> {
  static const EnumTable<app::ChangeNotice>& table() {
    static const EnumTable<app::ChangeNotice> t{"data", "cloud"};
    return t;
  }
};

template <>
struct Describe<app::ManifestEntry> {
  static const RecordTable<app::ManifestEntry>& table() {
    using R = app::ManifestEntry;
    static const RecordTable<R> t{
        "ManifestEntry",
        {field<&R::name>("name"), field<&R::route>("route"), field<&R::args>("args"),
         field<&R::windows>("windows"), field<&R::notice>("notice", kDefault | kSkipIfAbsent)}};
    return t;
  }
};

}  // namespace velto::json
