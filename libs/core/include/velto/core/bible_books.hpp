// The fixed table of the 66 books of the Bible, Genesis to Revelation, and
// the lookup of a book by a typed name, slug or abbreviation.
//
// The table is static and ordered by canonical position; the Bible
// repository takes the books of a translation from it by position.
//
// Thread-safety: immutable data and pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velto::core {

// Category of a book; the Bible repository stores the text form.
enum class BibleCategory : std::uint8_t {
  law = 0,
  history = 1,
  poetry = 2,
  major_prophets = 3,
  minor_prophets = 4,
  gospels = 5,
  acts = 6,
  epistles = 7,
  revelation = 8,
};

// "law", "history", "poetry", "major_prophets", "minor_prophets", "gospels",
// "acts", "epistles", "revelation".
std::string_view to_string(BibleCategory category);

// One row of the book table. The views point into static storage.
struct BibleBook {
  std::string_view slug;                      // lower-case letters and digits, "gn"
  std::string_view name;                      // display name, "Genesis"
  std::span<const std::string_view> aliases;  // lower-case letters and digits
  std::uint8_t ord = 0;                       // canonical position, 1..66
  std::uint8_t chapters = 0;                  // at least 1
  BibleCategory category = BibleCategory::law;
};

inline constexpr std::size_t kBibleBookCount = 66;

// All 66 books in canonical order (index i holds the book with ord i + 1).
std::span<const BibleBook> bible_books();

// Only the ASCII letters and digits of `text`, in order, letters lower-cased
// ("1 Cor." -> "1cor"). Every other character, non-ASCII letters included,
// is dropped.
std::string normalize_book_key(std::string_view text);

// The book named by `text`: first an exact pass over the books in table
// order (normalised display name, slug, then aliases of each book in turn, so
// an earlier book wins: "jud" is Judges), then the first book whose
// normalised display name starts with the key ("philem" -> Philemon).
// None for a text with no letters or digits or that names no book.
std::optional<BibleBook> find_bible_book(std::string_view text);

}  // namespace velto::core
