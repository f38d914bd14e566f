// Addresses as a web browser reads them: the URL Standard's basic parser (without a base) for the
// schemes with an authority (http, https, ws, wss, ftp), and its serializer, plus the
// application/x-www-form-urlencoded parser of a query. Host names go through IDNA (UTS #46, by
// ICU) and numeric hosts are read as IPv4 addresses, so "HTTPS://WWW.YouTube.com:443/watch"
// becomes "https://www.youtube.com/watch". Addresses of other schemes (file, mailto, …) are taken
// apart only as far as their scheme.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velto/base/result.hpp"

namespace velto::app {

struct WebUrl {
  std::string scheme;  // lower case, without ":"
  // False for a scheme read only as far as its name; every field below is then empty.
  bool has_authority = false;
  std::string username;               // percent-encoded
  std::string password;               // percent-encoded
  std::string host;                   // serialized: a lower-case ASCII domain, "a.b.c.d" or "[v6]"
  std::optional<std::uint16_t> port;  // absent for the scheme's default port
  std::string path;                   // serialized, at least "/"
  std::optional<std::string> query;   // percent-encoded, without "?"
  std::optional<std::string> fragment;

  // The serialization: scheme "://" [user [":" password] "@"] host [":" port] path
  // ["?" query] ["#" fragment]. Only for an address with an authority.
  std::string href() const;
};

// Parses an absolute address. The error names what failed ("missing scheme", "invalid host",
// "invalid port", …); an address that the URL Standard refuses is refused here.
velto::Result<WebUrl, std::string> parse_web_url(std::string_view input);

// The name-value pairs of a query ("a=1&b=c+d%21"): split at "&", empty pieces skipped, each at
// its first "=", "+" read as a blank, percent escapes decoded (bytes that are not UTF-8 stay as
// they are).
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query);

}  // namespace velto::app
