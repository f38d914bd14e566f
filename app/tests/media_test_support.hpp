// Shared helpers of the media tests: a temporary folder, fixture files written by the test (small
// files with a recognisable head, sparse files of any size), a library database with two
// workspaces beside a media root, the bytes this process has read so far, and the body and
// headers of a "velto-media" answer.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "test_home.hpp"
#include "velto/db/database.hpp"
#include "velto/db/statement.hpp"
#include "velto/shell/types.hpp"

namespace velto::app::test_support {

namespace fs = std::filesystem;

// Heads that the content rules recognise.
inline const std::string kPngHead("\x89PNG\r\n\x1A\n", 8);
inline const std::string kJpegHead("\xFF\xD8\xFF\xE0", 4);
inline const std::string kMp4Head(
    "\0\0\0\x18"
    "ftypisom",
    12);

using velto::app::testing::TempDir;

inline void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// `head` followed by a hole: a file of `size` bytes that takes no disk space.
inline void write_sparse(const fs::path& path, std::string_view head, std::uint64_t size) {
  write_file(path, head);
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

// `size` bytes whose values follow their position (i % 251), after `head`.
inline std::string patterned(std::string_view head, std::size_t size) {
  std::string out(head);
  out.reserve(size);
  while (out.size() < size) out.push_back(static_cast<char>(out.size() % 251));
  out.resize(size);
  return out;
}

inline std::uint64_t inode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Every byte this process has read through read-type calls so far ("rchar" of /proc/self/io).
inline std::uint64_t bytes_read_by_process() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// The files below `root`, as paths relative to it with forward slashes.
inline std::vector<std::string> files_below(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_directory()) out.push_back(fs::relative(it->path(), root).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The folders below `root` (not the root itself), as sorted relative paths with forward slashes.
inline std::vector<std::string> folders_below(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && !it->is_symlink()) {
      out.push_back(fs::relative(it->path(), root).generic_string());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A library database with the workspaces "w" and "w2", and the media root "media" beside it.
class MediaLibrary {
 public:
  MediaLibrary() {
    auto opened = db::open_library_database(dir_.path() / "velto.db");
    if (!opened) {
      ADD_FAILURE() << db::db_error_display(opened.error());
      return;
    }
    db_ = std::move(*opened);
    auto guard = db::lock_connection(db_);
    auto r = db::execute_batch(
        guard.connection(),
        "INSERT INTO workspace (id, name, created_at, updated_at) VALUES ('w', 'W', 1, 1);"
        "INSERT INTO workspace (id, name, created_at, updated_at) VALUES ('w2', 'W2', 2, 2);");
    EXPECT_TRUE(r.has_value());
    fs::create_directories(root());
  }
  const db::Database& db() const { return db_; }
  fs::path root() const { return dir_.path() / "media"; }
  const fs::path& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
  db::Database db_;
};

// The whole body of a scheme answer, read the way the shell reads a streamed one.
inline std::string body_of(shell::SchemeResponse& r) {
  if (!r.reader) return r.body;
  std::string out;
  std::vector<char> buffer(65536);
  for (;;) {
    auto n = r.reader(buffer.data(), buffer.size());
    if (!n) {
      ADD_FAILURE() << "body read failed: " << n.error().text;
      break;
    }
    if (*n == 0) break;
    out.append(buffer.data(), *n);
  }
  return out;
}

// The headers of a stored file's answer, with its Content-Range when given.
inline std::vector<std::pair<std::string, std::string>> file_headers(
    std::optional<std::string> content_range = std::nullopt) {
  std::vector<std::pair<std::string, std::string>> h{{"Accept-Ranges", "bytes"},
                                                     {"Access-Control-Allow-Origin", "*"}};
  if (content_range) h.emplace_back("Content-Range", *content_range);
  return h;
}

}  // namespace velto::app::test_support
