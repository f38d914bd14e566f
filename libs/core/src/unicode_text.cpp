#include "velto/core/unicode_text.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <climits>
#include <cstdint>

namespace velto::core {
namespace {

bool is_ascii_white_space(unsigned char b) { return b == ' ' || (b >= 0x09 && b <= 0x0d); }

// Decodes one code point at `i` (advancing it); ill-formed input gives a negative
// value. Only a window of at most four bytes is handed to ICU, so positions stay
// small whatever the length of the text.
UChar32 next_code_point(std::string_view text, std::size_t& i) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data() + i);
  const std::size_t left = text.size() - i;
  const std::int32_t length = left < 4 ? static_cast<std::int32_t>(left) : 4;
  std::int32_t pos = 0;
  UChar32 c = 0;
  U8_NEXT(s, pos, length, c);
  i += static_cast<std::size_t>(pos);
  return c;
}

}  // namespace

bool is_white_space(char32_t c) {
  if (c < 0x80) return is_ascii_white_space(static_cast<unsigned char>(c));
  return c <= 0x10ffff && u_isUWhiteSpace(static_cast<UChar32>(c));
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto b = static_cast<unsigned char>(text[begin]);
    if (b < 0x80) {
      if (!is_ascii_white_space(b)) break;
      ++begin;
      continue;
    }
    std::size_t next = begin;
    const UChar32 c = next_code_point(text, next);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  // Walking back gives the same code points as walking forward: every byte that
  // is not a continuation byte starts a sequence in the forward walk, and a
  // well-formed sequence is at most four bytes long.
  std::size_t end = text.size();
  while (end > begin) {
    const auto b = static_cast<unsigned char>(text[end - 1]);
    if (b < 0x80) {
      if (!is_ascii_white_space(b)) break;
      --end;
      continue;
    }
    const std::size_t base = end - begin > 4 ? end - 4 : begin;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data() + base);
    auto i = static_cast<std::int32_t>(end - base);
    UChar32 c = 0;
    U8_PREV(s, 0, i, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = base + static_cast<std::size_t>(i);
  }
  return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (!is_ascii_white_space(b)) return false;
      ++i;
      continue;
    }
    const UChar32 c = next_code_point(text, i);
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

std::size_t count_chars(std::string_view text) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
    } else {
      (void)next_code_point(text, i);
    }
    ++count;
  }
  return count;
}

std::string to_lower(std::string_view text) {
  std::string out;
  bool ascii = true;
  for (const char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii || text.size() > static_cast<std::size_t>(INT32_MAX)) {
    out.assign(text);
    for (char& ch : out) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
  }
  // ICU copies ill-formed sequences through unchanged.
  icu::StringByteSink<std::string> sink(&out, static_cast<std::int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0,
                            icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())),
                            sink, nullptr, status);
  if (U_FAILURE(status)) out.assign(text);
  return out;
}

}  // namespace velto::core
