// Parsing of typed Bible references such as "John 3:16", "1 Cor. 13:4-7" or
// "Ps 23" into a book, a chapter and an optional verse range.
//
// Thread-safety: pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::core {

struct BibleReference {
  std::string book_slug;
  std::string book_name;      // display name of the book
  std::uint32_t chapter = 1;  // 1 to the book's chapter count
  std::optional<std::uint32_t> verse_start;
  std::optional<std::uint32_t> verse_end;  // never below verse_start when both are set

  friend bool operator==(const BibleReference&, const BibleReference&) = default;
};

// The reference typed in `text` (UTF-8). None when the text is blank or
// names no book; never an error. The chapter is brought into the book's
// range (0 -> 1, beyond the last chapter -> the last); a verse 0 counts as
// no verse; a range given backwards ends at its start ("18-16" -> 18 to 18);
// a number too large for 32 bits is skipped. Verses are not checked against
// the chapter: the verse lookup decides what exists.
std::optional<BibleReference> parse_bible_reference(std::string_view text);

}  // namespace velto::core
