/*
 * Creates the directories of the media store, names the files in it and resolves stored relative
 * paths back to real files. Files are spread over shard folders named after the start of their
 * digest. Both the code that makes folders and the code that resolves paths look at each component
 * with lstat, so a symbolic link below the root is refused instead of followed. Failures come back
 * as error values with a readable text.
 */
#include "velto/app/media/media_store.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace velto::app {
namespace {

MediaPathError path_error(MediaPathError::Kind kind, std::string message) {
  return MediaPathError{kind, std::move(message)};
}

// True when `candidate` lies strictly below `root`; both canonical.
bool strictly_below(const std::filesystem::path& root, const std::filesystem::path& candidate) {
  // Compares whole components, not characters, so "/data/media2" does not count as below
  // "/data/media". Equal paths give false, since the candidate must have at least one component
  // left over.
  auto r = root.begin();
  auto c = candidate.begin();
  for (; r != root.end(); ++r, ++c) {
    if (c == candidate.end() || *r != *c) return false;
  }
  return c != candidate.end();
}

}  // namespace

velto::Result<std::filesystem::path, std::string> ensure_media_dir(
    const std::filesystem::path& app_data_dir) {
  std::filesystem::path media = app_data_dir / "media";
  std::error_code ec;
  // A directory that already exists is no error here, so this can run at each start.
  std::filesystem::create_directories(media, ec);
  if (ec) return velto::unexpected("create media dir: " + ec.message());
  return media;
}

std::string media_rel_path(std::string_view sha256_hex, std::string_view extension) {
  std::string out;
  // The extra 4 are the two shard characters, the slash and the dot. A digest starting "f523" with
  // extension "png" becomes "f5/f523....png".
  out.reserve(sha256_hex.size() + extension.size() + 4);
  out.append(sha256_hex.substr(0, 2)).append("/").append(sha256_hex);
  out.append(".").append(extension);
  return out;
}

velto::Result<std::vector<std::filesystem::path>, std::string> make_store_dirs(
    const std::filesystem::path& root, const std::filesystem::path& rel_dir) {
  // Holds only the directories this call created, parents before children; those already present
  // are left out, so a caller can tell its own from the others.
  std::vector<std::filesystem::path> made;
  std::filesystem::path at = root;
  std::filesystem::path level;
  for (const auto& part : rel_dir) {
    if (part.empty() || part == ".") continue;
    // Appending a part with a root would replace the path built so far, and ".." would climb out
    // of the root, so both are refused before the disk is touched for that part.
    if (part == ".." || part.has_root_path()) {
      return velto::unexpected(rel_dir.generic_string() + ": " + std::strerror(EINVAL));
    }
    at /= part;
    // Kept beside the full path for the error texts, which name the place relative to the root.
    level /= part;
    for (int attempt = 0;; ++attempt) {
      struct stat st {};
      // lstat reports on the link itself; stat would follow it and show the target directory.
      if (::lstat(at.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
          return velto::unexpected(level.generic_string() + " is a symbolic link");
        }
        if (!S_ISDIR(st.st_mode)) {
          return velto::unexpected(level.generic_string() + ": " + std::strerror(ENOTDIR));
        }
        break;
      }
      if (errno != ENOENT) {
        return velto::unexpected(level.generic_string() + ": " + std::strerror(errno));
      }
      // If another thread or process makes the directory between lstat and mkdir, mkdir fails with
      // EEXIST. The loop then goes round once more, so that what now stands there passes the same
      // link and directory checks.
      if (::mkdir(at.c_str(), 0755) == 0) {
        made.push_back(at);
        break;
      }
      // Made meanwhile by another import: looked at again, once.
      if (errno != EEXIST || attempt > 0) {
        return velto::unexpected(level.generic_string() + ": " + std::strerror(errno));
      }
    }
  }
  return made;
}

velto::Result<std::filesystem::path, MediaPathError> resolve_media_path(
    const std::filesystem::path& root, std::string_view rel_path) {
  using Kind = MediaPathError::Kind;
  std::error_code ec;
  // Links in the path of the root itself are resolved here and allowed; the walk below refuses
  // only those beneath it.
  const std::filesystem::path canonical_root = std::filesystem::canonical(root, ec);
  if (ec)
    return velto::unexpected(path_error(Kind::kRootMissing, "media root missing: " + ec.message()));

  // Each component below the root, without following it: a link is refused before anything
  // resolves it. An absolute path is left to the containment check below.
  const std::filesystem::path rel(rel_path);
  std::filesystem::path walked = root;
  for (const auto& part : rel.is_absolute() ? std::filesystem::path() : rel) {
    walked /= part;
    if (part.empty() || part == "." || part == "..") continue;
    struct stat st {};
    if (::lstat(walked.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) break;  // reported by canonical() below
      return velto::unexpected(path_error(
          Kind::kFileMissing, std::string("media file missing: ") + std::strerror(errno)));
    }
    if (S_ISLNK(st.st_mode))
      return velto::unexpected(path_error(Kind::kLink, "symlink not allowed"));
  }

  // Joining an absolute `rel` yields `rel` alone, so it is resolved as given and has to pass the
  // containment check like any other path.
  std::filesystem::path file = std::filesystem::canonical(root / rel, ec);
  if (ec)
    return velto::unexpected(path_error(Kind::kFileMissing, "media file missing: " + ec.message()));
  // Catches what ".." leads to: "../x" lands outside, and "a/.." resolves to the root itself,
  // which is refused too.
  if (!strictly_below(canonical_root, file)) {
    return velto::unexpected(path_error(Kind::kEscapes, "path escapes media root"));
  }
  return file;
}

}  // namespace velto::app
