#include "byte_range.hpp"

#include <algorithm>
#include <limits>

#include "request_checks.hpp"

namespace velto::lan {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Decimal digits with an optional leading "+"; nullopt when empty, not a number or too large.
std::optional<std::uint64_t> read_u64(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

RangeDecision decide_byte_range(std::optional<std::string_view> header, std::uint64_t length) {
  constexpr std::string_view kUnit = "bytes=";
  RangeDecision whole;
  if (!header || !is_visible_ascii(*header) || !header->starts_with(kUnit)) return whole;
  std::string_view range = header->substr(kUnit.size());
  range = trim(range.substr(0, range.find(',')));
  const std::size_t dash = range.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view first = trim(range.substr(0, dash));
  const std::string_view second = trim(range.substr(dash + 1));

  const std::uint64_t last = length == 0 ? 0 : length - 1;
  std::uint64_t start = 0;
  std::uint64_t end = last;
  if (!first.empty()) {
    start = read_u64(first).value_or(0);
    end = std::min(last, saturating_add(start, kMaxRangeBytes - 1));
    if (!second.empty()) {
      if (auto upto = read_u64(second)) end = std::min(*upto, end);
    }
  } else {
    const std::uint64_t n = std::min(read_u64(second).value_or(0), kMaxRangeBytes);
    start = n > length ? 0 : length - n;
  }
  if (length == 0 || start > last) return {RangeDecision::Kind::Unsatisfiable, 0, 0};
  if (end < start) return whole;
  return {RangeDecision::Kind::Partial, start, end};
}

}  // namespace velto::lan
