// Absolute URLs taken apart (scheme, user information, host, port, path, query, fragment) with
// libcurl's URL parser, for the checks that decide where a request may go.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "velto/base/result.hpp"

namespace velto::app::net {

struct ParsedUrl {
  std::string scheme;                 // lower case
  std::string host;                   // lower case; an IPv6 address in brackets ("[::1]")
  std::optional<std::uint16_t> port;  // only when the address names one
  bool has_user_info = false;
  std::string path;  // "/" when the address names none
  std::string query;
  std::string fragment;
};

// The parts of an absolute URL; an error text naming the cause for anything else (a relative
// address, a missing host, white space or control characters, a port out of range).
velto::Result<ParsedUrl, std::string> parse_absolute_url(std::string_view text);

// True for an IPv4 address in 127.0.0.0/8 written as four decimal numbers, and for "[::1]".
bool is_loopback_ip_host(std::string_view host);

}  // namespace velto::app::net
