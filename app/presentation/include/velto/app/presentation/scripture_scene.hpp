// The scripture scene: the slide scene that draws one laid-out scripture
// slide, the verse text in a large box and the reference line ("{reference}
// ({translation})") in a small box above or below it. The live snapshot draws
// the live scripture cue with it (no background colour); a passage saved as a
// song stores one such scene per slide (background "#0f172a").
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "velto/app/protocol/slide_scene.hpp"
#include "velto/core/scripture_layout.hpp"

namespace velto::app {

// Background colour of the scenes stored with a saved passage.
inline constexpr std::string_view kSavedScriptureBackground = "#0f172a";

// Point sizes by font-size class 0..4: the verse sizes, then the reference
// sizes (the reference size of class c is kScriptureFontSizes[c + 5]).
inline constexpr double kScriptureFontSizes[10] = {26, 32, 38, 46, 54, 16, 18, 22, 24, 26};

// The scene of one slide. With the reference at the bottom the verse element
// comes first (top 10 %) and the reference element second (top 82 %);
// otherwise the reference element first (top 7 %) and the verse at 18 %.
// A font-size class above 4 draws as class 4.
protocol::PptxSlideScene scripture_slide_scene(const core::ScriptureSlide& slide,
                                               bool reference_at_bottom, std::uint8_t font_size,
                                               std::optional<std::string> background_color);

// scripture_slide_scene for every slide, in order, each with the background
// kSavedScriptureBackground.
std::vector<protocol::PptxSlideScene> scripture_slide_scenes(
    const std::vector<core::ScriptureSlide>& slides, bool reference_at_bottom,
    std::uint8_t font_size);

// The text of a scripture cue: the slide's text, a line feed, an em dash, a
// space, the reference label, a space and the translation in parentheses.
std::string scripture_cue_text(const core::ScriptureSlide& slide);

}  // namespace velto::app
