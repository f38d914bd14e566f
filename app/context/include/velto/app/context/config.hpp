// The configuration built into the executable: identity, the operator window, the content
// security policy, the capabilities and the resolved access table, and the embedded files. Built
// once per process by generate_context on the configuration thread; read-only afterwards.
//
// Thread-safety: immutable after construction.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "velto/app/context/acl.hpp"
#include "velto/app/context/embedded.hpp"
#include "velto/shell/types.hpp"
#include "velto/version.hpp"

namespace velto::app {

inline constexpr const char* kProductName = "Velto";
inline constexpr const char* kIdentifier = "app.velto.desktop";
inline constexpr const char* kDescription = "Velto desktop shell";
inline constexpr const char* kPageOrigin = "velto://localhost";
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' "
    "data: blob: velto-media: http://velto-media.localhost; media-src 'self' velto-media: "
    "http://velto-media.localhost; font-src 'self'; connect-src ipc: http://ipc.localhost "
    "'self'; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

// `policy` with the realtime origin of the cloud backend at `backend_url` added to its
// connect-src: "wss://" and the backend's host (and port, when the address names one), the
// address the console's automatic sync opens its realtime connection to. Anything else than an
// absolute https address with a plain host name or IP address and no user information leaves
// the policy as it is, so the page may then connect nowhere beyond its own channels.
std::string policy_with_realtime_origin(std::string_view policy, std::string_view backend_url);

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  PackageInfo package;
  std::vector<shell::WindowConfig> windows;  // created by the shell at start
  std::string content_security_policy;
  std::vector<std::string> capability_refs;
  // The build settings of the description: the development server's address and the front-end
  // folder that a build embeds. The shell serves the embedded files (assets) and reads neither.
  std::string dev_url;
  std::string frontend_dist;
  std::vector<std::string> opener_allow_list;
  AccessTable access;
  const EmbeddedAssets* assets = nullptr;
  // The default icon of every window: the Velto mark as PNG at 32, 128 and 256 pixels (the
  // packaging icons of app/icons, built into the program).
  std::vector<std::string_view> window_icons;
};

// The window icons built into the program, smallest first.
std::vector<std::string_view> window_icon_pngs();

// The operator window: "operator", index.html, hidden, 1366×768, minimum 1366×768, "Velto".
shell::WindowConfig operator_window_config();

// Builds the context from the constants above and `assets`. Fails only on a broken built-in
// value (an unknown permission in a capability, an unparsable version).
velto::Result<AppContext, std::string> generate_context(const EmbeddedAssets& assets);

}  // namespace velto::app
