// The package manifest, program, media index and stage-look records of a
// program package ("manifest.json", "program.json", "programs.json",
// "media/index.json", "stage_look.json"), and the row readers the package code
// uses while it exports songs and rebuilds the packaged form of a stored song.
// (The conversions from stage-theme and program-entry rows are in
// package_records_convert.hpp.)
//
// Reading accepts each record as an object (keys in any order, extra keys
// skipped at any depth, a repeated key refused) or as an array of its values
// in declaration order; messages name the record ("struct PackageProgram") and
// end with " at line L column C". Writing uses the indented layout of package
// entries (2 spaces per level, no line break after the last bracket).
//
// Thread-safety: plain values and pure functions. The row readers read a
// statement the caller owns, under the connection lock the caller holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "velto/core/background.hpp"
#include "velto/core/text_style.hpp"
#include "velto/db/error.hpp"
#include "velto/db/package_records_songs.hpp"
#include "velto/db/statement.hpp"
#include "velto/json/json.hpp"

namespace velto::db {

struct PackageManifest {
  std::uint32_t format_version = 0;
  std::string app_version;
  std::int64_t exported_at = 0;                      // milliseconds since the Unix epoch
  std::optional<std::string> active_stage_theme_id;  // key left out when none

  friend bool operator==(const PackageManifest&, const PackageManifest&) = default;
};

struct PackageProgramEntry {
  std::int32_t position = 0;
  std::string song_id;
  std::optional<std::string> arrangement_id;

  friend bool operator==(const PackageProgramEntry&, const PackageProgramEntry&) = default;
};

struct PackageProgram {
  std::string title;
  std::vector<PackageProgramEntry> entries;

  friend bool operator==(const PackageProgram&, const PackageProgram&) = default;
};

struct ExportedMediaMeta {
  std::string id;
  std::string kind;  // "image", "video" or "audio", as stored
  std::string rel_path;
  std::string sha256;
  std::string mime;
  std::int64_t bytes = 0;

  friend bool operator==(const ExportedMediaMeta&, const ExportedMediaMeta&) = default;
};

struct ExportedStageLook {
  std::optional<core::SongBackground> background_override;
  std::optional<core::SlideTextStyle> text_override;
  std::optional<std::string> overlays_json;  // opaque JSON text; may be left off the array form

  friend bool operator==(const ExportedStageLook&, const ExportedStageLook&) = default;
};

// Readers of the entries' bytes and their indented writers.
json::JsonResult<PackageManifest> read_package_manifest(std::span<const std::uint8_t> bytes);
std::string write_package_manifest(const PackageManifest& manifest);

json::JsonResult<PackageProgram> read_package_program(std::span<const std::uint8_t> bytes);
std::string serialize_package_program(const PackageProgram& program);

json::JsonResult<std::vector<PackageProgram>> read_package_programs(
    std::span<const std::uint8_t> bytes);
std::string write_package_programs(const std::vector<PackageProgram>& programs);

json::JsonResult<std::vector<ExportedMediaMeta>> read_media_index(
    std::span<const std::uint8_t> bytes);
std::string write_media_index(const std::vector<ExportedMediaMeta>& media);

json::JsonResult<ExportedStageLook> read_stage_look(std::span<const std::uint8_t> bytes);
std::string write_stage_look(const ExportedStageLook& look);

// One row of the package code's slide-group statement, columns id, name,
// color, kind, position, slide_count. A column that does not read (NULL or a
// non-text value where text is needed, a non-integer or a value outside 32 bits
// where an integer is needed) fails the row with "sqlite: …".
DbResult<SlideGroupRow> read_package_slide_group_row(const Statement& row);

// One row of the package code's arrangement statement, columns id, name,
// is_default, group_ids_json. A group list that is not a JSON array of strings
// reads as empty; only a column of the wrong type fails the row.
DbResult<ArrangementRow> read_package_arrangement_row(const Statement& row);

}  // namespace velto::db

namespace velto::json {

template <>
struct Describe<db::PackageManifest> {
  static const RecordTable<db::PackageManifest>& table();
};
template <>
struct Describe<db::PackageProgramEntry> {
  static const RecordTable<db::PackageProgramEntry>& table();
};
template <>
struct Describe<db::PackageProgram> {
  static const RecordTable<db::PackageProgram>& table();
};
template <>
struct Describe<db::ExportedMediaMeta> {
  static const RecordTable<db::ExportedMediaMeta>& table();
};
template <>
struct Describe<db::ExportedStageLook> {
  static const RecordTable<db::ExportedStageLook>& table();
};

}  // namespace velto::json
