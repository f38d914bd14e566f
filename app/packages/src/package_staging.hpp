// The staging folder of one import inside the media root: files are unpacked there first, then
// hard-linked to their place in the store. A placed file is recognised later as the import's own
// by being the same file (device and inode) as its staged twin, so a clean-up never removes a
// file that was in the store before, not even one of the same name.
//
// Thread-safety: owned by one import; the clean-up functions are safe from any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "velto/app/packages/package_error.hpp"

namespace velto::app::packages {

inline constexpr std::string_view kStagingPrefix = ".package-import-";

class StagingDir {
 public:
  // Error: Io "create media dir: {system error}".
  static PackageResult<StagingDir> create(const std::filesystem::path& media_root);
  StagingDir(StagingDir&& o) noexcept;
  StagingDir& operator=(StagingDir&&) = delete;
  StagingDir(const StagingDir&) = delete;
  StagingDir& operator=(const StagingDir&) = delete;
  // Unless kept: removes every placed file, then the folder.
  ~StagingDir();

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& root() const { return root_; }
  // Folders the import made in the store, outermost first: unless the import commits, they go
  // again when they are empty.
  void note_made(const std::vector<std::filesystem::path>& folders);
  // The import committed: its placed files stay; only the folder goes.
  void commit();

 private:
  StagingDir(std::filesystem::path root, std::filesystem::path path)
      : root_(std::move(root)), path_(std::move(path)) {}
  std::filesystem::path root_;
  std::filesystem::path path_;  // empty once finished
  std::vector<std::filesystem::path> made_;
};

// For every file under `staging` (relative path R): removes root/R when it is that same file and
// `keep(R)` is false, and then its folder in the store when that is left empty (never the root
// or its "pptx" folder); then removes the staging folder. Errors are ignored.
void discard_staging(const std::filesystem::path& root, const std::filesystem::path& staging,
                     const std::function<bool(const std::string&)>& keep);

}  // namespace velto::app::packages
