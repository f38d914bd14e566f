// Unicode text helpers shared by the field checks and the lyrics parsers:
// trimming by the White_Space property, counting characters (Unicode scalar
// values) and Unicode lower-casing, all over UTF-8 text.
//
// Text is expected to be UTF-8 (it reaches the core from JSON, which always is).
// Bytes that are not well-formed UTF-8 never make anything fail: each maximal
// ill-formed subsequence counts as one character that is not white space (as
// if it were U+FFFD), and the bytes themselves are carried through unchanged.
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velto::core {

// True when the code point has the Unicode White_Space property.
bool is_white_space(char32_t c);

// `text` without leading and trailing White_Space characters; a view into `text`.
std::string_view trim_white_space(std::string_view text);

// True when `text` holds nothing but White_Space characters (or nothing).
bool is_blank(std::string_view text);

// Number of Unicode scalar values in `text`.
std::size_t count_chars(std::string_view text);

// Full Unicode lower-casing with the root locale (İ becomes i and U+0307).
std::string to_lower(std::string_view text);

}  // namespace velto::core
