// The JSON form of a Bible translation's text and of a book's alias list, as
// the Bible repository reads and writes them.
//
// A translation is a JSON array of `RawBibleBook` records, each an object
// {"abbrev", "name", "chapters"} (keys in any order, extra keys skipped) or an
// array of those three values; "chapters" is an array of chapters, each an
// array of verse strings.
//
// Thread-safety: pure functions.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velto/base/result.hpp"

namespace velto::db {

struct RawBibleBook {
  std::string abbrev;
  std::string name;
  std::vector<std::vector<std::string>> chapters;
};

// The books of `text` in array order; nothing but white space may follow the
// array. On failure: the reader's message with its position
// ("missing field `name` at line 1 column 42").
Result<std::vector<RawBibleBook>, std::string> read_bible_translation_json(std::string_view text);

// The aliases as a compact JSON array of strings: ["gen","ge","gn"].
std::string write_book_names_json(std::span<const std::string_view> aliases);

}  // namespace velto::db
