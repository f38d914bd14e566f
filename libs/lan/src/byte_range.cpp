/*
 * Turns the bounds read from a Range header into a whole, partial or unsatisfiable answer.
 */
#include "byte_range.hpp"

namespace velto::lan {

RangeDecision decide_byte_range(std::optional<std::string_view> header, std::uint64_t length) {
  const RangeAsk ask = read_range_header(header, length);
  RangeDecision whole;
  if (ask.form != RangeAsk::Form::kBounds) return whole;
  // Zero is tested first because length - 1 would wrap around.
  if (length == 0 || ask.start > length - 1) return {RangeDecision::Kind::Unsatisfiable, 0, 0};
  if (ask.end < ask.start) return whole;
  return {RangeDecision::Kind::Partial, ask.start, ask.end};
}

}  // namespace velto::lan
