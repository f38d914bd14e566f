// Song looks: one background and one text style per song (kept on the song's
// row), and per slide an optional background override and an optional scene
// (a JSON document laying out an imported or custom slide).
//
// Slide backgrounds and scenes have no foreign key and no deletion mark: they
// stay readable when their song is soft-deleted. Stored JSON that no longer
// reads is never an error on the way out (default style, no background, row
// skipped).
//
// Thread-safety: every function takes the connection lock for its own
// statements; a set releases it before reading the value back.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/core/background.hpp"
#include "velto/core/text_style.hpp"
#include "velto/db/database.hpp"
#include "velto/db/error.hpp"

namespace velto::db {

// The live song's background (dim and blur clamped on read). NotFound "song".
DbResult<core::SongBackground> get_song_background(const Database& db, std::string_view song_id);

// Checks the reference by kind ("color must be #rrggbb", "invalid media
// reference", "invalid preset reference"), stores the background and returns
// it read back. A dim above 80 or a blur above 24 fails on the schema check.
DbResult<core::SongBackground> set_song_background(const Database& db, std::string_view song_id,
                                                   const core::SongBackground& background);

// The live song's text style; the default style when none is stored or the
// stored text does not read. NotFound "song".
DbResult<core::SlideTextStyle> get_song_text_style(const Database& db, std::string_view song_id);

DbResult<core::SlideTextStyle> set_song_text_style(const Database& db, std::string_view song_id,
                                                   const core::SlideTextStyle& style);

// The stored background of one slide, as read (not clamped); none when there
// is no row or its JSON does not read.
DbResult<std::optional<core::SongBackground>> get_slide_background(const Database& db,
                                                                   std::string_view song_id,
                                                                   std::uint64_t slide_index);

// Every readable slide background of the song by slide index.
DbResult<std::map<std::uint64_t, core::SongBackground>> list_slide_backgrounds(
    const Database& db, std::string_view song_id);

// Creates or replaces the scene of one slide; the text is stored unexamined.
DbResult<void> upsert_slide_scene(const Database& db, std::string_view song_id,
                                  std::uint64_t slide_index, std::string_view scene_json);

// Every scene of the song by slide index (negative indices skipped).
DbResult<std::map<std::uint64_t, std::string>> list_slide_scenes(const Database& db,
                                                                 std::string_view song_id);

// Deletes (for good) every scene of the song.
DbResult<void> delete_slide_scenes(const Database& db, std::string_view song_id);

// Replaces every scene of the song by `scenes_json` (scene i at slide index
// i) in one transaction: on any failure the song keeps the scenes it had.
DbResult<void> replace_slide_scenes(const Database& db, std::string_view song_id,
                                    const std::vector<std::string>& scenes_json);

}  // namespace velto::db
