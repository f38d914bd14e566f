/*
 * Checks how a list of groups and an order of group indices expand into a flat list of slides,
 * each carrying its group's name and colour, the group's index and its own index within that
 * group.
 */
#include <gtest/gtest.h>

#include <vector>

#include "velto/core/arrangement.hpp"

namespace velto::core {
namespace {

std::vector<ParsedGroup> two_groups() {
  return {
      ParsedGroup{"Verse 1", "#B45309", SlideGroupKind::verse, {"v1", "v2"}},
      ParsedGroup{"Chorus", "#FF5C93", SlideGroupKind::chorus, {"c1"}},
  };
}

TEST(ExpandArrangement, RepeatsGroupsAndSkipsPositionsPastTheEnd) {
  const std::vector<ArrangedSlide> expected = {
      {"v1", "Verse 1", "#B45309", 0, 0},
      {"v2", "Verse 1", "#B45309", 0, 1},
      {"v1", "Verse 1", "#B45309", 0, 0},
      {"v2", "Verse 1", "#B45309", 0, 1},
  };
  // Position 5 is past the two groups and is skipped without ending the expansion, so the second 0
  // still adds its slides.
  EXPECT_EQ(expand_arrangement(two_groups(), {0, 5, 0}), expected);
}

TEST(ExpandArrangement, FollowsTheOrderGiven) {
  const std::vector<ArrangedSlide> expected = {
      {"c1", "Chorus", "#FF5C93", 1, 0},
      {"v1", "Verse 1", "#B45309", 0, 0},
      {"v2", "Verse 1", "#B45309", 0, 1},
      {"c1", "Chorus", "#FF5C93", 1, 0},
  };
  EXPECT_EQ(expand_arrangement(two_groups(), {1, 0, 1}), expected);
}

TEST(ExpandArrangement, EmptyOrderOrNoGroupsGiveNoSlides) {
  EXPECT_TRUE(expand_arrangement(two_groups(), {}).empty());
  EXPECT_TRUE(expand_arrangement({}, {0, 1}).empty());
}

TEST(DefaultGroupOrder, IsTheIdentityOrder) {
  EXPECT_TRUE(default_group_order(0).empty());
  EXPECT_EQ(default_group_order(3), (std::vector<std::size_t>{0, 1, 2}));
  const auto groups = two_groups();
  // Two verse slides and one chorus slide make 3, so the default order visits each group once.
  EXPECT_EQ(expand_arrangement(groups, default_group_order(groups.size())).size(), 3u);
}

}  // namespace
}  // namespace velto::core
