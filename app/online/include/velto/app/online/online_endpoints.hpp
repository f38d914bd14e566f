// The built-in addresses of the online services and what their requests have in common. The
// addresses are build settings (the CMake cache variables VELTO_BUILTIN_*, checked there to be
// https), so a build points at other services without a change in the code; at run time the
// environment and the fetched desktop configuration take precedence (desktop_config.hpp).
//
// Thread-safety: immutable values.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace velto::app {

struct OnlineEndpoints {
  std::string website_url;         // the product's web site, no trailing slash
  std::string desktop_config_url;  // the desktop configuration document
  std::string lrclib_root;         // the LRCLIB service root, no path, no trailing slash
  std::string supabase_url;        // the cloud backend's address
  std::string supabase_anon_key;   // the cloud backend's publishable key
};

// The values this build was made with.
const OnlineEndpoints& builtin_endpoints();

// "Velto (" + the web site + ")": the User-Agent of the desktop configuration fetch and the
// lyrics search.
const std::string& online_user_agent();

// The whole-request timeout of the desktop configuration fetch and of the lyrics search.
inline constexpr std::chrono::seconds kOnlineRequestTimeout{10};
// The largest reply body each of them reads; a larger one counts as a failed request.
inline constexpr std::size_t kDesktopConfigMaxBytes = 256u * 1024;
inline constexpr std::size_t kLyricsSearchMaxBytes = 8u * 1024 * 1024;

}  // namespace velto::app
