// JsonError: the one error type of the JSON codec, and the builders of the
// record messages ("missing field `x`", "invalid type: null, expected u8", ...).
//
// Errors found while reading text carry the line (from 1) and the column (bytes
// read so far on that line) at which reading stopped; errors found while
// reading a parsed Value carry no position (line 0).
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "velto/base/result.hpp"

namespace velto::json {

struct JsonError {
  std::string message;
  std::size_t line = 0;  // 0: no position (tree mode)
  std::size_t column = 0;

  bool has_position() const { return line != 0; }
  // "{message} at line L column C", or the bare message without a position.
  std::string to_string() const;

  friend bool operator==(const JsonError&, const JsonError&) = default;
};

template <class T>
using JsonResult = Result<T, JsonError>;

// Descriptions of a value found in the input, as used inside messages.
namespace found {
inline constexpr std::string_view kNull = "null";
inline constexpr std::string_view kSequence = "sequence";
inline constexpr std::string_view kMap = "map";
std::string boolean(bool value);             // boolean `true`
std::string integer(std::uint64_t value);    // integer `5`
std::string integer(std::int64_t value);     // integer `-5`
std::string floating(double value);          // floating point `12.0`
std::string string(std::string_view value);  // string "text"
}  // namespace found

// Message texts.
namespace message {
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view field);
std::string duplicate_field(std::string_view field);
// "unknown field `k`, expected one of `a`, `b`" ("expected `a`", "expected `a` or `b`",
// "there are no fields").
std::string unknown_field(std::string_view field, std::span<const std::string_view> expected);
std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> names);
// "1 element in sequence" / "N elements in sequence".
std::string elements_in_sequence(std::size_t count);
}  // namespace message

// Rust-style display of a double without exponent, shortest round-trip digits,
// with ".0" added to whole values: 12.0, 0.0000001, 100000000000000000000.0.
std::string display_float(double value);

}  // namespace velto::json
