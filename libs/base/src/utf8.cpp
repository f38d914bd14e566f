/*
 * Checks UTF-8 by stepping from one sequence to the next, with a shortcut that skips eight ASCII
 * bytes at once. Both functions share one decoder, so they cannot disagree on what is well-formed.
 */
#include "velto/base/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace velto {

std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // The second byte's range shuts out overlong forms, surrogates and values beyond U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, which would otherwise run past the end. The subtraction
  // cannot wrap, as `at` is below the size.
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(at + k) < 0x80 || byte(at + k) > 0xBF) return 0;
  }
  return length;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Runs of ASCII, eight bytes at a time: most text is mostly ASCII.
    while (text.size() - at >= 8) {
      std::uint64_t chunk = 0;
      // memcpy allows a load from any alignment. Byte order is irrelevant, since the mask tests
      // the top bit of each byte alike.
      std::memcpy(&chunk, text.data() + at, sizeof chunk);
      if ((chunk & 0x8080808080808080ull) != 0) break;
      at += 8;
    }
    // The ASCII run may have ended exactly at the end of the text, where the call below would
    // break its precondition.
    if (at >= text.size()) break;
    const std::size_t length = utf8_sequence_length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace velto
