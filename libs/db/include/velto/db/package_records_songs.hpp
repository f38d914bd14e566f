// The packaged song and stage-theme records of a program package: one
// `ExportedSong` per entry "songs/{id}.json", and the array of
// `ExportedStageTheme` in "stage_themes.json", with the JSON form of the
// song's slide groups (`SlideGroupRow`) and arrangements (`ArrangementRow`)
// nested in it.
//
// Reading accepts each record as an object (keys in any order, extra keys
// skipped at any depth, a repeated key refused) or as an array of its values
// in declaration order; messages name the record ("struct ExportedSong") and
// end with " at line L column C". Writing always gives every member in
// declaration order: the indented layout (2 spaces per level) for package
// entries, the compact layout for the fingerprints by which an import
// recognises a song or theme the library already holds.
//
// The texts of the slide pairs (a `SongBackground` in compact JSON, or a slide
// scene's JSON) are carried as opaque strings and never parsed here.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velto/core/background.hpp"
#include "velto/core/text_style.hpp"
#include "velto/db/repo/arrangements.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/json/json.hpp"

namespace velto::db {

// One per-slide entry of a packaged song: a JSON array [slideIndex, "text"].
struct SlidePair {
  std::int32_t slide_index = 0;
  std::string text;

  friend bool operator==(const SlidePair&, const SlidePair&) = default;
};

struct ExportedSong {
  std::string id;
  std::string title;
  std::optional<std::string> artist;
  std::string lyrics;
  std::optional<std::uint64_t> lines_per_slide;  // "linesPerSlide"; not range-checked on reading
  std::vector<SlideGroupRow> groups;
  std::vector<ArrangementRow> arrangements;
  core::SongBackground background;
  core::SlideTextStyle text_style;
  std::vector<SlidePair> slide_backgrounds;  // text: one SongBackground, compact JSON
  std::vector<SlidePair> slide_scenes;       // text: one slide scene's JSON

  friend bool operator==(const ExportedSong&, const ExportedSong&) = default;
};

struct ExportedStageTheme {
  std::string id;
  std::string name;
  core::SongBackground background;
  core::SlideTextStyle text_style;

  friend bool operator==(const ExportedStageTheme&, const ExportedStageTheme&) = default;
};

// "songs/{id}.json".
json::JsonResult<ExportedSong> read_exported_song(std::span<const std::uint8_t> bytes);
std::string write_exported_song(const ExportedSong& song);  // indented
std::string write_exported_song_compact(const ExportedSong& song);

// "stage_themes.json": a JSON array; the first theme that fails ends the read.
json::JsonResult<std::vector<ExportedStageTheme>> read_exported_stage_themes(
    std::span<const std::uint8_t> bytes);
std::string write_exported_stage_themes(const std::vector<ExportedStageTheme>& themes);  // indented
std::string write_exported_stage_theme_compact(const ExportedStageTheme& theme);

}  // namespace velto::db

namespace velto::json {

// The package JSON forms, for nesting in other records.
template <>
struct Describe<db::SlideGroupRow> {
  static const RecordTable<db::SlideGroupRow>& table();
};
template <>
struct Describe<db::ArrangementRow> {
  static const RecordTable<db::ArrangementRow>& table();
};
template <>
struct Describe<db::ExportedSong> {
  static const RecordTable<db::ExportedSong>& table();
};
template <>
struct Describe<db::ExportedStageTheme> {
  static const RecordTable<db::ExportedStageTheme>& table();
};

// [slideIndex, "text"]: "a tuple of size 2".
template <>
struct Codec<db::SlidePair> {
  static bool read(TextReader& r, db::SlidePair& out);
  static bool read(TreeReader& r, const Value& v, db::SlidePair& out);
  static void write(Writer& w, const db::SlidePair& pair);
  static Value to_value(const db::SlidePair& pair);
};

}  // namespace velto::json
