/*
 * Maps the background and text style of a slide to and from JSON through one static table per
 * type. The enum tables supply the strings, the record tables the fields, and the free functions
 * pass a whole value through them as text, bytes or an open writer. Each table is a function-local
 * static: it is built on first use, in a thread-safe way, and the same object serves later calls.
 */
#include "velto/db/look_json.hpp"

namespace json = velto::json;
using velto::core::BackgroundFit;
using velto::core::BackgroundKind;
using velto::core::SlideTextStyle;
using velto::core::SongBackground;
using velto::core::TextAlign;
using velto::core::TextCase;

// Only names are given, so their order is what ties them to the enumerators. The CHECK on
// songs.bg_kind accepts the same three strings.
const json::EnumTable<BackgroundKind>& json::Describe<BackgroundKind>::table() {
  static const EnumTable<BackgroundKind> t{"preset", "color", "media"};
  return t;
}

// These two strings also appear in the CHECK on songs.bg_fit.
const json::EnumTable<BackgroundFit>& json::Describe<BackgroundFit>::table() {
  static const EnumTable<BackgroundFit> t{"cover", "contain"};
  return t;
}

const json::EnumTable<TextAlign>& json::Describe<TextAlign>::table() {
  static const EnumTable<TextAlign> t{"left", "center", "right"};
  return t;
}

const json::EnumTable<TextCase>& json::Describe<TextCase>::table() {
  static const EnumTable<TextCase> t{"as_typed", "uppercase", "title", "sentence", "lowercase"};
  return t;
}

const json::RecordTable<SongBackground>& json::Describe<SongBackground>::table() {
  static const auto t = velto::db::song_background_table<SongBackground>("SongBackground");
  return t;
}

const json::RecordTable<SlideTextStyle>& json::Describe<SlideTextStyle>::table() {
  static const auto t = velto::db::text_style_table<SlideTextStyle>("SlideTextStyle", kDefault);
  return t;
}

namespace velto::db {

json::JsonResult<core::SongBackground> deserialize_song_background(std::string_view text) {
  return json::from_text<core::SongBackground>(text);
}

json::JsonResult<core::SongBackground> deserialize_song_background(
    std::span<const std::uint8_t> bytes) {
  return json::from_bytes<core::SongBackground>(bytes);
}

json::JsonResult<core::SlideTextStyle> deserialize_text_style(std::string_view text) {
  return json::from_text<core::SlideTextStyle>(text);
}

json::JsonResult<core::SlideTextStyle> deserialize_text_style(std::span<const std::uint8_t> bytes) {
  return json::from_bytes<core::SlideTextStyle>(bytes);
}

std::string serialize_song_background(const core::SongBackground& background) {
  return json::to_compact(background);
}

std::string serialize_text_style(const core::SlideTextStyle& style) {
  return json::to_compact(style);
}

std::string serialize_song_background_indented(const core::SongBackground& background, int level) {
  return json::to_indented(background, level);
}

std::string serialize_text_style_indented(const core::SlideTextStyle& style, int level) {
  return json::to_indented(style, level);
}

// Writes into a writer the caller already holds, so the background can sit inside a larger
// document.
void serialize_song_background(json::Writer& writer, const core::SongBackground& background) {
  json::write(writer, background);
}

void serialize_text_style(json::Writer& writer, const core::SlideTextStyle& style) {
  json::write(writer, style);
}

// Looks the key up in the table that describes the type, so no second list of names has to be kept
// in step.
std::size_t visit_song_background_field(std::string_view key) {
  return json::Describe<core::SongBackground>::table().match(key);
}

std::size_t visit_text_style_field(std::string_view key) {
  return json::Describe<core::SlideTextStyle>::table().match(key);
}

}  // namespace velto::db
