// WindowStateStore: persistence of window geometry (size, position, maximised, visible,
// decorations, full screen) in one JSON file, for the windows a label filter admits.
//
// The file maps labels to records: {"operator":{"width":1366,"height":768,"x":10,"y":20,
// "maximized":false,"visible":true,"decorated":true,"fullscreen":false}} (physical pixels,
// outer position, inner size). An unreadable file, or a saved position that lies on no monitor,
// counts as no saved state (with a warning).
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "velto/shell/types.hpp"

namespace velto::shell {

class Window;

namespace state_flags {
inline constexpr std::uint32_t kSize = 1;
inline constexpr std::uint32_t kPosition = 2;
inline constexpr std::uint32_t kMaximized = 4;
inline constexpr std::uint32_t kVisible = 8;
inline constexpr std::uint32_t kDecorations = 16;
inline constexpr std::uint32_t kFullscreen = 32;
inline constexpr std::uint32_t kAll = 63;
}  // namespace state_flags

struct SavedWindowState {
  Size size;
  Position position;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
};

class WindowStateStore {
 public:
  using LabelFilter = std::function<bool(const std::string&)>;

  // `file` is the state file; by default every label is admitted and all flags are saved.
  explicit WindowStateStore(std::filesystem::path file);

  void set_label_filter(LabelFilter filter) { filter_ = std::move(filter); }
  void set_save_flags(std::uint32_t flags) { save_flags_ = flags; }
  const std::filesystem::path& file() const { return file_; }
  bool admits(const std::string& label) const { return !filter_ || filter_(label); }

  // Takes the window's current geometry into the in-memory record (admitted labels only).
  // The unmaximised, windowed size and position are kept while the window is maximised or
  // full screen.
  void track(const Window& window);
  // Writes every tracked record (and the records read from the file) to the file, through a
  // temporary file beside it.
  ShellResult<void> save();

  // Reads the saved record of `label` (nullopt when none, the file is unreadable, or the saved
  // position lies on none of `monitors`; both of the latter are logged as warnings).
  std::optional<SavedWindowState> load(const std::string& label,
                                       const std::vector<MonitorInfo>& monitors);
  // Applies the saved record's parts selected by `flags` to the window. No saved state is
  // success with nothing changed.
  ShellResult<void> restore(Window& window, const std::vector<MonitorInfo>& monitors,
                            std::uint32_t flags);

 private:
  void load_file_once();

  std::filesystem::path file_;
  LabelFilter filter_;
  std::uint32_t save_flags_ = state_flags::kAll;
  bool loaded_ = false;
  std::map<std::string, SavedWindowState> records_;
};

}  // namespace velto::shell
