// The shared checks of user-entered values: a lines-per-slide value and a named
// text field, with the messages the operator sees.
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <string_view>

#include "velto/core/error.hpp"

namespace velto::core {

inline constexpr std::size_t kMinLinesPerSlide = 1;
inline constexpr std::size_t kMaxLinesPerSlide = 12;

// Returns `n` when it is 1 to 12; otherwise Validation
// "lines per slide must be 1 to 12".
CoreResult<std::size_t> validate_lines_per_slide(std::size_t n);

// Checks `value` trimmed of White_Space at both ends: Validation
// "{field} must not be empty" when nothing is left, "{field} must be at most
// {max} characters" when more than `max` characters (scalar values) are left.
// The value is not changed; callers trim what they store themselves
// (trim_white_space).
CoreResult<void> validate_text_field(std::string_view field, std::string_view value,
                                     std::size_t max);

}  // namespace velto::core
