/*
 * Tests the whole-text check and the single-sequence length on well-formed and ill-formed bytes.
 * The cases sit at the limits of each lead byte's range and around the eight-byte ASCII shortcut,
 * where a mistake in either would show.
 */
#include "velto/base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto {
namespace {

struct Utf8Case {
  const char* what;
  // A std::string rather than a C string, so that a case can hold a NUL byte.
  std::string bytes;
  bool valid;
};

// The cases every earlier checker of the tree agreed on, at the edges of each sequence length.
const std::vector<Utf8Case> kCases = {
    {"empty", "", true},
    {"ASCII", "plain text", true},
    {"two, three and four bytes", "plain \u00E9 \u20AC \U0001F600", true},
    {"smallest two-byte form", "\xC2\x80", true},
    {"largest three-byte form before the surrogates", "\xED\x9F\xBF", true},
    {"first three-byte form after the surrogates", "\xEE\x80\x80", true},
    {"largest code point", "\xF4\x8F\xBF\xBF", true},
    {"a NUL byte is ASCII", std::string("a\0b", 3), true},
    {"a long ASCII run, then a valid sequence", std::string(17, 'x') + "\xC3\xA9", true},
    {"a lead byte cut short", "\xC3", false},
    {"a four-byte lead cut short", "\xF0\x9F\x98", false},
    {"overlong two-byte form", "\xC0\xAF", false},
    {"overlong two-byte form of U+007F", "\xC1\xBF", false},
    {"overlong three-byte form", "\xE0\x9F\xBF", false},
    {"overlong four-byte form", "\xF0\x8F\xBF\xBF", false},
    {"surrogate", "\xED\xA0\x80", false},
    {"last surrogate", "\xED\xBF\xBF", false},
    {"above U+10FFFF", "\xF4\x90\x80\x80", false},
    {"lead byte beyond F4", "\xF5\x80\x80\x80", false},
    {"byte FF", "ok\xFF", false},
    {"lone continuation byte", "\x80", false},
    {"continuation byte missing in the middle", "\xE2\x82\x41", false},
    {"bad byte after eight ASCII bytes", std::string(8, 'x') + "\xFF", false},
    {"bad byte inside a long ASCII run", std::string(11, 'x') + "\xFE" + std::string(11, 'y'),
     false},
};

TEST(IsValidUtf8, AcceptsWellFormedTextAndRefusesEveryIllFormedSequence) {
  // The long runs exercise the shortcut: 17 letters take two chunks and one single step before C3
  // A9. With FE at position 11, the first chunk passes and the second is refused, so single steps
  // must reach the bad byte.
  for (const Utf8Case& c : kCases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.what;
  }
}

TEST(Utf8SequenceLength, CountsTheSequenceAtAPlaceOrGivesZero) {
  // The sequences start at 0, 1, 3 and 6, being 1, 2, 3 and 4 bytes long. FF then sits at 10, and
  // E2 82 at 11 lacks its third byte.
  const std::string text = "a\u00E9\u20AC\U0001F600\xFF\xE2\x82";
  EXPECT_EQ(utf8_sequence_length(text, 0), 1u);
  EXPECT_EQ(utf8_sequence_length(text, 1), 2u);
  EXPECT_EQ(utf8_sequence_length(text, 2), 0u);  // a continuation byte starts nothing
  EXPECT_EQ(utf8_sequence_length(text, 3), 3u);
  EXPECT_EQ(utf8_sequence_length(text, 6), 4u);
  EXPECT_EQ(utf8_sequence_length(text, 10), 0u);  // FF
  EXPECT_EQ(utf8_sequence_length(text, 11), 0u);  // cut short by the end of the text
}

}  // namespace
}  // namespace velto
