// Which part of a file a Range header of a "/lan-media/" request asks for. The header is read by
// velto/base/byte_range.hpp; what the LAN server answers for it is decided here.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "velto/base/byte_range.hpp"

namespace velto::lan {

struct RangeDecision {
  enum class Kind { Whole, Partial, Unsatisfiable };
  Kind kind = Kind::Whole;
  std::uint64_t start = 0;  // Partial: first and last byte, inclusive
  std::uint64_t end = 0;
};

// For a file of `length` bytes and the request's Range header (if any):
//  - no header, a value with bytes outside visible ASCII and tab, one that does not begin with
//    "bytes=" (exactly), or has no "-" in its first range: the whole file;
//  - only the first range counts; an unreadable number reads as 0 (start) or is ignored (end);
//  - "a-b" serves a..min(b, a + 4 MiB - 1, last); "-n" the last min(n, 4 MiB) bytes;
//  - a start beyond the last byte, or any range of an empty file: Unsatisfiable;
//  - an end before the start ("bytes=100-50"): not a valid range, the whole file.
RangeDecision decide_byte_range(std::optional<std::string_view> header, std::uint64_t length);

}  // namespace velto::lan
