// Reading a whole deck: the slide size from the presentation part, colours and fonts from the
// first theme, then each slide part (found by its entry name, in slide-number order) turned into
// its plain text and its slide scene, and the bytes of every picture entry that is an image.
// Nothing is written: a scene names a picture by the placeholder "zip:" + entry name, which the
// import replaces once it has stored the picture. Layouts, masters, notes and charts are not read.
//
// Thread-safety: parse_pptx_slides needs exclusive use of the archive; the rest are pure.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "velto/app/pptx/archive.hpp"
#include "velto/app/pptx/text_body.hpp"
#include "velto/app/protocol/slide_scene.hpp"
#include "velto/base/result.hpp"

namespace velto::app::pptx {

inline constexpr std::string_view kImagePlaceholderPrefix = "zip:";
inline constexpr std::string_view kNoSlideText = "\u200B";  // the text of a slide without text

struct PptxParsedSlide {
  std::uint64_t number = 0;  // the N of "ppt/slides/slide{N}.xml"
  std::string text;
  protocol::PptxSlideScene scene;
};

struct PptxParsedDeck {
  std::vector<PptxParsedSlide> slides;                     // in slide-number order
  std::map<std::string, std::string, std::less<>> images;  // entry name -> bytes, used or not
};

// How a picture entry is recognised as an image: `is_image` is shown at most the first
// `prefix_bytes` bytes of the entry. Only entries it accepts are read whole.
struct PptxImageRecognizer {
  std::size_t prefix_bytes = 4096;
  std::function<bool(std::string_view prefix)> is_image;
};

// Slide size in EMU (12,700 per point).
struct PptxSlideSize {
  double width = 12192000;
  double height = 6858000;

  friend bool operator==(const PptxSlideSize&, const PptxSlideSize&) = default;
};

// The first "<p:sldSz" cx and cy when both read and are positive, else the default size.
PptxSlideSize parse_pptx_slide_size(std::optional<std::string_view> presentation_xml);

// The default theme, then from "<a:clrScheme" the colours dk1 … folHlink (each read against the
// theme built so far) with tx1, bg1, tx2, bg2 following dk1, lt1, dk2, lt2, and the latin
// typefaces of "<a:majorFont" and "<a:minorFont".
PptxTheme parse_pptx_theme(std::optional<std::string_view> theme_xml);

// N for "ppt/slides/slide{N}.xml" (digits, one "+" allowed, within 64 bits), else none.
std::optional<std::uint64_t> pptx_slide_number(std::string_view entry_name);
// "ppt/media/…" not ending in "/".
bool is_pptx_media_entry(std::string_view entry_name);

// A relationship target as an entry name: "../media/x" -> "ppt/media/x", "media/x" ->
// "ppt/media/x", anything else unchanged (so it never names a picture entry).
std::string resolve_pptx_target(std::string_view target);

// Relationship id -> resolved target of every "<Relationship" with both "Id" and "Target"; a
// later duplicate id wins.
using PptxRelationships = std::map<std::string, std::string, std::less<>>;
PptxRelationships parse_pptx_relationships(std::string_view rels_xml);

// "ppt/slides/_rels/slide{N}.xml.rels".
std::string pptx_relationships_entry(std::uint64_t slide_number);

// The slide's plain text: every paragraph of the part (shape tree or not) read with the default
// theme, its bullet and runs joined and trimmed, empty ones dropped, joined by line feeds;
// kNoSlideText when nothing is left.
std::string pptx_slide_text(std::string_view slide_xml);

// 720 divided by the slide height in points, the height taken as at least 1 point.
double pptx_font_scale(double slide_height_emu);

// What a slide part is read against.
struct PptxSlideContext {
  const PptxTheme& theme;
  PptxSlideSize size;
  const PptxRelationships& relationships;
  const std::set<std::string, std::less<>>& image_entries;
};

// The slide's scene: background colour and picture of "<p:bg", the font scale, and one element
// per picture ("<p:pic") and per shape ("<p:sp") of the shape tree that has its own transform
// and something to show, in document order.
protocol::PptxSlideScene parse_pptx_slide_scene(std::string_view slide_xml,
                                                const PptxSlideContext& context);

// The whole deck. Errors: the archive reader's text for an entry that cannot be listed or a
// slide that cannot be opened; "no slides found in PowerPoint file"; "read slide {N}: …" for a
// slide that cannot be read or is not UTF-8 text; the archive's budget text once it is spent;
// "PowerPoint file holds more than {N} text runs and shapes" once the slide parts together hold
// more run, line break, shape and picture tags than the archive's limits allow.
// A presentation, theme or relationships part that cannot be read gives its defaults, a picture
// entry that cannot be read or is too large is left out.
Result<PptxParsedDeck, std::string> parse_pptx_slides(PptxArchive& archive,
                                                      const PptxImageRecognizer& recognizer);

}  // namespace velto::app::pptx
