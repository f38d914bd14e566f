// The PIN gate of the LAN remote: the keys drawn at each server start, and the gate every request
// passes before any route: only peers on the local network, only with a key, and peers that fail
// too often are locked out for a while.
//
// Keys of the gate: the six-digit session PIN, typed by a person; the remote key, the long random
// key that the remote-control link and its QR code carry in place of the PIN (the same rights);
// and the audience key, which the shareable audience link carries: it opens the audience page,
// its feed and the media, nothing that controls the presentation (PinCheck::Watching). All three
// travel the same way, in the `pin` query key or the "x-velto-pin" header.
//
// Rules of the gate (check_pin):
//  - A peer outside 10/8, 172.16/12, 192.168/16, 127/8, 169.254/16 and ::1 is NotLocal and
//    leaves no trace.
//  - Failures (a wrong or missing key, and the refusals the server counts with count_refusal)
//    are counted per peer in a fixed window of 120 s that starts at the peer's first request,
//    after the PIN or the remote key, after an expired lock, or after a gap of more than 120 s.
//    The audience key starts nothing again: whoever holds the shared audience link could
//    otherwise guess the PIN without end. The 8th failure locks the peer for 60 s; a locked peer
//    is answered Locked whatever it presents. The whole of 127/8 counts as one peer (PeerKey).
//    Failures of one peer never lock another.
//  - Wrong typed PINs (six ASCII digits that are not the PIN) also count for all peers together,
//    at most `wrong_typed_pins` in a fixed window of `typed_window` (60 in 60 s) that starts at
//    the first typed PIN after the last window ended. Once they are used up, every typed PIN, the
//    right one too, is answered Locked without being compared until the window ends, so that a
//    device with many addresses still needs days to find the PIN; the two keys, which nobody can
//    guess, keep working. The first refusal logs a warning (without PIN or key); the next
//    warning only after a whole window without refusals. Other wrong values cannot be the PIN
//    and do not count here.
//  - The attempt table holds at most 4096 peers. When it is full, entries with nothing left to
//    remember (no lock, window over, never let in by the PIN or the remote key) are dropped; a new
//    peer that still finds no room is answered Locked.
//  - Keys are compared in constant time; an empty key never matches.
//
// Thread-safety: PinGate is safe from any thread; its table lock is held only inside one check.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <spdlog/logger.h>
#include <boost/asio/ip/address.hpp>

#include "velto/base/mutex.hpp"
#include "velto/base/result.hpp"
#include "velto/lan/peer_key.hpp"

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

// 22 characters of the URL-safe Base64 alphabet holding 128 random bits: a key for a link, which
// nobody types and nobody can guess. Error "secure random source failed" when the source fails.
velto::Result<std::string, std::string> generate_link_key(const RandomSource& random = os_random);

// Allowed: the PIN or the remote key; Watching: the audience key.
enum class PinCheck { Allowed, Watching, NotLocal, Locked, Missing, Wrong };

struct PinGateKeys {
  std::string pin;           // the session PIN (six digits)
  std::string remote_key;    // empty: none
  std::string audience_key;  // empty: none
};

// True for the addresses the gate serves (see the rules above).
bool is_local_peer(const boost::asio::ip::address& address);

struct PinGateLimits {
  std::chrono::steady_clock::duration window = std::chrono::seconds(120);
  std::uint32_t failures_to_lock = 8;
  std::chrono::steady_clock::duration lock = std::chrono::seconds(60);
  std::size_t max_peers = 4096;
  // Wrong typed PINs from all peers together (see the rules above).
  std::uint32_t wrong_typed_pins = 60;
  std::chrono::steady_clock::duration typed_window = std::chrono::seconds(60);
};

class PinGate {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `log` (may be null) receives the warning when typed PINs begin to be refused.
  explicit PinGate(PinGateKeys keys, PinGateLimits limits = {}, Clock clock = {},
                   std::shared_ptr<spdlog::logger> log = nullptr);
  PinGate(const PinGate&) = delete;
  PinGate& operator=(const PinGate&) = delete;

  // Judges one request of `peer` presenting `pin` (nullopt: none) and records the outcome.
  PinCheck check_pin(const boost::asio::ip::address& peer, std::optional<std::string_view> pin);

  // Counts one failure of `peer` for a request the server refused before the gate looked at it
  // (a foreign Host, a malformed request); it may lock the peer. Non-local peers are not counted.
  void count_refusal(const boost::asio::ip::address& peer);

  // Entries of the attempt table (for tests).
  std::size_t peers() const;

 private:
  struct Attempts {
    std::chrono::steady_clock::time_point window_start;
    std::optional<std::chrono::steady_clock::time_point> locked_until;
    std::uint32_t failures = 0;
    bool allowed_before = false;
  };

  static bool key_matches(std::string_view presented, const std::string& key);
  // The peer's entry, made (window starting `now`) when it has none; nullptr when the table is
  // full.
  Attempts* entry(const PeerKey& key, std::chrono::steady_clock::time_point now) REQUIRES(mu_);
  // Ends an expired lock and a window that is over; true when still locked.
  bool locked(Attempts& a, std::chrono::steady_clock::time_point now) const REQUIRES(mu_);
  // Counts one failure; the one that reaches the limit locks the peer.
  void fail(Attempts& a, std::chrono::steady_clock::time_point now) const REQUIRES(mu_);
  // Makes room for one more peer; false when none could be made.
  bool make_room(std::chrono::steady_clock::time_point now) REQUIRES(mu_);
  // Starts a new window of typed PINs when the last one is over; true while typed PINs are
  // still compared.
  bool typed_pins_left(std::chrono::steady_clock::time_point now) REQUIRES(mu_);
  // Judges a typed PIN of a peer that is not locked. Sets `warn` when its refusal is the one to
  // log.
  PinCheck check_typed(Attempts& a, bool right, std::chrono::steady_clock::time_point now,
                       bool& warn) REQUIRES(mu_);

  const PinGateKeys keys_;
  const PinGateLimits limits_;
  const Clock clock_;
  const std::shared_ptr<spdlog::logger> log_;

  mutable Mutex mu_;
  // An Attempts entry is guarded by mu_ as well.
  std::unordered_map<PeerKey, Attempts, PeerKeyHash> peers_ GUARDED_BY(mu_);
  // The window of typed PINs: when it started, the wrong ones in it, whether any typed PIN was
  // refused in it, and whether that was logged since a window went by without refusals.
  std::chrono::steady_clock::time_point typed_window_start_ GUARDED_BY(mu_);
  std::uint32_t wrong_typed_ GUARDED_BY(mu_) = 0;
  bool typed_refused_ GUARDED_BY(mu_) = false;
  bool typed_warned_ GUARDED_BY(mu_) = false;
};

}  // namespace velto::lan
