/*
 * Turns DrawingML text into styled paragraphs, percentage boxes, colours and picture references by
 * searching the raw markup for tags; no tree is built. parse_pptx_paragraphs cuts out one a:p at a
 * time and layers formatting from body to paragraph to run, with the theme as the last resort for
 * font and colour. parse_run_properties reads one such layer and leaves absent settings empty,
 * which is what makes the layering work. The only state carried between paragraphs is the
 * automatic number counter, so they must be read in document order.
 */
#include "velto/app/pptx/text_body.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "next_tag.hpp"
#include "velto/app/pptx/xml_scan.hpp"
#include "velto/core/unicode_text.hpp"

namespace velto::app::pptx {
namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view kDefaultBullet = "\u2022";

// Gives the tag from its "<" through its ">", which is the form xml_attribute expects. The view
// points into `text` and lives no longer than it does.
std::string_view tag_text(std::string_view text, const XmlTag& tag) {
  return text.substr(tag.start, tag.end - tag.start);
}

// The text of the first `prefix` tag in `text`, or none.
std::optional<std::string_view> first_tag_text(std::string_view text, std::string_view prefix) {
  const std::optional<XmlTag> tag = find_xml_tag(text, prefix);
  if (!tag) return std::nullopt;
  return tag_text(text, *tag);
}

// An element's region: its opening tag alone when self-closing, else from the tag to the first
// `closing` after it (the tag alone when there is none).
std::string_view element_region(std::string_view text, const XmlTag& tag,
                                std::string_view closing) {
  const std::string_view opening = tag_text(text, tag);
  // A self-closing tag has no content, so searching on would find the closing tag of a later
  // element and take in markup that belongs to others.
  if (opening.ends_with("/>")) return opening;
  const std::size_t close = text.find(closing, tag.end);
  if (close == npos) return opening;
  return text.substr(tag.start, close - tag.start);
}

bool is_six_hex_digits(std::string_view v) {
  return v.size() == 6 && std::all_of(v.begin(), v.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// Reads the colour inside one wrapper element, such as a solid fill. The result is empty when the
// wrapper is absent or unclosed, or when its colour cannot be resolved, and callers cannot tell
// these cases apart.
std::optional<std::string> color_of_body(std::string_view region, std::string_view prefix,
                                         std::string_view closing, const PptxTheme& theme) {
  const std::optional<std::string_view> body = xml_element_body(region, prefix, closing);
  if (!body) return std::nullopt;
  return parse_drawingml_color(*body, theme);
}

std::optional<std::string> resolve_typeface(std::string_view raw, const PptxTheme& theme) {
  const std::string_view face = core::trim_white_space(raw);
  // A face starting with "+mj" or "+mn" refers to the theme's major or minor font and is replaced
  // by it. An empty face counts as not given, so an inherited font can still apply.
  if (face.starts_with("+mj")) return theme.major_font;
  if (face.starts_with("+mn")) return theme.minor_font;
  if (face.empty()) return std::nullopt;
  return std::string(face);
}

// Lays one level of formatting over another: a value that is present replaces the inherited one,
// and an absent value leaves it alone.
template <class T>
void take_present(std::optional<T>& into, const std::optional<T>& from) {
  if (from) into = from;
}

// The label of an automatic number: a letter for the alphabetic types, else the number.
std::string auto_number_label(std::string_view type, std::uint64_t counter) {
  // The counter must start at 1, because it is unsigned and 1 is subtracted first. Counter 1 gives
  // "a", 3 gives "c" and 27 gives "a" again. The type is matched by substring, so the punctuation
  // named in it plays no part.
  if (type.find("alphaLc") != npos)
    return std::string(1, static_cast<char>('a' + (counter - 1) % 26));
  if (type.find("alphaUc") != npos)
    return std::string(1, static_cast<char>('A' + (counter - 1) % 26));
  return std::to_string(counter);
}

// A break travels as an ordinary run whose text is a newline, with no font, size or colour set
// from the surrounding text.
protocol::PptxRun line_break_run() {
  protocol::PptxRun run;
  run.text = "\n";
  return run;
}

}  // namespace

PptxTheme default_theme_colors() {
  PptxTheme theme;
  // Each text or background name is paired with the dark or light slot it stands for and holds the
  // same value. The "tx1" entry matters most here, since parse_pptx_paragraphs uses it for text
  // without a colour of its own.
  theme.colors = {{"dk1", "#000000"}, {"tx1", "#000000"}, {"lt1", "#ffffff"}, {"bg1", "#ffffff"},
                  {"dk2", "#1f497d"}, {"tx2", "#1f497d"}, {"lt2", "#eeece1"}, {"bg2", "#eeece1"}};
  return theme;
}

// Looks for the three colour forms in a fixed order, whatever their order in the text: explicit
// RGB, then system, then scheme. Hex digits keep their case, so "FF00aa" becomes "#FF00aa". Scheme
// names are looked up in the theme, and a name it does not hold gives no colour.
std::optional<std::string> parse_drawingml_color(std::string_view text, const PptxTheme& theme) {
  if (const std::optional<std::string_view> tag = first_tag_text(text, "<a:srgbClr")) {
    const std::optional<std::string_view> val = xml_attribute(*tag, "val");
    // A missing value ends the search, while a value that is not six hex digits falls through to
    // the other colour forms.
    if (!val) return std::nullopt;
    if (is_six_hex_digits(*val)) return "#" + std::string(*val);
  }
  if (const std::optional<std::string_view> tag = first_tag_text(text, "<a:sysClr")) {
    const std::optional<std::string_view> last = xml_attribute(*tag, "lastClr");
    // The system colour is taken from the last value stored in the file, since the name alone
    // gives no RGB.
    if (last && is_six_hex_digits(*last)) return "#" + std::string(*last);
  }
  if (const std::optional<std::string_view> tag = first_tag_text(text, "<a:schemeClr")) {
    const std::optional<std::string_view> val = xml_attribute(*tag, "val");
    if (!val) return std::nullopt;
    const auto found = theme.colors.find(*val);
    if (found != theme.colors.end()) return found->second;
  }
  return std::nullopt;
}

// Reads the first matching tag in `text`, so callers narrow `text` to the run or paragraph they
// mean. When there is no such tag, every property stays empty.
PptxRunProps parse_run_properties(std::string_view text, std::string_view tag_prefix,
                                  std::string_view closing_tag, const PptxTheme& theme) {
  PptxRunProps props;
  const std::optional<XmlTag> tag = find_xml_tag(text, tag_prefix);
  if (!tag) return props;
  const std::string_view opening = tag_text(text, *tag);
  if (const auto sz = xml_attribute(opening, "sz")) {
    if (const std::optional<double> hundredths = parse_xml_number(*sz)) {
      // Sizes are written in hundredths of a point, so "1800" becomes 18.0. An unreadable number
      // leaves the size to be inherited.
      props.size_pt = *hundredths / 100.0;
    }
  }
  // The flag is set only when the attribute exists. An explicit "0" is therefore a present false,
  // which can switch off an inherited bold; treating it as absent would lose that.
  if (const auto b = xml_attribute(opening, "b")) props.bold = *b == "1";
  if (const auto i = xml_attribute(opening, "i")) props.italic = *i == "1";

  // Colours and font are child elements, so they are searched only up to the closing tag. For a
  // self-closing tag the region is the tag itself and none of them is found.
  const std::string_view region = element_region(text, *tag, closing_tag);
  props.highlight_color = color_of_body(region, "<a:highlight", "</a:highlight>", theme);
  props.color = color_of_body(region, "<a:solidFill", "</a:solidFill>", theme);
  if (const std::optional<std::string_view> latin = first_tag_text(region, "<a:latin")) {
    if (const auto face = xml_attribute(*latin, "typeface")) {
      props.font_family = resolve_typeface(*face, theme);
    }
  }
  return props;
}

// Converts the offset and extent from slide units to percentages of the slide. On a slide 12192000
// wide, a cx of 6096000 becomes 50. All four numbers must be readable, or there is no box; offsets
// may be negative, but extents must be above zero.
std::optional<PptxBox> parse_xfrm(std::string_view text, double slide_width, double slide_height) {
  const std::optional<std::string_view> body = xml_element_body(text, "<a:xfrm", "</a:xfrm>");
  if (!body) return std::nullopt;
  const std::optional<std::string_view> off = first_tag_text(*body, "<a:off");
  const std::optional<std::string_view> ext = first_tag_text(*body, "<a:ext");
  if (!off || !ext) return std::nullopt;
  const auto number = [](std::string_view tag, std::string_view name) -> std::optional<double> {
    const std::optional<std::string_view> raw = xml_attribute(tag, name);
    return raw ? parse_xml_number(*raw) : std::nullopt;
  };
  const std::optional<double> x = number(*off, "x");
  const std::optional<double> y = number(*off, "y");
  const std::optional<double> cx = number(*ext, "cx");
  const std::optional<double> cy = number(*ext, "cy");
  if (!x || !y || !cx || !cy) return std::nullopt;
  // Writing the tests as "not greater than zero" also rejects a slide size that is NaN, which
  // would pass a plain "<= 0" check. It also rules out dividing by zero below.
  if (!(slide_width > 0) || !(slide_height > 0) || !(*cx > 0) || !(*cy > 0)) return std::nullopt;
  const PptxBox box{*x / slide_width * 100.0, *y / slide_height * 100.0, *cx / slide_width * 100.0,
                    *cy / slide_height * 100.0};
  // A tiny slide size can push a percentage past the range of a double; such a box could not
  // be stored (non-finite numbers are written as null) and is dropped here instead.
  if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.w) ||
      !std::isfinite(box.h)) {
    return std::nullopt;
  }
  return box;
}

// Returns the paragraphs that hold at least one run, in document order. Sizes are multiplied by
// `font_scale`; percentages and colours do not depend on it.
std::vector<protocol::PptxParagraph> parse_pptx_paragraphs(std::string_view text,
                                                           const PptxTheme& theme,
                                                           double font_scale) {
  std::vector<protocol::PptxParagraph> paragraphs;
  // The first default run properties anywhere in `text` serve as the base layer for all its
  // paragraphs.
  const PptxRunProps body_defaults = parse_run_properties(text, "<a:defRPr", "</a:defRPr>", theme);
  std::optional<std::string> text_color;
  if (const auto tx1 = theme.colors.find("tx1"); tx1 != theme.colors.end()) {
    text_color = tx1->second;
  }
  // Counts consecutive automatically numbered paragraphs. Whatever is not automatically numbered
  // sets it back to 0, so two numbered items, a plain one and another numbered item are labelled
  // 1, 2, none and 1.
  std::uint64_t counter = 0;

  std::size_t pos = 0;
  while (true) {
    // The prefix does not match "a:pPr", because find_xml_tag requires the tag name to end right
    // after it.
    const std::optional<XmlTag> open = find_xml_tag(text, "<a:p", pos);
    if (!open) break;
    const std::size_t close = text.find("</a:p>", open->end);
    // An unclosed paragraph ends the scan; the paragraphs already read are kept.
    if (close == npos) break;
    const std::string_view para = text.substr(open->end, close - open->end);
    pos = close + std::string_view("</a:p>").size();

    std::string align = "left";
    // Each paragraph starts from a fresh copy, so its overrides cannot leak into the next one.
    PptxRunProps defaults = body_defaults;
    std::optional<std::string> bullet;
    const std::optional<XmlTag> ppr = find_xml_tag(para, "<a:pPr");
    if (!ppr) {
      counter = 0;
    } else {
      const std::string_view opening = tag_text(para, *ppr);
      // Alignments other than these three keep "left".
      if (const auto algn = xml_attribute(opening, "algn")) {
        if (*algn == "r") align = "right";
        if (*algn == "ctr") align = "center";
        if (*algn == "just") align = "justify";
      }
      const std::string_view region = element_region(para, *ppr, "</a:pPr>");
      const PptxRunProps own = parse_run_properties(region, "<a:defRPr", "</a:defRPr>", theme);
      take_present(defaults.size_pt, own.size_pt);
      take_present(defaults.font_family, own.font_family);
      take_present(defaults.color, own.color);
      take_present(defaults.highlight_color, own.highlight_color);
      take_present(defaults.bold, own.bold);
      take_present(defaults.italic, own.italic);

      // The bullet kinds are tested in this order, so an explicit "no bullet" wins over the other
      // two if several are present.
      if (find_xml_tag(region, "<a:buNone")) {
        counter = 0;
      } else if (const std::optional<std::string_view> bu = first_tag_text(region, "<a:buChar")) {
        counter = 0;
        const std::optional<std::string_view> ch = xml_attribute(*bu, "char");
        // The character may be written as an entity and is decoded first. A bullet tag without a
        // character gets the default bullet.
        bullet = (ch ? decode_xml_entities(*ch) : std::string(kDefaultBullet)) + " ";
      } else if (const std::optional<std::string_view> num =
                     first_tag_text(region, "<a:buAutoNum")) {
        // Incremented before use, which gives auto_number_label the counter of at least 1 it
        // needs. The third paragraph in a row of type "alphaLcPeriod" gets "c. ".
        ++counter;
        const std::string_view type = xml_attribute(*num, "type").value_or("arabicPeriod");
        bullet = auto_number_label(type, counter) + ". ";
      } else {
        counter = 0;
      }
    }

    std::vector<protocol::PptxRun> runs;
    NextTag run_tag("<a:r");
    NextTag break_tag("<a:br");
    std::size_t at = 0;
    while (true) {
      const std::optional<XmlTag> run = run_tag.find(para, at);
      const std::optional<XmlTag> br = break_tag.find(para, at);
      // Takes whichever comes first, run or break, so that text and line breaks keep their order
      // in the paragraph.
      if (run && (!br || br->start >= run->start)) {
        const std::size_t run_close = para.find("</a:r>", run->end);
        if (run_close == npos) break;
        const std::string_view run_text = para.substr(run->end, run_close - run->end);
        // Moved past the run before its content is checked. The "continue" statements below rely
        // on this; otherwise the same run would be found again without end.
        at = run_close + std::string_view("</a:r>").size();
        const std::optional<XmlTag> t = find_xml_tag(run_text, "<a:t");
        if (!t) continue;
        const std::size_t t_close = run_text.find("</a:t>", t->end);
        if (t_close == npos) continue;
        std::string decoded = decode_xml_entities(run_text.substr(t->end, t_close - t->end));
        if (decoded.empty()) continue;
        const PptxRunProps own = parse_run_properties(run_text, "<a:rPr", "</a:rPr>", theme);
        protocol::PptxRun out;
        out.text = std::move(decoded);
        // The run's own size wins over the inherited one. With neither, no size is set and there
        // is nothing to scale.
        if (const std::optional<double> size = own.size_pt ? own.size_pt : defaults.size_pt) {
          out.fontSizePt = *size * font_scale;
        }
        out.fontFamily = own.font_family        ? own.font_family
                         : defaults.font_family ? defaults.font_family
                                                : theme.minor_font;
        out.bold = own.bold.value_or(defaults.bold.value_or(false));
        out.italic = own.italic.value_or(defaults.italic.value_or(false));
        // Text without a colour falls back to the theme's "tx1", if the theme has one. A highlight
        // has no such fallback: without one on the run or in the defaults there is none.
        out.color = own.color ? own.color : defaults.color ? defaults.color : text_color;
        out.highlightColor = own.highlight_color ? own.highlight_color : defaults.highlight_color;
        runs.push_back(std::move(out));
      } else if (br) {
        runs.push_back(line_break_run());
        at = br->end;
      } else {
        break;
      }
    }
    // A paragraph without runs is left out, but one that holds only a line break is kept.
    if (!runs.empty()) {
      paragraphs.push_back(
          protocol::PptxParagraph{std::move(align), std::move(bullet), std::move(runs)});
    }
  }
  return paragraphs;
}

// Gives the relationship id of the first picture reference, not the picture's path; the id still
// has to be looked up in the slide's relationships. The view points into `text`.
std::optional<std::string_view> parse_blip_embed(std::string_view text) {
  const std::optional<std::string_view> blip = first_tag_text(text, "<a:blip");
  if (!blip) return std::nullopt;
  return xml_attribute(*blip, "r:embed");
}

}  // namespace velto::app::pptx
