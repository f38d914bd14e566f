// Fuzzes lyrics parsing and automatic re-slicing with arbitrary bytes, also
// ill-formed UTF-8: neither may crash, and what they promise must hold.
//
// The first byte picks the lines per slide (0 to 15, so the out-of-range
// values are exercised too); the rest is the lyrics text.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "velto/core/arrangement.hpp"
#include "velto/core/auto_slice.hpp"
#include "velto/core/lyrics.hpp"
#include "velto/core/unicode_text.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Trimming done the slow way, by one forward walk: the fast trim, which walks
// back from the end, must agree with it also on ill-formed UTF-8.
std::string_view reference_trim(std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  std::size_t begin = text.size();
  std::size_t end = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) {
      if (begin == text.size()) begin = static_cast<std::size_t>(start);
      end = static_cast<std::size_t>(i);
    }
  }
  return begin == text.size() ? text.substr(0, 0) : text.substr(begin, end - begin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t lines_per_slide = data[0] & 0x0f;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string_view trimmed = velto::core::trim_white_space(text);
  check(trimmed == reference_trim(text));
  check(trimmed.empty() == velto::core::is_blank(text));

  const auto groups = velto::core::parse_lyrics(text, lines_per_slide);
  if (groups) {
    check(!groups->empty());
    const std::size_t n = lines_per_slide == 0 ? 1 : (lines_per_slide > 12 ? 12 : lines_per_slide);
    for (const auto& g : *groups) {
      check(!g.slides.empty());
      check(g.color.size() == 7 && g.color[0] == '#');
      for (const auto& slide : g.slides) {
        check(!slide.empty());
        std::size_t lines = 1;
        for (const char c : slide) lines += c == '\n';
        check(lines <= n);
      }
    }
    const auto order = velto::core::default_group_order(groups->size());
    const auto arranged = velto::core::expand_arrangement(*groups, order);
    std::size_t total = 0;
    for (const auto& g : *groups) total += g.slides.size();
    check(arranged.size() == total);
  }

  const auto sliced = velto::core::auto_slice_lyrics(text, lines_per_slide);
  const auto changed = velto::core::auto_slice_with_change_flag(text, lines_per_slide);
  check(sliced.has_value() == changed.has_value());
  if (sliced) {
    // What re-slicing gives is already sliced.
    const auto again = velto::core::auto_slice_with_change_flag(*sliced, lines_per_slide);
    check(again.has_value());
    check(!*again);
  }
  return 0;
}
