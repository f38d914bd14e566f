// SlideTextStyle: how the text of a slide is drawn (22 fields), with its
// enumerations and defaults. The core attaches no drawing rule to the fields;
// the web UI decides what they look like.
//
// The fields are declared once, in BasicSlideTextStyle, whose parameter is the
// type of the text case: TextCase in the core's record, which always has one;
// std::optional<TextCase> in the style as the web UI sends it, which may leave
// it out (app/protocol's SlideTextStylePayload). Both are the same record, and
// with_text_case turns one into the other.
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

template <class Case>
struct BasicSlideTextStyle {
  std::string fontId = "inter";
  float sizeRem = 4.5f;
  std::uint16_t weight = 400;
  std::string color = "#edeff4";
  TextAlign align = TextAlign::center;
  float lineHeight = 1.1f;
  float letterSpacingEm = 0.0f;
  bool uppercase = false;
  Case textCase{};  // as_typed; none in the optional form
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

  // The same style with `text_case` as its text case (of the other form's type).
  template <class OtherCase>
  BasicSlideTextStyle<OtherCase> with_text_case(OtherCase text_case) const {
    return {
        .fontId = fontId,
        .sizeRem = sizeRem,
        .weight = weight,
        .color = color,
        .align = align,
        .lineHeight = lineHeight,
        .letterSpacingEm = letterSpacingEm,
        .uppercase = uppercase,
        .textCase = text_case,
        .shadowEnabled = shadowEnabled,
        .shadowBlurPx = shadowBlurPx,
        .shadowColor = shadowColor,
        .outlineEnabled = outlineEnabled,
        .outlineWidthPx = outlineWidthPx,
        .outlineColor = outlineColor,
        .glowEnabled = glowEnabled,
        .glowBlurPx = glowBlurPx,
        .glowColor = glowColor,
        .boxEnabled = boxEnabled,
        .boxColor = boxColor,
        .boxOpacity = boxOpacity,
        .boxPaddingRem = boxPaddingRem,
    };
  }

  friend bool operator==(const BasicSlideTextStyle&, const BasicSlideTextStyle&) = default;
};

using SlideTextStyle = BasicSlideTextStyle<TextCase>;

SlideTextStyle default_text_style();

std::string_view to_string(TextAlign align);
std::string_view to_string(TextCase text_case);

}  // namespace velto::core
