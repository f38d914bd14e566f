#include "velto/lan/pin_gate.hpp"

#include <sys/random.h>

#include <cerrno>
#include <charconv>

#include <openssl/crypto.h>

namespace velto::lan {
namespace {

constexpr std::uint32_t kPinModulus = 1'000'000;
// The largest multiple of the modulus that fits in 32 bits: draws at or above it are redrawn so
// that every PIN is equally likely.
constexpr std::uint64_t kUnbiasedLimit = (std::uint64_t{1} << 32) / kPinModulus * kPinModulus;
// A draw is redrawn with a chance of 1 in 4440; this many redraws in a row means the source is
// broken.
constexpr int kMaxDraws = 16;

}  // namespace

bool os_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    ssize_t n = getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(n);
  }
  return true;
}

velto::Result<std::string, std::string> generate_session_pin(const RandomSource& random) {
  for (int draw = 0; draw < kMaxDraws; ++draw) {
    std::array<std::uint8_t, 4> bytes{};
    if (!random(bytes)) return velto::unexpected(std::string("secure random source failed"));
    std::uint32_t value = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                          std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    if (value >= kUnbiasedLimit) continue;
    std::string pin = "000000";
    std::uint32_t digits = value % kPinModulus;
    for (int i = 5; i >= 0; --i, digits /= 10) pin[i] = static_cast<char>('0' + digits % 10);
    return pin;
  }
  return velto::unexpected(std::string("secure random source failed"));
}

bool is_local_peer(const boost::asio::ip::address& address) {
  if (address.is_v6()) return address.to_v6() == boost::asio::ip::address_v6::loopback();
  auto b = address.to_v4().to_bytes();
  return b[0] == 10 || (b[0] == 172 && b[1] >= 16 && b[1] <= 31) || (b[0] == 192 && b[1] == 168) ||
         b[0] == 127 || (b[0] == 169 && b[1] == 254);
}

PinGate::PinGate(std::string pin, PinGateLimits limits, Clock clock)
    : pin_(std::move(pin)),
      limits_(limits),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

std::size_t PinGate::PeerKeyHash::operator()(const PeerKey& k) const {
  std::size_t h = 1469598103934665603ull;
  for (std::uint8_t b : k.bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

PinGate::PeerKey PinGate::key_of(const boost::asio::ip::address& peer) {
  PeerKey key;
  if (peer.is_v6()) {
    key.bytes = peer.to_v6().to_bytes();
    return key;
  }
  auto v4 = peer.to_v4().to_bytes();
  // Every loopback address is one peer: a local process can pick any of 127/8 as its source.
  if (v4[0] == 127) v4 = {127, 0, 0, 1};
  key.bytes[10] = 0xff;
  key.bytes[11] = 0xff;
  for (int i = 0; i < 4; ++i) key.bytes[12 + i] = v4[i];
  return key;
}

bool PinGate::pin_matches(std::string_view presented) const {
  if (presented.size() != pin_.size()) return false;
  return CRYPTO_memcmp(presented.data(), pin_.data(), pin_.size()) == 0;
}

bool PinGate::make_room(std::chrono::steady_clock::time_point now) {
  if (peers_.size() < limits_.max_peers) return true;
  std::erase_if(peers_, [&](const auto& item) {
    const Attempts& a = item.second;
    bool locked = a.locked_until && now < *a.locked_until;
    return !locked && !a.allowed_before && now - a.window_start > limits_.window;
  });
  return peers_.size() < limits_.max_peers;
}

void PinGate::count_wrong_pin(std::chrono::steady_clock::time_point now) {
  if (wrong_pins_ == 0 || now - wrong_window_start_ > limits_.window) {
    wrong_pins_ = 0;
    wrong_window_start_ = now;
  }
  if (++wrong_pins_ >= limits_.wrong_pins_to_lock_all) {
    all_locked_until_ = now + limits_.lock;
    wrong_pins_ = 0;
  }
}

PinCheck PinGate::check_pin(const boost::asio::ip::address& peer,
                            std::optional<std::string_view> pin) {
  if (!is_local_peer(peer)) return PinCheck::NotLocal;
  std::lock_guard lock(mu_);
  const auto now = clock_();
  if (all_locked_until_ && now >= *all_locked_until_) all_locked_until_.reset();
  const bool all_locked = all_locked_until_.has_value();

  const PeerKey key = key_of(peer);
  auto it = peers_.find(key);
  if (it == peers_.end()) {
    if (all_locked || !make_room(now)) return PinCheck::Locked;
    it = peers_.emplace(key, Attempts{now, std::nullopt, 0, false}).first;
  }
  Attempts& a = it->second;

  if (a.locked_until) {
    if (now < *a.locked_until) return PinCheck::Locked;
    a.locked_until.reset();
    a.failures = 0;
    a.window_start = now;
  }
  if (all_locked && !a.allowed_before) return PinCheck::Locked;
  if (now - a.window_start > limits_.window) {
    a.failures = 0;
    a.window_start = now;
  }

  if (pin && pin_matches(*pin)) {
    a.failures = 0;
    a.window_start = now;
    a.allowed_before = true;
    return PinCheck::Allowed;
  }
  if (++a.failures >= limits_.failures_to_lock) a.locked_until = now + limits_.lock;
  if (!pin) return PinCheck::Missing;
  count_wrong_pin(now);
  return PinCheck::Wrong;
}

std::size_t PinGate::peers() const {
  std::lock_guard lock(mu_);
  return peers_.size();
}

}  // namespace velto::lan
