// Readable names for parameterised tests: the case's own words with every character that a
// test name may not hold turned into '_' ("/docs/" -> "_docs_").
#pragma once

#include <string>
#include <string_view>

namespace velto::app::testing {

inline std::string test_name(std::string_view words) {
  std::string out;
  for (char c : words) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out.push_back(ok ? c : '_');
  }
  return out.empty() ? "empty" : out;
}

}  // namespace velto::app::testing
