// The built-in command manifest against the places that use it: the command table it is written
// from (app/schema; CommandManifestFile.IsCurrent checks the file is what the table writes now),
// the window permissions built from it, and its own shape.
#include "velto/app/context/command_manifest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "velto/app/commands/command_table.hpp"
#include "velto/app/context/acl.hpp"
#include "velto/app/context/config.hpp"
#include "velto/app/context/embedded.hpp"

namespace velto::app {
namespace {

using commands::ArgKind;
using commands::CommandRow;

// A row's arguments written as the manifest writes them.
std::vector<std::string> manifest_args_of(const CommandRow& row) {
  std::vector<std::string> out;
  for (const auto& arg : row.args) {
    std::string name(arg.name);
    // An argument of kind kOptionalKey named "title" becomes "title?"; the other kinds keep their
    // bare name, so the result can be compared directly with ManifestEntry::args.
    if (arg.kind == ArgKind::kOptionalKey) name += '?';
    out.push_back(std::move(name));
  }
  return out;
}

// Scans the manifest in order and returns a pointer into its static list, so the pointer stays
// valid after the call; nullptr when no entry has that name.
const ManifestEntry* entry_of(std::string_view name) {
  for (const ManifestEntry& entry : command_manifest()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

TEST(CommandManifest, TheCheckedInFileIsTheOneBuiltIn) {
  // Binary mode keeps newline translation from changing the bytes, which are compared exactly
  // below.
  std::ifstream in(std::string(VELTO_APP_SOURCE_DIR) + "/context/command_manifest.json",
                   std::ios::binary);
  ASSERT_TRUE(in) << "cannot read the manifest from the source tree";
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, command_manifest_text()) << "re-run cmake: the built-in copy is stale";
}

TEST(CommandManifest, NamesAreUniqueSnakeCaseAndArgumentsKnown) {
  std::set<std::string> names;
  for (const ManifestEntry& entry : command_manifest()) {
    // insert reports false in `second` when the name is already in the set, which is how a
    // repeated entry shows up.
    EXPECT_TRUE(names.insert(entry.name).second) << "twice: " << entry.name;
    EXPECT_FALSE(entry.name.empty());
    for (char c : entry.name) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << entry.name;
    EXPECT_FALSE(entry.windows.empty()) << entry.name;
    for (const std::string& w : entry.windows) {
      EXPECT_TRUE(w == "operator" || w == "stage-look" || w == "audience")
          << entry.name << ": " << w;
    }
    // Starts afresh for each entry. {"app", "state", "id?"} passes because only "id?" sets the
    // flag; {"id", "state"} fails at "state".
    bool seen_key = false;
    for (const std::string& arg : entry.args) {
      bool state_like = arg == "app" || arg == "state" || arg == "boot";
      if (!state_like) seen_key = true;
      if (arg == "state" || arg == "boot") {
        EXPECT_FALSE(seen_key) << entry.name << ": state after a key";
      }
    }
  }
}

TEST(CommandManifest, EveryRowMatchesItsEntry) {
  for (const CommandRow& row : commands::command_table()) {
    const ManifestEntry* entry = entry_of(row.name);
    // ASSERT rather than EXPECT: the lines below dereference `entry`, so the test must stop here
    // on null.
    ASSERT_NE(entry, nullptr) << row.name << " has a row but is not in the manifest";
    EXPECT_EQ(row.route, entry->route) << row.name;
    // With the next check: an async row has a task and no run function, an inline or sync row the
    // reverse.
    EXPECT_EQ(row.task != nullptr, entry->route == Route::kAsync) << row.name;
    EXPECT_EQ(row.run != nullptr, entry->route != Route::kAsync) << row.name;
    EXPECT_EQ(manifest_args_of(row), entry->args) << row.name;
  }
}

TEST(CommandManifest, EveryEntryHasARow) {
  for (const ManifestEntry& entry : command_manifest()) {
    EXPECT_NE(commands::find_command(entry.name), nullptr)
        << entry.name << " has no row in the command table";
  }
  // Lookups by name in both directions would miss a second row with the same name; it makes the
  // table one longer than the manifest.
  EXPECT_EQ(command_manifest().size(), commands::command_table().size());
}

TEST(CommandManifest, WindowPermissionsGrantExactlyTheListedWindows) {
  const auto context = generate_context(embedded_assets());
  // `access` refers into `context`, so the result must hold a value and outlive the loop.
  ASSERT_TRUE(context);
  const AccessTable& access = context->access;
  for (const ManifestEntry& entry : command_manifest()) {
    // Pairs the manifest's window kind with a concrete window label. The first pair spells out its
    // type so the list's element type can be deduced. "audience-3" differs from its kind, so it is
    // admitted only through a matching label pattern.
    for (const auto& [kind, label] : {std::pair<std::string, std::string>{"operator", "operator"},
                                      {"stage-look", "stage-look"},
                                      {"audience", "audience-3"}}) {
      const bool listed =
          std::find(entry.windows.begin(), entry.windows.end(), kind) != entry.windows.end();
      // Compares both ways: for windows {"operator"}, the operator label must be admitted and the
      // other two refused. `true` marks the call as coming from an own page, without which it is
      // refused whatever the label.
      EXPECT_EQ(access.check(entry.name, label, true).has_value(), listed)
          << entry.name << " from " << label;
    }
  }
  EXPECT_EQ(application_commands().size(), command_manifest().size());
}

}  // namespace
}  // namespace velto::app
