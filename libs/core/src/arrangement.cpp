/*
 * Turns a play order, given as positions in the group list, into a flat list of slides; a group
 * named twice in the order contributes its slides twice.
 */
#include "velto/core/arrangement.hpp"

namespace velto::core {

std::vector<ArrangedSlide> expand_arrangement(const std::vector<ParsedGroup>& groups,
                                              const std::vector<std::size_t>& order) {
  std::vector<ArrangedSlide> out;
  for (const std::size_t p : order) {
    // A position past the last group is skipped, and the rest of the order still counts.
    if (p >= groups.size()) continue;
    const ParsedGroup& group = groups[p];
    for (std::size_t i = 0; i < group.slides.size(); ++i) {
      out.push_back(ArrangedSlide{group.slides[i], group.name, group.color, p, i});
    }
  }
  return out;
}

std::vector<std::size_t> default_group_order(std::size_t count) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  return order;
}

}  // namespace velto::core
