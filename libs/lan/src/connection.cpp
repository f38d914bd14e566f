#include <algorithm>
#include <chrono>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "router.hpp"
#include "server_core.hpp"
#include "ws_session.hpp"

namespace velto::lan {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;

constexpr std::uint32_t kHeaderLimit = 8 * 1024;
constexpr std::uint64_t kBodyLimit = 16 * 1024;

// Clears the connection's stop hooks when the task leaves the scope that owns the stream.
struct HookGuard {
  Conn& conn;
  ~HookGuard() {
    conn.on_stop = nullptr;
    conn.on_force = nullptr;
  }
};

// Writes `res` piece by piece; a piece that makes no progress for `stall` ends the connection,
// so a client that stops reading cannot hold a whole-file answer open.
template <class Body>
asio::awaitable<bool> write_message(beast::tcp_stream& stream, http::response<Body>& res,
                                    std::chrono::milliseconds stall) {
  http::response_serializer<Body> serializer(res);
  while (!serializer.is_done()) {
    stream.expires_after(stall);
    auto [ec, n] =
        co_await http::async_write_some(stream, serializer, asio::as_tuple(asio::use_awaitable));
    if (ec) co_return false;
  }
  stream.expires_never();
  co_return true;
}

asio::awaitable<bool> write_response(beast::tcp_stream& stream, Response& response,
                                     unsigned version, bool keep_alive,
                                     std::chrono::milliseconds stall) {
  if (auto* r = std::get_if<StringResponse>(&response)) {
    r->version(version);
    r->keep_alive(keep_alive);
    co_return co_await write_message(stream, *r, stall);
  }
  if (auto* r = std::get_if<SliceResponse>(&response)) {
    r->version(version);
    r->keep_alive(keep_alive);
    co_return co_await write_message(stream, *r, stall);
  }
  if (auto* r = std::get_if<PageResponse>(&response)) {
    r->version(version);
    r->keep_alive(keep_alive);
    co_return co_await write_message(stream, *r, stall);
  }
  auto& r = std::get<EmptyResponse>(response);
  r.version(version);
  r.keep_alive(keep_alive);
  co_return co_await write_message(stream, r, stall);
}

bool is_bad_request(const beast::error_code& ec) {
  return ec.category() == http::make_error_code(http::error::bad_target).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

bool expects_continue(const Request& request) {
  auto it = request.find(http::field::expect);
  return it != request.end() && beast::iequals(it->value(), "100-continue");
}

}  // namespace

asio::awaitable<void> serve_connection(std::shared_ptr<LanServer::Core> core,
                                       std::shared_ptr<Conn> conn, asio::ip::tcp::socket socket) {
  beast::error_code ec;
  const auto remote = socket.remote_endpoint(ec);
  if (ec) co_return;
  const auto local = socket.local_endpoint(ec);
  if (ec) co_return;
  const Peer peer{remote.address(), local.port()};
  // Until a request passes the gate, the connection has this long in all.
  const auto unproven_until = std::chrono::steady_clock::now() + core->limits.unproven_deadline;
  bool proven = false;

  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  bool waiting = false;  // waiting for a request: stop closes the connection
  {
    HookGuard guard{*conn};
    conn->on_stop = [&] {
      if (waiting) stream.close();
    };
    conn->on_force = [&] { stream.close(); };

    for (bool first = true;; first = false) {
      if (core->stopping() || conn->closed) break;
      http::request_parser<http::string_body> parser;
      parser.header_limit(kHeaderLimit);
      parser.body_limit(kBodyLimit);
      const auto idle = first ? core->limits.header_timeout : core->limits.keep_alive;
      const auto until = std::chrono::steady_clock::now() + idle;
      stream.expires_at(proven ? until : std::min(until, unproven_until));
      waiting = true;
      auto [read_ec, n] = co_await http::async_read_header(stream, buffer, parser,
                                                           asio::as_tuple(asio::use_awaitable));
      waiting = false;
      // A client that asks before it sends its body gets the answer at once (no route takes a
      // body); its body is never read, so the connection ends after the answer.
      const bool answer_first = !read_ec && !parser.is_done() && expects_continue(parser.get());
      if (!read_ec && !parser.is_done() && !answer_first) {
        auto [body_ec, m] =
            co_await http::async_read(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
        read_ec = body_ec;
      }
      if (read_ec) {
        if (is_bad_request(read_ec)) {
          core->state.gate.count_refusal(peer.address);
          Response bad = text_response(http::status::bad_request, "bad request");
          std::visit([](auto& r) { add_security_headers(r.base()); }, bad);
          co_await write_response(stream, bad, 11, false, core->limits.write_stall);
        }
        break;
      }
      stream.expires_never();
      Request& request = parser.get();
      // A room that is full (or a connection closed to make room meanwhile) is "server busy".
      Routed routed = route_request(core->state, request, peer,
                                    [&](Right right) { return core->prove(conn, right); });
      proven = proven || routed.right != Right::None;
      if (routed.session && !answer_first) {
        conn->on_stop = nullptr;
        conn->on_force = nullptr;
        co_await run_ws_session(core, conn, std::move(stream), parser.release(), *routed.session);
        co_return;
      }
      const bool keep_alive =
          request.keep_alive() && !core->stopping() && !routed.refused && !answer_first;
      if (routed.session) {
        // An upgrade that announces a body is no upgrade.
        routed.response = text_response(http::status::bad_request, "bad request");
        std::visit([](auto& r) { add_security_headers(r.base()); }, routed.response);
      }
      if (!co_await write_response(stream, routed.response, request.version(), keep_alive,
                                   core->limits.write_stall) ||
          !keep_alive) {
        break;
      }
    }
  }
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  stream.close();
}

}  // namespace velto::lan
