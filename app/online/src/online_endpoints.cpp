/*
 * Holds the service addresses compiled into the program and the User-Agent derived from them. Both
 * are function-local statics, built on first call, so the agent can rely on the endpoints whatever
 * the initialisation order of other files, and the returned references stay valid for later
 * callers.
 */
#include "velto/app/online/online_endpoints.hpp"

// The values come from the build (app/CMakeLists.txt); a build without them does not compile.
#if !defined(VELTO_BUILTIN_WEBSITE_URL) || !defined(VELTO_BUILTIN_DESKTOP_CONFIG_URL) || \
    !defined(VELTO_BUILTIN_LRCLIB_ROOT) || !defined(VELTO_BUILTIN_SUPABASE_URL) ||       \
    !defined(VELTO_BUILTIN_SUPABASE_ANON_KEY)
#error "the VELTO_BUILTIN_* build settings are missing"
#endif

namespace velto::app {

const OnlineEndpoints& builtin_endpoints() {
  static const OnlineEndpoints values{VELTO_BUILTIN_WEBSITE_URL, VELTO_BUILTIN_DESKTOP_CONFIG_URL,
                                      VELTO_BUILTIN_LRCLIB_ROOT, VELTO_BUILTIN_SUPABASE_URL,
                                      VELTO_BUILTIN_SUPABASE_ANON_KEY};
  return values;
}

const std::string& online_user_agent() {
  static const std::string agent = "Velto (" + builtin_endpoints().website_url + ")";
  return agent;
}

}  // namespace velto::app
