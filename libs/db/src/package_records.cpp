/*
 * Defines the JSON form of a package's manifest, programs, media index and stage look, and reads
 * two kinds of database rows for it. Each Describe table pairs struct members with their JSON
 * keys; the read functions parse a byte buffer through those tables and give a value or a JSON
 * error, and the write functions produce indented text. Lists go through the table of their
 * element type, so a program list needs none of its own. The row readers depend on the column
 * order of the statement they are given.
 */
#include "velto/db/package_records.hpp"

#include "repo/songs_internal.hpp"
#include "velto/db/look_json.hpp"

namespace velto::json {

// The strings are the package format: after a change to one, packages written earlier no longer
// match, while a C++ member can be renamed freely. Of these keys only activeStageThemeId carries
// kSkipIfAbsent.
const RecordTable<db::PackageManifest>& Describe<db::PackageManifest>::table() {
  using R = db::PackageManifest;
  static const RecordTable<R> t{
      "PackageManifest",
      {
          field<&R::format_version>("formatVersion"),
          field<&R::app_version>("appVersion"),
          field<&R::exported_at>("exportedAt"),
          field<&R::active_stage_theme_id>("activeStageThemeId", kSkipIfAbsent),
      }};
  return t;
}

// An entry is reduced to its position and the two ids it points to; the id of the entry itself has
// no key in the format.
const RecordTable<db::PackageProgramEntry>& Describe<db::PackageProgramEntry>::table() {
  using R = db::PackageProgramEntry;
  static const RecordTable<R> t{"PackageProgramEntry",
                                {
                                    field<&R::position>("position"),
                                    field<&R::song_id>("songId"),
                                    field<&R::arrangement_id>("arrangementId"),
                                }};
  return t;
}

// The elements of entries are PackageProgramEntry records, so their keys come from the table
// above.
const RecordTable<db::PackageProgram>& Describe<db::PackageProgram>::table() {
  using R = db::PackageProgram;
  static const RecordTable<R> t{"PackageProgram",
                                {
                                    field<&R::title>("title"),
                                    field<&R::entries>("entries"),
                                }};
  return t;
}

const RecordTable<db::ExportedMediaMeta>& Describe<db::ExportedMediaMeta>::table() {
  using R = db::ExportedMediaMeta;
  static const RecordTable<R> t{"ExportedMediaMeta",
                                {
                                    field<&R::id>("id"),
                                    field<&R::kind>("kind"),
                                    field<&R::rel_path>("relPath"),
                                    field<&R::sha256>("sha256"),
                                    field<&R::mime>("mime"),
                                    field<&R::bytes>("bytes"),
                                }};
  return t;
}

// overlaysJson is the only key here with kDefault; the two overrides carry no flag.
const RecordTable<db::ExportedStageLook>& Describe<db::ExportedStageLook>::table() {
  using R = db::ExportedStageLook;
  static const RecordTable<R> t{"ExportedStageLook",
                                {
                                    field<&R::background_override>("backgroundOverride"),
                                    field<&R::text_override>("textOverride"),
                                    field<&R::overlays_json>("overlaysJson", kDefault),
                                }};
  return t;
}

}  // namespace velto::json

namespace velto::db {

json::JsonResult<PackageManifest> read_package_manifest(std::span<const std::uint8_t> bytes) {
  return json::from_bytes<PackageManifest>(bytes);
}
std::string write_package_manifest(const PackageManifest& manifest) {
  return json::to_indented(manifest);
}

json::JsonResult<PackageProgram> read_package_program(std::span<const std::uint8_t> bytes) {
  return json::from_bytes<PackageProgram>(bytes);
}
std::string serialize_package_program(const PackageProgram& program) {
  return json::to_indented(program);
}

json::JsonResult<std::vector<PackageProgram>> read_package_programs(
    std::span<const std::uint8_t> bytes) {
  return json::from_bytes<std::vector<PackageProgram>>(bytes);
}
std::string write_package_programs(const std::vector<PackageProgram>& programs) {
  return json::to_indented(programs);
}

json::JsonResult<std::vector<ExportedMediaMeta>> read_media_index(
    std::span<const std::uint8_t> bytes) {
  return json::from_bytes<std::vector<ExportedMediaMeta>>(bytes);
}
std::string write_media_index(const std::vector<ExportedMediaMeta>& media) {
  return json::to_indented(media);
}

json::JsonResult<ExportedStageLook> read_stage_look(std::span<const std::uint8_t> bytes) {
  return json::from_bytes<ExportedStageLook>(bytes);
}
std::string write_stage_look(const ExportedStageLook& look) { return json::to_indented(look); }

// Hands the row on unchanged, so a package query must select its columns in the order that
// read_slide_group_row expects.
DbResult<SlideGroupRow> read_package_slide_group_row(const Statement& row) {
  return read_slide_group_row(row);
}

// Expects the columns id, name, is_default and group_ids_json in that order. A column that cannot
// be read gives an error, while bad JSON in the list does not: ["a","b"] gives two ids, and a
// cut-off ["a", gives an empty list with the arrangement still returned.
DbResult<ArrangementRow> read_package_arrangement_row(const Statement& row) {
  VELTO_TRY(std::string group_ids_json, row.column_text(3));
  ArrangementRow arrangement;
  // A damaged list reads as no groups; the parse error is dropped on purpose.
  if (auto ids = json::from_text<std::vector<std::string>>(group_ids_json))
    arrangement.group_ids = std::move(*ids);
  VELTO_TRY(arrangement.id, row.column_text(0));
  VELTO_TRY(arrangement.name, row.column_text(1));
  VELTO_TRY(std::int32_t is_default, row.column_int32(2));
  // SQLite has no boolean type; a non-zero integer counts as true.
  arrangement.is_default = is_default != 0;
  return arrangement;
}

}  // namespace velto::db
