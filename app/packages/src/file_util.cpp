/*
 * Lets a caller build a file beside its target and put it in place with one rename, so a reader of
 * the target finds the old file or the finished one. Unless rename_to succeeds, the destructor
 * deletes the temporary file.
 */
#include "file_util.hpp"

#include <fcntl.h>
#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): mkostemp

#include <cerrno>
#include <cstring>

namespace velto::app::packages {
namespace fs = std::filesystem;

PackageResult<TempPath> TempPath::create_beside(const fs::path& target) {
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Sharing the target's folder keeps the rename within one directory. For "a.velto" the pattern
  // is ".a.velto.XXXXXX", and mkostemp writes the chosen letters into `name` itself.
  std::string name = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return velto::unexpected(PackageError::io(std::strerror(errno)));
  ::close(fd);
  return TempPath(fs::path(name));
}

TempPath::~TempPath() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

PackageResult<void> TempPath::rename_to(const fs::path& target) {
  if (::rename(path_.c_str(), target.c_str()) != 0) {
    return velto::unexpected(PackageError::io(std::strerror(errno)));
  }
  // An empty path tells the destructor that there is nothing left to unlink.
  path_.clear();
  sync_dir(target.has_parent_path() ? target.parent_path() : fs::path("."));
  return {};
}

PackageResult<void> sync_file(const fs::path& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok() || ::fsync(fd.get()) != 0) {
    return velto::unexpected(PackageError::io(std::strerror(errno)));
  }
  return {};
}

void sync_dir(const fs::path& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.ok()) (void)::fsync(fd.get());
}

}  // namespace velto::app::packages
