/*
 * Holds the shell logic that does not depend on a toolkit: it sends events into pages, routes
 * calls coming from pages and keeps the window state store up to date. Events start in emit or
 * emit_to, then cross to the main thread through post_to_main before a window is touched. Calls
 * arrive in deliver_call, which handles link opening itself and moves the rest to the registered
 * handler. Window events reach the store before the registered handler sees them.
 */
#include "velto/shell/shell.hpp"

#include <cstdlib>

#include "common/bridge_script.hpp"
#include "common/json_access.hpp"
#include "velto/json/writer.hpp"
#include "velto/shell/logging.hpp"

namespace velto::shell {
namespace {

std::filesystem::path xdg_dir(const char* var, const char* fallback_below_home) {
  // An unset and an empty variable are treated alike. With HOME at /home/u and no XDG_DATA_HOME,
  // the data directory becomes /home/u/.local/share plus the identifier; without HOME it lies
  // below /tmp.
  const char* v = std::getenv(var);
  if (v && *v) return v;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / fallback_below_home;
}

bool is_link_scheme(std::string_view url) {
  for (std::string_view s : {"http:", "https:", "mailto:", "tel:"}) {
    if (url.substr(0, s.size()) == s) return true;
  }
  return false;
}

}  // namespace

ShellPaths ShellPaths::for_identifier(const std::string& identifier) {
  ShellPaths p;
  p.app_data_dir = xdg_dir("XDG_DATA_HOME", ".local/share") / identifier;
  p.app_config_dir = xdg_dir("XDG_CONFIG_HOME", ".config") / identifier;
  p.log_dir = p.app_data_dir / "logs";
  return p;
}

Shell::Shell(ShellPaths paths)
    : paths_(std::move(paths)),
      window_state_(
          std::make_unique<WindowStateStore>(paths_.app_config_dir / ".window-state.json")) {}

Shell::~Shell() = default;

std::optional<MonitorInfo> Shell::primary_monitor() {
  auto all = monitors();
  for (const auto& m : all) {
    if (m.primary) return m;
  }
  if (!all.empty()) return all.front();
  return std::nullopt;
}

ShellResult<void> Shell::emit(const std::string& event, const std::string& payload_json) {
  return emit_to("", event, payload_json);
}

ShellResult<void> Shell::emit_to(const std::string& label, const std::string& event,
                                 const std::string& payload_json) {
  std::string envelope;
  json::Writer w(envelope);
  w.begin_object();
  w.key("event");
  w.string(event);
  w.key("id");
  w.integer(static_cast<std::uint64_t>(next_event_id_.fetch_add(1)));
  w.key("payload");
  // Inserted unquoted, so the caller must pass valid JSON; other text would break the script built
  // from the envelope.
  w.out() += payload_json.empty() ? "null" : payload_json;  // already JSON
  w.end_object();
  // Success means the event was queued, not that a page got it: a label without a window is only
  // logged later.
  bool posted = post_to_main([this, label, event, envelope = std::move(envelope)] {
    record_emit(label, event, envelope);
    deliver_event_now(label, envelope);
  });
  if (!posted) return velto::unexpected(std::string("the event loop has ended"));
  return {};
}

void Shell::deliver_event_now(const std::string& label, const std::string& envelope_json) {
  // JSON text serves as a JavaScript argument as it is, and the && test makes pages without the
  // function do nothing.
  std::string script = "window.__veltoDeliver&&window.__veltoDeliver(" + envelope_json + ");";
  if (label.empty()) {
    for (Window* w : windows()) w->evaluate_script(script);
    return;
  }
  Window* w = find_window(label);
  if (!w) {
    logger("velto_shell")->warn("event for window {} dropped: no such window", label);
    return;
  }
  w->evaluate_script(script);
}

void Shell::deliver_call(Call call) {
  if (call.command == kOpenLinkCommand) {
    auto args = jsonx::parse(call.args_json);
    const std::string* url = args ? jsonx::string_of(jsonx::member(*args, "url")) : nullptr;
    if (!call.own_origin || !url || !is_link_scheme(*url)) {
      call.reply.reject_text("link address refused");
      return;
    }
    auto opened = open_url(*url);
    if (!opened) {
      call.reply.reject_text(opened.error().text);
    } else {
      call.reply.resolve("null");
    }
    return;
  }
  if (!ipc_handler_) {
    call.reply.reject_text("Command " + call.command + " not found");
    return;
  }
  ipc_handler_(std::move(call));
}

void Shell::deliver_window_event(Window& window, const WindowEvent& event) {
  switch (event.kind) {
    case WindowEventKind::kMoved:
    case WindowEventKind::kResized:
      if (window_state_->admits(window.label())) window_state_->track(window);
      break;
    case WindowEventKind::kCloseRequested:
      if (window_state_->admits(window.label())) {
        // Moves and resizes change only the records in memory; the file is written here, while the
        // window can still be measured. A failed save is logged and the close goes on.
        window_state_->track(window);
        if (auto saved = window_state_->save(); !saved) {
          logger("velto_shell")->warn("save window state failed: {}", saved.error());
        }
      }
      break;
    default: break;
  }
  if (window_event_handler_) window_event_handler_(window, event);
}

std::string Shell::bridge_script(const std::string& label) const {
  return make_bridge_script(label);
}

}  // namespace velto::shell
