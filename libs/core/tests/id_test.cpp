/*
 * Checks that generated ids have the textual form of a version 7 UUID, carry the current time, and
 * stay unique and ascending, also when several threads create them at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "velto/core/id.hpp"

namespace velto::core {
namespace {

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

TEST(NewId, HasTheHyphenatedLowerCaseVersion7Form) {
  for (int i = 0; i < 1000; ++i) {
    const std::string id = new_id();
    ASSERT_EQ(id.size(), 36u) << id;
    for (std::size_t p = 0; p < id.size(); ++p) {
      if (p == 8 || p == 13 || p == 18 || p == 23) {
        EXPECT_EQ(id[p], '-') << id;
      } else {
        EXPECT_TRUE(is_lower_hex(id[p])) << id;
      }
    }
    EXPECT_EQ(id[14], '7') << id;  // position 15 counting from 1
    // The variant takes the two high bits of this digit as binary 10, which leaves only 8, 9, a
    // and b.
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;  // position 20
  }
}

TEST(NewId, ConsecutiveIdsDifferAndSortInCreationOrder) {
  std::vector<std::string> ids;
  for (int i = 0; i < 20000; ++i) ids.push_back(new_id());
  for (std::size_t i = 1; i < ids.size(); ++i) {
    // Fixed-width lower-case hex sorts as text in numeric order. Ids that share a millisecond must
    // get their order from the digits after the timestamp.
    ASSERT_LT(ids[i - 1], ids[i]) << "at " << i;
  }
}

TEST(NewId, TimestampIsTheCurrentUnixTimeInMilliseconds) {
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const std::string id = new_id();
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  // The first 48 bits hold the time: eight hex digits, a hyphen at index 8 that is left out, then
  // four more.
  const long long ms = std::stoll(id.substr(0, 8) + id.substr(9, 4), nullptr, 16);
  EXPECT_GE(ms, before);
  EXPECT_LE(ms, after + 1);  // a counter overflow may borrow the next millisecond
}

TEST(NewId, IdsMadeOnSeveralThreadsAtOnceAreDistinctAndOrderedPerThread) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 5000;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index t is copied because the loop changes it. Each thread fills only its own inner
    // vector and the outer one never grows, so no lock is needed.
    threads.emplace_back([&made, t] {
      made[t].reserve(kPerThread);
      for (int i = 0; i < kPerThread; ++i) made[t].push_back(new_id());
    });
  }
  for (auto& th : threads) th.join();

  std::set<std::string> all;
  for (const auto& ids : made) {
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // is_sorted accepts equal neighbours, so this check is what rules out duplicates within a
    // thread.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    all.insert(ids.begin(), ids.end());
  }
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

}  // namespace
}  // namespace velto::core
