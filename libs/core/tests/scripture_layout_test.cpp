/*
 * Checks how layout_scripture_slides groups a list of verses into slides, each holding a reference
 * label, a text and a translation. Two small helpers build verses and texts of an exact byte
 * length, and the tests compare the result with slides written out by hand. The mode argument
 * decides the grouping: packed up to a cost limit, one verse per slide, or all verses on one
 * slide.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velto/core/scripture_layout.hpp"

namespace velto::core {
namespace {

// The aggregate is filled by position, so this order must follow the fields of ScriptureVerse.
// Book and text are both strings, and swapping them would still compile.
ScriptureVerse verse(std::uint32_t number, std::string text, std::string book = "John",
                     std::uint32_t chapter = 3) {
  return ScriptureVerse{std::move(book), std::move(text), chapter, number};
}

// Parentheses pick the count-and-character constructor; braces would select the initializer-list
// one.
std::string bytes(char c, std::size_t n) { return std::string(n, c); }

// A verse costs its text's bytes plus 4, however many digits its number has: 100 bytes cost 104,
// and 120 bytes under number 16 cost 124. Verses share a slide while the sum is at most 260. A
// shared slide numbers its verses in the text and shows a range in the label; a lone verse gets
// neither.
TEST(ScriptureLayout, PackedPutsVersesTogetherWhileTheirCostStaysWithin260) {
  struct Case {
    std::string name;
    std::vector<ScriptureVerse> verses;
    std::vector<ScriptureSlide> slides;
  };
  const std::string a = bytes('a', 100), b = bytes('b', 100), c = bytes('c', 100);
  const Case cases[] = {
      {"three verses of 100 bytes: 208 fits, 312 does not",
       {verse(1, a), verse(2, b), verse(3, c)},
       {{"John 3:1-2", "1 " + a + " 2 " + b, "KJV"}, {"John 3:3", c, "KJV"}}},
      {"124 + 136 is exactly 260",
       {verse(16, bytes('x', 120)), verse(17, bytes('y', 132))},
       {{"John 3:16-17", "16 " + bytes('x', 120) + " 17 " + bytes('y', 132), "KJV"}}},
      {"124 + 137 is over 260",
       {verse(16, bytes('x', 120)), verse(17, bytes('y', 133))},
       {{"John 3:16", bytes('x', 120), "KJV"}, {"John 3:17", bytes('y', 133), "KJV"}}},
      {"a verse over 260 bytes gets its own slide",
       {verse(5, bytes('z', 400))},
       {{"John 3:5", bytes('z', 400), "KJV"}}},
      {"a long verse is never split and closes the run before it",
       {verse(1, "short"), verse(2, bytes('z', 400)), verse(3, "tail")},
       {{"John 3:1", "short", "KJV"},
        {"John 3:2", bytes('z', 400), "KJV"},
        {"John 3:3", "tail", "KJV"}}},
      {"cost counts bytes, not characters",
       {verse(
            1, std::string(60, 'a') +
                   [] {
                     // Each of these letters takes two bytes in UTF-8, so verse 1 costs 60 + 60 +
                     // 4 = 124. With 140 for verse 2 the sum is 264 and the slides split; counted
                     // in characters it would be 94 + 140 = 234 and both would fit on one.
                     std::string s;
                     for (int i = 0; i < 30; ++i) s += "\u00e9";
                     return s;
                   }()),
        verse(2, bytes('b', 136))},
       {{"John 3:1",
         std::string(60, 'a') +
             [] {
               std::string s;
               for (int i = 0; i < 30; ++i) s += "\u00e9";
               return s;
             }(),
         "KJV"},
        {"John 3:2", bytes('b', 136), "KJV"}}},
  };
  for (const auto& cs : cases) {
    EXPECT_EQ(layout_scripture_slides(cs.verses, "KJV", kScripturePacked), cs.slides) << cs.name;
  }
}

TEST(ScriptureLayout, OnePerSlideLabelsEachVerseAndKeepsItsText) {
  const std::vector<ScriptureVerse> verses = {
      verse(16, "For God so loved"), verse(17, "For God sent not"), verse(18, "He that believeth")};
  const std::vector<ScriptureSlide> expected = {
      {"John 3:16", "For God so loved", "KJV"},
      {"John 3:17", "For God sent not", "KJV"},
      {"John 3:18", "He that believeth", "KJV"},
  };
  EXPECT_EQ(layout_scripture_slides(verses, "KJV", kScriptureOnePerSlide), expected);
}

TEST(ScriptureLayout, CombinedPutsEveryVerseOnOneNumberedSlide) {
  const std::vector<ScriptureVerse> verses = {verse(16, "A"), verse(17, "B"),
                                              verse(18, bytes('c', 500))};
  // The 500-byte verse stays with the others because the 260 limit does not apply in this mode.
  const std::vector<ScriptureSlide> expected = {
      {"John 3:16-18", "16 A 17 B 18 " + bytes('c', 500), "NIV"}};
  EXPECT_EQ(layout_scripture_slides(verses, "NIV", kScriptureCombined), expected);
  // Every mode value other than 0 and 1 combines.
  EXPECT_EQ(layout_scripture_slides(verses, "NIV", 7), expected);
  EXPECT_EQ(layout_scripture_slides(verses, "NIV", 255), expected);
}

TEST(ScriptureLayout, CombinedSingleVerseHasNoRangeButKeepsItsNumber) {
  const std::vector<ScriptureSlide> expected = {
      {"Psalms 23:1", "1 The LORD is my shepherd", "KJV"}};
  EXPECT_EQ(layout_scripture_slides({verse(1, "The LORD is my shepherd", "Psalms", 23)}, "KJV",
                                    kScriptureCombined),
            expected);
}

TEST(ScriptureLayout, LabelUsesTheFirstVersesBookAndChapter) {
  const std::vector<ScriptureVerse> verses = {verse(1, "a", "1 Corinthians", 13),
                                              verse(2, "b", "ignored", 99)};
  const auto slides = layout_scripture_slides(verses, "KJV", kScriptureCombined);
  // Stops the test here on a wrong size, before slides[0] could index an empty vector.
  ASSERT_EQ(slides.size(), 1u);
  EXPECT_EQ(slides[0].reference, "1 Corinthians 13:1-2");
}

TEST(ScriptureLayout, TranslationIsCopiedUnchangedOntoEverySlide) {
  const auto slides = layout_scripture_slides(
      {verse(1, bytes('a', 300)), verse(2, bytes('b', 300))}, " kjv 1611 ", kScripturePacked);
  ASSERT_EQ(slides.size(), 2u);
  for (const auto& s : slides) EXPECT_EQ(s.translation, " kjv 1611 ");
}

TEST(ScriptureLayout, NoVersesGiveNoSlidesInEveryMode) {
  for (const std::uint8_t mode :
       {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{9}}) {
    // The cast prints the mode as a number; a std::uint8_t would be streamed as a character.
    EXPECT_TRUE(layout_scripture_slides({}, "KJV", mode).empty()) << int(mode);
  }
}

}  // namespace
}  // namespace velto::core
