/*
 * Splits an absolute URL into its parts with libcurl's URL parser and tells whether a host is a
 * literal loopback address. Scheme and host come out in lower case, so callers can compare them
 * directly.
 */
#include "velto/app/net/url.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>

namespace velto::app::net {
namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

struct PartDeleter {
  void operator()(char* p) const { curl_free(p); }
};

// The part, or nothing when the address has none.
std::optional<std::string> part(CURLU* u, CURLUPart which) {
  char* raw = nullptr;
  if (curl_url_get(u, which, &raw, 0) != CURLUE_OK || raw == nullptr) return std::nullopt;
  // Takes ownership before the copy, so the text is freed even if building the string throws.
  std::unique_ptr<char, PartDeleter> owned(raw);
  return std::string(raw);
}

void lower_ascii(std::string& s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

}  // namespace

velto::Result<ParsedUrl, std::string> parse_absolute_url(std::string_view text) {
  // The parser reads a C string, so everything after a NUL would go unchecked.
  if (text.find('\0') != std::string_view::npos) {
    return velto::unexpected(std::string("invalid URL: contains a NUL byte"));
  }
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u) return velto::unexpected(std::string("invalid URL: out of memory"));
  const std::string copy(text);
  CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK)
    return velto::unexpected("invalid URL: " + std::string(curl_url_strerror(rc)));

  ParsedUrl out;
  out.scheme = part(u.get(), CURLUPART_SCHEME).value_or("");
  out.host = part(u.get(), CURLUPART_HOST).value_or("");
  if (out.scheme.empty() || out.host.empty()) {
    return velto::unexpected(std::string("invalid URL: no scheme or no host"));
  }
  lower_ascii(out.scheme);
  lower_ascii(out.host);
  // Only a port written in the address is found; otherwise out.port keeps its initial value.
  if (auto port = part(u.get(), CURLUPART_PORT)) {
    unsigned long value = 0;
    for (char c : *port) {
      if (c < '0' || c > '9') return velto::unexpected(std::string("invalid URL: bad port"));
      value = value * 10 + static_cast<unsigned long>(c - '0');
      // Checked after each digit, so the number cannot overflow: 65536 reaches 6553, then 65536,
      // and is refused.
      if (value > 65535) return velto::unexpected(std::string("invalid URL: bad port"));
    }
    if (port->empty()) return velto::unexpected(std::string("invalid URL: bad port"));
    out.port = static_cast<std::uint16_t>(value);
  }
  out.has_user_info = part(u.get(), CURLUPART_USER).has_value() ||
                      part(u.get(), CURLUPART_PASSWORD).has_value() ||
                      part(u.get(), CURLUPART_OPTIONS).has_value();
  out.path = part(u.get(), CURLUPART_PATH).value_or("/");
  out.query = part(u.get(), CURLUPART_QUERY).value_or("");
  out.fragment = part(u.get(), CURLUPART_FRAGMENT).value_or("");
  return out;
}

bool is_loopback_ip_host(std::string_view host) {
  // libcurl keeps the brackets around an IPv6 host.
  if (host == "[::1]") return true;
  const std::string copy(host);
  in_addr addr{};
  if (inet_pton(AF_INET, copy.c_str(), &addr) != 1) return false;
  return (ntohl(addr.s_addr) >> 24) == 127;
}

}  // namespace velto::app::net
