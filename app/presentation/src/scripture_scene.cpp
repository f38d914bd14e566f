/*
 * Turns scripture slides into slide scenes and into the plain text of a cue. A scene holds two
 * text elements, the verse and its reference, both made by one helper that fixes the shared
 * horizontal box and the centring, while the caller picks vertical place, size, font, colour and
 * weight. The list form runs the single form on each slide with the saved background, so a saved
 * passage and a single cue share one layout. No state is kept between calls.
 */
#include "velto/app/presentation/scripture_scene.hpp"

#include <algorithm>
#include <utility>

namespace velto::app {

namespace {

using protocol::PptxParagraph;
using protocol::PptxRun;
using protocol::PptxSlideElement;

PptxSlideElement text_element(double y_pct, double h_pct, std::string text, double size_pt,
                              const char* family, const char* color, bool bold) {
  PptxRun run;
  run.text = std::move(text);
  run.fontSizePt = size_pt;
  run.fontFamily = family;
  run.bold = bold;
  run.italic = false;
  run.color = color;

  PptxParagraph paragraph;
  paragraph.align = "center";
  paragraph.runs.push_back(std::move(run));

  PptxSlideElement element;
  element.kind = "text";
  element.xPct = 7;
  element.yPct = y_pct;
  element.wPct = 86;
  element.hPct = h_pct;
  element.verticalAlign = "center";
  element.paragraphs.push_back(std::move(paragraph));
  return element;
}

}  // namespace

protocol::PptxSlideScene scripture_slide_scene(const core::ScriptureSlide& slide,
                                               bool reference_at_bottom, std::uint8_t font_size,
                                               std::optional<std::string> background_color) {
  // The class comes from a request or the live state as 0..4; anything larger
  // must not index past the size table.
  const std::size_t size_class = std::min<std::size_t>(font_size, 4);

  PptxSlideElement verse =
      text_element(reference_at_bottom ? 10 : 18, 70, slide.text, kScriptureFontSizes[size_class],
                   "Georgia", "#ffffff", false);
  std::string reference_line;
  // The 3 extra bytes are the space and the two parentheses.
  reference_line.reserve(slide.reference.size() + slide.translation.size() + 3);
  reference_line.append(slide.reference).append(" (").append(slide.translation).append(")");
  // One table serves both elements: entries 0 to 4 size the verse and 5 to 9 the matching
  // reference. Class 2 reads entry 2 for the verse and entry 7 here, and the clamp to 4 keeps this
  // index at 9 or below.
  PptxSlideElement reference =
      text_element(reference_at_bottom ? 82 : 7, 10, std::move(reference_line),
                   kScriptureFontSizes[size_class + 5], "Inter", "#e0c28a", true);

  protocol::PptxSlideScene scene;
  scene.backgroundColor = std::move(background_color);
  scene.fontScale = protocol::kDefaultSceneFontScale;
  scene.elements.reserve(2);
  // Elements are listed from top to bottom, so the verse is element 0 in one layout and element 1
  // in the other; code that indexes them must know which layout it asked for.
  if (reference_at_bottom) {
    scene.elements.push_back(std::move(verse));
    scene.elements.push_back(std::move(reference));
  } else {
    scene.elements.push_back(std::move(reference));
    scene.elements.push_back(std::move(verse));
  }
  return scene;
}

std::vector<protocol::PptxSlideScene> scripture_slide_scenes(
    const std::vector<core::ScriptureSlide>& slides, bool reference_at_bottom,
    std::uint8_t font_size) {
  std::vector<protocol::PptxSlideScene> scenes;
  scenes.reserve(slides.size());
  for (const auto& slide : slides) {
    scenes.push_back(scripture_slide_scene(slide, reference_at_bottom, font_size,
                                           std::string(kSavedScriptureBackground)));
  }
  return scenes;
}

std::string scripture_cue_text(const core::ScriptureSlide& slide) {
  std::string text;
  text.reserve(slide.text.size() + slide.reference.size() + slide.translation.size() + 9);
  // The dash is three bytes in UTF-8, so the fixed parts come to 8 bytes and fit the reserve.
  text.append(slide.text)
      .append("\n\u2014 ")
      .append(slide.reference)
      .append(" (")
      .append(slide.translation)
      .append(")");
  return text;
}

}  // namespace velto::app
