// The program package format (".velto"): a zip archive of JSON entries ("manifest.json",
// "program.json", "programs.json", "stage_themes.json", "stage_look.json", "media/index.json",
// "songs/{id}.json") and the bytes of media files ("media/{relPath}") and PowerPoint slide
// images ("pptx/{song id}/{file}"). Here: the entry-name rule, the content fingerprints by which
// an import recognises a song or stage theme the library holds, and the one-entry JSON writers
// and readers with their size cap. The archive writer and reader are in package_zip.hpp.
//
// Thread-safety: pure functions, and functions over an archive the caller owns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "velto/app/packages/package_error.hpp"
#include "velto/app/packages/package_zip.hpp"
#include "velto/db/package_records.hpp"
#include "velto/db/package_records_songs.hpp"

namespace velto::app::packages {

inline constexpr std::string_view kManifestEntry = "manifest.json";
inline constexpr std::string_view kProgramEntry = "program.json";
inline constexpr std::string_view kProgramsEntry = "programs.json";
inline constexpr std::string_view kStageThemesEntry = "stage_themes.json";
inline constexpr std::string_view kStageLookEntry = "stage_look.json";
inline constexpr std::string_view kMediaIndexEntry = "media/index.json";

inline constexpr std::uint32_t kPackageFormatVersion = 1;
// The largest JSON entry written or read: 20 MiB. An entry of exactly this size passes.
inline constexpr std::uint64_t kMaxJsonEntryBytes = 20971520;

// "songs/" + id + ".json".
std::string song_entry_name(std::string_view song_id);

// The entry-name rule. Refused: the empty name; a name with "\", ":" or a control character
// (below U+0020, or U+007F) anywhere, or beginning with "/"; a name with ".." or "//" anywhere
// (a plain text test); a name with a path segment that Windows reserves for a device (CON, PRN,
// AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any letter case, with or without an extension).
// Allowed: the six JSON entry names exactly, and names beginning with "songs/", "pptx/" or
// "media/". Everything else is refused.
bool is_allowed_package_entry(std::string_view name);

// A name ending with "/" or "\": a directory entry, which carries nothing.
bool is_directory_entry(std::string_view name);

// "{2 hex}/{64 hex}.{ext}" whose 64 digits are `sha256` (lower case) and whose extension is 1 to
// 16 lower-case ASCII letters and digits: the only media paths the media store writes.
bool is_media_digest_path(std::string_view rel_path, std::string_view sha256);

// SHA-256 (64 lower-case hexadecimal characters) of the record's compact JSON text.
std::string exported_song_fingerprint(const db::ExportedSong& song);
std::string exported_stage_theme_fingerprint(const db::ExportedStageTheme& theme);

// The JSON entry writers: one entry each, in the indented layout. A text over
// kMaxJsonEntryBytes fails with Invalid "{name} is too large" and adds nothing.
PackageResult<void> write_json_entry(PackageZipWriter& zip, std::string_view name,
                                     std::string_view text);
PackageResult<void> write_manifest_json(PackageZipWriter& zip, const db::PackageManifest& manifest);
PackageResult<void> write_program_json(PackageZipWriter& zip, const db::PackageProgram& program);
PackageResult<void> write_programs_json(PackageZipWriter& zip,
                                        const std::vector<db::PackageProgram>& programs);
PackageResult<void> write_stage_themes_json(PackageZipWriter& zip,
                                            const std::vector<db::ExportedStageTheme>& themes);
PackageResult<void> write_stage_look_json(PackageZipWriter& zip, const db::ExportedStageLook& look);
PackageResult<void> write_media_index_json(PackageZipWriter& zip,
                                           const std::vector<db::ExportedMediaMeta>& media);
PackageResult<void> write_song_entry(PackageZipWriter& zip, std::string_view name,
                                     const db::ExportedSong& song);

// The JSON entry readers. Errors: Invalid "missing {name}" (absent, or cannot be opened: another
// compression method, encryption, a damaged header), Io with the reader's text (damaged data),
// Invalid "{name} is too large", Invalid "invalid {name}: {JSON reader's description}".
PackageResult<std::string> read_json_entry(PackageZipReader& zip, std::string_view name);
PackageResult<db::PackageManifest> read_manifest_json(PackageZipReader& zip);
PackageResult<db::PackageProgram> read_program_json(PackageZipReader& zip);
PackageResult<std::vector<db::PackageProgram>> read_programs_json(PackageZipReader& zip);
PackageResult<std::vector<db::ExportedStageTheme>> read_stage_themes_json(PackageZipReader& zip);
PackageResult<db::ExportedStageLook> read_stage_look_json(PackageZipReader& zip);
PackageResult<std::vector<db::ExportedMediaMeta>> read_media_index_json(PackageZipReader& zip);
PackageResult<db::ExportedSong> read_song_entry(PackageZipReader& zip, std::string_view name);

}  // namespace velto::app::packages
