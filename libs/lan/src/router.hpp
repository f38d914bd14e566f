// The router: what the server answers to one parsed request. The Host check, the Origin check
// of WebSocket upgrades and the PIN gate come first, then the six routes; every answer carries
// the two security headers. A request the router hands to a WebSocket session is answered by the
// session's handshake instead.
//
// Thread-safety: route_request may run on any number of threads at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include <boost/asio/ip/address.hpp>
#include <boost/beast/http.hpp>

#include "server_state.hpp"

namespace velto::lan {

namespace http = boost::beast::http;

using Request = http::request<http::string_body>;
using StringResponse = http::response<http::string_body>;
using FileResponse = http::response<http::file_body>;
using EmptyResponse = http::response<http::empty_body>;
using Response = std::variant<StringResponse, FileResponse, EmptyResponse>;

enum class SessionKind { Remote, Audience };

struct Routed {
  Response response;                   // when no session takes the request over
  std::optional<SessionKind> session;  // the WebSocket session to upgrade to
};

struct Peer {
  boost::asio::ip::address address;  // the connection's peer
  std::uint16_t local_port = 0;      // the port the connection arrived on
};

inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; connect-src 'self' ws: wss:; img-src 'self' data: blob:; "
    "media-src 'self' blob:; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'";

Routed route_request(LanServerState& state, const Request& request, const Peer& peer);

// Adds Content-Security-Policy and X-Content-Type-Options unless present.
void add_security_headers(http::fields& fields);

// Plain-text and empty answers (Content-Length set).
StringResponse text_response(http::status status, std::string_view text);
StringResponse empty_response(http::status status);

}  // namespace velto::lan
