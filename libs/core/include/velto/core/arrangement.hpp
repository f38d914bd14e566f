// Arrangement expansion: an arrangement is an ordered list of group positions
// (repeats allowed) that says in which order a song's groups are sung; expanding
// it gives the flat order of the slides shown.
//
// Thread-safety: pure functions over plain values.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "velto/core/lyrics.hpp"

namespace velto::core {

// One slide in the order of an arrangement.
struct ArrangedSlide {
  std::string text;
  std::string group_name;
  std::string group_color;
  std::size_t group_index = 0;  // position of the group in the song's group list
  std::size_t slide_index = 0;  // position of the slide within its group, from 0

  friend bool operator==(const ArrangedSlide&, const ArrangedSlide&) = default;
};

// The slides of each group named by `order`, in order; a group named twice
// contributes its slides twice, and a position past the last group is skipped.
std::vector<ArrangedSlide> expand_arrangement(const std::vector<ParsedGroup>& groups,
                                              const std::vector<std::size_t>& order);

// The identity order 0, 1, ..., count - 1 (empty for 0): a song's default arrangement.
std::vector<std::size_t> default_group_order(std::size_t count);

}  // namespace velto::core
