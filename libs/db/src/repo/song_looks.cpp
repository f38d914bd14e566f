/*
 * Stores a song's background and text style in its songs row, and backgrounds and scenes of single
 * slides in tables keyed by song id and slide index. Functions that touch the database take the
 * connection lock themselves, so they are not meant for callers already holding it. The song-level
 * setters write, release the lock and return what the matching getter reads back. Song-level calls
 * report not_found for an absent or soft-deleted song; the slide-level statements do not consult
 * the songs table.
 */
#include "velto/db/repo/song_looks.hpp"

#include "velto/core/unicode_text.hpp"
#include "velto/db/look_json.hpp"
#include "velto/db/statement.hpp"

namespace velto::db {

namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Checks only the form of the reference for the given kind, not whether the media or preset
// exists. Dim, blur and fit are not examined here.
DbResult<void> check_background_ref(const core::SongBackground& background) {
  switch (background.kind) {
    case core::BackgroundKind::color: {
      const std::string_view ref = core::trim_white_space(background.ref);
      // The size test comes first so that ref[0] is not read from an empty string. "#1a2B3c" goes
      // on to the digit check, while "#fff" fails with size 4.
      bool ok = ref.size() == 7 && ref[0] == '#';
      // Starts after the '#' and stops at the first character that is not a hex digit.
      for (std::size_t i = 1; ok && i < ref.size(); ++i) ok = is_hex_digit(ref[i]);
      if (!ok) return unexpected(DbError::validation("color must be #rrggbb"));
      return {};
    }
    case core::BackgroundKind::media:
      // The limit counts bytes, not characters: 64 pass, 65 are rejected.
      if (background.ref.empty() || background.ref.size() > 64) {
        return unexpected(DbError::validation("invalid media reference"));
      }
      return {};
    case core::BackgroundKind::preset:
      if (background.ref.empty() || background.ref.size() > 64) {
        return unexpected(DbError::validation("invalid preset reference"));
      }
      return {};
  }
  return {};
}

}  // namespace

DbResult<core::SongBackground> get_song_background(const Database& db, std::string_view song_id) {
  auto guard = lock_connection(db);
  VELTO_TRY(Statement stmt, prepare(guard.connection(),
                                    "SELECT bg_kind, bg_ref, bg_dim, bg_blur, bg_fit FROM songs "
                                    "WHERE id = ?1 AND deleted_at IS NULL",
                                    song_id));
  VELTO_TRY(const bool row, stmt.step());
  if (!row) return unexpected(DbError::not_found("song"));
  core::SongBackground background;
  VELTO_TRY(const std::string kind, stmt.column_text(0));
  VELTO_TRY(background.ref, stmt.column_text(1));
  VELTO_TRY(const std::int32_t dim, stmt.column_int32(2));
  VELTO_TRY(const std::int32_t blur, stmt.column_int32(3));
  VELTO_TRY(const std::string fit, stmt.column_text(4));
  // The row holds plain text and integers, so they are converted and clamped on the way out; a
  // caller gets dim and blur through the clamps whatever number was stored.
  background.kind = core::background_kind_from_str(kind);
  background.dim = core::clamp_background_dim(dim);
  background.blur = core::clamp_background_blur(blur);
  background.fit = core::background_fit_from_str(fit);
  return background;
}

DbResult<core::SongBackground> set_song_background(const Database& db, std::string_view song_id,
                                                   const core::SongBackground& background) {
  // Runs before the lock is taken and before the UPDATE, so a rejected reference leaves the row
  // untouched.
  VELTO_TRY_VOID(check_background_ref(background));
  {
    // The block ends the guard's life before get_song_background takes the lock for itself. That
    // read also gives the caller the clamped dim and blur, since the UPDATE writes them as passed.
    auto guard = lock_connection(db);
    VELTO_TRY(
        const int changed,
        execute(
            guard.connection(),
            "UPDATE songs SET bg_kind = ?1, bg_ref = ?2, bg_dim = ?3, bg_blur = ?4, bg_fit = ?5, "
            "updated_at = ?6 WHERE id = ?7 AND deleted_at IS NULL",
            core::to_string(background.kind), background.ref, std::int64_t{background.dim},
            std::int64_t{background.blur}, core::to_string(background.fit), now_millis(), song_id));
    // SQLite counts matched rows even when the values stay the same, so saving an identical
    // background is not mistaken for a missing song.
    if (changed == 0) return unexpected(DbError::not_found("song"));
  }
  return get_song_background(db, song_id);
}

DbResult<core::SlideTextStyle> get_song_text_style(const Database& db, std::string_view song_id) {
  auto guard = lock_connection(db);
  VELTO_TRY(
      Statement stmt,
      prepare(guard.connection(),
              "SELECT text_style_json FROM songs WHERE id = ?1 AND deleted_at IS NULL", song_id));
  VELTO_TRY(const bool row, stmt.step());
  if (!row) return unexpected(DbError::not_found("song"));
  VELTO_TRY(const std::optional<std::string> text, stmt.column_optional_text(0));
  // NULL means that no style was saved for the song. Text that cannot be deserialized gets the
  // same default, so not_found stays reserved for the song itself.
  if (!text) return core::default_text_style();
  auto style = deserialize_text_style(*text);
  if (!style) return core::default_text_style();
  return std::move(style).value();
}

DbResult<core::SlideTextStyle> set_song_text_style(const Database& db, std::string_view song_id,
                                                   const core::SlideTextStyle& style) {
  const std::string text = serialize_text_style(style);
  {
    // Scoped like the background setter, so the lock is free again when the getter below asks for
    // it.
    auto guard = lock_connection(db);
    VELTO_TRY(const int changed, execute(guard.connection(),
                                         "UPDATE songs SET text_style_json = ?1, updated_at = ?2 "
                                         "WHERE id = ?3 AND deleted_at IS NULL",
                                         text, now_millis(), song_id));
    if (changed == 0) return unexpected(DbError::not_found("song"));
  }
  return get_song_text_style(db, song_id);
}

// An empty optional stands for both no row and an unreadable one; neither is an error.
DbResult<std::optional<core::SongBackground>> get_slide_background(const Database& db,
                                                                   std::string_view song_id,
                                                                   std::uint64_t slide_index) {
  auto guard = lock_connection(db);
  VELTO_TRY(Statement stmt, prepare(guard.connection(),
                                    "SELECT background_json FROM slide_backgrounds "
                                    "WHERE song_id = ?1 AND slide_index = ?2",
                                    song_id, static_cast<std::int64_t>(slide_index)));
  VELTO_TRY(const bool row, stmt.step());
  if (!row) return std::optional<core::SongBackground>();
  VELTO_TRY(const std::string text, stmt.column_text(0));
  auto background = deserialize_song_background(text);
  if (!background) return std::optional<core::SongBackground>();
  return std::optional<core::SongBackground>(std::move(background).value());
}

// Collects the slides that have a readable background of their own, ordered by index. A bad row is
// skipped so that it does not hide the others, but a failing step or column read ends the whole
// call with an error.
DbResult<std::map<std::uint64_t, core::SongBackground>> list_slide_backgrounds(
    const Database& db, std::string_view song_id) {
  auto guard = lock_connection(db);
  VELTO_TRY(Statement stmt,
            prepare(guard.connection(),
                    "SELECT slide_index, background_json FROM slide_backgrounds WHERE song_id = ?1",
                    song_id));
  std::map<std::uint64_t, core::SongBackground> out;
  for (;;) {
    VELTO_TRY(const bool row, stmt.step());
    if (!row) break;
    VELTO_TRY(const std::int64_t index, stmt.column_int64(0));
    VELTO_TRY(const std::string text, stmt.column_text(1));
    // A negative index would wrap in the unsigned key: -1 would become 18446744073709551615.
    if (index < 0) continue;
    auto background = deserialize_song_background(text);
    if (!background) continue;
    out[static_cast<std::uint64_t>(index)] = std::move(background).value();
  }
  return out;
}

// Stores the scene text as given, without parsing it, and overwrites the scene already held for
// the same song and slide.
DbResult<void> upsert_slide_scene(const Database& db, std::string_view song_id,
                                  std::uint64_t slide_index, std::string_view scene_json) {
  auto guard = lock_connection(db);
  VELTO_TRY_VOID(
      execute(guard.connection(),
              "INSERT INTO slide_scenes (song_id, slide_index, scene_json) VALUES (?1, ?2, ?3) "
              "ON CONFLICT(song_id, slide_index) DO UPDATE SET scene_json = excluded.scene_json",
              song_id, static_cast<std::int64_t>(slide_index), scene_json));
  return {};
}

// Returns the raw JSON text, so unlike the background list it does not drop rows whose content is
// malformed.
DbResult<std::map<std::uint64_t, std::string>> list_slide_scenes(const Database& db,
                                                                 std::string_view song_id) {
  auto guard = lock_connection(db);
  VELTO_TRY(
      Statement stmt,
      prepare(guard.connection(),
              "SELECT slide_index, scene_json FROM slide_scenes WHERE song_id = ?1", song_id));
  std::map<std::uint64_t, std::string> out;
  for (;;) {
    VELTO_TRY(const bool row, stmt.step());
    if (!row) break;
    VELTO_TRY(const std::int64_t index, stmt.column_int64(0));
    VELTO_TRY(std::string text, stmt.column_text(1));
    if (index < 0) continue;
    out[static_cast<std::uint64_t>(index)] = std::move(text);
  }
  return out;
}

// Deleting for a song without scenes succeeds too, as the number of removed rows is not checked.
DbResult<void> delete_slide_scenes(const Database& db, std::string_view song_id) {
  auto guard = lock_connection(db);
  VELTO_TRY_VOID(
      execute(guard.connection(), "DELETE FROM slide_scenes WHERE song_id = ?1", song_id));
  return {};
}

// Makes the stored scenes match the vector, with position i becoming slide i. If five rows exist
// and three scenes are passed, slides 0, 1 and 2 remain; an empty vector leaves none.
DbResult<void> replace_slide_scenes(const Database& db, std::string_view song_id,
                                    const std::vector<std::string>& scenes_json) {
  auto guard = lock_connection(db);
  sqlite3* connection = guard.connection();
  // Immediate mode claims SQLite's write lock up front, so a competing writer is met here and not
  // halfway through the replacement.
  VELTO_TRY(Transaction tx, Transaction::begin(connection, Transaction::Mode::Immediate));
  VELTO_TRY_VOID(execute(connection, "DELETE FROM slide_scenes WHERE song_id = ?1", song_id));
  for (std::size_t i = 0; i < scenes_json.size(); ++i) {
    // A plain INSERT is enough, because the DELETE in this transaction has cleared the song's rows
    // and each i occurs once.
    VELTO_TRY_VOID(
        execute(connection,
                "INSERT INTO slide_scenes (song_id, slide_index, scene_json) VALUES (?1, ?2, ?3)",
                song_id, static_cast<std::int64_t>(i), std::string_view(scenes_json[i])));
  }
  // Commits only after every insert has succeeded; an earlier failure returns without reaching
  // this line.
  return tx.commit();
}

}  // namespace velto::db
