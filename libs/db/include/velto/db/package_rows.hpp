// The library rows that program packages read and write: a song's slide groups (also for the
// export), and what an import looks up and inserts inside its one transaction (media items,
// stage themes, songs with their groups and per-slide rows, programs and their entries), and
// what the clean-up after an interrupted import asks before it deletes a staged file.
//
// Every statement on these tables that the package code runs is here; the package code keeps the
// decisions (what counts as present already, how clashing names are marked) and the archive.
//
// Thread-safety: every function runs its statements on `connection`, which the caller holds
// locked (ConnectionGuard) — for the import, inside the transaction it opened. None takes a lock
// or opens or ends a transaction itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/db/error.hpp"
#include "velto/db/package_records.hpp"
#include "velto/db/package_records_songs.hpp"
#include "velto/db/repo/programs.hpp"

struct sqlite3;

namespace velto::db {

// --- slide groups ---

// The song's live slide groups by position. A column that does not read fails with "sqlite: …".
DbResult<std::vector<SlideGroupRow>> list_song_slide_groups(sqlite3* connection,
                                                            std::string_view song_id);

// --- media items ---

// The id of a live media item of the workspace with this content hash, if any.
DbResult<std::optional<std::string>> find_live_media_id_by_sha256(sqlite3* connection,
                                                                  std::string_view workspace_id,
                                                                  std::string_view sha256);

// A new media item row for the packaged item `meta`, served as `mime`.
DbResult<void> insert_packaged_media_item(sqlite3* connection, std::string_view id,
                                          std::string_view workspace_id,
                                          const ExportedMediaMeta& meta, std::string_view mime,
                                          std::int64_t now);

// Whether any media item row, live or deleted, names the stored file `rel_path`.
DbResult<bool> media_row_names_file(sqlite3* connection, std::string_view rel_path);

// Whether any slide scene's stored JSON holds `text`.
DbResult<bool> slide_scene_mentions(sqlite3* connection, std::string_view text);

// --- stage themes ---

// A stage theme row as stored: its look still in JSON text.
struct StoredStageThemeText {
  std::string id;
  std::string name;
  std::string background_json;
  std::string text_style_json;
};

// The live stage theme with this id, if any.
DbResult<std::optional<StoredStageThemeText>> find_live_stage_theme(sqlite3* connection,
                                                                    std::string_view theme_id);

// The workspace's live stage themes named exactly `name` or `other_name`.
DbResult<std::vector<StoredStageThemeText>> list_live_stage_themes_named(
    sqlite3* connection, std::string_view workspace_id, std::string_view name,
    std::string_view other_name);

// Whether a live stage theme of the workspace has `name`, letter case folded by SQL lower().
DbResult<bool> live_stage_theme_name_taken(sqlite3* connection, std::string_view workspace_id,
                                           std::string_view name);

DbResult<void> insert_stage_theme_row(sqlite3* connection, std::string_view id,
                                      std::string_view workspace_id, std::string_view name,
                                      std::string_view background_json,
                                      std::string_view text_style_json, std::int64_t now);

// --- songs ---

// The packaged form of the live song with this id, as an export would write it, or nullopt when
// there is none or the look-up itself fails. Reading its groups, arrangements and per-slide rows
// fails with "sqlite: …"; a song row without its background or text style fails with validation
// errors "song background missing" and "song text style missing". Per-slide rows that do not
// read are left out.
DbResult<std::optional<ExportedSong>> find_live_song_package_form(sqlite3* connection,
                                                                  std::string_view song_id);

struct TitledSongs {
  bool title_taken = false;  // a live song of the workspace has `title`, case folded by lower()
  // The packaged form of each live song titled exactly `title` or `marked_title`, in row order;
  // a song whose form does not read is left out.
  std::vector<ExportedSong> songs;
};

// The workspace's live songs whose title is `title` (case folded by lower()) or exactly
// `marked_title`. Never fails: a failing look-up ends the list where it failed.
TitledSongs list_live_songs_titled(sqlite3* connection, std::string_view workspace_id,
                                   std::string_view title, std::string_view marked_title);

// The new song row of an import, its background and text style with it (one write per song:
// an update would rewrite its search index entry again).
struct NewSongRow {
  std::string_view id;
  std::string_view workspace_id;
  std::string_view title;
  const std::optional<std::string>& artist;
  std::string_view lyrics;
  std::optional<std::int64_t> lines_per_slide;
  const core::SongBackground& background;
  const core::SlideTextStyle& text_style;
  std::int64_t now = 0;
};
DbResult<void> insert_song_row(sqlite3* connection, const NewSongRow& song);

DbResult<void> insert_slide_group_row(sqlite3* connection, std::string_view id,
                                      std::string_view workspace_id, std::string_view song_id,
                                      const SlideGroupRow& group, std::int32_t position,
                                      std::int64_t now);

// The slide's background or scene JSON text, replacing the one stored for that slide.
DbResult<void> put_slide_background_text(sqlite3* connection, std::string_view song_id,
                                         std::int32_t slide_index, std::string_view text);
DbResult<void> put_slide_scene_text(sqlite3* connection, std::string_view song_id,
                                    std::int32_t slide_index, std::string_view text);

// --- programs ---

// A program entry's references as stored.
struct StoredEntryRefs {
  std::int64_t position = 0;
  std::string song_id;
  std::optional<std::string> arrangement_id;

  friend bool operator==(const StoredEntryRefs&, const StoredEntryRefs&) = default;
};

// The workspace's live programs titled exactly `title` or `other_title`, oldest first. Never
// fails: a failing look-up ends the list where it failed, rows that do not read are left out.
std::vector<ProgramRow> list_live_programs_titled(sqlite3* connection,
                                                  std::string_view workspace_id,
                                                  std::string_view title,
                                                  std::string_view other_title);

// The program's live entries by position (then as inserted).
DbResult<std::vector<StoredEntryRefs>> list_program_entry_refs(sqlite3* connection,
                                                               std::string_view program_id);

// Whether a live program of the workspace has `title`, letter case folded by SQL lower().
DbResult<bool> live_program_title_taken(sqlite3* connection, std::string_view workspace_id,
                                        std::string_view title);

DbResult<void> insert_program_row(sqlite3* connection, const ProgramRow& program,
                                  std::string_view workspace_id, std::int64_t now);

DbResult<void> insert_program_entry_row(sqlite3* connection, std::string_view id,
                                        std::string_view workspace_id, std::string_view program_id,
                                        const StoredEntryRefs& entry, std::int64_t now);

}  // namespace velto::db
