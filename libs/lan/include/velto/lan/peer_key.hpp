// The address by which the LAN server counts a peer: failed PIN attempts, open connections and
// answers in flight are all kept per PeerKey. Every loopback address is one peer (a local process
// can pick any of 127/8 as its source); an IPv4 address is held in its IPv4-mapped IPv6 form.
//
// Thread-safety: a plain value type.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <boost/asio/ip/address.hpp>

namespace velto::lan {

struct PeerKey {
  std::array<std::uint8_t, 16> bytes{};
  friend bool operator==(const PeerKey&, const PeerKey&) = default;

  static PeerKey of(const boost::asio::ip::address& peer);
};

struct PeerKeyHash {
  std::size_t operator()(const PeerKey& key) const;
};

}  // namespace velto::lan
