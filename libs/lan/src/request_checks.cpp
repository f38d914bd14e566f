/*
 * Reads and checks what a client states about itself: the PIN in the query or a header, an escaped
 * path segment, Host, Origin and the fetch metadata. The functions keep no state and only return a
 * value or a verdict. Query decoding is lenient, path decoding strict. own_origin is the test
 * shared by origin_allowed and cross_site; it compares with the Host text it is given, so its
 * answer means something only if that text has passed host_allowed.
 */
#include "request_checks.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "velto/base/utf8.hpp"

namespace velto::lan {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a space; a "%" not followed by two hex digits stays as it is.
std::string form_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 &&
               hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool is_visible_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 32 && u <= 126);
  });
}

// Gives nullopt without a "pin" field, an empty string for "pin" or "pin=", and an error for a
// second one.
velto::Result<std::optional<std::string>, std::string> read_pin_query(std::string_view query) {
  std::optional<std::string> pin;
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    // Decoded before it is compared, so "%70in=12" names the PIN too, and counts as a duplicate
    // beside "pin=12".
    std::string key = form_decode(pair.substr(0, eq));
    if (key != "pin") continue;
    if (pin) {
      return velto::unexpected(
          std::string("Failed to deserialize query string: duplicate field `pin`"));
    }
    pin = eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1));
  }
  return pin;
}

std::optional<std::string> header_pin(std::optional<std::string_view> value) {
  if (!value || !is_visible_ascii(*value)) return std::nullopt;
  return std::string(*value);
}

std::optional<std::string> decode_path_capture(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      out += raw[i];
      continue;
    }
    // Two characters must follow the "%": in "a%4", i is 1 and 1 + 2 reaches the size 3, so the
    // whole segment is rejected.
    if (i + 2 >= raw.size()) return std::nullopt;
    int hi = hex_value(raw[i + 1]);
    int lo = hex_value(raw[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // Checked after decoding, because one character may span several escapes: "%C3%A9" is valid,
  // "%C3" alone is not.
  if (!is_valid_utf8(out)) return std::nullopt;
  return out;
}

bool host_allowed(std::optional<std::string_view> host, std::span<const std::string> names,
                  std::uint16_t port) {
  if (!host || host->empty()) return false;
  std::string_view h = *host;
  std::string_view name = h;
  std::optional<std::string_view> port_text;
  // The brackets stay in the name: "[::1]:8080" splits into "[::1]" and "8080", so an IPv6 entry
  // in `names` needs them too. They also keep the colons of the address from being taken for the
  // port's.
  if (h.front() == '[') {
    std::size_t close = h.find(']');
    if (close == std::string_view::npos) return false;
    name = h.substr(0, close + 1);
    std::string_view rest = h.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port_text = rest.substr(1);
    }
  } else if (std::size_t colon = h.rfind(':'); colon != std::string_view::npos) {
    name = h.substr(0, colon);
    port_text = h.substr(colon + 1);
  }
  // A Host without a port passes on its name alone. With a colon, the entire rest must be a number
  // equal to `port`: "8080x" and an empty port are refused.
  if (port_text) {
    unsigned value = 0;
    auto [end, ec] =
        std::from_chars(port_text->data(), port_text->data() + port_text->size(), value);
    if (ec != std::errc() || end != port_text->data() + port_text->size() || value != port) {
      return false;
    }
  }
  if (equals_ignoring_case(name, "localhost")) return true;
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return equals_ignoring_case(name, n); });
}

bool own_origin(std::string_view origin, std::string_view host) {
  constexpr std::string_view kScheme = "http://";
  return origin.size() == kScheme.size() + host.size() &&
         equals_ignoring_case(origin.substr(0, kScheme.size()), kScheme) &&
         equals_ignoring_case(origin.substr(kScheme.size()), host);
}

bool origin_allowed(std::optional<std::string_view> origin, std::string_view host) {
  return !origin || own_origin(*origin, host);
}

// The order decides: a foreign Origin is cross-site even for a navigation, a followed link is then
// accepted from anywhere, and only after that do the site value and the Referer count. A request
// with none of these headers is not cross-site.
bool cross_site(const FetchMetadata& fetch, std::string_view host) {
  if (fetch.origin && !own_origin(*fetch.origin, host)) return true;
  const bool following_link = fetch.mode && equals_ignoring_case(*fetch.mode, "navigate") &&
                              fetch.dest && equals_ignoring_case(*fetch.dest, "document");
  if (following_link) return false;
  // "same-site" is refused as well, because a site ignores the port: another server on the same
  // host would qualify.
  if (fetch.site && (equals_ignoring_case(*fetch.site, "cross-site") ||
                     equals_ignoring_case(*fetch.site, "same-site"))) {
    return true;
  }
  if (fetch.referer) {
    // The Referer's origin: its scheme, "://" and authority, up to the path.
    std::string_view referer = *fetch.referer;
    const std::size_t scheme_end = referer.find("://");
    if (scheme_end == std::string_view::npos) return true;
    const std::size_t path = referer.find_first_of("/?#", scheme_end + 3);
    return !own_origin(referer.substr(0, path), host);
  }
  return false;
}

}  // namespace velto::lan
