// SlideTextStyle: how the text of a slide is drawn (22 fields), with its
// enumerations and defaults. The core attaches no drawing rule to the fields;
// the web UI decides what they look like.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velto::core {

enum class TextAlign : std::uint8_t { left = 0, center = 1, right = 2 };
enum class TextCase : std::uint8_t {
  as_typed = 0,
  uppercase = 1,
  title = 2,
  sentence = 3,
  lowercase = 4
};

struct SlideTextStyle {
  std::string fontId = "inter";
  float sizeRem = 4.5f;
  std::uint16_t weight = 400;
  std::string color = "#edeff4";
  TextAlign align = TextAlign::center;
  float lineHeight = 1.1f;
  float letterSpacingEm = 0.0f;
  bool uppercase = false;
  TextCase textCase = TextCase::as_typed;
  bool shadowEnabled = true;
  std::uint8_t shadowBlurPx = 12;
  std::string shadowColor = "#000000";
  bool outlineEnabled = false;
  std::uint8_t outlineWidthPx = 2;
  std::string outlineColor = "#000000";
  bool glowEnabled = false;
  std::uint8_t glowBlurPx = 16;
  std::string glowColor = "#ffffff";
  bool boxEnabled = false;
  std::string boxColor = "#000000";
  float boxOpacity = 0.45f;
  float boxPaddingRem = 0.75f;

  friend bool operator==(const SlideTextStyle&, const SlideTextStyle&) = default;
};

SlideTextStyle default_text_style();

std::string_view to_string(TextAlign align);
std::string_view to_string(TextCase text_case);

}  // namespace velto::core
