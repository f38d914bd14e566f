// The command manifest (app/context/command_manifest.json) as the command table describes it:
// one entry per row, in the table's order, with the row's route, argument names ("?" after a
// payload key that may be absent or null), windows and notice. The file is checked in because
// the window permissions, which sit below the table, are built from it (the test
// CommandManifestFile.IsCurrent fails while it differs; `cmake --build <build> --target wire_ts`
// writes it again).
//
// Thread-safety: pure.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "velto/app/commands/glue.hpp"
#include "velto/app/context/command_manifest.hpp"

namespace velto::app::schema {

// The manifest entry of one row.
ManifestEntry manifest_entry(const commands::CommandRow& row);

// The file's text: a JSON list, one compact entry per line.
std::string command_manifest_file(std::span<const commands::CommandRow> rows);

}  // namespace velto::app::schema
