/*
 * Opens the TCP sockets to listen on: one for each private IPv4 address of the machine, or a
 * single loopback one when it finds none. bind_private_interfaces lists the addresses and hands
 * them one by one to open_listener, which creates, configures, binds and listens in that order.
 * The descriptor belongs to a ListenSocket from its creation, so an early return on an error also
 * closes it.
 */
#include "velto/lan/binding.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velto::lan {
namespace {

namespace ip = boost::asio::ip;

// Connections the system completes before the server takes them. While devices on the network
// open connections faster than the server closes the ones it refuses, a phone's connection waits
// here rather than being dropped (and tried again a second later); the system caps it at its own
// limit (net.core.somaxconn).
constexpr int kBacklog = 4096;

// Must run straight after the failing call, since any later system call, such as the close in
// ~ListenSocket, may overwrite errno.
std::error_code last_error() { return std::error_code(errno, std::system_category()); }

}  // namespace

ListenSocket::~ListenSocket() {
  if (fd_ >= 0) ::close(fd_);
}

ListenSocket& ListenSocket::operator=(ListenSocket&& other) noexcept {
  // Without this test, assigning a socket to itself would close the descriptor it is meant to
  // keep.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

bool is_private_ipv4(const ip::address_v4& address) {
  auto b = address.to_bytes();
  return b[0] == 10 || (b[0] == 172 && b[1] >= 16 && b[1] <= 31) || (b[0] == 192 && b[1] == 168) ||
         (b[0] == 169 && b[1] == 254);
}

std::vector<ip::address_v4> private_ipv4_addrs_of(std::span<const ip::address> addresses) {
  std::vector<ip::address_v4> out;
  for (const ip::address& a : addresses) {
    if (!a.is_v4() || a.is_loopback()) continue;
    if (is_private_ipv4(a.to_v4())) out.push_back(a.to_v4());
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& x, const auto& y) { return x.to_uint() < y.to_uint(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<ip::address_v4> list_private_ipv4_addrs() {
  ifaddrs* list = nullptr;
  // A failure looks the same as having no private address, so bind_private_interfaces then falls
  // back to loopback.
  if (getifaddrs(&list) != 0) return {};
  std::vector<ip::address> addresses;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // An interface without an address has a null ifa_addr, so that is tested before the family is
    // read.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    addresses.emplace_back(ip::address_v4(ntohl(in->sin_addr.s_addr)));
  }
  freeifaddrs(list);
  return private_ipv4_addrs_of(addresses);
}

velto::Result<ListenSocket, std::error_code> open_listener(const ip::address& address,
                                                           std::uint16_t port) {
  const int family = address.is_v4() ? AF_INET : AF_INET6;
  ListenSocket socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return velto::unexpected(last_error());
  int one = 1;
  // Lets a restarted server bind its port again while old connections linger in TIME_WAIT. It must
  // be set before bind.
  if (::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    return velto::unexpected(last_error());
  }
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (address.is_v4()) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    in->sin_addr.s_addr = htonl(address.to_v4().to_uint());
    length = sizeof(sockaddr_in);
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    auto bytes = address.to_v6().to_bytes();
    std::memcpy(in6->sin6_addr.s6_addr, bytes.data(), bytes.size());
    // A link-local IPv6 address is ambiguous without its scope, which names the interface.
    in6->sin6_scope_id = address.to_v6().scope_id();
    // An IPv6 listener takes IPv6 only; the IPv4 side is bound on its own.
    if (::setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one) != 0) {
      return velto::unexpected(last_error());
    }
    length = sizeof(sockaddr_in6);
  }
  if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&storage), length) != 0) {
    return velto::unexpected(last_error());
  }
  if (::listen(socket.get(), kBacklog) != 0) return velto::unexpected(last_error());
  return socket;
}

velto::Result<std::vector<BoundListener>, BindError> bind_private_interfaces(std::uint16_t port,
                                                                             spdlog::logger& log) {
  std::vector<ip::address_v4> addresses = list_private_ipv4_addrs();
  std::vector<BoundListener> out;
  if (addresses.empty()) {
    const ip::address loopback = ip::address_v4::loopback();
    auto socket = open_listener(loopback, port);
    // There is no other address to try here, so this failure ends the call.
    if (!socket) return velto::unexpected(BindError{socket.error(), socket.error().message()});
    out.push_back(BoundListener{loopback, std::move(*socket)});
    return out;
  }
  for (const ip::address_v4& a : addresses) {
    auto socket = open_listener(a, port);
    if (!socket) {
      // One address that cannot be bound does not stop the others; the call fails only when none
      // is left.
      log.warn("skip bind {}: {}", a.to_string(), socket.error().message());
      continue;
    }
    out.push_back(BoundListener{a, std::move(*socket)});
  }
  if (out.empty()) {
    return velto::unexpected(BindError{std::make_error_code(std::errc::address_not_available),
                                       "no private interface could bind"});
  }
  return out;
}

}  // namespace velto::lan
