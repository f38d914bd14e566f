// The two WebSocket sessions. Both send the current state message at once and then every newer
// one (only the newest when the client falls behind); "/ws" also reads the phone's commands:
// a text of 8193 bytes or more is answered with the "too large" error, a command is put on the
// command queue without a reply, anything else is echoed; binary and control frames get no
// reply. "/audience-ws" drops whatever the client sends.
//
// A session ends on the client's Close frame or the end of the connection, a read error, a
// failed state send, the end of the state feed, or the server's stop; it then sends a Close
// frame without a status code (unless the closing handshake is under way) and waits for it.
//
// Thread-safety: a session runs on its connection's strand: one task reads, one writes.
#pragma once

#include <memory>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "router.hpp"
#include "server_core.hpp"

namespace velto::lan {

// Most answers (echo and error) a session holds for a client that does not read; the reader
// waits for room beyond it, and beyond the peer's reply allowance (LanServerLimits).
inline constexpr std::size_t kMaxPendingReplies = 16;
// The largest message a client may send; a longer one ends its session.
inline constexpr std::size_t kMaxInboundMessage = 16 * 1024;

// Takes the connection over for the session: the handshake answers `request` with 101, then
// the session runs until it ends.
boost::asio::awaitable<void> run_ws_session(std::shared_ptr<LanServer::Core> core,
                                            std::shared_ptr<Conn> conn,
                                            boost::beast::tcp_stream stream, Request request,
                                            SessionKind kind);

}  // namespace velto::lan
