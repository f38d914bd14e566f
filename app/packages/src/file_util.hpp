// Small file helpers of the package code: a temporary file beside a target that is removed unless
// it was renamed onto the target, and fsync of a file and of a folder.
//
// Thread-safety: plain owners over the file system.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <utility>

#include "velto/app/media/unique_fd.hpp"
#include "velto/app/packages/package_error.hpp"

namespace velto::app::packages {

using app::UniqueFd;

// A new empty file ".{name}.XXXXXX" in the target's folder.
class TempPath {
 public:
  // Error: Io with the system's text (the folder does not exist, cannot be written …).
  static PackageResult<TempPath> create_beside(const std::filesystem::path& target);
  TempPath(TempPath&& o) noexcept : path_(std::exchange(o.path_, {})) {}
  TempPath& operator=(TempPath&&) = delete;
  TempPath(const TempPath&) = delete;
  TempPath& operator=(const TempPath&) = delete;
  ~TempPath();

  const std::filesystem::path& path() const { return path_; }
  // Renames the file onto `target` (replacing it) and makes the new name durable.
  PackageResult<void> rename_to(const std::filesystem::path& target);

 private:
  explicit TempPath(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;  // empty once renamed
};

// fsync of a file by its path. Error: Io with the system's text.
PackageResult<void> sync_file(const std::filesystem::path& file);
// fsync of a folder (a new name in it); failures are ignored.
void sync_dir(const std::filesystem::path& dir);

}  // namespace velto::app::packages
