// Helpers of the video import tests: stand-in programs (shell scripts) for the downloader and the
// media tool, a program search (PATH) that holds only them, and a recorder of progress reports.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "media_test_support.hpp"
#include "online/online_test_support.hpp"
#include "velto/app/youtube/downloader_tools.hpp"

namespace velto::app::test_support {

// Writes an executable shell script of `body` (after "#!/bin/sh" and a PATH of the system's own
// folders, so that the script's commands are found whatever the test's PATH is).
inline void write_script(const fs::path& path, std::string_view body) {
  write_file(path, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + std::string(body));
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0) << path;
}

// A stand-in downloader: "--version" exits with `version_exit`; any other call writes its
// arguments, one a line, to `args_file`, sets OUT to the folder of the "-o" output template and
// runs `body`.
inline void write_fake_downloader(const fs::path& path, const fs::path& args_file,
                                  std::string_view body, int version_exit = 0) {
  write_script(path, "if [ \"$1\" = --version ]; then exit " + std::to_string(version_exit) +
                         "; fi\n"
                         ": > '" +
                         args_file.string() +
                         "'\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                         args_file.string() +
                         "'; done\n"
                         "OUT=; prev=\n"
                         "for a in \"$@\"; do [ \"$prev\" = -o ] && OUT=$(dirname \"$a\"); "
                         "prev=$a; done\n" +
                         std::string(body) + "\n");
}

// The lines of a file.
inline std::vector<std::string> read_lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// One progress report.
struct Reported {
  std::string stage;
  std::optional<float> percent;
  std::string message;
  friend bool operator==(const Reported&, const Reported&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Reported& r) {
  os << "{" << r.stage << ", ";
  if (r.percent) {
    os << *r.percent;
  } else {
    os << "null";
  }
  return os << ", " << r.message << "}";
}

// A YoutubeProgress that appends to `out` (reports come from the importing thread).
inline YoutubeProgress record_into(std::vector<Reported>& out) {
  return [&out](std::string_view stage, std::optional<float> percent, std::string_view message) {
    out.push_back({std::string(stage), percent, std::string(message)});
  };
}

// The names in `dir` (not below it), sorted.
inline std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    out.push_back(it->path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace velto::app::test_support
