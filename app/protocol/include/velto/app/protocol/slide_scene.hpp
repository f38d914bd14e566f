// PptxSlideScene and its PptxSlideElement, PptxParagraph and PptxRun: the
// free layout of one slide (a background colour and picture, a font scale and
// positioned picture or text boxes of paragraphs of styled runs), as stored
// per slide (`slide_scenes.scene_json`), carried in views and sent by the
// console's slide editor.
//
// The records come in two forms that differ only in which array elements may
// be left off the end of the array form:
//  - the wire form (PptxSlideScene …), read from command arguments: a scene's
//    `fontScale`, an element's `verticalAlign`, a run's `fontFamily` and
//    `highlightColor` may be left off;
//  - the stored form (StoredPptxSlideScene …), read from stored scene text:
//    only a run's `highlightColor` may be left off.
// Both write the same object: every key in declaration order, none as null,
// floats in shortest form with a fractional zero, non-finite floats as null.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/app/protocol/describe.hpp"

namespace velto::app::protocol {

enum class SceneForm : std::uint8_t { wire, stored };

template <SceneForm F>
struct BasicPptxRun {
  std::string text;  // exactly "\n": a line break
  std::optional<double> fontSizePt;
  std::optional<std::string> fontFamily;
  bool bold = false;
  bool italic = false;
  std::optional<std::string> color;
  std::optional<std::string> highlightColor;
  friend bool operator==(const BasicPptxRun&, const BasicPptxRun&) = default;
};

template <SceneForm F>
struct BasicPptxParagraph {
  std::string align;  // "left", "center", "right", "justify"; others draw left
  std::optional<std::string> bullet;
  std::vector<BasicPptxRun<F>> runs;
  friend bool operator==(const BasicPptxParagraph&, const BasicPptxParagraph&) = default;
};

template <SceneForm F>
struct BasicPptxSlideElement {
  std::string kind;  // "image" or "text"
  double xPct = 0;
  double yPct = 0;
  double wPct = 0;
  double hPct = 0;
  std::optional<std::string> fillColor;
  std::optional<std::string> imageUrl;
  std::optional<std::string> verticalAlign;
  std::vector<BasicPptxParagraph<F>> paragraphs;
  friend bool operator==(const BasicPptxSlideElement&, const BasicPptxSlideElement&) = default;
};

template <SceneForm F>
struct BasicPptxSlideScene {
  std::optional<std::string> backgroundColor;
  std::optional<std::string> backgroundImageUrl;
  std::optional<double> fontScale;  // drawn as 1.3333 when none
  std::vector<BasicPptxSlideElement<F>> elements;
  friend bool operator==(const BasicPptxSlideScene&, const BasicPptxSlideScene&) = default;
};

using PptxRun = BasicPptxRun<SceneForm::wire>;
using PptxParagraph = BasicPptxParagraph<SceneForm::wire>;
using PptxSlideElement = BasicPptxSlideElement<SceneForm::wire>;
using PptxSlideScene = BasicPptxSlideScene<SceneForm::wire>;

using StoredPptxSlideScene = BasicPptxSlideScene<SceneForm::stored>;

// The font scale of editor and scripture scenes: the double nearest 1.3333.
inline constexpr double kDefaultSceneFontScale = 1.3333;

// Reads a stored `scene_json` text (text mode: document order, a repeated key
// refused, nothing but white space after the scene). The message carries the
// reader's position ("missing field `elements` at line 1 column 2").
Result<PptxSlideScene, std::string> parse_pptx_slide_scene_json(std::string_view text);

// Appends the scene's compact JSON text to `out`; cannot fail.
void serialize_pptx_slide_scene(const PptxSlideScene& scene, std::string& out);
std::string serialize_pptx_slide_scene(const PptxSlideScene& scene);

PptxSlideScene to_wire_scene(StoredPptxSlideScene&& stored);

}  // namespace velto::app::protocol

template <velto::app::protocol::SceneForm F>
struct velto::json::Describe<velto::app::protocol::BasicPptxRun<F>> {
  static const RecordTable<velto::app::protocol::BasicPptxRun<F>>& table();
};
template <velto::app::protocol::SceneForm F>
struct velto::json::Describe<velto::app::protocol::BasicPptxParagraph<F>> {
  static const RecordTable<velto::app::protocol::BasicPptxParagraph<F>>& table();
};
template <velto::app::protocol::SceneForm F>
struct velto::json::Describe<velto::app::protocol::BasicPptxSlideElement<F>> {
  static const RecordTable<velto::app::protocol::BasicPptxSlideElement<F>>& table();
};
template <velto::app::protocol::SceneForm F>
struct velto::json::Describe<velto::app::protocol::BasicPptxSlideScene<F>> {
  static const RecordTable<velto::app::protocol::BasicPptxSlideScene<F>>& table();
};
