// The commands the pages call: every row of the command table (its name, payload keys and their
// types, the type of its answer) with the change notice its manifest entry names. The pages'
// command wrappers are written from them, and every record they reach joins the pages' records.
//
// Thread-safety: pure; the rows live as long as the command table.
#pragma once

#include <optional>
#include <vector>

#include "velto/app/commands/glue.hpp"
#include "velto/app/context/command_manifest.hpp"

namespace velto::app::schema {

struct PageCommand {
  const commands::CommandRow* row = nullptr;
  std::optional<ChangeNotice> notice;
};

// The command table's rows in its order, each with its manifest entry's notice (none for a row
// the manifest does not list; the manifest's tests refuse such a row).
std::vector<PageCommand> page_commands();

}  // namespace velto::app::schema
