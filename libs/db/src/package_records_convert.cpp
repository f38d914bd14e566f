/*
 * Turns database rows of programs and themes into the records a package stores, and gathers the
 * song and media ids those rows refer to.
 */
#include "velto/db/package_records_convert.hpp"

namespace velto::db {

std::vector<PackageProgramEntry> to_package_program_entries(
    std::span<const ProgramEntryRow> entries) {
  std::vector<PackageProgramEntry> out;
  out.reserve(entries.size());
  for (const ProgramEntryRow& entry : entries) {
    out.push_back(PackageProgramEntry{entry.position, entry.song_id, entry.arrangement_id});
  }
  return out;
}

// Keeps order and duplicates: a song used by two entries appears twice.
std::vector<std::string> collect_entry_song_ids(std::span<const ProgramEntryRow> entries) {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const ProgramEntryRow& entry : entries) out.push_back(entry.song_id);
  return out;
}

ExportedStageTheme to_exported_stage_theme(const StageThemeRow& theme,
                                           std::set<std::string>& media_ids) {
  // Only a media background with a non-empty ref adds an id. The set belongs to the caller, so an
  // id shared by several themes is kept once.
  if (theme.background.kind == core::BackgroundKind::media && !theme.background.ref.empty()) {
    media_ids.insert(theme.background.ref);
  }
  return ExportedStageTheme{theme.id, theme.name, theme.background, theme.text_style};
}

}  // namespace velto::db
