// Monitors and the controls of open audience windows, and the audience page's ready notice.
#include "velto/app/windows/audience_controls.hpp"

#include <algorithm>

#include "velto/app/context/app.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/windows/audience_windows.hpp"
#include "velto/app/windows/operator_window.hpp"
#include "velto/app/windows/output_windows.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

auto log() { return shell::logger(kWindowsLogTarget); }

// Copies a shell monitor into the protocol's form. An empty name is left unset, so a reader can
// tell "no name" from a name. The position stays signed because a monitor left of or above the
// origin has negative coordinates.
protocol::PlatformMonitor platform_monitor(const shell::MonitorInfo& m) {
  protocol::PlatformMonitor p;
  if (!m.name.empty()) p.name = m.name;
  // The clamp must come before the cast: a width of -1 would otherwise turn into 4294967295.
  p.width = static_cast<std::uint32_t>(std::max(m.width, 0));
  p.height = static_cast<std::uint32_t>(std::max(m.height, 0));
  p.x = m.x;
  p.y = m.y;
  return p;
}

// "audience-" + the stored index of the last open request (0 when none).
std::string last_opened_audience_label(AppState& state) {
  return protocol::audience_window_label(state.audience_window_index().value_or(0));
}

}  // namespace

velto::Result<std::vector<protocol::MonitorInfo>, std::string> windows_list_monitors(App& app) {
  std::vector<protocol::PlatformMonitor> list;
  for (const auto& m : app.shell.monitors()) list.push_back(platform_monitor(m));
  std::optional<protocol::PlatformMonitor> primary;
  if (auto p = app.shell.primary_monitor()) primary = platform_monitor(*p);
  return protocol::monitor_infos(list, primary);
}

std::vector<std::uint64_t> collect_open_audience_monitor_indices(
    const std::vector<shell::Window*>& windows) {
  std::vector<std::uint64_t> out;
  for (const shell::Window* w : windows) {
    // The numbers are read from the labels, not from where the windows stand: a window labelled
    // with number 2 gives 2 whichever monitor it is on. Labels without an audience number are
    // skipped.
    if (auto n = protocol::audience_window_number(w->label())) out.push_back(*n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::uint64_t> windows_open_audience_monitors(App& app) {
  return collect_open_audience_monitor_indices(app.shell.windows());
}

// Pairs each numbered audience window with the monitor recorded by place_audience. A window with
// no recorded monitor is still listed, with the monitor left unset.
std::vector<protocol::AudienceWindowInfo> windows_list_audience(App& app) {
  const std::size_t monitor_count = app.shell.monitors().size();
  auto windows = output_windows(app);
  std::vector<protocol::AudienceWindowInfo> out;
  for (const shell::Window* w : app.shell.windows()) {
    if (!protocol::audience_window_number(w->label())) continue;
    std::optional<std::uint64_t> monitor = windows->audience_monitor(w->label());
    // Indices start at 0, so with two monitors a recorded 2 no longer names one and is cleared.
    if (monitor && *monitor >= monitor_count) monitor.reset();  // unplugged since
    out.push_back({w->label(), monitor});
  }
  // Dereferencing the numbers is valid because the loop above let in only labels that have one.
  // Comparing numbers puts 2 before 10, where comparing the label text would put 10 first.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return *protocol::audience_window_number(a.windowLabel) <
           *protocol::audience_window_number(b.windowLabel);
  });
  return out;
}

// Tests the prefix alone, so it also accepts a label whose tail is not a number. "First" means
// first in the shell's order, not the lowest number.
std::optional<std::string> first_audience_window_label(App& app) {
  for (const shell::Window* w : app.shell.windows()) {
    const std::string& l = w->label();
    if (l.size() >= protocol::kAudienceLabelPrefix.size() &&
        l.compare(0, protocol::kAudienceLabelPrefix.size(), protocol::kAudienceLabelPrefix) == 0) {
      return l;
    }
  }
  return std::nullopt;
}

bool windows_audience_is_open(App& app) { return first_audience_window_label(app).has_value(); }

// Picks the target by label, then by monitor index turned into a label, then by the first audience
// window found. The placement record and the signal to the operator are left to the window's own
// event handler.
velto::Result<void, std::string> windows_close_audience(App& app,
                                                        std::optional<std::uint64_t> monitor_index,
                                                        std::optional<std::string> label) {
  std::string target;
  if (label) {
    target = *label;
  } else if (monitor_index) {
    target = protocol::audience_window_label(*monitor_index);
  } else if (auto first = first_audience_window_label(app)) {
    target = *first;
  } else {
    return velto::unexpected(std::string("audience window is not open"));
  }
  shell::Window* w = app.shell.find_window(target);
  if (!w) return velto::unexpected(std::string("audience window is not open"));
  // A refused close returns here, so the operator window is not brought forward and nothing is
  // logged as closed.
  VELTO_TRY_VOID(w->close());
  focus_operator_window(app);
  log()->info("audience window closed label={}", target);
  return {};
}

velto::Result<void, std::string> windows_move_audience(App& app, const std::string& label,
                                                       std::uint64_t monitor_index) {
  const std::vector<shell::MonitorInfo> monitors = app.shell.monitors();
  // Checked before the list is indexed below: with two monitors, index 2 is refused.
  if (monitor_index >= monitors.size()) {
    return velto::unexpected("monitor index " + std::to_string(monitor_index) + " out of range");
  }
  shell::Window* w = app.shell.find_window(label);
  if (!w) return velto::unexpected("audience window " + label + " is not open");
  // No cascade step is passed, so two windows moved to the same monitor land on the same spot. A
  // 1920 × 1080 monitor at (0, 0) with scale 1 gives (320, 180).
  const shell::Position at =
      centred_position(monitors[monitor_index], kAudienceBoxWidth, kAudienceBoxHeight);
  // A failed move leaves before the placement is recorded. After a successful one, a later move
  // event that reports the same monitor changes nothing, so the handler sends no further signal.
  VELTO_TRY_VOID(w->set_outer_position(at));
  // The window manager moves it later; until then it counts for the monitor it was sent to.
  output_windows(app)->place_audience(label, monitor_index);
  focus_operator_window(app);
  return {};
}

velto::Result<bool, std::string> windows_toggle_audience_fullscreen(
    App& app, AppState& state, std::optional<std::uint64_t> monitor_index,
    std::optional<std::string> label) {
  std::string target;
  if (label) {
    target = *label;
  } else if (monitor_index) {
    target = protocol::audience_window_label(*monitor_index);
  } else {
    // With neither label nor index the target is the last open request, unlike
    // windows_close_audience, which takes the first window it finds.
    target = last_opened_audience_label(state);
  }
  shell::Window* w = app.shell.find_window(target);
  if (!w) return velto::unexpected(std::string("audience window is not open"));
  // The new state is worked out before the switch and returned as requested; it is not read back
  // from the window afterwards.
  const bool next = !w->is_fullscreen();
  VELTO_TRY_VOID(w->set_fullscreen(next));
  focus_operator_window(app);
  return next;
}

velto::Result<bool, std::string> windows_exit_audience_fullscreen(App& app, AppState& state) {
  shell::Window* w = app.shell.find_window(last_opened_audience_label(state));
  // A missing window and one that is not fullscreen both answer false rather than an error, and
  // the operator window is left where it is. True therefore means that this call left fullscreen.
  if (!w || !w->is_fullscreen()) return false;
  VELTO_TRY_VOID(w->set_fullscreen(false));
  focus_operator_window(app);
  return true;
}

velto::Result<void, std::string> system_audience_ready(App& app, AppState& state) {
  shell::logger("velto_lib::commands::system")->info("audience_ready");
  const std::string label = last_opened_audience_label(state);
  // The services are fetched on each call, so a replacement installed later is used from the next
  // ready notice on.
  return output_windows(app)->services().emit_initial_audience_state(app, state, label);
}

}  // namespace velto::app
