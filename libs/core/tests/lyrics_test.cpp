/*
 * Follows lyrics from raw text to slide groups: bracketed header lines open groups, group names
 * yield a kind and a colour, and the lines below are cut into slides of at most n lines. The kind
 * table, the name matching and the cutting are first tested alone, then parse_lyrics is checked on
 * whole texts. Input that must parse goes through parse_ok(), and the result is compared with
 * lists built by group(). The tests share no mutable state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velto/core/lyrics.hpp"

namespace velto::core {
namespace {

using Slides = std::vector<std::string>;

// Takes the colour as a literal instead of looking it up from the kind, so an expected list does
// not depend on the table under test. A group without a kind must state its colour as well.
ParsedGroup group(std::string name, std::string color, std::optional<SlideGroupKind> kind,
                  Slides slides) {
  return ParsedGroup{std::move(name), std::move(color), kind, std::move(slides)};
}

// EXPECT_TRUE records a failure but does not stop the test, so a refused text must not be
// dereferenced. It yields an empty list instead, and callers that index the result have to check
// its size first.
std::vector<ParsedGroup> parse_ok(std::string_view text, std::size_t n) {
  auto r = parse_lyrics(text, n);
  EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
  return r ? *r : std::vector<ParsedGroup>{};
}

TEST(SlideGroupKind, TextFormsAndColoursFollowTheKindTable) {
  struct Case {
    SlideGroupKind kind;
    std::string_view text;
    std::string_view color;
  };
  const Case cases[] = {
      {SlideGroupKind::intro, "intro", "#D97706"},
      {SlideGroupKind::verse, "verse", "#B45309"},
      {SlideGroupKind::prechorus, "prechorus", "#FBBF24"},
      {SlideGroupKind::chorus, "chorus", "#FF5C93"},
      {SlideGroupKind::bridge, "bridge", "#C084FC"},
      {SlideGroupKind::tag, "tag", "#9AA4B5"},
      {SlideGroupKind::outro, "outro", "#7C8799"},
      {SlideGroupKind::scripture, "scripture", "#E0C28A"},
      {SlideGroupKind::media, "media", "#A16207"},
      {SlideGroupKind::blank, "blank", "#4A5262"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_string(c.kind), c.text);
    EXPECT_EQ(slide_group_kind_color(c.kind), c.color);
    // The text form must lead back to the same kind, so a new kind needs its word in both
    // directions.
    EXPECT_EQ(slide_group_kind_from_str(c.text), c.kind);
  }
  // This lookup is exact, unlike group_kind_from_name, which accepts "Verse 2" and ignores case.
  EXPECT_EQ(slide_group_kind_from_str("Verse"), std::nullopt);
  EXPECT_EQ(slide_group_kind_from_str(""), std::nullopt);
}

TEST(GroupKindFromName, TestsPrefixesOfTheTrimmedLowerCasedNameInOrder) {
  struct Case {
    std::string_view name;
    std::optional<SlideGroupKind> kind;
  };
  // Most kinds match at the start of the name, so "Tagline" is a tag, while "scripture" is also
  // found further in, as in "Opening scripture reading". "Pre Chorus" gets no kind: the space
  // breaks the prefix, and "chorus" in the middle does not count. Media and blank exist as kinds
  // but are not reached from a name.
  const Case cases[] = {
      {"Intro", SlideGroupKind::intro},
      {"Introduction", SlideGroupKind::intro},
      {"Pre-Chorus", SlideGroupKind::prechorus},
      {"PRECHORUS 2", SlideGroupKind::prechorus},
      {"Pre Chorus", std::nullopt},
      {"Chorus (x2)", SlideGroupKind::chorus},
      {"  chorus  ", SlideGroupKind::chorus},
      {"Bridge", SlideGroupKind::bridge},
      {"Tagline", SlideGroupKind::tag},
      {"Outro", SlideGroupKind::outro},
      {"Verse 2", SlideGroupKind::verse},
      {"Verses", SlideGroupKind::verse},
      {"Scripture", SlideGroupKind::scripture},
      {"Opening scripture reading", SlideGroupKind::scripture},
      {"Media", std::nullopt},
      {"Blank", std::nullopt},
      {"Ending", std::nullopt},
      {"Section", std::nullopt},
      {"", std::nullopt},
      {"\u00C9cho", std::nullopt},
      {"\u0130ntro", std::nullopt},  // full lower-casing gives "i̇ntro", which is not "intro"
      {"\u212Aey change", std::nullopt},
      {"TAG\u212A", SlideGroupKind::tag},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(group_kind_from_name(c.name), c.kind) << c.name;
    // The parse tests below expect #B45309 for groups without a kind, which is also the verse
    // colour, so colour alone cannot tell the two apart.
    const std::string_view color = c.kind ? slide_group_kind_color(*c.kind) : kDefaultGroupColor;
    EXPECT_EQ(group_color_for_kind(c.name), color) << c.name;
  }
}

TEST(ChunkLinesIntoSlides, CutsEachStanzaIntoRunsOfNLines) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t n;
    Slides slides;
  };
  const Case cases[] = {
      {"five lines by two", "1\n2\n3\n4\n5", 2, {"1\n2", "3\n4", "5"}},
      {"stanzas never share a slide", "1\n2\n3\n\n4\n5", 2, {"1\n2", "3", "4\n5"}},
      {"space-only line does not split", "1\n  \n2", 4, {"1\n2"}},
      {"inner and edge spaces of inner lines stay", "  a \n  b  \n c  ", 4, {"a \n  b  \n c"}},
      {"three line feeds split once", "a\n\n\nb", 4, {"a", "b"}},
      {"empty text", "", 3, {}},
      {"only white space", " \n\n \t\n", 3, {}},
      {"zero taken as one", "a\nb", 0, {"a", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(chunk_lines_into_slides(c.text, c.n), c.slides) << c.name;
}

TEST(ParseLyrics, FourLinesWithoutHeaderBecomeOneVerseGroup) {
  EXPECT_EQ(parse_ok("A\nB\nC\nD", 2),
            std::vector<ParsedGroup>{
                group("Verse 1", "#B45309", SlideGroupKind::verse, {"A\nB", "C\nD"})});
}

TEST(ParseLyrics, HeaderStartsANamedGroupAndBlankLinesSplitItsSlides) {
  // With a limit of 4 all three lines would fit on one slide, so the cut before C comes from the
  // empty line alone.
  EXPECT_EQ(
      parse_ok("[Chorus]\nA\nB\n\nC", 4),
      std::vector<ParsedGroup>{group("Chorus", "#FF5C93", SlideGroupKind::chorus, {"A\nB", "C"})});
}

TEST(ParseLyrics, GroupsFollowTheTextWithKindsAndColours) {
  // The adjacent literals join, so the second header reads "[Verse 1]". Several headers follow a
  // lyric line directly, which shows that a header ends the previous group without an empty line
  // between them.
  const std::string text =
      "[Intro]\nOh\n\n[Verse "
      "1]\nA\nB\nC\n\n[Pre-Chorus]\nP\n[Chorus]\nX\nY\n[Bridge]\nBr\n[Tag]\nT\n"
      "[Outro]\nO\n[Scripture reading]\nS\n[Ending]\nE\n[Chorus]\nX\n";
  const std::vector<ParsedGroup> expected = {
      group("Intro", "#D97706", SlideGroupKind::intro, {"Oh"}),
      group("Verse 1", "#B45309", SlideGroupKind::verse, {"A\nB", "C"}),
      group("Pre-Chorus", "#FBBF24", SlideGroupKind::prechorus, {"P"}),
      group("Chorus", "#FF5C93", SlideGroupKind::chorus, {"X\nY"}),
      group("Bridge", "#C084FC", SlideGroupKind::bridge, {"Br"}),
      group("Tag", "#9AA4B5", SlideGroupKind::tag, {"T"}),
      group("Outro", "#7C8799", SlideGroupKind::outro, {"O"}),
      group("Scripture reading", "#E0C28A", SlideGroupKind::scripture, {"S"}),
      group("Ending", "#B45309", std::nullopt, {"E"}),
      group("Chorus", "#FF5C93", SlideGroupKind::chorus,
            {"X"}),  // repeated names are kept as they are
  };
  EXPECT_EQ(parse_ok(text, 2), expected);
}

TEST(ParseLyrics, HeaderRulesAndDefaultNames) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t n;
    std::vector<ParsedGroup> groups;
  };
  // A header line must begin with "[" and end with "]", with not even a space outside; the label
  // inside is trimmed. Headers without lyrics are dropped, but if that leaves no group at all, the
  // whole text is cut as "Verse 1" with the headers as plain lines: "[Intro]\n[Outro]" gives one
  // slide for n = 2 and two for n = 1. In " [Chorus]" the leading space stops the header match and
  // is then trimmed from the slide.
  const Case cases[] = {
      {"empty brackets name the group Section",
       "[]\nline",
       4,
       {group("Section", "#B45309", std::nullopt, {"line"})}},
      {"blank label names the group Section",
       "[   ]\nline",
       4,
       {group("Section", "#B45309", std::nullopt, {"line"})}},
      {"label is trimmed",
       "[  Chorus 2 ]\nline",
       4,
       {group("Chorus 2", "#FF5C93", SlideGroupKind::chorus, {"line"})}},
      {"space before the bracket makes an ordinary line",
       " [Chorus]",
       4,
       {group("Verse 1", "#B45309", SlideGroupKind::verse, {"[Chorus]"})}},
      {"space after the bracket makes an ordinary line",
       "[Chorus] \nA",
       4,
       {group("Verse 1", "#B45309", SlideGroupKind::verse, {"[Chorus] \nA"})}},
      {"a lone bracket is not a header",
       "[\nA",
       4,
       {group("Verse 1", "#B45309", SlideGroupKind::verse, {"[\nA"})}},
      {"leading blank lines are skipped",
       "\n  \n\t\n[Bridge]\nB",
       4,
       {group("Bridge", "#C084FC", SlideGroupKind::bridge, {"B"})}},
      {"header without lines is dropped",
       "[Bridge]\n[Outro]\nEnd",
       4,
       {group("Outro", "#7C8799", SlideGroupKind::outro, {"End"})}},
      {"header with only blank lines is dropped",
       "[Bridge]\n \n\n[Outro]\nEnd",
       4,
       {group("Outro", "#7C8799", SlideGroupKind::outro, {"End"})}},
      {"lines before the first header form Verse 1",
       "A\n[Chorus]\nB",
       4,
       {group("Verse 1", "#B45309", SlideGroupKind::verse, {"A"}),
        group("Chorus", "#FF5C93", SlideGroupKind::chorus, {"B"})}},
      {"only headers become one verse",
       "[Intro]\n[Outro]",
       2,
       {group("Verse 1", "#B45309", SlideGroupKind::verse, {"[Intro]\n[Outro]"})}},
      {"only headers cut at N lines",
       "[Intro]\n[Outro]",
       1,
       {group("Verse 1", "#B45309", SlideGroupKind::verse, {"[Intro]", "[Outro]"})}},
      {"media song lyrics",
       "[Media]",
       4,
       {group("Verse 1", "#B45309", SlideGroupKind::verse, {"[Media]"})}},
      {"blank group name yields no kind",
       "[Blank]\nx",
       4,
       {group("Blank", "#B45309", std::nullopt, {"x"})}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_ok(c.text, c.n), c.groups) << c.name;
}

TEST(ParseLyrics, LinesPerSlideOutsideOneToTwelveIsClamped) {
  std::string forty;
  // The lines are neither blank nor headers, so only the limit decides where slides end.
  for (int i = 0; i < 40; ++i) forty += "line " + std::to_string(i) + "\n";
  const auto zero = parse_ok("A\nB\nC", 0);
  // Must stop the test on failure, since the next line indexes the list and parse_ok() may return
  // it empty.
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_EQ(zero[0].slides, (Slides{"A", "B", "C"}));
  const auto big = parse_ok(forty, 40);
  ASSERT_EQ(big.size(), 1u);
  ASSERT_EQ(big[0].slides.size(), 4u);  // 12 + 12 + 12 + 4
  EXPECT_EQ(parse_ok(forty, 40), parse_ok(forty, 12));
}

TEST(ParseLyrics, CarriageReturnLineFeedParsesLikeLineFeed) {
  // Both texts hold a header after lyrics and an empty line, the two places where a leftover
  // carriage return would change the result: "[Chorus]\r" would no longer end with "]".
  const std::string lf = "[Verse 1]\nA\nB\n\nC\n[Chorus]\nD\n";
  const std::string crlf = "[Verse 1]\r\nA\r\nB\r\n\r\nC\r\n[Chorus]\r\nD\r\n";
  EXPECT_EQ(parse_ok(crlf, 2), parse_ok(lf, 2));
}

TEST(ParseLyrics, LoneCarriageReturnStaysPartOfItsLine) {
  // "[Chorus]\r" does not end with "]", so it is not a header.
  EXPECT_EQ(parse_ok("[Chorus]\rA", 4),
            std::vector<ParsedGroup>{
                group("Verse 1", "#B45309", SlideGroupKind::verse, {"[Chorus]\rA"})});
  // Inside a group a lone carriage return does not break the line either, so "A\rB" counts as one
  // line.
  EXPECT_EQ(parse_ok("[X]\nA\rB\n", 4),
            std::vector<ParsedGroup>{group("X", "#B45309", std::nullopt, {"A\rB"})});
}

TEST(ParseLyrics, RefusesBlankAndOverlongLyrics) {
  struct Case {
    std::string name;
    std::string text;
    std::string error;
  };
  // Exactly at the limit, so a single further character is enough to be refused.
  const std::string max(20000, 'a');
  // Blank text is an error here, whereas chunk_lines_into_slides returns an empty list for it. The
  // ideographic space U+3000 counts as white space too.
  const Case cases[] = {
      {"empty", "", "validation failed: lyrics must not be empty"},
      {"white space only", " \t\r\n\u3000\n", "validation failed: lyrics must not be empty"},
      {"20001 characters", max + "a", "validation failed: lyrics must be at most 20000 characters"},
      {"20001 two-byte characters",
       [] {
         std::string s;
         // Each character takes two bytes in UTF-8, giving 20001 characters in 40002 bytes.
         for (int i = 0; i < 20001; ++i) s += "\u00e9";
         return s;
       }(),
       "validation failed: lyrics must be at most 20000 characters"},
  };
  for (const auto& c : cases) {
    const auto r = parse_lyrics(c.text, 4);
    // Stops the test if the text was accepted, because error() may be read only when there is no
    // value.
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, CoreError::Kind::Validation);
    EXPECT_EQ(r.error().to_string(), c.error) << c.name;
  }
}

TEST(ParseLyrics, CountsTheLimitAfterTrimming) {
  const std::string max(20000, 'a');
  EXPECT_TRUE(parse_lyrics(max, 4));
  // The text has 20009 characters, but the 5 before and 4 after the lyrics are trimmed away before
  // counting.
  EXPECT_TRUE(parse_lyrics("\n\n   " + max + "   \n", 4));
}

TEST(ParseLyrics, IllFormedUtf8IsCarriedThroughUnchanged) {
  // The bytes ff, fe and c0 never occur in valid UTF-8, and e2 80 below is a three-byte sequence
  // cut short. They must come out byte for byte, with no replacement character. A hex escape
  // swallows all hex digits that follow it, so take care when adding letters after one.
  EXPECT_EQ(parse_ok("[\xff\xfe]\nA\xc0\n", 4),
            std::vector<ParsedGroup>{group("\xff\xfe", "#B45309", std::nullopt, {"A\xc0"})});
  EXPECT_EQ(
      parse_ok("\xe2\x80", 4),
      std::vector<ParsedGroup>{group("Verse 1", "#B45309", SlideGroupKind::verse, {"\xe2\x80"})});
}

}  // namespace
}  // namespace velto::core
