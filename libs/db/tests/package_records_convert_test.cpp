/*
 * Checks the conversions that turn database rows into package records. Program entries keep their
 * order, position, song and arrangement and lose the rest, while stage themes lose their two
 * trailing numbers. The theme conversion also adds to a set owned by the caller, which gathers the
 * media references met across several calls.
 */
#include "velto/db/package_records_convert.hpp"

#include <gtest/gtest.h>

namespace velto::db {
namespace {

std::vector<ProgramEntryRow> entries() {
  // Positions run 0, 5, 2 and s1 appears twice, so a conversion that sorted, renumbered or removed
  // repeats would fail the comparisons below.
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

// Font, dim, blur and fit all differ from the defaults, so a conversion that dropped one and fell
// back would not compare equal.
StageThemeRow theme(std::string id, core::BackgroundKind kind, std::string ref) {
  core::SlideTextStyle style;
  style.fontId = "serif";
  return StageThemeRow{std::move(id),
                       "Theme " + ref,
                       core::SongBackground{kind, ref, 10, 2, core::BackgroundFit::contain},
                       style,
                       111,
                       222};
}

TEST(PackageStageTheme, CarriesTheLookUnchangedWithoutTimes) {
  std::set<std::string> media;
  const StageThemeRow row = theme("t1", core::BackgroundKind::media, "m1");
  const ExportedStageTheme exported = to_exported_stage_theme(row, media);
  EXPECT_EQ(exported, (ExportedStageTheme{"t1", "Theme m1", row.background, row.text_style}));
  EXPECT_EQ(media, (std::set<std::string>{"m1"}));
}

// The set starts with m0 to show that earlier contents survive. The repeated m1 lands once; the
// empty media reference and the preset and color references add nothing.
TEST(PackageStageTheme, MediaBackgroundsAddTheirReferenceOnce) {
  std::set<std::string> media{"m0"};
  to_exported_stage_theme(theme("t1", core::BackgroundKind::media, "m1"), media);
  to_exported_stage_theme(theme("t2", core::BackgroundKind::media, "m1"), media);
  to_exported_stage_theme(theme("t3", core::BackgroundKind::media, ""), media);
  to_exported_stage_theme(theme("t4", core::BackgroundKind::preset, "void"), media);
  to_exported_stage_theme(theme("t5", core::BackgroundKind::color, "#112233"), media);
  EXPECT_EQ(media, (std::set<std::string>{"m0", "m1"}));
}

}  // namespace
}  // namespace velto::db
