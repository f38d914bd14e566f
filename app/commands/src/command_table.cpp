#include "velto/app/commands/command_table.hpp"

#include "velto/app/commands/bible_commands.hpp"
#include "velto/app/commands/custom_slide_commands.hpp"
#include "velto/app/commands/library_commands.hpp"
#include "velto/app/commands/program_commands.hpp"
#include "velto/app/commands/stage_theme_commands.hpp"

#include <array>
#include <cstring>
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
    &live_commands,         &windows_commands,
};

// Names are 8 to 34 bytes long; one slot per length.
constexpr std::size_t kMaxNameLength = 64;

struct Index {
  std::vector<CommandRow> rows;  // sorted by length, then by name
  std::array<std::pair<std::size_t, std::size_t>, kMaxNameLength + 1> by_length{};  // [begin, end)
};

const Index& index() {
  static const Index built = [] {
    Index ix;
    for (Family f : kFamilies) {
      for (const CommandRow& row : f()) ix.rows.push_back(row);
    }
    std::stable_sort(ix.rows.begin(), ix.rows.end(), [](const CommandRow& a, const CommandRow& b) {
      if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
      return a.name < b.name;
    });
    for (std::size_t i = 0; i < ix.rows.size(); ++i) {
      std::size_t len = ix.rows[i].name.size();
      if (len > kMaxNameLength) continue;
      auto& slot = ix.by_length[len];
      if (slot.first == slot.second) slot.first = i;
      slot.second = i + 1;
    }
    return ix;
  }();
  return built;
}

const std::vector<CommandRow>& table_rows() {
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

const CommandRow* find_command(std::string_view name) {
  if (name.size() > kMaxNameLength) return nullptr;
  const Index& ix = index();
  auto [begin, end] = ix.by_length[name.size()];
  for (std::size_t i = begin; i < end; ++i) {
    if (std::memcmp(ix.rows[i].name.data(), name.data(), name.size()) == 0) return &ix.rows[i];
  }
  return nullptr;
}

}  // namespace velto::app::commands
