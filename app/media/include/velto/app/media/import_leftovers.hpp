// The clean-up after imports that never finished: a process ended half-way (killed, a power cut)
// leaves the temporary file of a media import (".import-…" in the media root), the work folder of
// a video download, and the picture folder of a presentation import whose song was never stored
// ("pptx/<id>/"). Start-up lists what is there when the run begins and removes it once the
// application is ready, off the main thread: what appears later belongs to this run.
//
// Only what nobody refers to goes: a place that an import of this process has claimed
// (media_work.hpp) is passed over, and a picture folder stays while a song row has its
// identifier (live or deleted) or a stored slide scene of any song refers to a picture in it
// (a package import keeps the pictures under the packaged song's identifier).
//
// Thread-safety: safe from any thread; the database lock is taken for each statement.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "velto/db/database.hpp"

namespace velto::app {

// The entries directly in `media_root` whose names begin with `prefix`.
std::vector<std::filesystem::path> list_work_entries(const std::filesystem::path& media_root,
                                                     std::string_view prefix);

// The folders in the media root's "pptx" folder (none when it is no folder).
std::vector<std::filesystem::path> list_picture_folders(const std::filesystem::path& media_root);

// Removes each of `entries` that no import of this process claims: a regular file, or a folder
// with all it holds; links and other kinds stay. Answers how many went; failures are passed over.
std::size_t remove_unclaimed_work(const std::vector<std::filesystem::path>& entries);

// Removes each of `folders` (picture folders) that no import of this process claims, no song row
// names and no stored slide scene refers to. A folder the library cannot be asked about stays.
// Answers how many went.
std::size_t remove_unreferenced_picture_folders(const db::Database& db,
                                                const std::vector<std::filesystem::path>& folders);

}  // namespace velto::app
