// Where the LAN server listens: one TCP listener per private or link-local IPv4 address of the
// machine, all on one port, and only the IPv4 loopback address when the machine has none. Public
// addresses and IPv6 are never bound.
//
// Thread-safety: free functions; they keep no state. A ListenSocket belongs to one owner.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <spdlog/logger.h>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/address_v4.hpp>

#include "velto/base/result.hpp"

namespace velto::lan {

// The port of every listener of the LAN server.
inline constexpr std::uint16_t kLanPort = 17890;

// An open listening socket (a file descriptor), closed when dropped.
class ListenSocket {
 public:
  ListenSocket() = default;
  explicit ListenSocket(int fd) : fd_(fd) {}
  ~ListenSocket();
  ListenSocket(ListenSocket&& other) noexcept : fd_(other.release()) {}
  ListenSocket& operator=(ListenSocket&& other) noexcept;
  ListenSocket(const ListenSocket&) = delete;
  ListenSocket& operator=(const ListenSocket&) = delete;

  int get() const { return fd_; }
  // Hands the descriptor over; the socket no longer owns it.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

struct BoundListener {
  boost::asio::ip::address address;
  ListenSocket socket;
};

// 10/8, 172.16/12, 192.168/16 and the link-local 169.254/16.
bool is_private_ipv4(const boost::asio::ip::address_v4& address);

// The private IPv4 addresses among `addresses` (loopback, public and IPv6 ones dropped),
// ascending, each once.
std::vector<boost::asio::ip::address_v4> private_ipv4_addrs_of(
    std::span<const boost::asio::ip::address> addresses);

// The private IPv4 addresses of the machine's interfaces, as above; empty when the interfaces
// cannot be listed.
std::vector<boost::asio::ip::address_v4> list_private_ipv4_addrs();

// A listening TCP socket on `address`:`port`: not inherited by child processes, SO_REUSEADDR
// (so that a restart does not fail on connections of the last run in TIME_WAIT; a listener that
// still runs keeps the port), backlog 128. The system's error when socket, bind or listen fails.
velto::Result<ListenSocket, std::error_code> open_listener(const boost::asio::ip::address& address,
                                                           std::uint16_t port);

struct BindError {
  std::error_code code;
  std::string text;  // "no private interface could bind", or the system's text
};

// One listener per private address, ascending. An address that cannot be bound is logged on
// `log` as Warn "skip bind {address}: {error}" and skipped. With no private address, only
// 127.0.0.1 is tried and its error is returned unchanged. Error "no private interface could
// bind" (address not available) when every private address failed.
velto::Result<std::vector<BoundListener>, BindError> bind_private_interfaces(std::uint16_t port,
                                                                             spdlog::logger& log);

}  // namespace velto::lan
