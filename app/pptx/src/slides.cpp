/*
 * Turns an opened PowerPoint archive into a deck: the plain text and a drawable scene for each
 * slide, plus the pictures they can refer to. parse_pptx_slides() drives it, reading slide size
 * and theme first, then sorting entry names into slides and media, then loading the pictures, and
 * lastly parsing the slides in number order. Pictures come before slides because a scene keeps a
 * picture only if its entry was loaded. Damaged or absent side parts fall back to defaults,
 * whereas an unreadable slide or a spent unpacking budget ends the whole parse.
 */
#include "velto/app/pptx/slides.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <limits>

#include "next_tag.hpp"
#include "velto/app/pptx/xml_scan.hpp"
#include "velto/base/utf8.hpp"
#include "velto/core/unicode_text.hpp"

namespace velto::app::pptx {
namespace {

constexpr std::string_view kSlidePrefix = "ppt/slides/slide";
constexpr std::string_view kSlideSuffix = ".xml";
constexpr std::string_view kMediaPrefix = "ppt/media/";
constexpr double kEmuPerPoint = 12700.0;
constexpr double kCanvasHeight = 720.0;
constexpr std::size_t npos = std::string_view::npos;

constexpr std::array<std::string_view, 12> kSchemeColors = {
    "dk1",     "lt1",     "dk2",     "lt2",     "accent1", "accent2",
    "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};

// The text of the first such opening tag, from "<" through ">", in the form xml_attribute()
// expects.
std::optional<std::string_view> tag_text(std::string_view text, std::string_view prefix) {
  const std::optional<XmlTag> tag = find_xml_tag(text, prefix);
  if (!tag) return std::nullopt;
  return text.substr(tag->start, tag->end - tag->start);
}

// The search for "<a:latin" is confined to the body of the given font element, so the heading and
// body fonts cannot pick up each other's typeface. A blank typeface counts as none.
std::optional<std::string> theme_typeface(std::string_view theme_xml, std::string_view prefix,
                                          std::string_view closing) {
  const std::optional<std::string_view> body = xml_element_body(theme_xml, prefix, closing);
  if (!body) return std::nullopt;
  const std::optional<std::string_view> latin = tag_text(*body, "<a:latin");
  if (!latin) return std::nullopt;
  const std::optional<std::string_view> face = xml_attribute(*latin, "typeface");
  if (!face) return std::nullopt;
  const std::string_view trimmed = core::trim_white_space(*face);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Follows a picture's relationship id to an archive entry name and puts the placeholder prefix
// before it. The entry must be among the loaded images, so a placeholder never names a picture
// that was skipped or is missing.
std::optional<std::string> image_placeholder(std::optional<std::string_view> embed,
                                             const PptxSlideContext& context) {
  if (!embed) return std::nullopt;
  const auto target = context.relationships.find(*embed);
  if (target == context.relationships.end()) return std::nullopt;
  if (!context.image_entries.contains(target->second)) return std::nullopt;
  return std::string(kImagePlaceholderPrefix) + target->second;
}

// A picture without a usable box or without a loaded image is dropped, since there would be
// nothing to draw.
std::optional<protocol::PptxSlideElement> picture_element(std::string_view pic,
                                                          const PptxSlideContext& context) {
  const std::optional<PptxBox> box = parse_xfrm(pic, context.size.width, context.size.height);
  if (!box) return std::nullopt;
  std::optional<std::string> url = image_placeholder(parse_blip_embed(pic), context);
  if (!url) return std::nullopt;
  protocol::PptxSlideElement element;
  element.kind = "image";
  element.xPct = box->x;
  element.yPct = box->y;
  element.wPct = box->w;
  element.hPct = box->h;
  element.imageUrl = std::move(url);
  return element;
}

double autofit_scale(std::string_view text_body) {
  const std::optional<std::string_view> tag = tag_text(text_body, "<a:normAutofit");
  if (!tag) return 1.0;
  const std::optional<std::string_view> raw = xml_attribute(*tag, "fontScale");
  if (!raw) return 1.0;
  const std::optional<double> value = parse_xml_number(*raw);
  if (!value) return 1.0;
  // The attribute counts in thousandths of a percent: 62500 gives 0.625. The clamp keeps extreme
  // values usable, so 10000 (0.1) becomes 0.25.
  return std::clamp(*value / 100000.0, 0.25, 2.0);
}

std::optional<std::string> vertical_align(std::string_view text_body) {
  const std::optional<std::string_view> tag = tag_text(text_body, "<a:bodyPr");
  if (!tag) return std::nullopt;
  const std::optional<std::string_view> anchor = xml_attribute(*tag, "anchor");
  if (!anchor) return std::nullopt;
  if (*anchor == "b") return "bottom";
  if (*anchor == "ctr") return "center";
  // Other anchor values, "t" among them, are treated as top; a missing anchor gives none instead,
  // which leaves the choice to the reader of the scene.
  return "top";
}

// Builds a text element from the body of one shape. The fill is looked for inside the shape
// properties and not in the whole shape, because the runs of its text can hold solid fills of
// their own.
std::optional<protocol::PptxSlideElement> shape_element(std::string_view sp,
                                                        const PptxSlideContext& context) {
  const std::optional<PptxBox> box = parse_xfrm(sp, context.size.width, context.size.height);
  if (!box) return std::nullopt;
  protocol::PptxSlideElement element;
  element.kind = "text";
  element.xPct = box->x;
  element.yPct = box->y;
  element.wPct = box->w;
  element.hPct = box->h;
  if (const auto props = xml_element_body(sp, "<p:spPr", "</p:spPr>")) {
    if (const auto fill = xml_element_body(*props, "<a:solidFill", "</a:solidFill>")) {
      element.fillColor = parse_drawingml_color(*fill, context.theme);
    }
  }
  if (const auto body = xml_element_body(sp, "<p:txBody", "</p:txBody>")) {
    element.verticalAlign = vertical_align(*body);
    // The autofit scale comes from this same text body and is multiplied into its run sizes, so it
    // is already contained in the paragraphs returned.
    element.paragraphs = parse_pptx_paragraphs(*body, context.theme, autofit_scale(*body));
  }
  // An empty shape with no fill would be invisible. A filled one without text is kept, as it may
  // be a coloured panel behind other elements.
  if (!element.fillColor && element.paragraphs.empty()) return std::nullopt;
  return element;
}

// An XML part as text: none when it is missing, cannot be read or is not UTF-8. A spent budget
// is the one failure that is passed on.
Result<std::optional<std::string>, std::string> read_optional_part(PptxArchive& archive,
                                                                   std::string_view name) {
  const std::optional<std::uint64_t> index = archive.find(name);
  if (!index) return std::optional<std::string>();
  auto text = archive.read_entry(*index, archive.limits().max_xml_part_bytes);
  if (!text) {
    // The budget belongs to the whole archive, so carrying on as if this one part were missing
    // would only fail at the next read.
    if (text.error().kind == PptxReadError::Kind::kBudget) {
      return unexpected(std::move(text).error().message);
    }
    return std::optional<std::string>();
  }
  if (!is_valid_utf8(*text)) return std::optional<std::string>();
  return std::optional<std::string>(std::move(text).value());
}

// Reads a picture entry: its head first, and the rest only when the head is an image. None when
// it is no image or cannot be read whole within the image limit.
Result<std::optional<std::string>, std::string> read_image_entry(
    PptxArchive& archive, std::uint64_t index, const PptxImageRecognizer& recognizer) {
  using Kind = PptxReadError::Kind;
  // Turns a read failure into a skipped picture, except for a spent budget, which has to stop the
  // deck.
  const auto skipped =
      [](const PptxReadError& e) -> Result<std::optional<std::string>, std::string> {
    if (e.kind == Kind::kBudget) return unexpected(e.message);
    return std::optional<std::string>();
  };
  auto reader = archive.open_entry(index);
  if (!reader) return skipped(reader.error());
  const std::uint64_t limit = archive.limits().max_image_bytes;
  std::string bytes;
  bool ended = false;
  // One read may return less than asked for, so the head is collected in a loop. An entry shorter
  // than the head sets `ended`, and the recognizer then sees just the bytes there are.
  while (bytes.size() < recognizer.prefix_bytes) {
    auto n = reader->read_some(bytes, recognizer.prefix_bytes - bytes.size());
    if (!n) return skipped(n.error());
    if (*n == 0) {
      ended = true;
      break;
    }
  }
  const std::string_view head = std::string_view(bytes).substr(0, recognizer.prefix_bytes);
  // The first test covers a recognizer with no function set; calling an empty std::function would
  // throw. No entry counts as an image then.
  if (!recognizer.is_image || !recognizer.is_image(head)) return std::optional<std::string>();
  while (!ended) {
    // Room for one byte more than the limit, held at zero instead of wrapping when the head is
    // already longer. With a limit of 10, 4 bytes read leave room for 7, and 11 or more leave 0.
    const std::uint64_t room = limit + 1 - std::min<std::uint64_t>(bytes.size(), limit + 1);
    // Must come before the read: read_some() answers a request for 0 bytes with 0, which would
    // look like the end of the entry.
    if (room == 0) return std::optional<std::string>();  // larger than an image may be
    auto n =
        reader->read_some(bytes, static_cast<std::size_t>(std::min<std::uint64_t>(room, 1u << 20)));
    if (!n) return skipped(n.error());
    ended = *n == 0;
  }
  // Needed when the entry ended while its head was being read, because the loop above and its
  // limit check are then skipped.
  if (bytes.size() > limit) return std::optional<std::string>();
  return std::optional<std::string>(std::move(bytes));
}

// How many times `prefix` starts a tag of that very name ("<a:r" not in "<a:rPr"), counted in
// one forward pass: at least as many records as the slide's scanners can make of such tags.
std::uint64_t count_tag_names(std::string_view text, std::string_view prefix) {
  std::uint64_t count = 0;
  std::size_t at = text.find(prefix);
  while (at != npos) {
    const std::size_t after = at + prefix.size();
    if (after < text.size() && (text[after] == ' ' || text[after] == '\t' || text[after] == '\n' ||
                                text[after] == '\r' || text[after] == '/' || text[after] == '>')) {
      ++count;
    }
    at = text.find(prefix, after);
  }
  return count;
}

// Runs and line breaks (every paragraph kept holds one), shapes and pictures.
std::uint64_t runs_and_shapes(std::string_view slide_xml) {
  return count_tag_names(slide_xml, "<a:r") + count_tag_names(slide_xml, "<a:br") +
         count_tag_names(slide_xml, "<p:sp") + count_tag_names(slide_xml, "<p:pic");
}

// `number` comes from the entry name and sets the slide's place in the deck; `index` is where the
// entry sits in the archive, which need not follow the same order.
struct SlideEntry {
  std::uint64_t number = 0;
  std::uint64_t index = 0;
};

}  // namespace

PptxSlideSize parse_pptx_slide_size(std::optional<std::string_view> presentation_xml) {
  PptxSlideSize size;
  if (!presentation_xml) return size;
  const std::optional<std::string_view> tag = tag_text(*presentation_xml, "<p:sldSz");
  if (!tag) return size;
  const auto number = [&](std::string_view name) -> std::optional<double> {
    const std::optional<std::string_view> raw = xml_attribute(*tag, name);
    return raw ? parse_xml_number(*raw) : std::nullopt;
  };
  const std::optional<double> cx = number("cx");
  const std::optional<double> cy = number("cy");
  // Both values must be readable and positive, otherwise the default size stays whole; one good
  // value is never combined with one default.
  if (cx && cy && *cx > 0 && *cy > 0) size = PptxSlideSize{*cx, *cy};
  return size;
}

// Starts from the default colours and overwrites those the theme defines, so a partial or missing
// theme still resolves the basic names.
PptxTheme parse_pptx_theme(std::optional<std::string_view> theme_xml) {
  PptxTheme theme = default_theme_colors();
  if (!theme_xml) return theme;
  if (const auto scheme = xml_element_body(*theme_xml, "<a:clrScheme", "</a:clrScheme>")) {
    for (const std::string_view name : kSchemeColors) {
      const std::string open = "<a:" + std::string(name);
      const std::string close = "</a:" + std::string(name) + ">";
      if (const auto body = xml_element_body(*scheme, open, close)) {
        // The theme being built is also the lookup table here, so a scheme colour that refers to
        // another by name sees the ones already read in this loop.
        if (std::optional<std::string> color = parse_drawingml_color(*body, theme)) {
          theme.colors.insert_or_assign(std::string(name), std::move(*color));
        }
      }
    }
    // Slides usually name text and background colours by these aliases. They are copied after the
    // loop so that they follow the theme: a dk1 of "#112233" also makes tx1 "#112233", where it
    // would otherwise stay at the default "#000000".
    for (const auto& [from, to] : {std::pair{"dk1", "tx1"}, std::pair{"lt1", "bg1"},
                                   std::pair{"dk2", "tx2"}, std::pair{"lt2", "bg2"}}) {
      const auto found = theme.colors.find(std::string_view(from));
      if (found != theme.colors.end())
        theme.colors.insert_or_assign(to, std::string(found->second));
    }
  }
  theme.major_font = theme_typeface(*theme_xml, "<a:majorFont", "</a:majorFont>");
  theme.minor_font = theme_typeface(*theme_xml, "<a:minorFont", "</a:minorFont>");
  return theme;
}

// "ppt/slides/slide12.xml" gives 12. "ppt/slides/slide.xml" and "ppt/slides/slide1a.xml" give
// none, because what lies between prefix and suffix must be a whole unsigned number.
std::optional<std::uint64_t> pptx_slide_number(std::string_view entry_name) {
  if (!entry_name.starts_with(kSlidePrefix) || !entry_name.ends_with(kSlideSuffix)) {
    return std::nullopt;
  }
  // Keeps the length computed below from wrapping around, as prefix and suffix must both fit
  // without overlapping.
  if (entry_name.size() < kSlidePrefix.size() + kSlideSuffix.size()) return std::nullopt;
  return parse_xml_unsigned(entry_name.substr(
      kSlidePrefix.size(), entry_name.size() - kSlidePrefix.size() - kSlideSuffix.size()));
}

bool is_pptx_media_entry(std::string_view entry_name) {
  // A name ending in "/" is a directory entry and holds no picture.
  return entry_name.starts_with(kMediaPrefix) && !entry_name.ends_with("/");
}

// Relationship targets are written relative to the slide's folder, while images are looked up by
// full entry name: "../media/image1.png" becomes "ppt/media/image1.png". Other targets pass
// unchanged and find an image only if they already equal an entry name.
std::string resolve_pptx_target(std::string_view target) {
  if (target.starts_with("../media/")) {
    return std::string(kMediaPrefix) +
           std::string(target.substr(std::string_view("../media/").size()));
  }
  if (target.starts_with("media/")) return "ppt/" + std::string(target);
  return std::string(target);
}

PptxRelationships parse_pptx_relationships(std::string_view rels_xml) {
  PptxRelationships relationships;
  std::size_t pos = 0;
  // The enclosing "<Relationships" is not matched, because the tag name has to end right after the
  // prefix.
  while (const std::optional<XmlTag> tag = find_xml_tag(rels_xml, "<Relationship", pos)) {
    const std::string_view text = rels_xml.substr(tag->start, tag->end - tag->start);
    // Moved on before the checks below, so a tag that is skipped cannot be found again.
    pos = tag->end;
    const std::optional<std::string_view> id = xml_attribute(text, "Id");
    const std::optional<std::string_view> target = xml_attribute(text, "Target");
    if (!id || !target) continue;
    // When an id occurs twice, the later one wins.
    relationships.insert_or_assign(std::string(*id), resolve_pptx_target(*target));
  }
  return relationships;
}

std::string pptx_relationships_entry(std::uint64_t slide_number) {
  return "ppt/slides/_rels/slide" + std::to_string(slide_number) + ".xml.rels";
}

// One line per paragraph, with its bullet in front and blank lines left out. The default theme and
// a scale of 1.0 are enough, because colours and sizes are not used here. A slide without text
// gets a fixed placeholder instead of an empty string.
std::string pptx_slide_text(std::string_view slide_xml) {
  std::string text;
  for (const protocol::PptxParagraph& paragraph :
       parse_pptx_paragraphs(slide_xml, default_theme_colors(), 1.0)) {
    std::string line = paragraph.bullet.value_or("");
    for (const protocol::PptxRun& run : paragraph.runs) line += run.text;
    const std::string_view trimmed = core::trim_white_space(line);
    if (trimmed.empty()) continue;
    if (!text.empty()) text.push_back('\n');
    text.append(trimmed);
  }
  if (text.empty()) text = kNoSlideText;
  return text;
}

// Scale from points to a canvas 720 units high. A height of 6858000 EMU is 540 points, which gives
// 720 / 540, about 1.33. The lower bound of one point keeps a tiny or zero height from producing a
// huge or infinite scale.
double pptx_font_scale(double slide_height_emu) {
  return kCanvasHeight / std::max(slide_height_emu / kEmuPerPoint, 1.0);
}

protocol::PptxSlideScene parse_pptx_slide_scene(std::string_view slide_xml,
                                                const PptxSlideContext& context) {
  protocol::PptxSlideScene scene;
  scene.fontScale = pptx_font_scale(context.size.height);
  if (const auto bg = xml_element_body(slide_xml, "<p:bg", "</p:bg>")) {
    scene.backgroundColor = parse_drawingml_color(*bg, context.theme);
    scene.backgroundImageUrl = image_placeholder(parse_blip_embed(*bg), context);
  }

  // Limits the search to the shape tree; a slide without a complete one is searched as a whole.
  const std::string_view tree =
      xml_element_body(slide_xml, "<p:spTree", "</p:spTree>").value_or(slide_xml);
  NextTag pic_tag("<p:pic");
  NextTag sp_tag("<p:sp");
  std::size_t at = 0;
  while (true) {
    // Both finders get the same text and an `at` that only grows, which NextTag requires. The tag
    // that loses this round is remembered and not searched for again.
    const std::optional<XmlTag> pic = pic_tag.find(tree, at);
    const std::optional<XmlTag> sp = sp_tag.find(tree, at);
    if (!pic && !sp) break;
    // Taking whichever tag starts first keeps the elements in document order, which is also the
    // stacking order: later ones lie on top.
    const bool picture_first = pic && (!sp || pic->start < sp->start);
    const XmlTag& open = picture_first ? *pic : *sp;
    const std::string_view closing = picture_first ? "</p:pic>" : "</p:sp>";
    const std::size_t close = tree.find(closing, open.end);
    // An element that is never closed ends the scan; the elements gathered so far are kept.
    if (close == npos) break;
    const std::string_view body = tree.substr(open.end, close - open.end);
    // Continues behind the closing tag, so nothing inside an element just handled is taken for
    // another one.
    at = close + closing.size();
    std::optional<protocol::PptxSlideElement> element =
        picture_first ? picture_element(body, context) : shape_element(body, context);
    if (element) scene.elements.push_back(std::move(*element));
  }
  return scene;
}

Result<PptxParsedDeck, std::string> parse_pptx_slides(PptxArchive& archive,
                                                      const PptxImageRecognizer& recognizer) {
  VELTO_TRY(const std::optional<std::string> presentation,
            read_optional_part(archive, "ppt/presentation.xml"));
  const PptxSlideSize size = parse_pptx_slide_size(presentation);
  VELTO_TRY(const std::optional<std::string> theme_xml,
            read_optional_part(archive, "ppt/theme/theme1.xml"));
  const PptxTheme theme = parse_pptx_theme(theme_xml);

  std::vector<SlideEntry> slides;
  std::vector<std::uint64_t> media;
  const std::uint64_t count = archive.entry_count();
  for (std::uint64_t index = 0; index < count; ++index) {
    VELTO_TRY(const std::string name, archive.entry_name(index));
    if (const std::optional<std::uint64_t> number = pptx_slide_number(name)) {
      slides.push_back(SlideEntry{*number, index});
    } else if (is_pptx_media_entry(name)) {
      media.push_back(index);
    }
  }
  // Archive order is arbitrary, and comparing names would put slide10 before slide2, so the
  // numbers decide. Names such as slide1.xml and slide01.xml share a number; the stable sort
  // leaves those in archive order.
  std::stable_sort(slides.begin(), slides.end(),
                   [](const SlideEntry& a, const SlideEntry& b) { return a.number < b.number; });
  // Checked before pictures are unpacked, so an archive without slides fails early.
  if (slides.empty()) return unexpected(std::string("no slides found in PowerPoint file"));

  PptxParsedDeck deck;
  std::set<std::string, std::less<>> image_entries;
  for (const std::uint64_t index : media) {
    VELTO_TRY(std::optional<std::string> bytes, read_image_entry(archive, index, recognizer));
    if (!bytes) continue;
    VELTO_TRY(std::string name, archive.entry_name(index));
    // Copied into the set before the name is moved into the deck on the next line; the two hold
    // the same names.
    image_entries.insert(name);
    deck.images.insert_or_assign(std::move(name), std::move(*bytes));
  }

  std::uint64_t records = 0;
  for (const SlideEntry& entry : slides) {
    const std::string label = "read slide " + std::to_string(entry.number) + ": ";
    auto xml = archive.read_entry(entry.index, archive.limits().max_xml_part_bytes);
    if (!xml) {
      PptxReadError error = std::move(xml).error();
      // These two messages go out as they are; a failed read or an oversized part gets the slide
      // number in front to show which slide it was.
      if (error.kind == PptxReadError::Kind::kOpen || error.kind == PptxReadError::Kind::kBudget) {
        return unexpected(std::move(error.message));
      }
      return unexpected(label + error.message);
    }
    if (!is_valid_utf8(*xml)) return unexpected(label + "stream did not contain valid UTF-8");
    // Added up over the whole deck and compared before this slide is parsed, so many moderately
    // large slides hit the limit just as one huge slide does.
    records += runs_and_shapes(*xml);
    if (records > archive.limits().max_runs_and_shapes) {
      return unexpected("PowerPoint file holds more than " +
                        std::to_string(archive.limits().max_runs_and_shapes) +
                        " text runs and shapes");
    }

    VELTO_TRY(const std::optional<std::string> rels_xml,
              read_optional_part(archive, pptx_relationships_entry(entry.number)));
    // Without a relationships part the slide is still parsed, but its picture ids lead nowhere and
    // its pictures are dropped.
    const PptxRelationships relationships =
        rels_xml ? parse_pptx_relationships(*rels_xml) : PptxRelationships{};
    const PptxSlideContext context{theme, size, relationships, image_entries};
    deck.slides.push_back(PptxParsedSlide{entry.number, pptx_slide_text(*xml),
                                          parse_pptx_slide_scene(*xml, context)});
  }
  return deck;
}

}  // namespace velto::app::pptx
