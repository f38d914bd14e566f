/*
 * Checks the two input validators, which return either a success or a CoreError. The line count is
 * tested on both sides of its range 1 to 12, and the text field through a table of values around a
 * length limit. Failures are compared by their exact wording, both as the bare message and as the
 * text form with its "validation failed: " prefix.
 */
#include <gtest/gtest.h>

#include <string>

#include "velto/core/validate.hpp"

namespace velto::core {
namespace {

TEST(ValidateLinesPerSlide, AcceptsOneToTwelveUnchanged) {
  for (std::size_t n = 1; n <= 12; ++n) {
    const auto r = validate_lines_per_slide(n);
    // Must come before the dereference below, which needs a result that holds a value.
    ASSERT_TRUE(r) << n;
    EXPECT_EQ(*r, n);
  }
}

TEST(ValidateLinesPerSlide, RefusesZeroAndThirteenAndAbove) {
  for (const std::size_t n : {std::size_t{0}, std::size_t{13}, std::size_t{40}, SIZE_MAX}) {
    const auto r = validate_lines_per_slide(n);
    ASSERT_FALSE(r) << n;
    EXPECT_EQ(r.error(), CoreError::validation("lines per slide must be 1 to 12"));
    EXPECT_EQ(r.error().to_string(), "validation failed: lines per slide must be 1 to 12");
  }
}

// Takes a string rather than a char so that a multi-byte letter can be repeated; `times` counts
// units, so 200 two-byte letters give 400 bytes.
std::string repeat(std::string_view unit, std::size_t times) {
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s += unit;
  return s;
}

TEST(ValidateTextField, ChecksTheTrimmedValueAgainstEmptinessAndLength) {
  struct Case {
    std::string name;
    std::string value;
    std::size_t max;
    std::string error;  // text form; empty for success
  };
  // Length is counted in characters after trimming: 200 letters with white space around them pass,
  // while 100 + 1 + 100 = 201 with an inner space fails.
  const Case cases[] = {
      {"spaces", "   ", 200, "validation failed: title must not be empty"},
      {"tabs and line breaks", "\t\n\r\n \t", 200, "validation failed: title must not be empty"},
      {"empty", "", 200, "validation failed: title must not be empty"},
      {"no-break and ideographic spaces", "\u00A0\u3000\u2028", 200,
       "validation failed: title must not be empty"},
      {"exactly the limit", repeat("a", 200), 200, ""},
      {"one over the limit", repeat("a", 201), 200,
       "validation failed: title must be at most 200 characters"},
      {"two-byte letters count once", repeat("\u00e9", 200), 200, ""},
      {"four-byte letters count once", repeat("\U0001F600", 200), 200, ""},
      {"two-byte letters over the limit", repeat("\u00e9", 201), 200,
       "validation failed: title must be at most 200 characters"},
      {"surrounding white space does not count", " \t" + repeat("a", 200) + "\u00A0\n", 200, ""},
      {"inner white space counts", repeat("a", 100) + " " + repeat("a", 100), 200,
       "validation failed: title must be at most 200 characters"},
      {"zero width space is not white space", "\u200B", 200, ""},
  };
  for (const auto& c : cases) {
    const auto r = validate_text_field("title", c.value, c.max);
    // An empty `error` marks a row that must succeed.
    if (c.error.empty()) {
      EXPECT_TRUE(r) << c.name;
    } else {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error().kind, CoreError::Kind::Validation) << c.name;
      EXPECT_EQ(r.error().to_string(), c.error) << c.name;
    }
  }
}

// The field name and the limit both come from the caller: 81 letters against a limit of 80 put
// "theme name" and 80 in the message.
TEST(ValidateTextField, NamesTheFieldInItsMessages) {
  const auto empty = validate_text_field("theme name", " ", 80);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "theme name must not be empty");
  const auto long_value = validate_text_field("theme name", repeat("x", 81), 80);
  ASSERT_FALSE(long_value);
  EXPECT_EQ(long_value.error().message, "theme name must be at most 80 characters");
}

}  // namespace
}  // namespace velto::core
