#include "velto/core/bible_ref.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "velto/core/bible_books.hpp"
#include "velto/core/unicode_text.hpp"

namespace velto::core {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where the book name ends: the first byte position from 2 on that holds an
// ASCII digit with an ASCII letter somewhere before it ("1 John 3:16" splits
// before "3", "Ps23" before "2"). The text's length when there is none.
std::size_t split_point(std::string_view text) {
  bool letter_seen = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i >= 2 && letter_seen && is_ascii_digit(text[i])) return i;
    if (is_ascii_letter(text[i])) letter_seen = true;
  }
  return text.size();
}

// Every maximal run of ASCII digits, in order; a run whose value does not
// fit 32 bits is skipped.
std::vector<std::uint32_t> number_runs(std::string_view text) {
  std::vector<std::uint32_t> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_ascii_digit(text[i])) {
      ++i;
      continue;
    }
    std::uint64_t value = 0;
    bool fits = true;
    for (; i < text.size() && is_ascii_digit(text[i]); ++i) {
      if (!fits) continue;
      value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
      if (value > std::numeric_limits<std::uint32_t>::max()) fits = false;
    }
    if (fits) numbers.push_back(static_cast<std::uint32_t>(value));
  }
  return numbers;
}

}  // namespace

std::optional<BibleReference> parse_bible_reference(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;

  const std::size_t split = split_point(trimmed);
  const auto book = find_bible_book(trimmed.substr(0, split));
  if (!book) return std::nullopt;
  const std::vector<std::uint32_t> numbers = number_runs(trimmed.substr(split));

  BibleReference ref;
  ref.book_slug = std::string(book->slug);
  ref.book_name = std::string(book->name);

  std::uint32_t chapter = numbers.empty() ? 1 : numbers[0];
  if (chapter == 0) chapter = 1;
  if (chapter > book->chapters) chapter = book->chapters;
  ref.chapter = chapter;

  if (numbers.size() >= 2 && numbers[1] != 0) ref.verse_start = numbers[1];
  // A third number is taken even when the second was 0 ("3:0-5" ends at 5).
  if (numbers.size() >= 3 && numbers[2] != 0) ref.verse_end = std::max(numbers[2], numbers[1]);
  return ref;
}

}  // namespace velto::core
