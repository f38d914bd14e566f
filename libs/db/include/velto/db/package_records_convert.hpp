// Conversions the package export applies to library rows: program entries to
// packaged program entries and to the list of songs to write, and a stage
// theme to its packaged form.
//
// Thread-safety: pure functions over their arguments.
#pragma once

#include <set>
#include <span>
#include <string>
#include <vector>

#include "velto/db/package_records.hpp"
#include "velto/db/package_records_songs.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/stage_themes.hpp"

namespace velto::db {

// One `PackageProgramEntry` per entry, in the order given: the entry's stored
// position, song identifier and arrangement identifier (or none).
std::vector<PackageProgramEntry> to_package_program_entries(
    std::span<const ProgramEntryRow> entries);

// The song identifier of every entry, in order, repeats kept.
std::vector<std::string> collect_entry_song_ids(std::span<const ProgramEntryRow> entries);

// The packaged form of a stage theme: its id, name, background and text style
// unchanged (timestamps are not carried). A media background with a non-empty
// reference adds that media identifier to `media_ids`, once.
ExportedStageTheme to_exported_stage_theme(const StageThemeRow& theme,
                                           std::set<std::string>& media_ids);

}  // namespace velto::db
