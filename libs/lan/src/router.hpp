// The router: what the server answers to one parsed request. The Host check, the cross-site
// check (server.hpp) and the PIN gate come first, then the six routes; every answer carries the
// two security headers. A request the router hands to a WebSocket session is answered by the
// session's handshake instead. The audience key opens "/audience", "/audience-ws", "/health"
// and the media; "/" and "/ws" answer it 403 "view only".
//
// Thread-safety: route_request may run on any number of threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include <boost/asio/ip/address.hpp>
#include <boost/beast/http.hpp>

#include "file_slice_body.hpp"
#include "server_state.hpp"

namespace velto::lan {

namespace http = boost::beast::http;

using Request = http::request<http::string_body>;
using StringResponse = http::response<http::string_body>;
using SliceResponse = http::response<FileSliceBody>;
// A page: the body points into the server state's pages, which outlive every connection.
using PageResponse = http::response<http::span_body<const char>>;
using EmptyResponse = http::response<http::empty_body>;
using Response = std::variant<StringResponse, SliceResponse, PageResponse, EmptyResponse>;

enum class SessionKind { Remote, Audience };

// What a request showed the gate: nothing that passed, the audience key, or the PIN or the
// remote key. Ordered: each one holds the rights of the one before.
enum class Right { None, Watch, Control };

struct Routed {
  Response response;                   // when no session takes the request over
  std::optional<SessionKind> session;  // the WebSocket session to upgrade to
  bool refused = false;                // refused before any route: the connection ends after it
  Right right = Right::None;           // what let the request through the gate
};

struct Peer {
  boost::asio::ip::address address;  // the connection's peer
  std::uint16_t local_port = 0;      // the port the connection arrived on
};

inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; connect-src 'self' ws: wss:; img-src 'self' data: blob:; "
    "media-src 'self' blob:; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'";
// The policy of every "/lan-media/" answer: a document opened from there (an SVG) runs no script.
inline constexpr std::string_view kMediaSecurityPolicy = "sandbox; script-src 'none'";

// Takes a request that passed the gate with `right` into its connection's room; false when the
// room is full.
using Admit = std::function<bool(Right)>;

// Counts the refusals it makes (all but the cross-site ones) as failures of the peer. A request
// that passes the gate is first admitted (`admit`, when given): one that finds no room is answered
// 503 "server busy" before any handler runs, and its connection ends.
Routed route_request(LanServerState& state, const Request& request, const Peer& peer,
                     const Admit& admit = {});

// Adds Content-Security-Policy and X-Content-Type-Options unless present.
void add_security_headers(http::fields& fields);

// Plain-text and empty answers (Content-Length set).
StringResponse text_response(http::status status, std::string_view text);
StringResponse empty_response(http::status status);

}  // namespace velto::lan
