/*
 * Checks the splitting of lyrics into blank-line-separated pieces of at most N lines, and the
 * helpers around it. Lyrics are split into blocks, a section label on a block's first line is set
 * apart as its header, and the remaining lines are cut into pieces. The change flag tells whether
 * that result differs from the input once line endings and outer white space are normalised, so
 * the tests often run both functions on the same text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "velto/core/auto_slice.hpp"
#include "velto/core/lyrics.hpp"

namespace velto::core {
namespace {

// A failed slice is recorded as a test failure and gives an empty string instead of dereferencing
// an error, so the caller's own comparison still runs.
std::string slice_ok(std::string_view text, std::size_t n) {
  auto r = auto_slice_lyrics(text, n);
  EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
  return r ? *r : std::string();
}

TEST(DetectSectionLabel, RecognisesBracketsKeywordsAndShortLabels) {
  struct Case {
    std::string_view line;
    std::optional<std::string> label;
  };
  // Brackets, outer white space and trailing colons are removed from the label, but its letter
  // case is kept. A keyword needs a separator before its number, so "Verse 1" is a label and
  // "Verse1" is not. The letters v and c work the other way: they need a number, with or without a
  // space, so "v1" and "v 3" pass while "c" does not.
  const Case cases[] = {
      {"[Bridge]", "Bridge"},
      {"  [ Bridge ]  ", "Bridge"},
      {"[Chorus]:", "Chorus"},
      {"[]", std::nullopt},
      {"[  ]", std::nullopt},
      {"Verse 1", "Verse 1"},
      {"verse", "verse"},
      {"Chorus:", "Chorus"},
      {"Chorus ::", "Chorus"},
      {"  CHORUS  ", "CHORUS"},
      {"chorus-1", "chorus-1"},
      {"bridge.b", "bridge.b"},
      {"Pre-Chorus", "Pre-Chorus"},
      {"Pre Chorus 2", "Pre Chorus 2"},
      {"PreChorus", "PreChorus"},
      {"Post-Chorus", "Post-Chorus"},
      {"post chorus", "post chorus"},
      {"Postchorus", "Postchorus"},
      {"Intro", "Intro"},
      {"Outro", "Outro"},
      {"Tag", "Tag"},
      {"Ending", "Ending"},
      {"Refrain", "Refrain"},
      {"Hook", "Hook"},
      {"Interlude", "Interlude"},
      {"Instrumental", "Instrumental"},
      {"Turnaround", "Turnaround"},
      {"Vamp", "Vamp"},
      {"Coda", "Coda"},
      {"v1", "v1"},
      {"C2", "C2"},
      {"v 3", "v 3"},
      {"V12:", "V12"},
      {"c", std::nullopt},
      {"verses", std::nullopt},
      {"choruses", std::nullopt},
      {"Verses of joy", std::nullopt},
      {"Verse1", std::nullopt},
      {"v1a", std::nullopt},
      {"cv1", std::nullopt},
      {"Tagline", std::nullopt},
      {"Amazing grace", std::nullopt},
      {"", std::nullopt},
      {":::", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_section_label(c.line), c.label) << c.line;
}

TEST(AutoSliceLyrics, HeaderStaysOnTopOfTheFirstPieceOnly) {
  // The header is not counted against N: five lines by 2 give pieces of two, two and one, with
  // "Verse 1" on top of the first as a third line.
  EXPECT_EQ(slice_ok("Verse 1\nA\nB\nC\nD\nE", 2), "Verse 1\nA\nB\n\nC\nD\n\nE");
}

TEST(AutoSliceLyrics, CutsBlocksAndKeepsHeaderLinesAsWritten) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t n;
    std::string out;
  };
  // A label counts as a header only on the first line of its block. In "A, Verse 2, B" by 2 it is
  // an ordinary line, so it fills the first piece together with A and B is pushed into the second.
  const Case cases[] = {
      {"long stanza without header", "A\nB\nC\nD\nE", 2, "A\nB\n\nC\nD\n\nE"},
      {"header with colon stays as written", "Chorus:\nA\nB\nC", 2, "Chorus:\nA\nB\n\nC"},
      {"header alone is its own section", "Chorus:", 4, "Chorus:"},
      {"header alone between stanzas", "A\n\nChorus:\n\nB", 4, "A\n\nChorus:\n\nB"},
      {"lines are trimmed and extra line feed dropped", "  A  \n\n\n  B", 4, "A\n\nB"},
      {"blank lines inside a block are dropped", "A\n \t \nB\nC", 2, "A\nB\n\nC"},
      {"white-space-only blocks are skipped", "A\n\n   \n\nB", 4, "A\n\nB"},
      {"bracket header", "[Bridge]\nA\nB\nC", 1, "[Bridge]\nA\n\nB\n\nC"},
      {"not a header when not first", "A\nVerse 2\nB", 2, "A\nVerse 2\n\nB"},
      {"verses of joy is an ordinary line", "Verses of joy\nA\nB", 2, "Verses of joy\nA\n\nB"},
      {"crlf endings", "v1\r\nA\r\nB\r\n\r\nC", 1, "v1\nA\n\nB\n\nC"},
  };
  for (const auto& c : cases) EXPECT_EQ(slice_ok(c.text, c.n), c.out) << c.name;
}

TEST(AutoSliceLyrics, ChecksTextBeforeLinesPerSlide) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t n;
    std::string error;
  };
  // Rows with two faults expect the message about the lyrics, which fixes the order of the checks.
  // The text of 20001 letters is one over the limit.
  const Case cases[] = {
      {"empty text", "", 4, "validation failed: lyrics must not be empty"},
      {"empty text with bad N", "", 0, "validation failed: lyrics must not be empty"},
      {"blank text with bad N", " \n\t", 13, "validation failed: lyrics must not be empty"},
      {"too long with bad N", std::string(20001, 'a'), 0,
       "validation failed: lyrics must be at most 20000 characters"},
      {"N zero", "A", 0, "validation failed: lines per slide must be 1 to 12"},
      {"N thirteen", "A", 13, "validation failed: lines per slide must be 1 to 12"},
  };
  for (const auto& c : cases) {
    const auto r = auto_slice_lyrics(c.text, c.n);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().to_string(), c.error) << c.name;
    // The flag function has to reject the same input with the same message as the slicer.
    const auto flag = auto_slice_with_change_flag(c.text, c.n);
    ASSERT_FALSE(flag) << c.name;
    EXPECT_EQ(flag.error().to_string(), c.error) << c.name;
  }
}

TEST(AutoSliceLyrics, ResultOverTheLimitFallsBackToTheNormalizedInput) {
  // 7000 one-letter lines (13,999 characters after trimming) re-sliced by 1 would
  // get a blank line between each: 20,998 characters, over the limit.
  std::string text = "  a\r\n";
  for (int i = 1; i < 7000; ++i) text += "a\n";
  const std::string sliced = slice_ok(text, 1);
  std::string expected;
  // The fallback is not the raw input: the indent, the carriage return and the last line feed are
  // gone.
  for (int i = 0; i < 7000; ++i) expected += i == 0 ? "a" : "\na";
  EXPECT_EQ(sliced, expected);
}

TEST(AutoSliceWithChangeFlag, LineEndingsAloneAreNoChange) {
  const std::string crlf = "[Chorus]\r\nA\r\nB\r\nC\r\n";
  // Three lines under the header fit N = 3 exactly, so nothing is cut and only the line endings
  // differ.
  EXPECT_EQ(slice_ok(crlf, 3), "[Chorus]\nA\nB\nC");
  const auto flag = auto_slice_with_change_flag(crlf, 3);
  ASSERT_TRUE(flag);
  EXPECT_FALSE(*flag);
}

TEST(AutoSliceWithChangeFlag, ReportsWhetherReSlicingChangesTheText) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t n;
    bool changed;
  };
  // Outer white space is trimmed on the input side of the comparison too, but an indent inside the
  // text is not, so "A" over an indented "B" counts as changed.
  const Case cases[] = {
      {"already sliced", "Verse 1\nA\nB\n\nC\nD\n\nE", 2, false},
      {"outer white space is no change", "\n\n  A\nB  \n", 2, false},
      {"long stanza", "A\nB\nC", 2, true},
      {"indented line", "A\n  B", 2, true},
      {"extra blank line between stanzas", "A\n\n\n\nB", 2, true},
  };
  for (const auto& c : cases) {
    const auto flag = auto_slice_with_change_flag(c.text, c.n);
    ASSERT_TRUE(flag) << c.name;
    EXPECT_EQ(*flag, c.changed) << c.name;
  }
}

TEST(AutoSliceLyrics, SlicingTwiceChangesNothingMore) {
  const std::string text = "Verse 1\nA\nB\nC\nD\nE\n\nChorus:\nX\nY\nZ\n\n[Bridge]\nQ";
  const std::string once = slice_ok(text, 2);
  // After the first pass no piece has more than two lines below its header, so the second pass
  // finds nothing to cut.
  EXPECT_EQ(slice_ok(once, 2), once);
  const auto flag = auto_slice_with_change_flag(once, 2);
  ASSERT_TRUE(flag);
  EXPECT_FALSE(*flag);
}

TEST(NormalizeLineEndings, ReplacesOnlyCarriageReturnLineFeedPairs) {
  EXPECT_EQ(normalize_line_endings("a\r\nb\rc\n\r\n"), "a\nb\rc\n\n");
  // The first carriage return is not followed by a line feed and stays; the pair that forms in the
  // result is not replaced again.
  EXPECT_EQ(normalize_line_endings("\r\r\n"), "\r\n");
  EXPECT_EQ(normalize_lyrics_for_compare("  a\r\nb \r\n\r\n"), "a\nb");
}

}  // namespace
}  // namespace velto::core
