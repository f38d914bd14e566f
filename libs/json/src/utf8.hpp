// UTF-8 validation of decoded strings.
#pragma once

#include <string_view>

namespace velto::json {

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool utf8_valid(std::string_view s);

}  // namespace velto::json
