// UTF-8 checks of byte strings that come from outside (files, headers, the environment, paths).
//
// Well-formed means what Unicode allows: no overlong forms, no surrogates (U+D800 to U+DFFF),
// nothing beyond U+10FFFF, no sequence cut short.
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <string_view>

namespace velto {

// True when every byte of `text` belongs to a well-formed UTF-8 sequence.
bool is_valid_utf8(std::string_view text);

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at `text[at]`, or 0 when no
// well-formed sequence starts there. REQUIRES: at < text.size().
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);

}  // namespace velto
