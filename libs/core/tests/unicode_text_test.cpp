#include <gtest/gtest.h>

#include <string>

#include "velto/core/unicode_text.hpp"

namespace velto::core {
namespace {

TEST(UnicodeText, TrimsWhiteSpaceCharactersAtBothEnds) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"  a b  ", "a b"},
      {"\t\n\v\f\r a\r\n", "a"},
      {"\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000\u0085x\u3000", "x"},
      {"\u200Bx\u200B", "\u200Bx\u200B"},  // zero width space has no White_Space property
      {"\uFEFFx", "\uFEFFx"},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

TEST(UnicodeText, IllFormedBytesAreNotWhiteSpaceAndStayUnchanged) {
  const std::string bad = " \xff\xfe \xe2\x80 ";
  EXPECT_EQ(trim_white_space(bad), "\xff\xfe \xe2\x80");
  EXPECT_FALSE(is_blank("\xc0"));
  // A truncated sequence before real white space: the white space still trims.
  EXPECT_EQ(trim_white_space("\xe2\x80\xe2\x80\xa8"), "\xe2\x80");
  EXPECT_EQ(trim_white_space("a\x80\xe2\x80\xa8"), "a\x80");
  EXPECT_EQ(trim_white_space("a \xf0\x9f\x98"), "a \xf0\x9f\x98");  // truncated four-byte sequence
  // U+2000 followed by two stray continuation bytes: only the space trims.
  EXPECT_EQ(trim_white_space("\xe2\x80\x80\x80\xa8"), "\x80\xa8");
  EXPECT_EQ(trim_white_space("\x80\xa8\xe2\x80\x80"), "\x80\xa8");
}

TEST(UnicodeText, CountsScalarValuesAndEachIllFormedSequenceOnce) {
  EXPECT_EQ(count_chars(""), 0u);
  EXPECT_EQ(count_chars("abc"), 3u);
  EXPECT_EQ(count_chars("\u00e9\u4e2d\U0001F600"), 3u);
  EXPECT_EQ(count_chars("\xff"), 1u);
  EXPECT_EQ(count_chars("\xe2\x80"
                        "a"),
            2u);  // truncated sequence, then 'a'
}

TEST(UnicodeText, LowerCasesWithFullUnicodeMapping) {
  EXPECT_EQ(to_lower("CHORUS 2"), "chorus 2");
  EXPECT_EQ(to_lower("\u00C9T\u00C9"), "\u00e9t\u00e9");
  EXPECT_EQ(to_lower("\u0130NTRO"), "i\u0307ntro");  // dotted capital I keeps its dot
  EXPECT_EQ(to_lower("\u212A"), "k");                // Kelvin sign
  EXPECT_EQ(to_lower("A\xffZ"), "a\xffz");
}

}  // namespace
}  // namespace velto::core
