/*
 * Remembers the geometry and flags of admitted windows between runs in one JSON file, keyed by
 * window label. The file is read once, on first use, into records_; track overwrites a record from
 * a live window, save writes the records back, and restore applies one to a window. Because track,
 * save and load each trigger that first read, readable records of windows not open in this run
 * survive the next save. Saved values are checked for form when read and against the present
 * monitors when loaded.
 */
#include "velto/shell/window_state.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "common/json_access.hpp"
#include "velto/json/writer.hpp"
#include "velto/shell/logging.hpp"
#include "velto/shell/window.hpp"

namespace velto::shell {
namespace {

auto log() { return logger("velto_shell::window_state"); }

std::optional<int> int_of(const jsonx::Value& obj, std::string_view key) {
  auto n = jsonx::number_of(obj.find(key));
  // The bound keeps the conversion to int in range; fractions are cut off, so 10.9 becomes 10.
  if (!n || *n < -1e9 || *n > 1e9) return std::nullopt;
  return static_cast<int>(*n);
}

bool bool_of(const jsonx::Value& obj, std::string_view key, bool fallback) {
  return jsonx::bool_of(obj.find(key)).value_or(fallback);
}

}  // namespace

WindowStateStore::WindowStateStore(std::filesystem::path file) : file_(std::move(file)) {}

void WindowStateStore::load_file_once() {
  if (loaded_) return;
  // Set before the read, so a missing or damaged file is not tried again, and a later read cannot
  // overwrite what track has stored.
  loaded_ = true;
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;  // no file yet: no saved state
  std::stringstream buf;
  buf << in.rdbuf();
  auto doc = jsonx::parse(buf.str());
  if (!doc || !doc->is_object()) {
    log()->warn("window state file {} is unreadable ({}); ignoring it", file_.string(),
                doc ? std::string("not an object") : doc.error());
    return;
  }
  for (const auto& [label, rec] : doc->as_object()) {
    auto w = int_of(rec, "width"), h = int_of(rec, "height");
    auto x = int_of(rec, "x"), y = int_of(rec, "y");
    if (!rec.is_object() || !w || !h || !x || !y || *w <= 0 || *h <= 0) {
      log()->warn("window state of {} in {} is unreadable; ignoring it", label, file_.string());
      // One bad record costs only its own window.
      continue;
    }
    SavedWindowState s;
    s.size = {*w, *h};
    s.position = {*x, *y};
    // Save leaves out fields its flags do not select, and these defaults then apply: visible and
    // decorated, neither maximised nor full screen.
    s.maximized = bool_of(rec, "maximized", false);
    s.visible = bool_of(rec, "visible", true);
    s.decorated = bool_of(rec, "decorated", true);
    s.fullscreen = bool_of(rec, "fullscreen", false);
    records_[label] = s;
  }
}

void WindowStateStore::track(const Window& window) {
  if (!admits(window.label())) return;
  load_file_once();
  SavedWindowState& s = records_[window.label()];
  s.maximized = window.is_maximized();
  s.fullscreen = window.is_fullscreen();
  s.visible = window.is_visible();
  s.decorated = window.is_decorated();
  // Keep the windowed geometry while maximised, full screen or minimised, so a restore brings
  // back the size the operator chose.
  if (!s.maximized && !s.fullscreen && !window.is_minimized()) {
    Size size = window.inner_size();
    // A size of 0 would make the record unreadable at the next start, so the last good size stays.
    if (size.width > 0 && size.height > 0) s.size = size;
    s.position = window.outer_position();
  }
}

ShellResult<void> WindowStateStore::save() {
  load_file_once();
  std::string out;
  json::Writer w(out);
  auto flag = [&w](std::string_view key, bool value) {
    w.key(key);
    w.boolean(value);
  };
  w.begin_object();
  for (const auto& [label, s] : records_) {
    w.key(label);
    w.begin_object();
    w.key("width");
    w.integer(static_cast<std::int64_t>(s.size.width));
    w.key("height");
    w.integer(static_cast<std::int64_t>(s.size.height));
    w.key("x");
    w.integer(static_cast<std::int64_t>(s.position.x));
    w.key("y");
    w.integer(static_cast<std::int64_t>(s.position.y));
    if (save_flags_ & state_flags::kMaximized) flag("maximized", s.maximized);
    if (save_flags_ & state_flags::kVisible) flag("visible", s.visible);
    if (save_flags_ & state_flags::kDecorations) flag("decorated", s.decorated);
    if (save_flags_ & state_flags::kFullscreen) flag("fullscreen", s.fullscreen);
    w.end_object();
  }
  w.end_object();
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  if (ec) return velto::unexpected("create " + file_.parent_path().string() + ": " + ec.message());
  // Writing beside the target and renaming keeps the old file whole if the write fails; the inner
  // block closes the stream before the rename.
  auto tmp = file_;
  tmp += ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << out;
    f.flush();
    if (!f) return velto::unexpected("write " + tmp.string() + " failed");
  }
  std::filesystem::rename(tmp, file_, ec);
  if (ec) return velto::unexpected("rename " + tmp.string() + ": " + ec.message());
  return {};
}

std::optional<SavedWindowState> WindowStateStore::load(const std::string& label,
                                                       const std::vector<MonitorInfo>& monitors) {
  load_file_once();
  auto it = records_.find(label);
  if (it == records_.end()) return std::nullopt;
  const SavedWindowState& s = it->second;
  bool on_monitor = false;
  // Only the saved position counts, not the window's whole area. A window left at x 2500 on a
  // second screen is not restored once just a screen covering 0 to 1919 remains, and with an empty
  // monitor list nothing is.
  for (const auto& m : monitors) on_monitor = on_monitor || m.contains(s.position);
  if (!on_monitor) {
    log()->warn("saved position {},{} of window {} lies on no monitor; ignoring the saved state",
                s.position.x, s.position.y, label);
    return std::nullopt;
  }
  return s;
}

ShellResult<void> WindowStateStore::restore(Window& window,
                                            const std::vector<MonitorInfo>& monitors,
                                            std::uint32_t flags) {
  auto saved = load(window.label(), monitors);
  if (!saved) return {};
  if (flags & state_flags::kDecorations) {
    // Decorations are fixed at creation in this shell; nothing to apply.
  }
  // Size and position come before maximising and full screen, so they apply to the plain window,
  // and visibility comes last, so the window is shown in its final state. The first step that
  // fails ends the restore, with the earlier ones left in place.
  if (flags & state_flags::kSize) {
    VELTO_TRY_VOID(window.set_inner_size(saved->size));
  }
  if (flags & state_flags::kPosition) {
    VELTO_TRY_VOID(window.set_outer_position(saved->position));
  }
  if ((flags & state_flags::kMaximized) && saved->maximized) {
    VELTO_TRY_VOID(window.maximize());
  }
  if ((flags & state_flags::kFullscreen) && saved->fullscreen) {
    VELTO_TRY_VOID(window.set_fullscreen(true));
  }
  if (flags & state_flags::kVisible) {
    VELTO_TRY_VOID(saved->visible ? window.show() : window.hide());
  }
  return {};
}

}  // namespace velto::shell
