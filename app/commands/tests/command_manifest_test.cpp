// The command manifest against the places that name commands: the command table (route and
// arguments of every row), the window permissions built from it, and its own shape. The web UI's
// wrappers are checked against the same file by apps/ui/tests/unit/commands.test.ts.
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

// Commands whose feature has not landed yet: in the manifest (and so in the window permissions),
// without a row. Each one leaves this list in the change that adds its row.
const std::set<std::string> kNotBuiltYet = {};

// A row's arguments written as the manifest writes them.
std::vector<std::string> manifest_args_of(const CommandRow& row) {
  std::vector<std::string> out;
  for (const auto& arg : row.args) {
    std::string name(arg.name);
    if (arg.kind == ArgKind::kOptionalKey) name += '?';
    out.push_back(std::move(name));
  }
  return out;
}

const CommandSpec* spec_of(std::string_view name) {
  for (const CommandSpec& spec : command_manifest()) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

TEST(CommandManifest, TheCheckedInFileIsTheOneBuiltIn) {
  std::ifstream in(std::string(VELTO_APP_SOURCE_DIR) + "/context/command_manifest.json",
                   std::ios::binary);
  ASSERT_TRUE(in) << "cannot read the manifest from the source tree";
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, command_manifest_text()) << "re-run cmake: the built-in copy is stale";
}

TEST(CommandManifest, NamesAreUniqueSnakeCaseAndArgumentsKnown) {
  std::set<std::string> names;
  for (const CommandSpec& spec : command_manifest()) {
    EXPECT_TRUE(names.insert(spec.name).second) << "twice: " << spec.name;
    EXPECT_FALSE(spec.name.empty());
    for (char c : spec.name) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << spec.name;
    EXPECT_FALSE(spec.windows.empty()) << spec.name;
    for (const std::string& w : spec.windows) {
      EXPECT_TRUE(w == "operator" || w == "stage-look" || w == "audience")
          << spec.name << ": " << w;
    }
    bool seen_key = false;
    for (const std::string& arg : spec.args) {
      bool state_like = arg == "app" || arg == "state" || arg == "boot";
      if (!state_like) seen_key = true;
      if (arg == "state" || arg == "boot") {
        EXPECT_FALSE(seen_key) << spec.name << ": state after a key";
      }
    }
  }
  EXPECT_EQ(names.size(), 92u);
}

TEST(CommandManifest, EveryRowMatchesItsEntry) {
  for (const CommandRow& row : commands::command_table()) {
    const CommandSpec* spec = spec_of(row.name);
    ASSERT_NE(spec, nullptr) << row.name << " has a row but is not in the manifest";
    EXPECT_EQ(row.route, spec->route) << row.name;
    EXPECT_EQ(row.task != nullptr, spec->route == Route::kAsync) << row.name;
    EXPECT_EQ(row.run != nullptr, spec->route != Route::kAsync) << row.name;
    EXPECT_EQ(manifest_args_of(row), spec->args) << row.name;
  }
}

TEST(CommandManifest, EveryEntryHasARowOnceItsFeatureLands) {
  for (const CommandSpec& spec : command_manifest()) {
    const bool has_row = commands::find_command(spec.name) != nullptr;
    if (kNotBuiltYet.count(spec.name)) {
      EXPECT_FALSE(has_row) << spec.name << " has its row now: take it off kNotBuiltYet";
    } else {
      EXPECT_TRUE(has_row) << spec.name << " has no row in the command table";
    }
  }
  for (const std::string& name : kNotBuiltYet) EXPECT_NE(spec_of(name), nullptr) << name;
}

TEST(CommandManifest, WindowPermissionsGrantExactlyTheListedWindows) {
  const auto context = generate_context(embedded_assets());
  ASSERT_TRUE(context);
  const AccessTable& access = context->access;
  for (const CommandSpec& spec : command_manifest()) {
    for (const auto& [kind, label] : {std::pair<std::string, std::string>{"operator", "operator"},
                                      {"stage-look", "stage-look"},
                                      {"audience", "audience-3"}}) {
      const bool listed =
          std::find(spec.windows.begin(), spec.windows.end(), kind) != spec.windows.end();
      EXPECT_EQ(access.check(spec.name, label, true).has_value(), listed)
          << spec.name << " from " << label;
    }
  }
  EXPECT_EQ(application_commands().size(), command_manifest().size());
}

}  // namespace
}  // namespace velto::app
