/*
 * Assembles the fixed application context: product data, window set-up, icons, content policy and
 * access table. Context generation fails with a message if the version is malformed, the access
 * table cannot be built or a referenced capability does not exist. A separate helper widens a
 * content policy so that pages may open a websocket to the configured backend.
 */
#include "velto/app/context/config.hpp"

#include <charconv>
#include <cstddef>

#include "velto/app/net/url.hpp"

namespace velto::app {

extern const unsigned char kWindowIcon32[];
extern const std::size_t kWindowIcon32Size;
extern const unsigned char kWindowIcon128[];
extern const std::size_t kWindowIcon128Size;
extern const unsigned char kWindowIcon256[];
extern const std::size_t kWindowIcon256Size;

namespace {

// Accepts exactly three dot-separated unsigned numbers. 1.2.3 passes; 1.2.3-beta fails because
// parsing stops at the hyphen, and a number too large for unsigned fails as well. The loop runs
// while i <= size so that the empty part after a trailing dot, as in 1.2., is seen and rejected.
bool is_semver(std::string_view v) {
  int parts = 0;
  std::size_t i = 0;
  while (i <= v.size()) {
    std::size_t j = v.find('.', i);
    std::string_view p = v.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
    unsigned n = 0;
    auto r = std::from_chars(p.data(), p.data() + p.size(), n);
    if (p.empty() || r.ec != std::errc() || r.ptr != p.data() + p.size()) return false;
    ++parts;
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  return parts == 3;
}

// Host names and IP addresses only: letters, digits, dots and hyphens, or an IPv6 address in
// brackets. Nothing that could end a source or a directive reaches the policy.
bool is_plain_host(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2)) {
      const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.';
      if (!ok) return false;
    }
    return true;
  }
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return false;
  }
  return host.front() != '.' && host.front() != '-';
}

}  // namespace

// Adds the websocket origin of the backend to connect-src. A URL that does not parse, is not
// https, carries user info or has an unusual host leaves the policy as it was, with no error
// reported. An explicit port is carried over, so port 8443 ends the origin with :8443.
std::string policy_with_realtime_origin(std::string_view policy, std::string_view backend_url) {
  auto parsed = net::parse_absolute_url(backend_url);
  if (!parsed || parsed->scheme != "https" || parsed->has_user_info ||
      !is_plain_host(parsed->host)) {
    return std::string(policy);
  }
  std::string origin = "wss://" + parsed->host;
  if (parsed->port) origin += ":" + std::to_string(*parsed->port);
  const std::string_view directive = "connect-src";
  std::size_t at = policy.find(directive);
  // Skips hits inside a longer word: the name counts only at the start of the policy or after a
  // space or semicolon.
  while (at != std::string_view::npos && at != 0 && policy[at - 1] != ' ' &&
         policy[at - 1] != ';') {
    at = policy.find(directive, at + 1);
  }
  if (at == std::string_view::npos) {
    std::string out(policy);
    if (!out.empty()) out += "; ";
    // A connect-src directive replaces the default-src fallback for connections, so without 'self'
    // here the page could no longer connect to its own origin.
    return out + "connect-src 'self' " + origin;
  }
  std::size_t end = policy.find(';', at);
  if (end == std::string_view::npos) end = policy.size();
  // The origin goes in just before the directive's semicolon, or at the end of the policy, so the
  // directives after it stay intact.
  std::string out(policy.substr(0, end));
  out += " " + origin;
  out += policy.substr(end);
  return out;
}

// The views cover the embedded arrays without copying. Sizes are passed along because PNG data
// contains zero bytes and its length cannot be found by scanning.
std::vector<std::string_view> window_icon_pngs() {
  auto bytes = [](const unsigned char* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
  };
  return {bytes(kWindowIcon32, kWindowIcon32Size), bytes(kWindowIcon128, kWindowIcon128Size),
          bytes(kWindowIcon256, kWindowIcon256Size)};
}

shell::WindowConfig operator_window_config() {
  shell::WindowConfig w;
  w.label = "operator";
  w.page = "index.html";
  w.title = kProductName;
  w.inner_size = {1366, 768};
  // The minimum equals the initial size, so the window can grow but not shrink below its starting
  // size.
  w.min_size = shell::Size{1366, 768};
  w.center = false;
  w.visible = false;
  w.resizable = true;
  w.decorations = true;
  w.fullscreen = false;
  w.maximized = false;
  w.focus = true;
  return w;
}

// The context keeps only the address of the assets, so they must outlive it.
velto::Result<AppContext, std::string> generate_context(const EmbeddedAssets& assets) {
  AppContext c;
  c.product_name = kProductName;
  c.version = kVersion;
  c.identifier = kIdentifier;
  c.windows.push_back(operator_window_config());
  c.content_security_policy = kContentSecurityPolicy;
  c.capability_refs = {"operator-capability", "audience-capability", "stage-look-capability"};
  c.dev_url = "http://localhost:5173/";
  c.frontend_dist = "../apps/ui/dist";
  c.opener_allow_list = {"https://velto.app/", "https://velto.app/help",
                         "https://velto.app/privacy"};
  c.assets = &assets;
  c.window_icons = window_icon_pngs();
  if (!is_semver(kVersion)) return velto::unexpected("invalid version " + std::string(kVersion));
  c.package = PackageInfo{kProductName, std::string(kVersion), "", kDescription, "velto"};
  VELTO_TRY(c.access, AccessTable::build(builtin_permissions(), builtin_capabilities()));
  for (const auto& ref : c.capability_refs) {
    bool known = false;
    // A reference must match a built capability id exactly; a renamed capability is thus caught
    // here and not later as refused calls.
    for (const auto& cap : c.access.capabilities()) known = known || cap.id == ref;
    if (!known) return velto::unexpected("unknown capability " + ref);
  }
  return c;
}

}  // namespace velto::app
