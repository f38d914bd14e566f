// The media store: the folder "media" inside the application data directory. Imported files are
// kept there once, named by their SHA-256 in two-character shard folders ("3f/3fa9….png"); the
// images of imported presentations live under "pptx/<song id>/". Every stored file that is
// served (the "velto-media" scheme, the LAN server) is opened through resolve_media_path.
//
// Thread-safety: free functions over the file system; safe from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "velto/base/result.hpp"

namespace velto::app {

// Creates "media" inside the application data directory, with every missing parent, and answers
// its path. Error: "create media dir: {system error}".
velto::Result<std::filesystem::path, std::string> ensure_media_dir(
    const std::filesystem::path& app_data_dir);

// "{first two characters of the digest}/{digest}.{extension}", always with forward slashes.
// REQUIRES: `sha256_hex` holds at least two characters.
std::string media_rel_path(std::string_view sha256_hex, std::string_view extension);

// Makes the folder `rel_dir` below `root`, each missing level in turn, and answers the levels it
// made, outermost first. Every level below the root is looked at without following it: a link
// is refused, so nothing an import writes lands outside the store through a linked folder.
// Errors (without a prefix; callers add theirs): "{level} is a symbolic link", "{level}: {system
// error}" for a level that is no folder or cannot be made. {level} is the path below the root.
velto::Result<std::vector<std::filesystem::path>, std::string> make_store_dirs(
    const std::filesystem::path& root, const std::filesystem::path& rel_dir);

// Why a relative path was refused; `message` is the text callers show.
struct MediaPathError {
  enum class Kind {
    kRootMissing,  // "media root missing: {system error}"
    kFileMissing,  // "media file missing: {system error}"
    kEscapes,      // "path escapes media root"
    kLink,         // "symlink not allowed"
  };
  Kind kind;
  std::string message;
};

// The canonical path of the existing file that `rel_path` names under `root`. The path is checked
// before it is resolved: no component below the root may be a symbolic link (checked without
// following it), then the canonical path must lie strictly below the canonical root, compared
// component by component. The root itself may be reached through links.
velto::Result<std::filesystem::path, MediaPathError> resolve_media_path(
    const std::filesystem::path& root, std::string_view rel_path);

}  // namespace velto::app
