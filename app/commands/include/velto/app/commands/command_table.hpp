// The command table: one row per command the pages can call by name — its name, where it runs
// (inline, synchronous glue, asynchronous task), its argument sources in order, its body, the
// windows allowed to call it and the notice the pages raise after it (see glue.hpp for how a row
// is written). The rows are kept one list per command family, in
// app/commands/src/<family>_commands.cpp; the table is those lists joined (command_table.cpp).
//
// Adding a command: write its body and add its one row to its family's list, then
// `cmake --build build --target wire_ts` writes from the rows the pages' wrapper for it
// (apps/ui/src/api/wire) and its entry in the manifest the window permissions are built from
// (app/context/command_manifest.json). Adding a family: a new src/<family>_commands.cpp with a
// `<family>_commands()` list, declared below and named once in command_table.cpp.
//
// Thread-safety: the table is built on first use (thread-safe static initialisation) and
// read-only afterwards.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "velto/app/commands/glue.hpp"

namespace velto::app::commands {

// Rows looked up by their exact name. Read-only once built; safe from any thread.
class CommandIndex {
 public:
  explicit CommandIndex(std::span<const CommandRow> rows);
  // The row named exactly `name` (byte for byte, case-sensitive, no trimming), or nullptr. A
  // binary search over the rows ordered by length, then by bytes: it selects by length first,
  // then compares with the few names of that length. Any name length; allocates nothing.
  const CommandRow* find(std::string_view name) const;

 private:
  std::vector<CommandRow> rows_;  // sorted by name length, then by name
};

// Every row, families in the order of command_table.cpp, rows in their list's order.
std::span<const CommandRow> command_table();

// The row of the command table named exactly `name` (CommandIndex::find), or nullptr.
const CommandRow* find_command(std::string_view name);

// The families' lists.
std::span<const CommandRow> system_commands();
std::span<const CommandRow> media_commands();
std::span<const CommandRow> lyrics_commands();
std::span<const CommandRow> cloud_commands();

}  // namespace velto::app::commands
