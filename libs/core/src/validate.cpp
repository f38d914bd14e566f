/*
 * Checks a line count and text fields against their limits, returning a CoreResult that holds
 * success or a validation error.
 */
#include "velto/core/validate.hpp"

#include <string>

#include "velto/core/unicode_text.hpp"

namespace velto::core {

CoreResult<std::size_t> validate_lines_per_slide(std::size_t n) {
  if (n < kMinLinesPerSlide || n > kMaxLinesPerSlide) {
    return unexpected(CoreError::validation("lines per slide must be 1 to 12"));
  }
  return n;
}

CoreResult<void> validate_text_field(std::string_view field, std::string_view value,
                                     std::size_t max) {
  // Trimming comes first, so white space alone counts as empty and outer white space uses up none
  // of max, which counts code points, not bytes.
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed.empty()) {
    return unexpected(CoreError::validation(std::string(field) + " must not be empty"));
  }
  if (count_chars(trimmed) > max) {
    return unexpected(CoreError::validation(std::string(field) + " must be at most " +
                                            std::to_string(max) + " characters"));
  }
  return {};
}

}  // namespace velto::core
