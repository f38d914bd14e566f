/*
 * Decides which page commands a window may run. The permission list turns the command manifest and
 * some fixed names into named permissions, and the capability list hands those names to the
 * operator, audience and stage-look windows. Building the access table joins the two into a map
 * from command to granting capabilities, so a command that nobody was granted has no entry. A
 * check then looks up one call by command, window label and origin. Permission ids are the join
 * key and must be spelled alike on both sides, or the build fails.
 */
#include "velto/app/context/acl.hpp"

#include <set>

#include "velto/app/context/app.hpp"
#include "velto/app/context/command_manifest.hpp"

namespace velto::app {
namespace {

// The default permission set of the shell's core plugins.
constexpr std::string_view kCoreDefault[] = {"plugin:event|listen",
                                             "plugin:event|unlisten",
                                             "plugin:event|emit",
                                             "plugin:event|emit_to",
                                             "plugin:app|bundle_type",
                                             "plugin:app|identifier",
                                             "plugin:app|name",
                                             "plugin:app|version",
                                             "plugin:app|register_listener",
                                             "plugin:app|remove_listener",
                                             "plugin:app|supports_multiple_windows",
                                             "plugin:app|shell_version",
                                             "plugin:image|new",
                                             "plugin:image|from_bytes",
                                             "plugin:image|from_path",
                                             "plugin:image|rgba",
                                             "plugin:image|size",
                                             "plugin:menu|new",
                                             "plugin:menu|append",
                                             "plugin:menu|prepend",
                                             "plugin:menu|insert",
                                             "plugin:menu|remove",
                                             "plugin:menu|remove_at",
                                             "plugin:menu|items",
                                             "plugin:menu|get",
                                             "plugin:menu|popup",
                                             "plugin:menu|create_default",
                                             "plugin:menu|set_as_app_menu",
                                             "plugin:menu|set_as_window_menu",
                                             "plugin:menu|text",
                                             "plugin:menu|set_text",
                                             "plugin:menu|is_enabled",
                                             "plugin:menu|set_enabled",
                                             "plugin:menu|set_accelerator",
                                             "plugin:menu|set_as_windows_menu_for_nsapp",
                                             "plugin:menu|set_as_help_menu_for_nsapp",
                                             "plugin:menu|is_checked",
                                             "plugin:menu|set_checked",
                                             "plugin:menu|set_icon",
                                             "plugin:path|resolve_directory",
                                             "plugin:path|resolve",
                                             "plugin:path|normalize",
                                             "plugin:path|join",
                                             "plugin:path|dirname",
                                             "plugin:path|extname",
                                             "plugin:path|basename",
                                             "plugin:path|is_absolute",
                                             "plugin:resources|close",
                                             "plugin:tray|new",
                                             "plugin:tray|get_by_id",
                                             "plugin:tray|remove_by_id",
                                             "plugin:tray|set_icon",
                                             "plugin:tray|set_menu",
                                             "plugin:tray|set_tooltip",
                                             "plugin:tray|set_title",
                                             "plugin:tray|set_visible",
                                             "plugin:tray|set_temp_dir_path",
                                             "plugin:tray|set_icon_as_template",
                                             "plugin:tray|set_icon_with_as_template",
                                             "plugin:tray|set_show_menu_on_left_click",
                                             "plugin:webview|get_all_webviews",
                                             "plugin:webview|webview_position",
                                             "plugin:webview|webview_size",
                                             "plugin:webview|internal_toggle_devtools",
                                             "plugin:window|get_all_windows",
                                             "plugin:window|scale_factor",
                                             "plugin:window|inner_position",
                                             "plugin:window|outer_position",
                                             "plugin:window|inner_size",
                                             "plugin:window|outer_size",
                                             "plugin:window|is_fullscreen",
                                             "plugin:window|is_minimized",
                                             "plugin:window|is_maximized",
                                             "plugin:window|is_focused",
                                             "plugin:window|is_decorated",
                                             "plugin:window|is_resizable",
                                             "plugin:window|is_maximizable",
                                             "plugin:window|is_minimizable",
                                             "plugin:window|is_closable",
                                             "plugin:window|is_visible",
                                             "plugin:window|is_enabled",
                                             "plugin:window|title",
                                             "plugin:window|current_monitor",
                                             "plugin:window|primary_monitor",
                                             "plugin:window|monitor_from_point",
                                             "plugin:window|available_monitors",
                                             "plugin:window|cursor_position",
                                             "plugin:window|theme",
                                             "plugin:window|is_always_on_top",
                                             "plugin:window|activity_name",
                                             "plugin:window|scene_identifier",
                                             "plugin:window|internal_toggle_maximize"};

// Copies each name into an owned string, since the constant array holds views while a permission's
// command list holds strings. The array is taken by reference so that its length N is deduced and
// needs no separate count.
template <std::size_t N>
void append(std::vector<std::string>& out, const std::string_view (&names)[N]) {
  for (auto n : names) out.emplace_back(n);
}

}  // namespace

// The views point into the strings of the manifest's static vector, which is const once built, so
// callers may keep them. The list is filled on the first call and follows manifest order.
const std::vector<std::string_view>& application_commands() {
  static const std::vector<std::string_view> all = [] {
    std::vector<std::string_view> v;
    for (const ManifestEntry& c : command_manifest()) v.push_back(c.name);
    return v;
  }();
  return all;
}

// Gives the id under which builtin_permissions and builtin_capabilities both know a manifest
// command. Underscores become hyphens, so open_file gives allow-commands-open-file. Two commands
// that differ only in _ and - would share an id, and build would then keep only the later
// permission.
std::string command_permission_id(std::string_view command) {
  std::string id = "allow-commands-";
  for (char c : command) id.push_back(c == '_' ? '-' : c);
  return id;
}

// Matches p against the whole of t with two cursors and no recursion; ? takes exactly one
// character. With audience-* the label audience-12 matches, audience- matches too because the star
// may cover nothing, and audience fails for lack of the hyphen.
bool glob_match(std::string_view p, std::string_view t) {
  std::size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
  while (ti < t.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == t[ti])) {
      ++pi;
      ++ti;
    } else if (pi < p.size() && p[pi] == '*') {
      // Notes where the star is and where its run starts in t, then first tries an empty run. A
      // later star overwrites an earlier one, so backtracking returns only to the newest.
      star = pi++;
      mark = ti;
    } else if (star != std::string_view::npos) {
      // On a mismatch the star takes one more character and matching resumes just behind it. For
      // a*bc against abbc, the first try matches b at index 1 and fails at index 2, so mark goes
      // from 1 to 2 and bc then matches the rest.
      pi = star + 1;
      ti = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // The text is used up by now and trailing stars have been skipped, so pattern characters still
  // left mean no match.
  return pi == p.size();
}

// Resolves the permission names of each capability into entries keyed by command. A capability
// without windows, or with an unknown permission name, fails the whole build, so a half-filled
// table is never returned. A permission that no capability names adds nothing to the table.
velto::Result<AccessTable, std::string> AccessTable::build(std::vector<Permission> permissions,
                                                           std::vector<Capability> capabilities) {
  std::map<std::string, const Permission*, std::less<>> by_id;
  // The map points into the permissions parameter, which lives until this function returns; the
  // table copies what it needs and keeps none of these pointers. If an id occurs twice, the later
  // permission wins.
  for (const auto& p : permissions) by_id[p.id] = &p;
  AccessTable t;
  t.capabilities_ = std::move(capabilities);
  // Entries name a capability by its index in capabilities_, which stays right when the table is
  // copied or moved. The order of that vector must therefore not change once entries exist.
  for (std::size_t ci = 0; ci < t.capabilities_.size(); ++ci) {
    const Capability& cap = t.capabilities_[ci];
    if (cap.windows.empty()) {
      return velto::unexpected("capability " + cap.id + " names no window");
    }
    for (const auto& pid : cap.permissions) {
      auto it = by_id.find(pid);
      if (it == by_id.end()) {
        return velto::unexpected("capability " + cap.id + " names unknown permission " + pid);
      }
      for (const auto& key : it->second->commands) {
        // One command can collect several entries: plugin:event|listen gets one each from the
        // operator and stage-look capabilities through core:default, and one from the audience
        // capability through core:event:allow-listen.
        t.table_[key].push_back(GrantEntry{ci, it->second->has_url_scope});
      }
    }
  }
  return t;
}

// Returns the ids of the capabilities that grant the command to this window, in capability order,
// or nullopt for a refusal. A returned list is never empty, so callers need only test the
// optional. The URL scope flag of an entry plays no part in this decision.
std::optional<std::vector<std::string>> AccessTable::check(std::string_view key,
                                                           std::string_view label,
                                                           bool own_origin) const {
  // A call not flagged as coming from the own origin is refused before the lookup, so its window
  // label alone cannot earn it a grant.
  if (!own_origin) return std::nullopt;
  auto it = table_.find(key);
  if (it == table_.end()) return std::nullopt;
  std::vector<std::string> granted;
  for (const GrantEntry& e : it->second) {
    const Capability& cap = capabilities_[e.capability];
    for (const auto& pattern : cap.windows) {
      if (glob_match(pattern, label)) {
        granted.push_back(cap.id);
        // One matching pattern is enough; without the break, a capability with two matching
        // patterns would be listed twice.
        break;
      }
    }
  }
  // The command is in the table but no capability covers this label, as when a command granted
  // only to operator is called from audience-1. The result is the same nullopt as for an unknown
  // command.
  if (granted.empty()) return std::nullopt;
  return granted;
}

std::string acl_refusal(std::string_view key) {
  return "Command " + std::string(key) + " not allowed by ACL";
}

// Every id that builtin_capabilities hands out has to be produced here, otherwise build reports it
// as unknown. The reverse is not required.
std::vector<Permission> builtin_permissions() {
  std::vector<Permission> out;
  for (auto name : application_commands()) {
    out.push_back(Permission{command_permission_id(name), {std::string(name)}, false});
  }
  Permission core{"core:default", {}, false};
  append(core.commands, kCoreDefault);
  out.push_back(std::move(core));
  out.push_back(Permission{"core:event:allow-listen", {"plugin:event|listen"}, false});
  for (std::string_view c : {"show", "hide", "set_size", "set_title", "close"}) {
    std::string id = "core:window:allow-" + std::string(c);
    // Only the id is hyphenated, while the command keeps its underscore: set_size gives the id
    // core:window:allow-set-size for the command plugin:window|set_size.
    for (auto& ch : id) ch = ch == '_' ? '-' : ch;
    out.push_back(Permission{id, {"plugin:window|" + std::string(c)}, false});
  }
  out.push_back(
      Permission{"window-state:allow-restore-state", {"plugin:window-state|restore_state"}, false});
  out.push_back(Permission{
      "window-state:allow-save-window-state", {"plugin:window-state|save_window_state"}, false});
  // The only permission here with the URL scope flag set; build copies the flag into the entries
  // of its command.
  out.push_back(Permission{"opener:allow-open-url", {"plugin:opener|open_url"}, true});
  return out;
}

std::vector<Capability> builtin_capabilities() {
  Capability op{"operator-capability", {"operator"}, {}};
  Capability audience{"audience-capability", {"audience-*"}, {}};
  Capability stage{"stage-look-capability", {"stage-look"}, {}};
  for (const ManifestEntry& c : command_manifest()) {
    for (const std::string& window : c.windows) {
      // Manifest window names are not all labels: audience selects the capability whose pattern is
      // audience-*, while operator and stage-look are also the exact labels.
      Capability* cap = window == "operator"     ? &op
                        : window == "audience"   ? &audience
                        : window == "stage-look" ? &stage
                                                 : nullptr;
      // An unknown window name ends the process, since skipping it would silently leave the
      // command without a grant that its manifest entry asks for.
      if (cap == nullptr)
        fatal_exit("command manifest: " + c.name + " names unknown window " + window);
      cap->permissions.push_back(command_permission_id(c.name));
    }
  }
  op.permissions.push_back("core:default");
  for (std::string_view p : {"core:window:allow-show", "core:window:allow-hide",
                             "core:window:allow-set-size", "core:window:allow-set-title",
                             "core:window:allow-close", "window-state:allow-restore-state",
                             "window-state:allow-save-window-state", "opener:allow-open-url"}) {
    op.permissions.emplace_back(p);
  }
  stage.permissions.push_back("core:default");
  // Audience windows get the single listen command instead of core:default, so this adds no grant
  // for menu, tray or window commands.
  audience.permissions.push_back("core:event:allow-listen");
  return {op, audience, stage};
}

}  // namespace velto::app
