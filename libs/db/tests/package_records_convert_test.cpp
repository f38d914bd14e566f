#include "velto/db/package_records_convert.hpp"

#include <gtest/gtest.h>

namespace velto::db {
namespace {

std::vector<ProgramEntryRow> entries() {
  return {
      ProgramEntryRow{"e1", 0, "s1", std::nullopt, "First", std::nullopt, 4},
      ProgramEntryRow{"e2", 5, "s2", "a2", "Second", "Artist", 2},
      ProgramEntryRow{"e3", 2, "s1", "a1", "First", std::nullopt, 3},
  };
}

TEST(PackageProgramEntries, CarryPositionSongAndArrangementInOrder) {
  const std::vector<PackageProgramEntry> expected{
      {0, "s1", std::nullopt},
      {5, "s2", "a2"},
      {2, "s1", "a1"},
  };
  EXPECT_EQ(to_package_program_entries(entries()), expected);
  EXPECT_TRUE(to_package_program_entries({}).empty());
}

TEST(PackageProgramEntries, SongIdsKeepOrderAndRepeats) {
  EXPECT_EQ(collect_entry_song_ids(entries()), (std::vector<std::string>{"s1", "s2", "s1"}));
  EXPECT_TRUE(collect_entry_song_ids({}).empty());
}

}  // namespace
}  // namespace velto::db
