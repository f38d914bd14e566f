/*
 * Joins the command families into one table and finds a command by name. The rows are gathered
 * once, in family order; find_command searches a separate sorted copy, so the table itself keeps
 * its order.
 */
#include "velto/app/commands/command_table.hpp"

#include "velto/app/commands/bible_commands.hpp"
#include "velto/app/commands/custom_slide_commands.hpp"
#include "velto/app/commands/library_commands.hpp"
#include "velto/app/commands/package_commands.hpp"
#include "velto/app/commands/program_commands.hpp"
#include "velto/app/commands/stage_theme_commands.hpp"

#include <algorithm>
#include <vector>

#include "velto/app/commands/live_commands.hpp"
#include "velto/app/commands/window_commands.hpp"

namespace velto::app::commands {
namespace {

// The families of the table, in order.
using Family = std::span<const CommandRow> (*)();
constexpr Family kFamilies[] = {
    &system_commands,       &library_commands, &program_commands, &stage_theme_commands,
    &custom_slide_commands, &media_commands,   &bible_commands,   &lyrics_commands,
    &live_commands,         &windows_commands, &package_commands, &cloud_commands,
};

const std::vector<CommandRow>& table_rows() {
  // Built on the first call and kept, so spans over it stay valid.
  static const std::vector<CommandRow> rows = [] {
    std::vector<CommandRow> out;
    for (Family f : kFamilies) {
      for (const CommandRow& row : f()) out.push_back(row);
    }
    return out;
  }();
  return rows;
}

}  // namespace

std::span<const CommandRow> command_table() { return table_rows(); }

namespace {

// Orders by length first, then by text: "cloud_sign_in" (13 characters) comes before
// "bible_send_live" (15). The sort and the search must both use it.
bool shorter_or_before(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

CommandIndex::CommandIndex(std::span<const CommandRow> rows) : rows_(rows.begin(), rows.end()) {
  // Stable, so of two rows with one name, find returns the one listed first.
  std::stable_sort(rows_.begin(), rows_.end(), [](const CommandRow& a, const CommandRow& b) {
    return shorter_or_before(a.name, b.name);
  });
}

const CommandRow* CommandIndex::find(std::string_view name) const {
  auto it = std::lower_bound(
      rows_.begin(), rows_.end(), name,
      [](const CommandRow& row, std::string_view n) { return shorter_or_before(row.name, n); });
  // lower_bound may stop at a different name, hence the second check.
  if (it == rows_.end() || it->name != name) return nullptr;
  return &*it;
}

const CommandRow* find_command(std::string_view name) {
  static const CommandIndex index(table_rows());
  return index.find(name);
}

}  // namespace velto::app::commands
