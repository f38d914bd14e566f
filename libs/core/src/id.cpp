/*
 * Builds identifiers in the UUIDv7 layout as 36 characters of lowercase hex text. new_id draws ten
 * random bytes, then takes a timestamp and counter from one mutex-guarded context shared by the
 * process. It packs them highest byte first, so plain string comparison orders ids by timestamp,
 * then counter, then random tail. The random bytes come from OpenSSL, else getrandom, else a mixer
 * seeded from the clock.
 */
#include "velto/core/id.hpp"

#include <openssl/rand.h>
#include <sys/random.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "velto/base/mutex.hpp"

namespace velto::core {
namespace {

constexpr std::uint64_t kCounterBits = 42;
constexpr std::uint64_t kCounterMax = (std::uint64_t{1} << kCounterBits) - 1;
// A new millisecond seeds the counter with 41 random bits, leaving at least 2^41
// increments of room before it overflows.
constexpr std::uint64_t kCounterSeedMask = (std::uint64_t{1} << (kCounterBits - 1)) - 1;
constexpr std::uint64_t kMaxTimestamp = (std::uint64_t{1} << 48) - 1;

using RandomBytes = std::array<unsigned char, 10>;

// Last resort when the OS random source fails: SplitMix64 over the clock.
void fallback_random(RandomBytes& out) {
  struct SplitMix {
    Mutex mutex;
    std::uint64_t state GUARDED_BY(mutex) =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  };
  // The static is seeded once, on first use, and its state moves on under the lock, so two calls
  // within one clock tick still start from different states.
  static SplitMix generator;
  MutexLock lock(generator.mutex);
  for (std::size_t i = 0; i < out.size(); i += 8) {
    std::uint64_t z = (generator.state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    for (std::size_t j = 0; j < 8 && i + j < out.size(); ++j)
      out[i + j] = static_cast<unsigned char>(z >> (8 * j));
  }
}

void fill_random(RandomBytes& out) {
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) == 1) return;
  std::size_t got = 0;
  while (got < out.size()) {
    // getrandom may return fewer bytes than asked for, so each pass continues at got; zero or an
    // error ends the loop.
    const ssize_t n = getrandom(out.data() + got, out.size() - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // A partial fill is not kept: the fallback overwrites all ten bytes.
  if (got < out.size()) fallback_random(out);
}

std::uint64_t unix_millis_now() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // A clock before 1970 gives 0; cast to unsigned, it would become huge and be capped at the
  // maximum instead.
  if (ms < 0) return 0;
  return static_cast<std::uint64_t>(ms) > kMaxTimestamp ? kMaxTimestamp
                                                        : static_cast<std::uint64_t>(ms);
}

// The process-wide generator context (RFC 9562, fixed bit-length dedicated counter).
struct Context {
  Mutex mutex;
  std::uint64_t last_ms GUARDED_BY(mutex) = 0;
  std::uint64_t counter GUARDED_BY(mutex) = 0;
  // Tells the first call apart: with last_ms at 0, a clock reading of 0 would otherwise count up
  // from 0 instead of taking the seed.
  bool started GUARDED_BY(mutex) = false;
};

Context& context() {
  static Context ctx;
  return ctx;
}

std::uint64_t read_bits(const unsigned char* p, std::size_t bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

std::string new_id() {
  RandomBytes random{};
  fill_random(random);  // outside the lock: bytes 0-5 may seed the counter, 6-9 are the tail
  const std::uint64_t seed = read_bits(random.data(), 6) & kCounterSeedMask;
  const auto tail = static_cast<std::uint32_t>(read_bits(random.data() + 6, 4));

  std::uint64_t ms = 0;
  std::uint64_t counter = 0;
  {
    Context& ctx = context();
    MutexLock lock(ctx.mutex);
    const std::uint64_t now = unix_millis_now();
    if (!ctx.started || now > ctx.last_ms) {
      ctx.started = true;
      ctx.last_ms = now;
      ctx.counter = seed;
    } else if (ctx.counter < kCounterMax) {
      ++ctx.counter;  // same millisecond, or the clock stepped back: keep the order
    } else {
      // Counter exhausted: borrow the next millisecond.
      if (ctx.last_ms < kMaxTimestamp) ++ctx.last_ms;
      ctx.counter = seed;
    }
    ms = ctx.last_ms;
    counter = ctx.counter;
  }

  std::array<std::uint8_t, 16> b{};
  for (int i = 0; i < 6; ++i) b[i] = static_cast<std::uint8_t>(ms >> (40 - 8 * i));
  const auto counter_high = static_cast<std::uint16_t>(counter >> 30);              // 12 bits
  const auto counter_low = static_cast<std::uint32_t>(counter & ((1u << 30) - 1));  // 30 bits
  // Version 7 fills the upper four bits; counter_high has 12 bits, so its shifted part is at most
  // 0x0f and cannot touch them.
  b[6] = static_cast<std::uint8_t>(0x70 | (counter_high >> 8));
  b[7] = static_cast<std::uint8_t>(counter_high);
  // The top two bits are the variant, binary 10; the 30-bit counter_low leaves at most 0x3f here.
  b[8] = static_cast<std::uint8_t>(0x80 | (counter_low >> 24));
  b[9] = static_cast<std::uint8_t>(counter_low >> 16);
  b[10] = static_cast<std::uint8_t>(counter_low >> 8);
  b[11] = static_cast<std::uint8_t>(counter_low);
  for (int i = 0; i < 4; ++i) b[12 + i] = static_cast<std::uint8_t>(tail >> (24 - 8 * i));

  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    // Hyphens before these bytes give the 8-4-4-4-12 grouping: 32 digits plus 4 hyphens make the
    // 36 reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0x0f]);
  }
  return out;
}

}  // namespace velto::core
