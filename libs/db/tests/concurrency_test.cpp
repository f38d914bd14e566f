/*
 * Lets six threads write and read one library through copies of a single Database handle, then
 * checks the totals. Each thread creates 15 songs and adds each to a shared program, so 6 * 15 =
 * 90 songs, entries and distinct positions must result. The threads only count failures in an
 * atomic; the totals are asserted after the joins.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "db_test_support.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/songs.hpp"

namespace velto::db {
namespace {

using testing::LibraryTest;

using ConcurrencyTest = LibraryTest;

TEST_F(ConcurrencyTest, CopiesOfTheHandleShareOneSerialisedConnection) {
  auto program = create_program(db_, "w", "Shared");
  ASSERT_TRUE(program.has_value());
  constexpr int kThreads = 6;
  constexpr int kSongsEach = 15;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The handle is captured by copy, one per thread, but the failure counter by reference, so it
    // must outlive the joins.
    threads.emplace_back([db = db_, program_id = program->id, t, &failures] {
      for (int i = 0; i < kSongsEach; ++i) {
        auto song =
            create_song(db, "w", "Song " + std::to_string(t) + "-" + std::to_string(i),
                        std::nullopt, "[Verse]\nline one\nline two\nline three", 2, std::nullopt);
        if (!song) {
          // Without a song there is no id to add, so the round ends here.
          ++failures;
          continue;
        }
        if (!add_program_entry(db, program_id, "w", song->id, std::nullopt)) ++failures;
        if (!search_songs(db, "w", "line")) ++failures;
        if (!program_slide_counts(db, program_id)) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(list_songs(db_, "w")->size(), static_cast<std::size_t>(kThreads * kSongsEach));
  // Concurrent additions never share a position.
  EXPECT_EQ(integer("SELECT count(DISTINCT position) FROM program_entries"), kThreads * kSongsEach);
  auto counts = program_slide_counts(db_, program->id);
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(counts->size(), static_cast<std::size_t>(kThreads * kSongsEach));
}

}  // namespace
}  // namespace velto::db
