#include "ws_session.hpp"

#include <deque>
#include <optional>
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace velto::lan {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

using WsStream = websocket::stream<beast::tcp_stream>;

// A read buffer that grew beyond this for one long message is given back afterwards.
constexpr std::size_t kKeptReadBuffer = 4096;

// One session's shared data; every member is used on the connection's strand.
struct Session {
  Session(std::shared_ptr<LanServer::Core> core, WsStream& ws, SessionKind kind,
          const asio::any_io_executor& strand, const PeerKey& peer)
      : core(std::move(core)), ws(ws), kind(kind), peer(peer), wake(strand, 1), room(strand, 1) {}

  std::shared_ptr<LanServer::Core> core;
  WsStream& ws;
  const SessionKind kind;
  const PeerKey peer;
  Bell wake;                        // the writer's: a new state, a reply, or the end
  Bell room;                        // the reader's: a reply was taken, or the end
  std::deque<std::string> replies;  // each holds its size of the peer's reply allowance
  bool closing = false;
  bool reader_done = false;
  std::uint64_t seen = 0;  // the hub version last sent; 0 is the server's start

  void end() {
    closing = true;
    ring(wake);
    ring(room);
  }
};

asio::awaitable<bool> send_text(WsStream& ws, std::string_view text) {
  ws.text(true);
  auto [ec, n] = co_await ws.async_write(asio::buffer(text.data(), text.size()),
                                         asio::as_tuple(asio::use_awaitable));
  co_return !ec;
}

// The reply to a text, or nullopt when the text was a command (passed on, or dropped when its
// address or all addresses together have used up their pace; a full or closed queue drops it
// too).
std::optional<std::string> handle_text(Session& s, std::string_view text) {
  if (text.size() >= kTooLargeText) return std::string(kTooLargeMessage);
  if (auto command = parse_ws_inbound(text); command && s.core->state.commands) {
    if (s.core->pass_command(s.peer)) (void)s.core->state.commands->send(*command);
    return std::nullopt;
  }
  return echo_message(text);
}

// Queues `reply` once it fits this session's queue and the peer's allowance. While the session
// holds replies of its own it waits for the writer to take them; holding none, it drops a reply
// that does not fit (the peer's other sessions hold the allowance).
asio::awaitable<void> queue_reply(Session& s, std::string reply) {
  for (;;) {
    if (s.closing) co_return;
    if (s.replies.size() < kMaxPendingReplies && s.core->reserve_reply(s.peer, reply.size())) {
      s.replies.push_back(std::move(reply));
      ring(s.wake);
      co_return;
    }
    if (s.replies.empty()) co_return;
    co_await s.room.async_receive(asio::as_tuple(asio::use_awaitable));
  }
}

asio::awaitable<void> read_loop(Session& s) {
  beast::flat_buffer buffer;
  for (;;) {
    if (s.closing && !s.ws.is_open()) break;
    buffer.consume(buffer.size());
    if (buffer.capacity() > kKeptReadBuffer) buffer.shrink_to_fit();
    auto [ec, n] = co_await s.ws.async_read(buffer, asio::as_tuple(asio::use_awaitable));
    if (ec) break;
    if (s.kind == SessionKind::Audience || !s.ws.got_text()) continue;
    const auto data = buffer.cdata();
    std::optional<std::string> reply =
        handle_text(s, std::string_view(static_cast<const char*>(data.data()), data.size()));
    if (reply) co_await queue_reply(s, std::move(*reply));
  }
}

asio::awaitable<void> write_loop(Session& s) {
  StateHub::Message first = s.core->hub.current();
  (void)co_await send_text(s.ws, *first.text);  // a failure shows at the next read
  for (;;) {
    if (s.closing || s.core->hub.closed()) break;
    StateHub::Message latest = s.core->hub.current();
    if (latest.version != s.seen) {
      s.seen = latest.version;
      if (!co_await send_text(s.ws, *latest.text)) break;
      continue;
    }
    if (!s.replies.empty()) {
      std::string reply = std::move(s.replies.front());
      s.replies.pop_front();
      (void)co_await send_text(s.ws, reply);
      s.core->release_reply(s.peer, reply.size());
      ring(s.room);
      continue;
    }
    co_await s.wake.async_receive(asio::as_tuple(asio::use_awaitable));
  }
}

void add_handshake_headers(websocket::response_type& res) { add_security_headers(res.base()); }

}  // namespace

asio::awaitable<void> run_ws_session(std::shared_ptr<LanServer::Core> core,
                                     std::shared_ptr<Conn> conn, beast::tcp_stream stream,
                                     Request request, SessionKind kind) {
  const asio::any_io_executor strand = conn->strand;
  WsStream ws(std::move(stream));
  beast::get_lowest_layer(ws).expires_never();
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = core->limits.header_timeout;
  timeouts.idle_timeout = core->limits.ws_idle;
  timeouts.keep_alive_pings = true;
  ws.set_option(timeouts);
  ws.set_option(websocket::stream_base::decorator(&add_handshake_headers));
  ws.read_message_max(kMaxInboundMessage);

  conn->on_stop = [&ws] { beast::get_lowest_layer(ws).close(); };
  conn->on_force = [&ws] { beast::get_lowest_layer(ws).close(); };
  auto [accept_ec] = co_await ws.async_accept(request, asio::as_tuple(asio::use_awaitable));
  if (accept_ec) {
    conn->on_stop = nullptr;
    conn->on_force = nullptr;
    co_return;
  }

  Session session(core, ws, kind, strand, conn->peer);
  conn->on_stop = [&session] { session.end(); };
  core->hub.follow(&session.wake);
  asio::co_spawn(strand, read_loop(session), [&session](std::exception_ptr) {
    session.reader_done = true;
    session.end();
  });

  co_await write_loop(session);
  core->hub.unfollow(&session.wake);
  session.end();
  if (ws.is_open()) {
    co_await ws.async_close(websocket::close_reason(websocket::close_code::none),
                            asio::as_tuple(asio::use_awaitable));
  }
  // The reader ends with the close handshake; when the client does not answer it, closing the
  // socket ends the read.
  beast::get_lowest_layer(ws).close();
  while (!session.reader_done) {
    co_await session.wake.async_receive(asio::as_tuple(asio::use_awaitable));
  }
  for (const std::string& reply : session.replies) core->release_reply(session.peer, reply.size());
  conn->on_stop = nullptr;
  conn->on_force = nullptr;
}

}  // namespace velto::lan
