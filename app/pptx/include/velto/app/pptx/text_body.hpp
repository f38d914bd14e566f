// Reading inside one slide part: DrawingML colours against the deck's theme, character
// properties, shape transforms, the paragraphs and runs of a text body (with bullets and
// automatic numbering) and the relationship id of a picture. All of it is done with the
// scanning helpers of xml_scan.hpp; nothing inherited from slide layouts or masters is applied.
//
// Thread-safety: pure functions.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/app/protocol/slide_scene.hpp"

namespace velto::app::pptx {

// The colours and fonts a part is read against.
struct PptxTheme {
  std::optional<std::string> major_font;                   // heading typeface ("+mj…")
  std::optional<std::string> minor_font;                   // body typeface ("+mn…")
  std::map<std::string, std::string, std::less<>> colors;  // scheme name -> "#rrggbb"

  friend bool operator==(const PptxTheme&, const PptxTheme&) = default;
};

// No fonts and eight colours: dk1 and tx1 "#000000", lt1 and bg1 "#ffffff", dk2 and tx2
// "#1f497d", lt2 and bg2 "#eeece1".
PptxTheme default_theme_colors();

// The colour of the first "<a:srgbClr" (its "val" of six hexadecimal digits, case kept; no
// "val" at all gives none), else the first "<a:sysClr" ("lastClr"), else the first
// "<a:schemeClr" looked up in the theme; modifiers (tint, shade, alpha …) are ignored.
std::optional<std::string> parse_drawingml_color(std::string_view text, const PptxTheme& theme);

// Character properties found at one level; an absent field comes from the next level.
struct PptxRunProps {
  std::optional<double> size_pt;
  std::optional<std::string> font_family;
  std::optional<std::string> color;
  std::optional<std::string> highlight_color;
  std::optional<bool> bold;
  std::optional<bool> italic;

  friend bool operator==(const PptxRunProps&, const PptxRunProps&) = default;
};

// The properties of the first `tag_prefix` tag ("<a:rPr" or "<a:defRPr") in `text`: "sz" in
// hundredths of a point, "b" and "i" true exactly when "1", and from the element's region (the
// tag alone when self-closing, else up to `closing_tag`) the highlight, the first solid fill and
// the first "<a:latin" typeface (trimmed; "+mj…" / "+mn…" name the theme's fonts).
PptxRunProps parse_run_properties(std::string_view text, std::string_view tag_prefix,
                                  std::string_view closing_tag, const PptxTheme& theme);

// A shape's box in percent of the slide: x, y, width, height.
struct PptxBox {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;

  friend bool operator==(const PptxBox&, const PptxBox&) = default;
};

// The first "<a:xfrm" body's "<a:off" x, y and "<a:ext" cx, cy (EMU) over the slide size, in
// percent, not clamped; rotation and flips ignored. None when a value is missing or unreadable,
// when the slide size or the extent is not positive, or when a result is not finite.
std::optional<PptxBox> parse_xfrm(std::string_view text, double slide_width, double slide_height);

// Every paragraph of a text body that has at least one run (a line break counts), in order.
// `font_scale` multiplies every run size (a body's autofit scale; 1.0 without one).
std::vector<protocol::PptxParagraph> parse_pptx_paragraphs(std::string_view text,
                                                           const PptxTheme& theme,
                                                           double font_scale);

// The raw "r:embed" of the first "<a:blip" tag.
std::optional<std::string_view> parse_blip_embed(std::string_view text);

}  // namespace velto::app::pptx
