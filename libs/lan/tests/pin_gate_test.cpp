/*
 * Exercises PIN and link key generation, the test for local addresses, and the gate that counts
 * failed attempts per peer and for typed PINs together. Randomness and time are injected: the
 * generators take a callable that fills a byte span, and the gate reads `now_` through a lambda,
 * so a test moves time by adding to that field. In the fixture `gate()` has to run before
 * `check()` or `wrong()`, because both go through `gate_`; the derived fixture builds its gate in
 * the constructor instead. A failed attempt is answered for what it was, and the lock it causes
 * shows from the next attempt on.
 */
#include "velto/lan/pin_gate.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "log_capture.hpp"

namespace velto::lan {
namespace {

namespace ip = boost::asio::ip;
using std::chrono::seconds;
using Time = std::chrono::steady_clock::time_point;

// `make_address` throws on text that is no address, so a mistyped literal ends the test with an
// exception instead of testing another peer.
ip::address addr(const char* text) { return ip::make_address(text); }

// A random source that hands out the given 32-bit words (little-endian), then fails.
RandomSource words(std::deque<std::uint32_t> values) {
  // The lambda owns its copy of the queue and is `mutable` because it pops from it, so two calls
  // of `words()` never share their remaining draws.
  return [values](std::span<std::uint8_t> out) mutable {
    // Only requests for exactly four bytes are served, so a generator that asked for another width
    // would get an error. An exhausted queue fails too, which exposes a generator that draws more
    // often than the case lists.
    if (values.empty() || out.size() != 4) return false;
    std::uint32_t v = values.front();
    values.pop_front();
    // The lowest byte goes first: 123456 is 0x0001E240 and is handed out as 40 E2 01 00.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return true;
  };
}

TEST(SessionPin, IsSixDigitsWithLeadingZeros) {
  struct Case {
    std::deque<std::uint32_t> draws;
    std::string pin;
  };
  // The expected PIN is the first accepted word modulo 1,000,000, padded to six digits, so
  // 1,000,000 gives 000000 and 4,293,999,999 gives 999999. The limit of 4,294,000,000 is the
  // largest multiple of a million that fits below 2^32. In the last case two words are rejected
  // and the third is used.
  const std::vector<Case> cases = {
      {{42}, "000042"},
      {{0}, "000000"},
      {{999'999}, "999999"},
      {{1'000'000}, "000000"},
      {{4'293'999'999u}, "999999"},  // the last value below the unbiased limit
      // Draws at or above 4,294,000,000 would favour the PINs 000000..967295: redrawn.
      {{4'294'000'000u, 0xFFFFFFFFu, 123'456}, "123456"},
  };
  for (const Case& c : cases) {
    auto pin = generate_session_pin(words(c.draws));
    // Dereferencing a result that holds an error is undefined, so the test has to stop here and
    // not merely note the failure.
    ASSERT_TRUE(pin.has_value()) << c.pin;
    EXPECT_EQ(*pin, c.pin);
  }
}

TEST(SessionPin, AFailingSourceIsAnErrorNotAWeakPin) {
  auto failed = generate_session_pin([](std::span<std::uint8_t>) { return false; });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "secure random source failed");
  // A source stuck on one biased value never yields a PIN either.
  auto stuck = generate_session_pin([](std::span<std::uint8_t> out) {
    // Each draw becomes 0xFFFFFFFF, which is above the limit and is rejected every time. The
    // generator therefore has to give up after a finite number of redraws; an endless retry would
    // hang this test.
    std::memset(out.data(), 0xFF, out.size());
    return true;
  });
  EXPECT_FALSE(stuck.has_value());
}

TEST(SessionPin, TheSystemSourceDrawsDifferentPins) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    auto pin = generate_session_pin();
    ASSERT_TRUE(pin.has_value());
    ASSERT_EQ(pin->size(), 6u);
    ASSERT_EQ(pin->find_first_not_of("0123456789"), std::string::npos) << *pin;
    seen.insert(*pin);
  }
  // Twenty draws from a million values form 190 pairs, so even one repeat has a chance of about
  // 0.02 percent. The bound still accepts up to four repeats, which keeps chance from failing the
  // test.
  EXPECT_GT(seen.size(), 15u);
}

TEST(LinkKey, Holds128RandomBitsInTwentyTwoUrlSafeCharacters) {
  auto zeros = generate_link_key([](std::span<std::uint8_t> out) {
    std::memset(out.data(), 0, out.size());
    return true;
  });
  ASSERT_TRUE(zeros.has_value());
  EXPECT_EQ(*zeros, "AAAAAAAAAAAAAAAAAAAAAA");
  auto ones = generate_link_key([](std::span<std::uint8_t> out) {
    std::memset(out.data(), 0xFF, out.size());
    return true;
  });
  ASSERT_TRUE(ones.has_value());
  // Of the 128 bits, 126 fill 21 characters of six bits each, all of value 63, which is `_`. The
  // remaining bits 11 are followed by four zero bits, giving 110000 = 48, which is `w`. No `=`
  // padding is added.
  EXPECT_EQ(*ones, "_____________________w") << "the last character holds two bits";
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    auto key = generate_link_key();
    ASSERT_TRUE(key.has_value());
    ASSERT_EQ(key->size(), 22u);
    ASSERT_EQ(
        key->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos)
        << *key;
    seen.insert(*key);
  }
  // Unlike the PIN test this one demands no repeat at all, since a collision among twenty 128-bit
  // values is practically impossible.
  EXPECT_EQ(seen.size(), 20u);
  auto failed = generate_link_key([](std::span<std::uint8_t>) { return false; });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "secure random source failed");
}

TEST(LocalPeer, PrivateLinkLocalAndLoopbackOnly) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"10.0.0.1", true},         {"172.16.0.1", true},
      {"172.31.255.254", true},   {"192.168.1.20", true},
      {"127.0.0.1", true},        {"127.9.9.9", true},
      {"169.254.1.1", true},      {"::1", true},
      {"172.32.0.1", false},      {"172.15.255.255", false},
      {"192.169.1.1", false},     {"203.0.113.7", false},
      {"100.64.0.1", false},      {"0.0.0.0", false},
      {"fe80::1", false},         {"fd00::1", false},
      {"::ffff:10.0.0.1", false}, {"::ffff:127.0.0.1", false},
  };
  for (const auto& [text, local] : cases) EXPECT_EQ(is_local_peer(addr(text)), local) << text;
}

// Both keys have 22 characters, the length of a generated link key. They can never be taken for a
// typed six-digit PIN, which the gate counts differently.
constexpr const char* kRemoteKey = "r3moteKey_r3moteKey_r3";
constexpr const char* kAudienceKey = "audienceKey-audienceKe";

// Holds one gate and the clock it reads, so that a test can present PINs from any address at a
// chosen moment.
class PinGateTest : public ::testing::Test {
 protected:
  // Each call replaces the gate and with it all counts and locks, and a reference from an earlier
  // call then dangles. The clock lambda captures `this` and reads `now_` anew at each call, so
  // later changes of the field reach the gate.
  PinGate& gate(PinGateLimits limits = {}) {
    gate_ = std::make_unique<PinGate>(PinGateKeys{"123456", kRemoteKey, kAudienceKey}, limits,
                                      [this] { return now_; });
    return *gate_;
  }
  // `nullopt` stands for a request without a PIN and differs from an empty string, which is a PIN
  // that was presented and is wrong.
  PinCheck check(const char* peer, std::optional<std::string_view> pin) {
    return gate_->check_pin(addr(peer), pin);
  }
  void wrong(const char* peer, int times) {
    // The assertion also proves that no lock set in earlier: an attempt on a locked peer would be
    // answered `Locked`. A failed `ASSERT_EQ` leaves only this helper, and it requires a function
    // that returns void.
    for (int i = 0; i < times; ++i) ASSERT_EQ(check(peer, "000000"), PinCheck::Wrong) << i;
  }
  // Starting an hour after the clock's zero puts a default-constructed time point far outside the
  // 120 s window and the 60 s lock.
  Time now_ = Time{} + std::chrono::hours(1);
  std::unique_ptr<PinGate> gate_;
};

TEST_F(PinGateTest, PresentedPinMustMatchByteForByte) {
  gate();
  // The comparison neither trims nor accepts a prefix: a space at either end, a digit too few or
  // one too many are all `Wrong`. Only the absence of a PIN is `Missing`.
  const std::vector<std::pair<std::optional<std::string_view>, PinCheck>> cases = {
      {"123456", PinCheck::Allowed},
      {std::nullopt, PinCheck::Missing},
      {"", PinCheck::Wrong},
      {"12345", PinCheck::Wrong},
      {"1234567", PinCheck::Wrong},
      {"123456 ", PinCheck::Wrong},
      {" 123456", PinCheck::Wrong},
      {"123457", PinCheck::Wrong},
      {"\xef\xbc\x91\xef\xbc\x92\xef\xbc\x93\xef\xbc\x94\xef\xbc\x95\xef\xbc\x96", PinCheck::Wrong},
  };
  // A different peer per case, so that no lock-out interferes.
  int i = 1;
  for (const auto& [pin, expected] : cases) {
    std::string peer = "10.0.0." + std::to_string(i++);
    EXPECT_EQ(gate_->check_pin(addr(peer.c_str()), pin), expected) << pin.value_or("<none>");
  }
}

TEST_F(PinGateTest, SevenFailuresThenTheRightPinStartsTheCountAgain) {
  gate();
  wrong("192.168.1.20", 7);
  EXPECT_EQ(check("192.168.1.20", "123456"), PinCheck::Allowed);
  // If the accepted PIN had not cleared the count, the first failure here would be the eighth and
  // the second would already be answered `Locked`.
  wrong("192.168.1.20", 7);
  EXPECT_EQ(check("192.168.1.20", "123456"), PinCheck::Allowed);
}

TEST_F(PinGateTest, EighthFailureLocksForSixtySecondsWhateverIsPresented) {
  gate();
  wrong("192.168.1.20", 8);  // all eight answered as failures
  // The lock covers second 59 and has ended at second 60. The two refused attempts made in between
  // do not prolong it, or the peer would still be locked one second later.
  now_ += seconds(59);
  EXPECT_EQ(check("192.168.1.20", "123456"), PinCheck::Locked);
  EXPECT_EQ(check("192.168.1.20", std::nullopt), PinCheck::Locked);
  EXPECT_EQ(check("192.168.1.21", "123456"), PinCheck::Allowed) << "other peers are not locked";
  now_ += seconds(1);
  // Judged afresh: seven more failures do not lock again.
  wrong("192.168.1.20", 7);
  EXPECT_EQ(check("192.168.1.20", "123456"), PinCheck::Allowed);
}

TEST_F(PinGateTest, TheWindowIsFixedAndEndsAfterMoreThan120Seconds) {
  gate();
  wrong("10.1.1.1", 7);
  // One second past the window, the next failure opens a new window with a count of 1 instead of
  // becoming the eighth.
  now_ += seconds(121);
  wrong("10.1.1.1", 1);
  EXPECT_EQ(check("10.1.1.1", "123456"), PinCheck::Allowed) << "the count was 1, not 8";

  wrong("10.1.1.2", 7);
  now_ += seconds(120);  // exactly 120 s is still inside the window
  wrong("10.1.1.2", 1);
  EXPECT_EQ(check("10.1.1.2", "123456"), PinCheck::Locked);
}

TEST_F(PinGateTest, MissingPinsCountAsFailures) {
  gate();
  // The eighth request is still answered `Missing`, although it is the one that sets the lock.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(check("10.0.0.9", std::nullopt), PinCheck::Missing);
  EXPECT_EQ(check("10.0.0.9", "123456"), PinCheck::Locked);
}

TEST_F(PinGateTest, AllOfLoopbackIsOnePeer) {
  gate();
  wrong("127.0.0.1", 4);
  wrong("127.0.0.2", 2);
  wrong("127.200.1.1", 2);
  EXPECT_EQ(check("127.0.0.1", "123456"), PinCheck::Locked);
  EXPECT_EQ(check("127.99.0.1", "123456"), PinCheck::Locked);
  EXPECT_EQ(check("::1", "123456"), PinCheck::Allowed) << "IPv6 loopback is a peer of its own";
}

TEST_F(PinGateTest, NonLocalPeersLeaveNoEntry) {
  gate();
  // Locality is judged before the PIN, so even the right one gets `NotLocal`, and no table entry
  // is spent on such a peer.
  EXPECT_EQ(check("203.0.113.7", "123456"), PinCheck::NotLocal);
  EXPECT_EQ(check("172.32.0.1", "123456"), PinCheck::NotLocal);
  EXPECT_EQ(check("::ffff:192.168.1.1", "123456"), PinCheck::NotLocal);
  EXPECT_EQ(gate_->peers(), 0u);
}

// Old screens that still knock with the link key of a server started before cost each of their
// own addresses and nobody else (typed PINs are another matter: TypedPinsTest).
TEST_F(PinGateTest, WrongKeysFromManyAddressesNeverLockAnotherPeer) {
  gate();
  // The addresses take turns, so each reaches its eighth failure only in the last round, and all
  // 128 attempts are still answered `Wrong`. The text sent is not six digits, so it stays out of
  // the common count of typed PINs, whose limit of 60 would otherwise be exceeded.
  for (int i = 0; i < 16 * 8; ++i) {
    std::string peer = "10.9.0." + std::to_string(i % 16 + 1);
    ASSERT_EQ(gate_->check_pin(addr(peer.c_str()), "oldAudienceKey-oldAudi"), PinCheck::Wrong) << i;
  }
  EXPECT_EQ(check("10.9.0.1", "123456"), PinCheck::Locked) << "each sprayer is locked itself";
  EXPECT_EQ(check("10.8.0.2", "123456"), PinCheck::Allowed) << "a new phone joins at once";
  EXPECT_EQ(check("10.8.0.3", kRemoteKey), PinCheck::Allowed);
}

// Whoever holds the shared audience link could otherwise guess on without end: seven wrong PINs,
// the audience key, seven more...
TEST_F(PinGateTest, OnlyThePinAndTheRemoteKeyStartTheCountAgain) {
  gate();
  wrong("10.2.0.1", 7);
  // The audience key is accepted but leaves the seven failures standing, so the single wrong PIN
  // that follows is the eighth.
  EXPECT_EQ(check("10.2.0.1", kAudienceKey), PinCheck::Watching);
  wrong("10.2.0.1", 1);
  EXPECT_EQ(check("10.2.0.1", kAudienceKey), PinCheck::Locked) << "the eighth failure locked";

  wrong("10.2.0.2", 7);
  EXPECT_EQ(check("10.2.0.2", kRemoteKey), PinCheck::Allowed);
  wrong("10.2.0.2", 7);
  EXPECT_EQ(check("10.2.0.2", "123456"), PinCheck::Allowed);
}

// Adds a log to the gate and a way to send wrong PINs from ever new addresses. Tests here must not
// call `gate()`, which would replace the gate by one without that log.
class TypedPinsTest : public PinGateTest {
 protected:
  TypedPinsTest() {
    gate_ = std::make_unique<PinGate>(keys(), PinGateLimits{}, clock(), log_.shared());
  }
  static PinGateKeys keys() { return PinGateKeys{"123456", kRemoteKey, kAudienceKey}; }
  PinGate::Clock clock() {
    return [this] { return now_; };
  }
  // `count` wrong typed PINs, each from an address of its own.
  void spray(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string peer =
          "10.3." + std::to_string(next_ / 250) + "." + std::to_string(next_ % 250 + 1);
      ++next_;
      ASSERT_EQ(gate_->check_pin(addr(peer.c_str()), "000000"), PinCheck::Wrong) << i;
    }
  }
  std::size_t warnings() {
    // Counts the word "warning" in the whole captured text, so it would also count a message that
    // used the word in its own wording.
    const std::string text = log_.text();
    std::size_t n = 0;
    for (auto at = text.find("warning"); at != std::string::npos; at = text.find("warning", at + 1))
      ++n;
    return n;
  }
  int next_ = 0;
  velto::lan::testing::LogCapture log_{"velto_lan::server"};
};

// 60 wrong typed PINs a minute from all addresses together; then every typed PIN waits for the
// next minute, while the two keys, which nobody can guess, pass.
TEST_F(TypedPinsTest, WrongOnesFromAllAddressesAreCountedTogether) {
  spray(60);
  EXPECT_EQ(check("10.4.0.1", "123456"), PinCheck::Locked) << "not compared";
  EXPECT_EQ(check("10.4.0.2", "000001"), PinCheck::Locked);
  EXPECT_EQ(check("10.4.0.3", kRemoteKey), PinCheck::Allowed);
  EXPECT_EQ(check("10.4.0.4", kAudienceKey), PinCheck::Watching);
  // What cannot be the PIN is judged as before, and does not count among the typed ones.
  EXPECT_EQ(check("10.4.0.5", "12345"), PinCheck::Wrong);
  // Six characters that are not all digits do not count as a typed PIN, so this is compared and
  // found `Wrong` while typed PINs are being refused.
  EXPECT_EQ(check("10.4.0.5", "abcdef"), PinCheck::Wrong);
  EXPECT_EQ(check("10.4.0.5", std::nullopt), PinCheck::Missing);
  now_ += seconds(59);
  EXPECT_EQ(check("10.4.0.1", "123456"), PinCheck::Locked);
  now_ += seconds(1);
  EXPECT_EQ(check("10.4.0.1", "123456"), PinCheck::Allowed) << "a new minute";
  // All sixty have to be answered `Wrong` again, which shows that the correct PIN accepted just
  // before took no place in the new count.
  spray(60);
  EXPECT_EQ(check("10.4.0.6", "123456"), PinCheck::Locked);
}

TEST_F(TypedPinsTest, TheRefusalIsLoggedOnceWithoutAnyKey) {
  for (int minute = 0; minute < 3; ++minute) {
    spray(60);
    // Three minutes with five refusals each make fifteen refusals, yet they belong to one spell of
    // guessing and produce a single warning.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(check("10.4.0.1", "123456"), PinCheck::Locked);
    now_ += seconds(60);
  }
  EXPECT_EQ(warnings(), 1u) << "one warning while the guessing goes on: " << log_.text();
  EXPECT_NE(log_.text().find("60 wrong PINs within 60 s"), std::string::npos) << log_.text();
  for (const char* secret : {"123456", kRemoteKey, kAudienceKey, "000000"}) {
    EXPECT_EQ(log_.text().find(secret), std::string::npos) << log_.text();
  }
  EXPECT_EQ(check("10.4.0.1", "123456"), PinCheck::Allowed) << "a minute without refusals";
  // After a full minute in which nothing was refused, the next refusal starts a new spell and is
  // logged again.
  now_ += seconds(60);
  spray(60);
  EXPECT_EQ(check("10.4.0.1", "123456"), PinCheck::Locked);
  EXPECT_EQ(warnings(), 2u) << "guessing that starts again is logged again";
}

TEST_F(PinGateTest, TheRemoteKeyOpensLikeThePinAndTheAudienceKeyOnlyWatches) {
  gate();
  const std::vector<std::pair<std::string, PinCheck>> cases = {
      {"123456", PinCheck::Allowed},
      {kRemoteKey, PinCheck::Allowed},
      {kAudienceKey, PinCheck::Watching},
      {std::string(kRemoteKey) + " ", PinCheck::Wrong},
      {std::string(kAudienceKey).substr(1), PinCheck::Wrong},
  };
  int i = 1;
  for (const auto& [key, expected] : cases) {
    std::string peer = "10.0.0." + std::to_string(i++);
    EXPECT_EQ(gate_->check_pin(addr(peer.c_str()), key), expected) << key;
  }
  // A gate started without link keys admits no empty key in their place.
  gate_ = std::make_unique<PinGate>(PinGateKeys{"123456", "", ""}, PinGateLimits{},
                                    [this] { return now_; });
  EXPECT_EQ(check("10.0.1.1", ""), PinCheck::Wrong);
  EXPECT_EQ(check("10.0.1.2", kRemoteKey), PinCheck::Wrong);
}

TEST_F(PinGateTest, RefusalsCountLikeWrongPins) {
  gate();
  // Seven refusals and one wrong PIN add up to eight, so both kinds of failure feed the same count
  // per peer.
  for (int i = 0; i < 7; ++i) gate_->count_refusal(addr("192.168.1.30"));
  EXPECT_EQ(check("192.168.1.30", "000000"), PinCheck::Wrong) << "the eighth failure";
  EXPECT_EQ(check("192.168.1.30", "123456"), PinCheck::Locked);
  now_ += seconds(60);
  EXPECT_EQ(check("192.168.1.30", "123456"), PinCheck::Allowed);
  gate_->count_refusal(addr("203.0.113.7"));
  EXPECT_EQ(gate_->peers(), 1u) << "non-local peers are not counted";
}

TEST_F(PinGateTest, MissingPinsFromManyAddressesDoNotLockTheGate) {
  gate();
  // Two hundred missing PINs are far more than the sixty wrong typed ones that close the gate to
  // typed PINs. A request without a PIN is no guess and counts only against its own address.
  for (int i = 1; i <= 200; ++i) {
    std::string peer = "192.168.5." + std::to_string(i);
    ASSERT_EQ(gate_->check_pin(addr(peer.c_str()), std::nullopt), PinCheck::Missing);
  }
  EXPECT_EQ(check("192.168.6.1", "123456"), PinCheck::Allowed);
}

TEST_F(PinGateTest, TheAttemptTableIsBounded) {
  PinGateLimits limits;
  limits.max_peers = 3;
  gate(limits);
  // A peer that was let in occupies an entry just like the two that fail after it, so three peers
  // fill the table. The fourth is answered `Locked` despite its correct PIN and gets no entry.
  ASSERT_EQ(check("10.0.0.1", "123456"), PinCheck::Allowed);
  ASSERT_EQ(check("10.0.0.2", std::nullopt), PinCheck::Missing);
  ASSERT_EQ(check("10.0.0.3", std::nullopt), PinCheck::Missing);
  EXPECT_EQ(check("10.0.0.4", "123456"), PinCheck::Locked) << "no room for a fourth peer";
  EXPECT_EQ(gate_->peers(), 3u);
  now_ += seconds(121);  // the two failing peers have nothing left to remember
  EXPECT_EQ(check("10.0.0.4", "123456"), PinCheck::Allowed);
  EXPECT_EQ(check("10.0.0.1", "123456"), PinCheck::Allowed) << "peers let in are kept";
  EXPECT_LE(gate_->peers(), 3u);
}

}  // namespace
}  // namespace velto::lan
