// The pure rules the server applies to a request before any route: where the PIN comes from,
// which Host and Origin headers are accepted, which requests a browser made for another site's
// page, and how a path capture is decoded.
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

// True when `origin` is the server's own origin: "http://" followed by the Host header,
// compared without regard to case.
bool own_origin(std::string_view origin, std::string_view host);

// A WebSocket upgrade is accepted without an Origin (command-line clients) or with the origin
// of the page the server itself served (own_origin).
bool origin_allowed(std::optional<std::string_view> origin, std::string_view host);

// The headers by which a browser tells what a request is for.
struct FetchMetadata {
  std::optional<std::string_view> site;     // Sec-Fetch-Site
  std::optional<std::string_view> mode;     // Sec-Fetch-Mode
  std::optional<std::string_view> dest;     // Sec-Fetch-Dest
  std::optional<std::string_view> origin;   // Origin
  std::optional<std::string_view> referer;  // Referer
};

// True for a request that a browser made for a page of another origin: an Origin that is not
// the server's own, or, unless a person is following a link to a document (mode "navigate",
// destination "document"), Sec-Fetch-Site "cross-site" or "same-site" or a Referer whose origin
// is not the server's own. Requests without these headers (command-line clients) are not.
bool cross_site(const FetchMetadata& fetch, std::string_view host);

}  // namespace velto::lan
