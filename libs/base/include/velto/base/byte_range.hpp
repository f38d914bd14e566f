// What the Range header of a request for a file asks for: the one reading that the media scheme of
// the web views and the LAN server's media route share. What each answers for it (206 or 200,
// when 416) stays with each.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velto {

// One ranged answer carries at most this many bytes; players fetch long videos piece by piece.
inline constexpr std::uint64_t kMaxRangeBytes = 4'194'304;

struct RangeAsk {
  enum class Form {
    kNone,    // no header, a byte outside visible ASCII and tab, or not "bytes=" (exactly)
    kNoDash,  // a "bytes=" value whose first range has no "-"
    kBounds,  // "first-[last]" or "-suffix": `start` and `end` below
  };
  Form form = Form::kNone;
  // kBounds: the first and last byte asked for, inclusive (end may be below start, and start
  // beyond the file). Otherwise 0 and the file's last byte.
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  friend bool operator==(const RangeAsk&, const RangeAsk&) = default;
};

// The range `header` asks of a file of `length` bytes. Only the text after "bytes=" up to the
// first "," counts, trimmed of spaces and tabs, and each side of its "-" likewise:
//  - "first-[last]": first (0 when unreadable) to the smallest of the last byte, first + 4 MiB - 1
//    (saturating) and last when readable;
//  - "-n": the last n bytes, n at most 4 MiB (0 when empty or unreadable): start = length - n,
//    or 0 when n is beyond the length; end = the last byte.
// The last byte of an empty file reads as 0.
RangeAsk read_range_header(std::optional<std::string_view> header, std::uint64_t length);

// An unsigned 64-bit decimal: one or more digits, optionally after one "+", nothing else, no
// overflow.
std::optional<std::uint64_t> parse_range_number(std::string_view text);

}  // namespace velto
