// The pure rules the server applies to a request before any route: where the PIN comes from,
// which Host and Origin headers are accepted, and how a path capture is decoded.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "velto/base/result.hpp"

namespace velto::lan {

// Every byte is a visible ASCII character (32 to 126) or a tab.
bool is_visible_ascii(std::string_view text);

// The `pin` of a query string read as a form ("&"-separated pairs, "+" as a space, percent
// escapes decoded, other keys ignored): nullopt when absent, "" when given empty. Error
// "Failed to deserialize query string: duplicate field `pin`" when it is given twice.
velto::Result<std::optional<std::string>, std::string> read_pin_query(std::string_view query);

// The "x-velto-pin" header's value when every byte is visible ASCII or a tab, else nullopt.
std::optional<std::string> header_pin(std::optional<std::string_view> value);

// Percent-decodes a path capture; nullopt for a broken escape or a result that is not UTF-8.
std::optional<std::string> decode_path_capture(std::string_view raw);

// A Host header is accepted when it names one of `names` (the bound addresses, "a.b.c.d" or
// "[v6]") or "localhost", compared without regard to case, with no port or `port`.
bool host_allowed(std::optional<std::string_view> host, std::span<const std::string> names,
                  std::uint16_t port);

// A WebSocket upgrade is accepted without an Origin (command-line clients) or with the origin
// of the page the server itself served: "http://" followed by the Host header.
bool origin_allowed(std::optional<std::string_view> origin, std::string_view host);

}  // namespace velto::lan
