/*
 * Defines the JSON form of exported songs and stage themes and the functions that read and write
 * them. Most fields use the generic field entry; linesPerSlide and SlidePair have readers of their
 * own. Each of those readers exists twice, once for streamed text and once for a parsed tree, and
 * the two have to stay alike in what they accept. Whole files are written as indented text, with a
 * compact form for a single song or theme.
 */
#include "velto/db/package_records_songs.hpp"

#include <limits>

#include "velto/db/look_json.hpp"

namespace velto::json {
namespace {

// Goes into the type and length errors of both SlidePair readers, so their messages agree.
constexpr std::string_view kTuple2 = "a tuple of size 2";

// `linesPerSlide`: a JSON integer from 0 to 2^64-1, named "usize" in messages.
FieldEntry lines_per_slide_field() {
  using R = db::ExportedSong;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Starts from the generic entry, so the key and the writing side stay generic; only the two
  // readers are replaced.
  FieldEntry e = field<&R::lines_per_slide>("linesPerSlide");
  // The record arrives as void* and must really be an ExportedSong for the cast to hold, so this
  // entry belongs only in that type's table.
  e.read_text = [](TextReader& r, void* rec) {
    auto& out = static_cast<R*>(rec)->lines_per_slide;
    bool is_null = false;
    if (!r.read_null_if_present(is_null)) return false;
    if (is_null) {
      // null clears the field, so a value already in the record does not survive.
      out.reset();
      return true;
    }
    std::uint64_t n = 0;
    if (!detail::read_unsigned(r, kMax, "usize", n)) return false;
    // Assigned only after a successful read; on failure the field keeps what it had.
    out = n;
    return true;
  };
  // The same steps for an already parsed value; a change to one reader belongs in the other too.
  e.read_tree = [](TreeReader& r, const Value& v, void* rec) {
    auto& out = static_cast<R*>(rec)->lines_per_slide;
    if (v.is_null()) {
      out.reset();
      return true;
    }
    std::uint64_t n = 0;
    if (!detail::read_unsigned(r, v, kMax, "usize", n)) return false;
    out = n;
    return true;
  };
  return e;
}

}  // namespace

// The slide_groups table also has a start_slide column; it has no key here, so the JSON does not
// carry it.
const RecordTable<db::SlideGroupRow>& Describe<db::SlideGroupRow>::table() {
  using R = db::SlideGroupRow;
  static const RecordTable<R> t{"SlideGroupRow",
                                {
                                    field<&R::id>("id"),
                                    field<&R::name>("name"),
                                    field<&R::color>("color"),
                                    field<&R::kind>("kind"),
                                    field<&R::position>("position"),
                                    field<&R::slide_count>("slideCount"),
                                }};
  return t;
}

const RecordTable<db::ArrangementRow>& Describe<db::ArrangementRow>::table() {
  using R = db::ArrangementRow;
  static const RecordTable<R> t{"ArrangementRow",
                                {
                                    field<&R::id>("id"),
                                    field<&R::name>("name"),
                                    field<&R::is_default>("isDefault"),
                                    field<&R::group_ids>("groupIds"),
                                }};
  return t;
}

// linesPerSlide takes the entry with its own readers instead of a plain field. Only
// slideBackgrounds and slideScenes carry kDefault.
const RecordTable<db::ExportedSong>& Describe<db::ExportedSong>::table() {
  using R = db::ExportedSong;
  static const RecordTable<R> t{"ExportedSong",
                                {
                                    field<&R::id>("id"),
                                    field<&R::title>("title"),
                                    field<&R::artist>("artist"),
                                    field<&R::lyrics>("lyrics"),
                                    lines_per_slide_field(),
                                    field<&R::groups>("groups"),
                                    field<&R::arrangements>("arrangements"),
                                    field<&R::background>("background"),
                                    field<&R::text_style>("textStyle"),
                                    field<&R::slide_backgrounds>("slideBackgrounds", kDefault),
                                    field<&R::slide_scenes>("slideScenes", kDefault),
                                }};
  return t;
}

const RecordTable<db::ExportedStageTheme>& Describe<db::ExportedStageTheme>::table() {
  using R = db::ExportedStageTheme;
  static const RecordTable<R> t{"ExportedStageTheme",
                                {
                                    field<&R::id>("id"),
                                    field<&R::name>("name"),
                                    field<&R::background>("background"),
                                    field<&R::text_style>("textStyle"),
                                }};
  return t;
}

// Reads a pair such as [3, "text"]. The flag ok carries the first failure along, so later steps
// are skipped but leave() still runs. An empty array is reported as length 0 and [3] as length 1.
// When the text fails to read, out already holds the new slide_index, so a caller must not use it
// after false.
bool Codec<db::SlidePair>::read(TextReader& r, db::SlidePair& out) {
  if (r.peek_nonws() != '[') return r.invalid_type(kTuple2);
  if (!r.enter()) return false;
  bool first = true;
  bool has = false;
  bool ok = r.next_element(first, has);
  if (ok && !has) ok = r.fail(message::invalid_length(0, kTuple2));
  if (ok) ok = Codec<std::int32_t>::read(r, out.slide_index);
  if (ok) ok = r.next_element(first, has);
  if (ok && !has) ok = r.fail(message::invalid_length(1, kTuple2));
  if (ok) ok = r.read_string(out.text);
  // Runs on success and on failure alike, to balance enter().
  r.leave();
  if (!ok) {
    r.close_after_error(']');
    return false;
  }
  return r.end_array();
}

bool Codec<db::SlidePair>::read(TreeReader& r, const Value& v, db::SlidePair& out) {
  if (!v.is_array()) return r.invalid_type(v, kTuple2);
  const auto& items = v.as_array();
  if (items.empty()) return r.fail(message::invalid_length(0, kTuple2));
  // The first element is converted before the length is tested again, as in the text reader: ["x"]
  // gives the error of the integer read, not a length error.
  if (!Codec<std::int32_t>::read(r, items[0], out.slide_index)) return false;
  if (items.size() < 2) return r.fail(message::invalid_length(1, kTuple2));
  if (!Codec<std::string>::read(r, items[1], out.text)) return false;
  // Tested last, so a bad element is reported before a surplus one: [3, "a", 1] fails here with
  // length 3.
  if (items.size() > 2)
    return r.fail(message::invalid_length(items.size(), "fewer elements in array"));
  return true;
}

// Must give the shape both readers expect: the index first, then the text, with element() called
// ahead of each value.
void Codec<db::SlidePair>::write(Writer& w, const db::SlidePair& pair) {
  w.begin_array();
  w.element();
  w.integer(static_cast<std::int64_t>(pair.slide_index));
  w.element();
  w.string(pair.text);
  w.end_array();
}

// Builds the same two-element array as write(), but as a tree.
Value Codec<db::SlidePair>::to_value(const db::SlidePair& pair) {
  return Value::array({Value(pair.slide_index), Value(pair.text)});
}

}  // namespace velto::json

namespace velto::db {

json::JsonResult<ExportedSong> read_exported_song(std::span<const std::uint8_t> bytes) {
  return json::from_bytes<ExportedSong>(bytes);
}

std::string write_exported_song(const ExportedSong& song) { return json::to_indented(song); }

std::string write_exported_song_compact(const ExportedSong& song) { return json::to_compact(song); }

json::JsonResult<std::vector<ExportedStageTheme>> read_exported_stage_themes(
    std::span<const std::uint8_t> bytes) {
  return json::from_bytes<std::vector<ExportedStageTheme>>(bytes);
}

std::string write_exported_stage_themes(const std::vector<ExportedStageTheme>& themes) {
  return json::to_indented(themes);
}

// Takes one theme and gives a bare object, whereas the indented writer above takes a list and
// gives an array.
std::string write_exported_stage_theme_compact(const ExportedStageTheme& theme) {
  return json::to_compact(theme);
}

}  // namespace velto::db
