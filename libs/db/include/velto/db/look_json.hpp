// The stored JSON form of the two look records, SongBackground and
// SlideTextStyle: database columns (compact layout) and nested objects in
// package files (indented layout). Reading accepts the object form (keys in any
// order, extra keys skipped, a repeated key refused, "textCase" may be absent)
// and the array form; errors carry " at line L column C".
//
// The json::Describe specialisations below expose the field tables, so other
// records (package records, the commands' records) nest these records or reuse
// the enumeration tables:
//   field<&ExportedStageTheme::background>("background")   // a SongBackground
// The commands send and take the same two records under names of their own
// and, for the style, with a text case that may be absent (app/protocol's
// style_payloads.hpp); their tables are made of the same rows
// (song_background_table, text_style_table), so the forms keep one key list.
//
// Thread-safety: pure functions; the tables are immutable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "velto/core/background.hpp"
#include "velto/core/text_style.hpp"
#include "velto/json/json.hpp"

template <>
struct velto::json::Describe<velto::core::BackgroundKind> {
  static const EnumTable<core::BackgroundKind>& table();  // preset, color, media
};
template <>
struct velto::json::Describe<velto::core::BackgroundFit> {
  static const EnumTable<core::BackgroundFit>& table();  // cover, contain
};
template <>
struct velto::json::Describe<velto::core::TextAlign> {
  static const EnumTable<core::TextAlign>& table();  // left, center, right
};
template <>
struct velto::json::Describe<velto::core::TextCase> {
  static const EnumTable<core::TextCase>&
  table();  // as_typed, uppercase, title, sentence, lowercase
};
// "struct SongBackground": kind, ref, dim, blur, fit, all required.
template <>
struct velto::json::Describe<velto::core::SongBackground> {
  static const RecordTable<core::SongBackground>& table();
};
// "struct SlideTextStyle": 22 keys, all required but "textCase" (as_typed when absent).
template <>
struct velto::json::Describe<velto::core::SlideTextStyle> {
  static const RecordTable<core::SlideTextStyle>& table();
};

namespace velto::db {

// The field tables of the look records, named `name`, for any record R whose
// fields are SongBackground's (R may derive from it) or BasicSlideTextStyle's.
// `text_case_flags` are the flags of "textCase": kDefault where an absent one
// reads as the record's default (as_typed), with kSkipIfAbsent where the text
// case is optional and an absent one is not written.
template <class R>
json::RecordTable<R> song_background_table(std::string_view name) {
  using json::field;
  using B = core::SongBackground;
  return json::RecordTable<R>{name,
                              {
                                  field<&B::kind, R>("kind"),
                                  field<&B::ref, R>("ref"),
                                  field<&B::dim, R>("dim"),
                                  field<&B::blur, R>("blur"),
                                  field<&B::fit, R>("fit"),
                              }};
}

template <class R>
json::RecordTable<R> text_style_table(std::string_view name, unsigned text_case_flags) {
  using json::field;
  return json::RecordTable<R>{name,
                              {
                                  field<&R::fontId>("fontId"),
                                  field<&R::sizeRem>("sizeRem"),
                                  field<&R::weight>("weight"),
                                  field<&R::color>("color"),
                                  field<&R::align>("align"),
                                  field<&R::lineHeight>("lineHeight"),
                                  field<&R::letterSpacingEm>("letterSpacingEm"),
                                  field<&R::uppercase>("uppercase"),
                                  // An array form that ends before it takes the default and
                                  // goes on to the required fields after it, so an array of
                                  // eight values reports the position of "shadowEnabled".
                                  field<&R::textCase>("textCase", text_case_flags),
                                  field<&R::shadowEnabled>("shadowEnabled"),
                                  field<&R::shadowBlurPx>("shadowBlurPx"),
                                  field<&R::shadowColor>("shadowColor"),
                                  field<&R::outlineEnabled>("outlineEnabled"),
                                  field<&R::outlineWidthPx>("outlineWidthPx"),
                                  field<&R::outlineColor>("outlineColor"),
                                  field<&R::glowEnabled>("glowEnabled"),
                                  field<&R::glowBlurPx>("glowBlurPx"),
                                  field<&R::glowColor>("glowColor"),
                                  field<&R::boxEnabled>("boxEnabled"),
                                  field<&R::boxColor>("boxColor"),
                                  field<&R::boxOpacity>("boxOpacity"),
                                  field<&R::boxPaddingRem>("boxPaddingRem"),
                              }};
}

// Text must hold exactly one JSON value with only white space around it.
json::JsonResult<core::SongBackground> deserialize_song_background(std::string_view text);
json::JsonResult<core::SongBackground> deserialize_song_background(
    std::span<const std::uint8_t> bytes);
json::JsonResult<core::SlideTextStyle> deserialize_text_style(std::string_view text);
json::JsonResult<core::SlideTextStyle> deserialize_text_style(std::span<const std::uint8_t> bytes);

// Compact layout: {"kind":"preset","ref":"void","dim":0,"blur":0,"fit":"cover"}.
std::string serialize_song_background(const core::SongBackground& background);
std::string serialize_text_style(const core::SlideTextStyle& style);
// Indented layout (2 spaces per level); `level` is the indentation of the line
// holding the opening brace.
std::string serialize_song_background_indented(const core::SongBackground& background,
                                               int level = 0);
std::string serialize_text_style_indented(const core::SlideTextStyle& style, int level = 0);
// Into an enclosing writer (compact or indented).
void serialize_song_background(json::Writer& writer, const core::SongBackground& background);
void serialize_text_style(json::Writer& writer, const core::SlideTextStyle& style);

// Key → field number in declaration order; one past the last field (5, 22) for
// any other key. Exact and case-sensitive.
std::size_t visit_song_background_field(std::string_view key);
std::size_t visit_text_style_field(std::string_view key);

}  // namespace velto::db
