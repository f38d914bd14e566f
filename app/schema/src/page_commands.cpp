/*
 * Joins the command table to the manifest by command name, so each row carries its change notice.
 */
#include "velto/app/schema/page_commands.hpp"

#include "velto/app/commands/command_table.hpp"

namespace velto::app::schema {

std::vector<PageCommand> page_commands() {
  std::vector<PageCommand> out;
  for (const commands::CommandRow& row : commands::command_table()) {
    PageCommand command{&row, std::nullopt};
    for (const ManifestEntry& entry : command_manifest()) {
      // The scan runs on after a match, so the last entry of that name decides.
      if (entry.name == row.name) command.notice = entry.notice;
    }
    out.push_back(command);
  }
  return out;
}

}  // namespace velto::app::schema
