// Laying Bible verses onto scripture slides, each with a reference label and
// the translation abbreviation.
//
// Thread-safety: pure functions over plain values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto::core {

// One verse of a chapter, as the caller looked it up.
struct ScriptureVerse {
  std::string book_name;
  std::string text;
  std::uint32_t chapter = 0;
  std::uint32_t verse = 0;
};

// One laid-out slide.
struct ScriptureSlide {
  std::string reference;
  std::string text;
  std::string translation;

  friend bool operator==(const ScriptureSlide&, const ScriptureSlide&) = default;
};

// Layout modes: 0 packed, 1 one verse per slide, anything else all on one slide.
inline constexpr std::uint8_t kScripturePacked = 0;
inline constexpr std::uint8_t kScriptureOnePerSlide = 1;
inline constexpr std::uint8_t kScriptureCombined = 2;

std::vector<ScriptureSlide> layout_scripture_slides(const std::vector<ScriptureVerse>& verses,
                                                    std::string_view translation,
                                                    std::uint8_t mode);

}  // namespace velto::core
