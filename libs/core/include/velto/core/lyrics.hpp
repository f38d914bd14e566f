// Lyrics parsing: cutting one song's lyrics text into labelled slide groups
// (verse, chorus, ...) and each group into slides of at most N lines.
//
// Lyrics are UTF-8. Bytes that are not well-formed UTF-8 do not make parsing
// fail or crash: each ill-formed sequence counts as one character that is not
// white space, and the bytes are carried into group names and slides unchanged
// (see unicode_text.hpp). Text that arrives through JSON is always well formed.
//
// Thread-safety: pure functions over plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/core/error.hpp"

namespace velto::core {

// The kind of a slide group. The text form is what the database stores and the
// user interface receives.
enum class SlideGroupKind : std::uint8_t {
  intro = 0,
  verse = 1,
  prechorus = 2,
  chorus = 3,
  bridge = 4,
  tag = 5,
  outro = 6,
  scripture = 7,
  media = 8,
  blank = 9,
};

// Colour of a group that has no kind (the same as verse).
inline constexpr std::string_view kDefaultGroupColor = "#B45309";

// Most characters of lyrics (after trimming) that a song may hold.
inline constexpr std::size_t kMaxLyricsChars = 20000;

// "intro", "verse", ..., "blank".
std::string_view to_string(SlideGroupKind kind);
// The kind whose text form is exactly `text`; none for anything else.
std::optional<SlideGroupKind> slide_group_kind_from_str(std::string_view text);
// "#D97706" for intro and so on: "#" and six upper-case hexadecimal digits.
std::string_view slide_group_kind_color(SlideGroupKind kind);

// One group produced by parse_lyrics.
struct ParsedGroup {
  std::string name;   // the header's label, or "Verse 1" / "Section"
  std::string color;  // from the kind table; kDefaultGroupColor without a kind
  std::optional<SlideGroupKind> kind;
  std::vector<std::string> slides;  // lines of a slide joined by "\n"; never empty

  friend bool operator==(const ParsedGroup&, const ParsedGroup&) = default;
};

// Parses lyrics into groups, in the order of the text. `lines_per_slide` 0 is
// taken as 1 and anything above 12 as 12. Errors (Validation): "lyrics must not
// be empty" when the text is blank, "lyrics must be at most 20000 characters"
// when the trimmed text is longer. On success the list is never empty.
CoreResult<std::vector<ParsedGroup>> parse_lyrics(std::string_view text,
                                                  std::size_t lines_per_slide);

// Cuts `text` into slides: stanzas split at every "\n\n", each stanza trimmed,
// its blank lines dropped and the rest cut into runs of `lines_per_slide`
// (REQUIRES: at least 1; 0 is taken as 1). A stanza never shares a slide.
std::vector<std::string> chunk_lines_into_slides(std::string_view text,
                                                 std::size_t lines_per_slide);

// The kind a group name implies ("Verse 2" → verse, "Chorus (x2)" → chorus,
// "Pre-Chorus" → prechorus, "Scripture reading" → scripture); none otherwise.
// Never gives media or blank.
std::optional<SlideGroupKind> group_kind_from_name(std::string_view name);

// The colour of the name's kind, kDefaultGroupColor when it has none.
std::string_view group_color_for_kind(std::string_view name);

}  // namespace velto::core
