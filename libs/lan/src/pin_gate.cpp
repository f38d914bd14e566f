/*
 * Creates the session PIN and link keys and decides what a peer that presents one may do.
 * check_pin looks up the peer's Attempts, compares the text with the three keys and counts
 * failures. Two brakes work side by side: failures per peer, which lock that peer for a time, and
 * wrong typed PINs of all peers together, which stop typed PINs but not the link keys. mu_ guards
 * these counters, and the private helpers that touch them run with it held.
 */
#include "velto/lan/pin_gate.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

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

// What a person types for the PIN: six ASCII digits. Nothing else can be the PIN, so nothing
// else counts among the wrong typed PINs of all peers.
bool typed_pin_shape(std::string_view text) {
  return text.size() == 6 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// getrandom may deliver fewer bytes than asked, so the loop goes on from `filled`; a signal only
// repeats the call. After false, `out` may be partly filled and must not be used.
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
    // Joined by shifts, lowest byte first, so the value does not depend on the machine's byte
    // order.
    std::uint32_t value = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                          std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    if (value >= kUnbiasedLimit) continue;
    std::string pin = "000000";
    std::uint32_t digits = value % kPinModulus;
    // Writes digits from the right over the zeros: 4000042 % 1000000 is 42, which becomes
    // "000042".
    for (int i = 5; i >= 0; --i, digits /= 10) pin[i] = static_cast<char>('0' + digits % 10);
    return pin;
  }
  return velto::unexpected(std::string("secure random source failed"));
}

velto::Result<std::string, std::string> generate_link_key(const RandomSource& random) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::array<std::uint8_t, 16> bytes{};
  if (!random(bytes)) return velto::unexpected(std::string("secure random source failed"));
  // 128 bits as 21 six-bit digits and a last digit of two bits.
  std::string key;
  // `bits` counts the low bits of `acc` not yet written; older ones above them are masked off.
  // Sixteen bytes leave 2 bits after 21 digits, and these are shifted left by 4 to form the last
  // digit.
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::uint8_t b : bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      key += kAlphabet[(acc >> bits) & 0x3F];
    }
  }
  if (bits > 0) key += kAlphabet[(acc << (6 - bits)) & 0x3F];
  return key;
}

bool is_local_peer(const boost::asio::ip::address& address) {
  if (address.is_v6()) return address.to_v6() == boost::asio::ip::address_v6::loopback();
  auto b = address.to_v4().to_bytes();
  return b[0] == 10 || (b[0] == 172 && b[1] >= 16 && b[1] <= 31) || (b[0] == 192 && b[1] == 168) ||
         b[0] == 127 || (b[0] == 169 && b[1] == 254);
}

PinGate::PinGate(PinGateKeys keys, PinGateLimits limits, Clock clock,
                 std::shared_ptr<spdlog::logger> log)
    : keys_(std::move(keys)),
      limits_(limits),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      log_(std::move(log)),
      typed_window_start_(clock_()) {}

// An empty key matches nothing, so an unset key cannot be met by empty input. CRYPTO_memcmp needs
// equal lengths and takes the same time wherever the bytes differ.
bool PinGate::key_matches(std::string_view presented, const std::string& key) {
  if (key.empty() || presented.size() != key.size()) return false;
  return CRYPTO_memcmp(presented.data(), key.data(), key.size()) == 0;
}

bool PinGate::make_room(std::chrono::steady_clock::time_point now) {
  if (peers_.size() < limits_.max_peers) return true;
  // Drops just the entries that no longer matter: not locked, never allowed and with their window
  // over. If none can go, the new peer gets no entry and check_pin answers Locked.
  std::erase_if(peers_, [&](const auto& item) {
    const Attempts& a = item.second;
    bool locked = a.locked_until && now < *a.locked_until;
    return !locked && !a.allowed_before && now - a.window_start > limits_.window;
  });
  return peers_.size() < limits_.max_peers;
}

PinGate::Attempts* PinGate::entry(const PeerKey& key, std::chrono::steady_clock::time_point now) {
  auto it = peers_.find(key);
  if (it == peers_.end()) {
    if (!make_room(now)) return nullptr;
    it = peers_.emplace(key, Attempts{now, std::nullopt, 0, false}).first;
  }
  return &it->second;
}

// Besides answering, this clears a lock or window that has run out. It has to run before fail(),
// or old failures would count towards a new lock.
bool PinGate::locked(Attempts& a, std::chrono::steady_clock::time_point now) const {
  if (a.locked_until) {
    if (now < *a.locked_until) return true;
    a.locked_until.reset();
    a.failures = 0;
    a.window_start = now;
  }
  if (now - a.window_start > limits_.window) {
    a.failures = 0;
    a.window_start = now;
  }
  return false;
}

void PinGate::fail(Attempts& a, std::chrono::steady_clock::time_point now) const {
  // With a limit of 5, the fifth failure sets the lock, which takes effect at the peer's next
  // request.
  if (++a.failures >= limits_.failures_to_lock) a.locked_until = now + limits_.lock;
}

bool PinGate::typed_pins_left(std::chrono::steady_clock::time_point now) {
  if (now - typed_window_start_ >= limits_.typed_window) {
    // The warning is armed again only if the window that ended refused nobody, so an unbroken run
    // of typed PINs is logged once, not once per window.
    if (!typed_refused_) typed_warned_ = false;
    typed_window_start_ = now;
    wrong_typed_ = 0;
    typed_refused_ = false;
  }
  return wrong_typed_ < limits_.wrong_typed_pins;
}

PinCheck PinGate::check_typed(Attempts& a, bool right, std::chrono::steady_clock::time_point now,
                              bool& warn) {
  // Once the shared allowance is used up, even the right PIN is answered Locked, so the answer
  // does not reveal a correct guess. The peer's own failures stay as they are.
  if (!typed_pins_left(now)) {
    typed_refused_ = true;
    warn = !typed_warned_;
    typed_warned_ = true;
    return PinCheck::Locked;
  }
  if (right) {
    a.failures = 0;
    a.window_start = now;
    a.allowed_before = true;
    return PinCheck::Allowed;
  }
  ++wrong_typed_;
  fail(a, now);
  return PinCheck::Wrong;
}

PinCheck PinGate::check_pin(const boost::asio::ip::address& peer,
                            std::optional<std::string_view> pin) {
  if (!is_local_peer(peer)) return PinCheck::NotLocal;
  bool warn = false;
  PinCheck check = PinCheck::Missing;
  {
    MutexLock lock(mu_);
    const auto now = clock_();
    Attempts* a = entry(PeerKey::of(peer), now);
    // Comes before any comparison: a locked peer gets the same answer for a right key as for a
    // wrong one.
    if (a == nullptr || locked(*a, now)) return PinCheck::Locked;
    if (!pin) {
      fail(*a, now);
      return PinCheck::Missing;
    }
    // Every key is compared, so the time taken does not tell which one matched.
    const bool by_pin = key_matches(*pin, keys_.pin);
    const bool by_remote_key = key_matches(*pin, keys_.remote_key);
    const bool watch = key_matches(*pin, keys_.audience_key);
    // The link keys bypass check_typed and so work while typed PINs are refused. The remote key
    // clears the peer's failures; the audience key leaves them unchanged.
    if (by_remote_key) {
      a->failures = 0;
      a->window_start = now;
      a->allowed_before = true;
      return PinCheck::Allowed;
    }
    if (watch) return PinCheck::Watching;
    // Six wrong digits count for all peers together as well; other wrong text, such as an outdated
    // link key, counts against this peer only.
    if (by_pin || typed_pin_shape(*pin)) {
      check = check_typed(*a, by_pin, now, warn);
    } else {
      fail(*a, now);
      check = PinCheck::Wrong;
    }
  }
  // Logged after the mutex is released, so a slow log does not hold up other peers.
  if (warn && log_) {
    log_->warn(
        "{} wrong PINs within {} s from the network: typed PINs are refused for the rest of "
        "that time; the remote and audience links keep working",
        limits_.wrong_typed_pins,
        std::chrono::duration_cast<std::chrono::seconds>(limits_.typed_window).count());
  }
  return check;
}

void PinGate::count_refusal(const boost::asio::ip::address& peer) {
  if (!is_local_peer(peer)) return;
  MutexLock lock(mu_);
  const auto now = clock_();
  Attempts* a = entry(PeerKey::of(peer), now);
  // A locked peer gets no further failure, since fail() would move the end of its lock further
  // away.
  if (a == nullptr || locked(*a, now)) return;
  fail(*a, now);
}

std::size_t PinGate::peers() const {
  MutexLock lock(mu_);
  return peers_.size();
}

}  // namespace velto::lan
