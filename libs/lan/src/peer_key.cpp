/*
 * Builds a map key from a peer's address, with IPv4 in the IPv4-mapped IPv6 layout.
 */
#include "velto/lan/peer_key.hpp"

namespace velto::lan {

PeerKey PeerKey::of(const boost::asio::ip::address& peer) {
  PeerKey key;
  if (peer.is_v6()) {
    key.bytes = peer.to_v6().to_bytes();
    return key;
  }
  auto v4 = peer.to_v4().to_bytes();
  if (v4[0] == 127) v4 = {127, 0, 0, 1};
  key.bytes[10] = 0xff;
  key.bytes[11] = 0xff;
  for (int i = 0; i < 4; ++i) key.bytes[12 + i] = v4[i];
  return key;
}

std::size_t PeerKeyHash::operator()(const PeerKey& key) const {
  std::size_t h = 1469598103934665603ull;
  for (std::uint8_t b : key.bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

}  // namespace velto::lan
