// Window permissions: the application's command permissions (one per command), the shell's
// plugin permissions, the three capabilities, and the access table resolved from them that the
// shell consults before any page call runs.
//
// Thread-safety: the tables are built once (on the configuration thread) and read-only after;
// any number of threads may check calls at once.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/base/result.hpp"

namespace velto::app {

// The application command names, in the order of the command manifest.
const std::vector<std::string_view>& application_commands();

// "allow-commands-" + the name with every "_" replaced by "-".
std::string command_permission_id(std::string_view command);

struct Permission {
  std::string id;
  std::vector<std::string> commands;  // command keys it allows
  bool has_url_scope = false;         // grants carry the opener's URL allow list
};

struct Capability {
  std::string id;
  std::vector<std::string> windows;      // label globs
  std::vector<std::string> permissions;  // permission identifiers
};

struct GrantEntry {
  std::size_t capability = 0;  // index into the table's capabilities
  bool url_scope = false;
};

// Shell-style glob over the whole label, case-sensitive; "*" matches any run, "?" one byte.
bool glob_match(std::string_view pattern, std::string_view text);

class AccessTable {
 public:
  // Resolves capabilities against permissions; an unknown permission identifier is an error.
  static velto::Result<AccessTable, std::string> build(std::vector<Permission> permissions,
                                                       std::vector<Capability> capabilities);

  // The capability identifiers whose grants admit `key` for the window `label`; nullopt when
  // the call is refused (unknown key, no matching window pattern, or not an own page).
  std::optional<std::vector<std::string>> check(std::string_view key, std::string_view label,
                                                bool own_origin) const;

  const std::vector<Capability>& capabilities() const { return capabilities_; }
  std::size_t key_count() const { return table_.size(); }

 private:
  std::vector<Capability> capabilities_;
  std::map<std::string, std::vector<GrantEntry>, std::less<>> table_;
};

// The refusal text: "Command {key} not allowed by ACL".
std::string acl_refusal(std::string_view key);

// The application's permissions (92 command permissions + the shell's plugin permissions) and
// capabilities ("operator-capability", "audience-capability", "stage-look-capability").
std::vector<Permission> builtin_permissions();
std::vector<Capability> builtin_capabilities();

}  // namespace velto::app
