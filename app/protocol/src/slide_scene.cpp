/*
 * Describes a slide scene in JSON in two forms, stored and wire, and converts from the first to
 * the second. parse_pptx_slide_scene_json decodes text with the stored tables, then to_wire_scene
 * moves the result level by level, elements to paragraphs to runs, into the wire types; the
 * serialize functions write those with the wire tables. The tables of the two forms share keys,
 * row order and record names, and differ in which rows carry kDefault.
 */
#include "velto/app/protocol/slide_scene.hpp"

namespace json = velto::json;
namespace p = velto::app::protocol;
using p::SceneForm;

namespace {

// Which optional fields may be left off the end of the array form.
constexpr unsigned wire_only_default(SceneForm f) {
  // Stored records get no flag at all, which lets one row list serve both forms.
  return f == SceneForm::wire ? json::kDefault : 0u;
}

}  // namespace

template <SceneForm F>
const json::RecordTable<p::BasicPptxRun<F>>& json::Describe<p::BasicPptxRun<F>>::table() {
  using R = p::BasicPptxRun<F>;
  // Each SceneForm gets its own static table, though both report the name PptxRun. fontFamily is
  // flagged for the wire form alone, while highlightColor is flagged in both.
  static const RecordTable<R> t{"PptxRun",
                                {
                                    field<&R::text>("text"),
                                    field<&R::fontSizePt>("fontSizePt"),
                                    field<&R::fontFamily>("fontFamily", wire_only_default(F)),
                                    field<&R::bold>("bold"),
                                    field<&R::italic>("italic"),
                                    field<&R::color>("color"),
                                    field<&R::highlightColor>("highlightColor", kDefault),
                                }};
  return t;
}

template <SceneForm F>
const json::RecordTable<p::BasicPptxParagraph<F>>&
json::Describe<p::BasicPptxParagraph<F>>::table() {
  using R = p::BasicPptxParagraph<F>;
  static const RecordTable<R> t{"PptxParagraph",
                                {
                                    field<&R::align>("align"),
                                    field<&R::bullet>("bullet"),
                                    field<&R::runs>("runs"),
                                }};
  return t;
}

template <SceneForm F>
const json::RecordTable<p::BasicPptxSlideElement<F>>&
json::Describe<p::BasicPptxSlideElement<F>>::table() {
  using R = p::BasicPptxSlideElement<F>;
  static const RecordTable<R> t{"PptxSlideElement",
                                {
                                    field<&R::kind>("kind"),
                                    field<&R::xPct>("xPct"),
                                    field<&R::yPct>("yPct"),
                                    field<&R::wPct>("wPct"),
                                    field<&R::hPct>("hPct"),
                                    field<&R::fillColor>("fillColor"),
                                    field<&R::imageUrl>("imageUrl"),
                                    field<&R::verticalAlign>("verticalAlign", wire_only_default(F)),
                                    field<&R::paragraphs>("paragraphs"),
                                }};
  return t;
}

template <SceneForm F>
const json::RecordTable<p::BasicPptxSlideScene<F>>&
json::Describe<p::BasicPptxSlideScene<F>>::table() {
  using R = p::BasicPptxSlideScene<F>;
  static const RecordTable<R> t{"PptxSlideScene",
                                {
                                    field<&R::backgroundColor>("backgroundColor"),
                                    field<&R::backgroundImageUrl>("backgroundImageUrl"),
                                    field<&R::fontScale>("fontScale", wire_only_default(F)),
                                    field<&R::elements>("elements"),
                                }};
  return t;
}

// The table definitions are templates in a source file, so other files can link to them only for
// the forms instantiated here. These lines must follow the definitions, and a new SceneForm value
// would need its own four.
template struct json::Describe<p::BasicPptxRun<SceneForm::wire>>;
template struct json::Describe<p::BasicPptxRun<SceneForm::stored>>;
template struct json::Describe<p::BasicPptxParagraph<SceneForm::wire>>;
template struct json::Describe<p::BasicPptxParagraph<SceneForm::stored>>;
template struct json::Describe<p::BasicPptxSlideElement<SceneForm::wire>>;
template struct json::Describe<p::BasicPptxSlideElement<SceneForm::stored>>;
template struct json::Describe<p::BasicPptxSlideScene<SceneForm::wire>>;
template struct json::Describe<p::BasicPptxSlideScene<SceneForm::stored>>;

namespace velto::app::protocol {
namespace {

// Fills the wire run by position, so the argument order must match the member order of the record.
// The source is consumed: its text, font and colours are moved out.
PptxRun to_wire(BasicPptxRun<SceneForm::stored>&& r) {
  return PptxRun{std::move(r.text), r.fontSizePt,       std::move(r.fontFamily),    r.bold,
                 r.italic,          std::move(r.color), std::move(r.highlightColor)};
}

// Each to_wire overload calls the one for the level below, so the run overload must stay declared
// above this one, and this one above the element overload.
PptxParagraph to_wire(BasicPptxParagraph<SceneForm::stored>&& p) {
  PptxParagraph out{std::move(p.align), std::move(p.bullet), {}};
  out.runs.reserve(p.runs.size());
  for (auto& r : p.runs) out.runs.push_back(to_wire(std::move(r)));
  return out;
}

PptxSlideElement to_wire(BasicPptxSlideElement<SceneForm::stored>&& e) {
  PptxSlideElement out{std::move(e.kind),
                       e.xPct,
                       e.yPct,
                       e.wPct,
                       e.hPct,
                       std::move(e.fillColor),
                       std::move(e.imageUrl),
                       std::move(e.verticalAlign),
                       {}};
  // The list starts empty and is filled here because its items change type, so the vector cannot
  // be moved across as a whole.
  out.paragraphs.reserve(e.paragraphs.size());
  for (auto& p : e.paragraphs) out.paragraphs.push_back(to_wire(std::move(p)));
  return out;
}

}  // namespace

// Takes the stored scene by rvalue reference and leaves it moved-from, so a caller must not rely
// on its contents afterwards. The order and number of elements are kept.
PptxSlideScene to_wire_scene(StoredPptxSlideScene&& s) {
  PptxSlideScene out{
      std::move(s.backgroundColor), std::move(s.backgroundImageUrl), s.fontScale, {}};
  out.elements.reserve(s.elements.size());
  for (auto& e : s.elements) out.elements.push_back(to_wire(std::move(e)));
  return out;
}

// The text is decoded as the stored form, so the defaults flagged only for the wire form do not
// apply to it. On failure nothing is converted and the caller gets the decoder's error as text.
Result<PptxSlideScene, std::string> parse_pptx_slide_scene_json(std::string_view text) {
  auto stored = json::from_text<StoredPptxSlideScene>(text);
  if (!stored) return unexpected(stored.error().to_string());
  return to_wire_scene(std::move(stored).value());
}

void serialize_pptx_slide_scene(const PptxSlideScene& scene, std::string& out) {
  json::Writer w(out, json::Layout::compact);
  json::write(w, scene);
}

std::string serialize_pptx_slide_scene(const PptxSlideScene& scene) {
  std::string out;
  out.reserve(256);
  serialize_pptx_slide_scene(scene, out);
  return out;
}

}  // namespace velto::app::protocol
