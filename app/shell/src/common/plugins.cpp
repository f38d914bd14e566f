/*
 * Answers the commands a page sends to the shell's built-in plugins. handle_plugin_command splits
 * the command name at the bar, parses the arguments into one JSON object and picks a branch by
 * plugin name; window commands go on to window_command. Results travel back through the call's
 * Reply as JSON text, while a refusal carries a readable message. Each path answers the reply once
 * and returns, and whatever matches no branch reaches the rejection at the end.
 */
#include "velto/shell/plugins.hpp"

#include <atomic>
#include <cmath>

#include "common/json_access.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/shell.hpp"

namespace velto::shell {
namespace {

// Atomic, so calls on different threads get different ids; fetch_add hands out the old value,
// which makes the first id 1.
std::atomic<std::uint64_t> g_next_listener{1};

std::string jbool(bool b) { return b ? "true" : "false"; }
std::string jsize(Size s) {
  return "{\"width\":" + std::to_string(s.width) + ",\"height\":" + std::to_string(s.height) + "}";
}
std::string jpos(Position p) {
  return "{\"x\":" + std::to_string(p.x) + ",\"y\":" + std::to_string(p.y) + "}";
}

void answer(Reply& reply, const ShellResult<void>& r) {
  if (r) {
    reply.resolve("null");
  } else {
    reply.reject_text(r.error().text);
  }
}

// Null means the argument cannot be used, and callers must test for it. The string belongs to
// args, which has to outlive the pointer.
const std::string* str_arg(const jsonx::Value& args, std::string_view key) {
  return jsonx::string_of(args.find(key));
}

std::optional<double> num_arg(const jsonx::Value& args, std::string_view key) {
  return jsonx::number_of(args.find(key));
}

// set_size value: {"Physical":{width,height}} or {"Logical":{width,height}}.
std::optional<Size> size_arg(const jsonx::Value& value, double scale) {
  // Physical is tried first with factor 1, then Logical with the window's scale: a logical 800 by
  // 600 at scale 2 gives 1600 by 1200. A key whose width or height is missing or not above 0 is
  // passed over, and with no usable key the result is nullopt.
  for (auto [key, factor] : {std::pair{"Physical", 1.0}, std::pair{"Logical", scale}}) {
    if (const jsonx::Value* s = value.find(key)) {
      auto w = num_arg(*s, "width"), h = num_arg(*s, "height");
      if (w && h && *w > 0 && *h > 0)
        return Size{static_cast<int>(std::lround(*w * factor)),
                    static_cast<int>(std::lround(*h * factor))};
    }
  }
  return std::nullopt;
}

void window_command(Shell& shell, const std::string& cmd, const jsonx::Value& args, Call& call) {
  // The label is optional, but one that names another window is refused; the lookup below uses the
  // caller's own label, so a page can act on no window but its own.
  const std::string* label = str_arg(args, "label");
  if (label && *label != call.window_label) {
    call.reply.reject_text("window operations are limited to the calling window");
    return;
  }
  Window* w = shell.find_window(call.window_label);
  if (!w) {
    call.reply.reject_text("window not found");
    return;
  }
  Reply& r = call.reply;
  if (cmd == "show") return answer(r, w->show());
  if (cmd == "hide") return answer(r, w->hide());
  if (cmd == "close") return answer(r, w->close());
  if (cmd == "set_title") {
    const std::string* v = str_arg(args, "value");
    if (!v) return r.reject_text("invalid args `value` for command `set_title`");
    return answer(r, w->set_title(*v));
  }
  if (cmd == "set_size") {
    const jsonx::Value* v = args.find("value");
    auto size = v ? size_arg(*v, w->scale_factor()) : std::nullopt;
    if (!size) return r.reject_text("invalid args `value` for command `set_size`");
    return answer(r, w->set_inner_size(*size));
  }
  if (cmd == "inner_size" || cmd == "outer_size") return r.resolve(jsize(w->inner_size()));
  if (cmd == "inner_position" || cmd == "outer_position")
    return r.resolve(jpos(w->outer_position()));
  if (cmd == "is_visible") return r.resolve(jbool(w->is_visible()));
  if (cmd == "is_fullscreen") return r.resolve(jbool(w->is_fullscreen()));
  if (cmd == "is_minimized") return r.resolve(jbool(w->is_minimized()));
  if (cmd == "is_maximized") return r.resolve(jbool(w->is_maximized()));
  if (cmd == "is_focused") return r.resolve(jbool(w->is_focused()));
  if (cmd == "is_decorated") return r.resolve(jbool(w->is_decorated()));
  if (cmd == "title") return r.resolve(json::to_compact(w->title()));
  if (cmd == "scale_factor") return r.resolve(jsonx::write(jsonx::Value(w->scale_factor())));
  r.reject_text("Command " + call.command + " not found");
}

}  // namespace

void handle_plugin_command(Shell& shell, Call call, const PluginSettings& settings) {
  const std::string& key = call.command;
  auto bar = key.find('|');
  if (bar == std::string::npos) {
    call.reply.reject_text("Command " + key + " not found");
    return;
  }
  // The plugin name runs from index 7 up to the bar and the command is everything after it: a bar
  // at index 13 leaves a plugin name of 6 characters.
  std::string plugin = key.substr(7, bar - 7);
  std::string cmd = key.substr(bar + 1);
  auto parsed = jsonx::parse(call.args_json.empty() ? "{}" : call.args_json);
  if (!parsed || !parsed->is_object()) {
    call.reply.reject_text("invalid args for command " + key + ": expected a JSON object");
    return;
  }
  const jsonx::Value& args = *parsed;

  if (plugin == "event") {
    const std::string* event = str_arg(args, "event");
    if (cmd == "listen") {
      if (!event) return call.reply.reject_text("invalid args `event` for command `listen`");
      // Only the number is handed out and nothing is stored under it, which is why unlisten just
      // answers null.
      return call.reply.resolve(std::to_string(g_next_listener.fetch_add(1)));
    }
    if (cmd == "unlisten") return call.reply.resolve("null");
    if (cmd == "emit" || cmd == "emit_to") {
      if (!event) return call.reply.reject_text("invalid args `event` for command `" + cmd + "`");
      const jsonx::Value* payload = args.find("payload");
      std::string payload_json = payload ? jsonx::write(*payload) : "null";
      // With no usable target, emit_to takes the same path as emit and reaches every window.
      const std::string* target = cmd == "emit_to" ? str_arg(args, "target") : nullptr;
      auto r =
          target ? shell.emit_to(*target, *event, payload_json) : shell.emit(*event, payload_json);
      return answer(call.reply, r);
    }
  } else if (plugin == "window") {
    return window_command(shell, cmd, args, call);
  } else if (plugin == "window-state") {
    if (cmd == "restore_state") {
      const std::string* label = str_arg(args, "label");
      if (label && *label != call.window_label)
        return call.reply.reject_text("window operations are limited to the calling window");
      auto flags = num_arg(args, "flags");
      Window* w = shell.find_window(call.window_label);
      if (!w) return call.reply.reject_text("window not found");
      // A window the store does not admit gets null, so the page sees success with nothing
      // changed.
      if (!shell.window_state().admits(w->label())) return call.reply.resolve("null");
      auto r = shell.window_state().restore(
          *w, shell.monitors(), flags ? static_cast<std::uint32_t>(*flags) : state_flags::kAll);
      return answer(call.reply, r);
    }
    if (cmd == "save_window_state") {
      // Records are refreshed from the live windows before the write; track itself skips windows
      // the store does not admit.
      for (Window* w : shell.windows()) shell.window_state().track(*w);
      return answer(call.reply, shell.window_state().save());
    }
  } else if (plugin == "opener") {
    if (cmd == "open_url") {
      const std::string* url = str_arg(args, "url");
      if (!url) return call.reply.reject_text("invalid args `url` for command `open_url`");
      bool allowed = false;
      // The whole string has to equal a list entry: a longer path or an added slash is refused,
      // and an empty list refuses everything.
      for (const auto& a : settings.opener_allow_list) allowed = allowed || a == *url;
      if (!allowed) return call.reply.reject_text("Not allowed to open url " + *url);
      return answer(call.reply, shell.open_url(*url));
    }
  } else if (plugin == "app") {
    if (cmd == "name") return call.reply.resolve(json::to_compact(settings.app_name));
    if (cmd == "version") return call.reply.resolve(json::to_compact(settings.app_version));
    if (cmd == "identifier") return call.reply.resolve(json::to_compact(settings.app_identifier));
  }
  call.reply.reject_text("Command " + key + " not found");
}

}  // namespace velto::shell
