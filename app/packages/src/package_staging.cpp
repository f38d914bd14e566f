/*
 * Makes a temporary folder in the media root and undoes an import that does not commit. While
 * path_ is set, the destructor uses it to find the staged files, unlinks their hard-linked twins
 * in the store and then tries the folders recorded by note_made. commit drops only the staging
 * names.
 */
#include "package_staging.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace velto::app::packages {
namespace fs = std::filesystem;

PackageResult<StagingDir> StagingDir::create(const fs::path& media_root) {
  std::string name = (media_root / (std::string(kStagingPrefix) + "XXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr) {
    return velto::unexpected(
        PackageError::io(std::string("create media dir: ") + std::strerror(errno)));
  }
  return StagingDir(media_root, fs::path(name));
}

// The source's path_ must end up empty, or its destructor would discard the folder this object now
// owns.
StagingDir::StagingDir(StagingDir&& o) noexcept
    : root_(std::move(o.root_)), path_(std::exchange(o.path_, {})), made_(std::move(o.made_)) {}

StagingDir::~StagingDir() {
  if (path_.empty()) return;
  discard_staging(root_, path_, [](const std::string&) { return false; });
  // Backwards, as a parent can go only after its child: with a and a/b noted, a/b is tried first.
  for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
    (void)::rmdir(folder->c_str());  // only an empty folder goes
  }
}

void StagingDir::note_made(const std::vector<fs::path>& folders) {
  made_.insert(made_.end(), folders.begin(), folders.end());
}

void StagingDir::commit() {
  // A placed file is another hard link to the same data, so removing its staged name leaves it
  // intact.
  std::error_code ec;
  fs::remove_all(path_, ec);
  path_.clear();
}

void discard_staging(const fs::path& root, const fs::path& staging,
                     const std::function<bool(const std::string&)>& keep) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(staging, fs::directory_options::none, ec), end;
       !ec && it != end; it.increment(ec)) {
    struct stat staged {};
    if (::lstat(it->path().c_str(), &staged) != 0 || !S_ISREG(staged.st_mode)) continue;
    const std::string rel = it->path().lexically_relative(staging).generic_string();
    if (rel.empty() || rel.starts_with("..")) continue;
    const fs::path placed = root / fs::path(rel);
    struct stat target {};
    if (::lstat(placed.c_str(), &target) != 0) continue;
    if (target.st_dev != staged.st_dev || target.st_ino != staged.st_ino) continue;
    if (keep(rel)) continue;
    if (::unlink(placed.c_str()) != 0) continue;
    const fs::path folder = placed.parent_path();
    // For pptx/7/a.png the folder tried is root/pptx/7; rmdir fails while it still holds other
    // files.
    if (folder != root && folder != root / "pptx") (void)::rmdir(folder.c_str());
  }
  // Comes last, since the loop needs each staged twin for the device and inode comparison.
  fs::remove_all(staging, ec);
}

}  // namespace velto::app::packages
