// The pages' modules written from the tables (apps/ui/src/api/wire/):
// - records.ts: for each record one TypeScript type and one reader built from the runtime of
//   apps/ui/src/api/wireReader.ts, which checks a parsed value with the rules of the tables'
//   tree-mode reader and refuses it with the same texts;
// - commands.ts: for each row of the command table one wrapper, named after it in camelCase, that
//   sends its payload keys typed by their tables, raises the row's change notice once it
//   succeeded, and answers with its result read by the result's reader (or as sent, for a row
//   that asks so).
//
// Thread-safety: pure.
#pragma once

#include <span>
#include <string>

#include "velto/app/commands/glue.hpp"
#include "velto/app/schema/page_records.hpp"

namespace velto::app::schema {

struct WireModules {
  // The records reached from the roots, then those reached from the commands' payloads and
  // results; each after the records it holds.
  std::string records;
  std::string commands;
};

WireModules wire_modules(std::span<const PageRecord> roots,
                         std::span<const commands::CommandRow> commands);

// A command's name as its wrapper's: "library_list_songs" -> "libraryListSongs".
std::string wrapper_name(std::string_view command);

}  // namespace velto::app::schema
