/*
 * Maps text alignment and text case values to fixed lower-case names and hands out a
 * value-initialised slide style. A value outside the listed enumerators leaves the switch and
 * reads as "center" or "as_typed".
 */
#include "velto/core/text_style.hpp"

namespace velto::core {

SlideTextStyle default_text_style() { return SlideTextStyle{}; }

std::string_view to_string(TextAlign align) {
  switch (align) {
    case TextAlign::left: return "left";
    case TextAlign::right: return "right";
    case TextAlign::center: break;
  }
  return "center";
}

std::string_view to_string(TextCase text_case) {
  switch (text_case) {
    case TextCase::uppercase: return "uppercase";
    case TextCase::title: return "title";
    case TextCase::sentence: return "sentence";
    case TextCase::lowercase: return "lowercase";
    case TextCase::as_typed: break;
  }
  return "as_typed";
}

}  // namespace velto::core
