// The PIN gate of the LAN remote: the six-digit session PIN drawn at each server start, and the
// gate every request passes before any route: only peers on the local network, only with the
// PIN, and peers that fail too often are locked out for a while.
//
// Rules of the gate (check_pin):
//  - A peer outside 10/8, 172.16/12, 192.168/16, 127/8, 169.254/16 and ::1 is NotLocal and
//    leaves no trace.
//  - Failures (a wrong or missing PIN) are counted per peer in a fixed window of 120 s that
//    starts at the peer's first request, after a success, after an expired lock, or after a gap
//    of more than 120 s. The 8th failure locks the peer for 60 s; a locked peer is answered
//    Locked whatever it presents. The whole of 127/8 counts as one peer.
//  - Address spraying: wrong PINs (not missing ones: a browser asks for its site icon without
//    one) are also counted across all peers. The 64th within 120 s locks the gate for 60 s for
//    every peer that has not presented the right PIN before; those get Locked.
//  - The attempt table holds at most 4096 peers. When it is full, entries with nothing left to
//    remember (no lock, window over, never allowed) are dropped; a new peer that still finds no
//    room is answered Locked.
//  - The PIN is compared in constant time.
//
// Thread-safety: PinGate is safe from any thread; its table lock is held only inside one check.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <boost/asio/ip/address.hpp>

#include "velto/base/result.hpp"

namespace velto::lan {

// Fills the buffer from a secure random source; false when the source fails.
using RandomSource = std::function<bool(std::span<std::uint8_t>)>;

// The operating system's source (getrandom).
bool os_random(std::span<std::uint8_t> out);

// Six decimal digits, leading zeros kept, uniform over 000000..999999 (rejection sampling of
// 32-bit draws). Error "secure random source failed" when the source fails: a server must not
// start with a guessable PIN.
velto::Result<std::string, std::string> generate_session_pin(
    const RandomSource& random = os_random);

enum class PinCheck { Allowed, NotLocal, Locked, Missing, Wrong };

// True for the addresses the gate serves (see the rules above).
bool is_local_peer(const boost::asio::ip::address& address);

struct PinGateLimits {
  std::chrono::steady_clock::duration window = std::chrono::seconds(120);
  std::uint32_t failures_to_lock = 8;
  std::chrono::steady_clock::duration lock = std::chrono::seconds(60);
  std::uint32_t wrong_pins_to_lock_all = 64;
  std::size_t max_peers = 4096;
};

class PinGate {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // REQUIRES: `pin` is the session PIN (six digits).
  explicit PinGate(std::string pin, PinGateLimits limits = {}, Clock clock = {});
  PinGate(const PinGate&) = delete;
  PinGate& operator=(const PinGate&) = delete;

  // Judges one request of `peer` presenting `pin` (nullopt: none) and records the outcome.
  PinCheck check_pin(const boost::asio::ip::address& peer, std::optional<std::string_view> pin);

  // Entries of the attempt table (for tests).
  std::size_t peers() const;

 private:
  struct PeerKey {
    std::array<std::uint8_t, 16> bytes{};
    friend bool operator==(const PeerKey&, const PeerKey&) = default;
  };
  struct PeerKeyHash {
    std::size_t operator()(const PeerKey& k) const;
  };
  struct Attempts {
    std::chrono::steady_clock::time_point window_start;
    std::optional<std::chrono::steady_clock::time_point> locked_until;
    std::uint32_t failures = 0;
    bool allowed_before = false;
  };

  static PeerKey key_of(const boost::asio::ip::address& peer);
  bool pin_matches(std::string_view presented) const;
  // REQUIRES: mu_ held. Makes room for one more peer; false when none could be made.
  bool make_room(std::chrono::steady_clock::time_point now);
  // REQUIRES: mu_ held. Counts a wrong PIN towards the gate-wide ceiling.
  void count_wrong_pin(std::chrono::steady_clock::time_point now);

  const std::string pin_;
  const PinGateLimits limits_;
  const Clock clock_;

  mutable std::mutex mu_;
  // State below is protected by mu_.
  std::unordered_map<PeerKey, Attempts, PeerKeyHash> peers_;
  std::chrono::steady_clock::time_point wrong_window_start_{};
  std::uint32_t wrong_pins_ = 0;
  std::optional<std::chrono::steady_clock::time_point> all_locked_until_;
};

}  // namespace velto::lan
