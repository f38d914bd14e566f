// Helpers for the shell tests: a temporary folder and a headless shell rooted in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "velto/shell/headless_shell.hpp"

namespace velto::shell::testing {

// Owns one folder for the life of the object. Declare it before whatever works inside the folder:
// objects go in reverse order of declaration, so the folder is then removed last.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("velto-shell-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // With the error_code form a failed removal is put in ec rather than thrown, since an
    // exception leaving a destructor would end the test process.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline ShellPaths paths_in(const std::filesystem::path& root) {
  ShellPaths p;
  p.app_data_dir = root / "data" / "app.velto.desktop";
  p.app_config_dir = root / "config" / "app.velto.desktop";
  p.log_dir = p.app_data_dir / "logs";
  return p;
}

inline std::string read_all(const std::filesystem::path& p) {
  // A file that cannot be opened reads as an empty string; a test that must tell missing from
  // empty checks for existence itself.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_all(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline WindowConfig window_config(std::string label, bool visible = true) {
  WindowConfig c;
  c.label = std::move(label);
  c.visible = visible;
  c.inner_size = {1366, 768};
  return c;
}

}  // namespace velto::shell::testing
