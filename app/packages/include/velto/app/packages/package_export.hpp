// The package export: one program, or the whole library of a workspace, written into a program
// package (".velto"). Everything is read from the library first (no transaction; each read locks
// the connection for itself), then the archive is written into a temporary file beside the
// output, which is renamed over the output only when the archive is whole: a failed export
// leaves no file behind and any earlier file at the output unchanged.
//
// Thread-safety: synchronous on the caller's thread; safe from any thread. The export only reads
// the library (the live-state row is created with its defaults when it does not exist yet).
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "velto/app/packages/package_error.hpp"
#include "velto/core/background.hpp"
#include "velto/db/database.hpp"

namespace velto::app::packages {

struct PackageExportRequest {
  std::string workspace_id;
  std::string program_id;  // the main program: "program.json", its songs first
  std::string app_version;
  std::optional<std::string> active_stage_theme_id;
  bool whole_library = false;  // every song, program and media item of the workspace
  bool include_videos = true;  // false: media items of kind "video" stay out
};

// Writes the package to `output`. Errors: the database's text form (Invalid), "invalid media
// path", Io "open media {entry}: …" / "open pptx {entry}: …", Io with the system's or the zip
// writer's text.
PackageResult<void> write_program_package(const db::Database& db,
                                          const std::filesystem::path& media_root,
                                          const PackageExportRequest& request,
                                          const std::filesystem::path& output);

// One program and what it uses, videos included.
PackageResult<void> export_program_package(
    const db::Database& db, const std::filesystem::path& media_root, std::string_view workspace_id,
    std::string_view program_id, std::string_view app_version,
    const std::optional<std::string>& active_stage_theme_id, const std::filesystem::path& output);

// Adds the references found in `text`: every "media:" followed by a non-empty run of ASCII
// letters, digits, "-" and "_" (the media id), and every "pptx:" followed by a path up to the
// first "]", "}", ")", "'", blank or double quote, leading "/" stripped, kept when not empty and
// free of "..".
void collect_media_refs(std::string_view text, std::set<std::string>& media_ids,
                        std::set<std::string>& pptx_paths);

// Adds the background's reference when its kind is media and the reference is not empty.
void add_background_media_ref(const core::SongBackground& background,
                              std::set<std::string>& media_ids);

}  // namespace velto::app::packages
