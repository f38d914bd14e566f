// The package import: a ".velto" archive into the library and the media store, in one call.
//
// 1. Checking and reading (nothing is written): the archive's size, its entry count, every
//    entry name (the entry-name rule, no name twice), the JSON entries, the media index (every
//    `relPath` is the digest path of its `sha256`, and every "media/" entry is listed in it),
//    the songs, the bytes the archive claims to unpack and the free space they need. Every
//    program, stage theme and song is held to the library's own rules as soon as it is read
//    (package_record_rules.hpp): one that breaks a rule fails the import, named, before the next
//    is read. No entry is unpacked past the size its header states.
// 2. Copying: every media file and slide image is unpacked into a staging folder inside the media
//    root (".package-import-XXXXXX"), a media file hashed on the way and refused unless it is
//    exactly the bytes its index record names; each finished file is then linked to its place,
//    in folders of the store made level by level (a folder that is a link is refused). A file
//    already in the store is never replaced (an existing media file must match its record). The
//    slide images' folders are claimed (media_work.hpp) until the import ends.
// 3. One transaction: media items, stage themes, songs, programs and entries; then the staging
//    folder goes and the main program becomes the current program. A media item's file must be
//    of the kind its record declares, recognised by its bytes as the media import recognises a
//    file, and the item keeps the type of those bytes; the names and titles stored pass the
//    library's rules again (" (imported)" can make them too long).
// A failure before the commit rolls every row back and removes every file the import placed, and
// the folders it made for them.
// A process killed half-way leaves its staging folder behind: recover_interrupted_package_imports
// (run at start-up) removes what it placed and what no committed row refers to.
//
// Thread-safety: synchronous on the caller's thread; the connection lock is held for phase 3
// only. Two imports into one media root at once are safe (each has its own staging folder).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "velto/app/packages/package_error.hpp"
#include "velto/db/database.hpp"

namespace velto::app::packages {

struct ImportedProgram {
  std::string program_id;
  std::string title;  // as stored (with " (imported)" when it clashed)

  friend bool operator==(const ImportedProgram&, const ImportedProgram&) = default;
};

struct PackageImportLimits {
  std::uint64_t max_archive_bytes = 2200000000ull;  // "archive exceeds size limit"
  std::uint64_t max_entries = 20000;                // "archive has too many entries"
  std::uint64_t max_entry_bytes = 2200000000ull;    // one media file or image
  // Everything the archive unpacks to, JSON included, and what its entries claim.
  std::uint64_t max_unpacked_bytes = 4400000000ull;
};

struct PackageImportOptions {
  PackageImportLimits limits;
  // Told each phase as it begins: "checking", "copying", "placed" (after each file put in the
  // store), "database", "committing" (all rows written, before the commit), "committed", "done".
  std::function<void(std::string_view)> on_phase;
};

PackageResult<ImportedProgram> import_program_package(const db::Database& db,
                                                      const std::filesystem::path& media_root,
                                                      std::string_view workspace_id,
                                                      const std::filesystem::path& archive,
                                                      const PackageImportOptions& options = {});

// Cleans up after imports that never finished (the process ended half-way): for each staging
// folder left in the media root, every file that import placed in the store and that no row
// refers to (a media item's path, a slide scene's "pptx:" reference) is removed, then the
// folder. Files that were there before are never touched. Failures are ignored.
void recover_interrupted_package_imports(const db::Database& db,
                                         const std::filesystem::path& media_root);

}  // namespace velto::app::packages
