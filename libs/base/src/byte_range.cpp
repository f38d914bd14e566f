/*
 * Turns the text of a byte-range request header and a body length into a first and last position,
 * both inclusive. Only the first range before a comma is read, and malformed numbers fall back to
 * defaults instead of failing. The result can have its start past its end, so callers must compare
 * the two before using them as a span.
 */
#include "velto/base/byte_range.hpp"

#include <algorithm>
#include <limits>

namespace velto {
namespace {

std::string_view trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool visible_text(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 0x20 && b <= 0x7E);
  });
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

std::optional<std::uint64_t> parse_range_number(std::string_view text) {
  // Only one plus is dropped, so "++5" still fails on its second sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, because unsigned overflow would wrap silently. For
    // 18446744073709551616 the last digit 6 gives a limit of 1844674407370955160, one below the
    // value so far.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

RangeAsk read_range_header(std::optional<std::string_view> header, std::uint64_t length) {
  const std::uint64_t last = length == 0 ? 0 : length - 1;
  constexpr std::string_view kUnit = "bytes=";
  if (!header || !visible_text(*header) || !header->starts_with(kUnit)) {
    return RangeAsk{RangeAsk::Form::kNone, 0, last};
  }
  std::string_view range = header->substr(kUnit.size());
  range = trim(range.substr(0, range.find(',')));
  const std::size_t dash = range.find('-');
  if (dash == std::string_view::npos) return RangeAsk{RangeAsk::Form::kNoDash, 0, last};
  const std::string_view first = trim(range.substr(0, dash));
  const std::string_view second = trim(range.substr(dash + 1));
  if (!first.empty()) {
    const std::uint64_t start = parse_range_number(first).value_or(0);
    std::uint64_t end = std::min(last, saturating_add(start, kMaxRangeBytes - 1));
    if (!second.empty()) {
      if (auto asked = parse_range_number(second)) end = std::min(end, *asked);
    }
    return RangeAsk{RangeAsk::Form::kBounds, start, end};
  }
  const std::uint64_t n = std::min(parse_range_number(second).value_or(0), kMaxRangeBytes);
  // A suffix counts back from the end: 500 of 1000 gives 500 to 999, while 0 gives the empty 1000
  // to 999.
  return RangeAsk{RangeAsk::Form::kBounds, n > length ? 0 : length - n, last};
}

}  // namespace velto
