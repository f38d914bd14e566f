// Automatic re-slicing of pasted lyrics: rewrites a text so that every stanza
// holds at most N lines, separated by blank lines, while a section header line
// ("Verse 1", "Chorus:", "[Bridge]", "v2", ...) stays at the top of the first
// piece of its stanza. The result is plain lyrics text for the operator to
// review; lyrics parsing then cuts it into slides.
//
// Invalid UTF-8 is handled as in lyrics.hpp: it never fails or crashes, and the
// ill-formed bytes are carried through unchanged.
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "velto/core/error.hpp"

namespace velto::core {

// The re-sliced text. Errors (Validation), checked in this order: "lyrics must
// not be empty", "lyrics must be at most 20000 characters" (of the trimmed
// text), "lines per slide must be 1 to 12". When the result would be longer
// than 20000 characters, the input is returned with "\n" line endings, trimmed.
CoreResult<std::string> auto_slice_lyrics(std::string_view text, std::size_t lines_per_slide);

// Whether re-slicing would change the text, ignoring line endings and outer
// white space. Same errors as auto_slice_lyrics.
CoreResult<bool> auto_slice_with_change_flag(std::string_view text, std::size_t lines_per_slide);

// Every "\r\n" replaced by "\n"; a lone carriage return stays.
std::string normalize_line_endings(std::string_view text);

// normalize_line_endings, then trimmed of White_Space at both ends.
std::string normalize_lyrics_for_compare(std::string_view text);

// The label when `line` is a section header: "[Label]" (label trimmed, not
// empty), a keyword such as "verse", "chorus", "pre-chorus", "refrain" alone or
// followed by a space, "-" or "." ("Verse 2", "chorus-1"), or "c"/"v" followed
// by digits and spaces ("v1", "C 2"). Trailing colons are ignored. None
// otherwise ("verses", "c").
std::optional<std::string> detect_section_label(std::string_view line);

}  // namespace velto::core
