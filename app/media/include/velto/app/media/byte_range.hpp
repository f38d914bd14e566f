// The byte range a Range header asks of a file, as media are served to the web views: one range
// of at most 4 MiB ("bytes=first-last", "bytes=first-", "bytes=-suffix"), further ranges and
// other units ignored, unreadable numbers read as 0 or left out. The header is read by
// velto/base/byte_range.hpp; what the web views get for it is decided here.
//
// Thread-safety: pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "velto/base/byte_range.hpp"

namespace velto::app {

// The bytes to send: positions `start` to `end`, both inclusive.
struct ByteRange {
  bool partial = false;  // a "bytes=" value was taken: the answer is 206, not 200
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The range `header` asks of a file of `length` bytes:
// - no header, a value holding a byte other than tab outside printable ASCII, or a value not
//   beginning with "bytes=" (exactly): the whole file, not partial;
// - otherwise the text after "bytes=" up to the first ",", trimmed, is read (partial):
//   without "-" the whole file; "first-[last]": first (0 when unreadable) to the smallest of
//   the last byte, first + 4,194,303 and last when readable; "-n": the last n bytes, n at most
//   4,194,304 (0 when empty or unreadable).
// The whole file of an empty file is start 0, end 0: see range_satisfiable.
ByteRange parse_byte_range(std::optional<std::string_view> header, std::uint64_t length);

// True when `range` can be answered from a file of `length` bytes: start below the length and
// end not below start. Never true for an empty file.
bool range_satisfiable(const ByteRange& range, std::uint64_t length);

}  // namespace velto::app
