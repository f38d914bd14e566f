/*
 * Stores and lists a song's arrangements and works out the slides a song gives when played in one
 * of them. SongSlidesLoader reads the song, its groups and the chosen arrangement, cuts the lyrics
 * into groups of slides and lays these out in the arrangement's order. Loading and counting share
 * one path, so they agree on which arrangement is used and on what is an error. The loader keeps
 * its prepared statements and the lines setting between calls and takes no lock itself; the free
 * functions hold the connection lock around it.
 */
#include "velto/db/repo/arrangements.hpp"

#include <utility>

#include "repo/group_ids_json.hpp"
#include "repo/settings_internal.hpp"
#include "repo/song_slides_loader.hpp"
#include "repo/songs_internal.hpp"
#include "velto/core/arrangement.hpp"
#include "velto/core/id.hpp"
#include "velto/core/lyrics.hpp"
#include "velto/db/repo/settings.hpp"

namespace velto::db {

namespace {

// Expects the columns id, name, is_default and group_ids_json. An id list that does not parse
// leaves group_ids as a new row has it, and the arrangement is still listed.
// SongSlidesLoader::build is stricter and returns an error for such a list.
DbResult<ArrangementRow> read_arrangement_row(const Statement& stmt) {
  ArrangementRow row;
  VELTO_TRY(const std::string ids_json, stmt.column_text(3));
  if (auto ids = group_ids_from_json(ids_json)) row.group_ids = std::move(ids).value();
  VELTO_TRY(row.id, stmt.column_text(0));
  VELTO_TRY(row.name, stmt.column_text(1));
  VELTO_TRY(const std::int32_t is_default, stmt.column_int32(2));
  row.is_default = is_default != 0;
  return row;
}

}  // namespace

// Defaults come first, then names regardless of ASCII case. The package export sorts by the same
// clause, so the two orders should be changed together.
DbResult<std::vector<ArrangementRow>> list_arrangements(const Database& db,
                                                        std::string_view song_id) {
  auto guard = lock_connection(db);
  VELTO_TRY(Statement stmt, prepare(guard.connection(),
                                    "SELECT id, name, is_default, group_ids_json FROM arrangements "
                                    "WHERE song_id = ?1 AND deleted_at IS NULL "
                                    "ORDER BY is_default DESC, name COLLATE NOCASE ASC",
                                    song_id));
  std::vector<ArrangementRow> rows;
  for (;;) {
    VELTO_TRY(const bool row, stmt.step());
    if (!row) break;
    VELTO_TRY(ArrangementRow arrangement, read_arrangement_row(stmt));
    rows.push_back(std::move(arrangement));
  }
  return rows;
}

// Writes inside the caller's transaction, so the returned id lasts only if that transaction
// commits. Other arrangements of the song keep their default flag, so a second default can arise;
// the loader then picks the oldest.
DbResult<std::string> insert_arrangement(Transaction& tx, std::string_view workspace_id,
                                         std::string_view song_id, std::string_view name,
                                         bool is_default, const std::vector<std::string>& group_ids,
                                         std::int64_t now) {
  const std::string ids_json = group_ids_to_json(group_ids);
  std::string id = core::new_id();
  VELTO_TRY_VOID(execute(
      tx.connection(),
      "INSERT INTO arrangements (id, workspace_id, song_id, name, is_default, group_ids_json, "
      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
      id, workspace_id, song_id, name, std::int64_t{is_default ? 1 : 0}, ids_json, now, now));
  return id;
}

// Prepares a statement on first use and hands out the same one afterwards. On reuse the sql
// argument is ignored, so each slot must belong to one fixed text. The pointer leads into the
// slot: it is not owned by the caller, and the next request for that slot resets the statement
// behind it.
DbResult<Statement*> SongSlidesLoader::statement(std::optional<Statement>& slot,
                                                 std::string_view sql) {
  if (!slot) {
    VELTO_TRY(Statement stmt, Statement::prepare(connection_, sql));
    slot.emplace(std::move(stmt));
  } else {
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so this has
    // to come before the caller binds.
    slot->reset();
  }
  return &*slot;
}

// The first source that applies decides: the song's own value, then the fixed cut of an imported
// deck, then the setting.
DbResult<std::size_t> SongSlidesLoader::lines_per_slide(const SongRow& song) {
  if (song.lines_per_slide) return static_cast<std::size_t>(*song.lines_per_slide);
  // A deck keeps the cut it was imported with whatever the setting: its song stores no lines
  // per slide of its own, and cut otherwise its slides would no longer meet their scenes.
  if (song.artist == kPowerPointArtist) return kDeckLinesPerSlide;
  // Read once per loader, and only when a song needs it. A loader that stays alive does not notice
  // a later change of the setting.
  if (!setting_lines_) {
    VELTO_TRY(const json::Value value, get_setting_locked(connection_, kSettingMaxLinesPerSlide));
    setting_lines_ = max_lines_per_slide_from_value(value);
  }
  return *setting_lines_;
}

// Gives the arrangement's id and its raw id list, or nothing when no live row fits. A given id
// must also belong to the song, so the id of another song's arrangement finds nothing.
DbResult<std::optional<std::pair<std::string, std::string>>> SongSlidesLoader::arrangement(
    std::string_view song_id, const std::optional<std::string>& id) {
  Statement* stmt = nullptr;
  if (id) {
    VELTO_TRY(stmt, statement(arrangement_stmt_,
                              "SELECT id, group_ids_json FROM arrangements "
                              "WHERE id = ?1 AND song_id = ?2 AND deleted_at IS NULL"));
    VELTO_TRY_VOID(stmt->bind_all(*id, song_id));
  } else {
    // Several defaults can exist after an import; the oldest one is used.
    VELTO_TRY(stmt, statement(default_stmt_,
                              "SELECT id, group_ids_json FROM arrangements "
                              "WHERE song_id = ?1 AND is_default = 1 AND deleted_at IS NULL "
                              "ORDER BY created_at, id LIMIT 1"));
    VELTO_TRY_VOID(stmt->bind_all(song_id));
  }
  VELTO_TRY(const bool row, stmt->step());
  if (!row) return std::optional<std::pair<std::string, std::string>>();
  VELTO_TRY(std::string arrangement_id, stmt->column_text(0));
  VELTO_TRY(std::string ids_json, stmt->column_text(1));
  return std::optional<std::pair<std::string, std::string>>(
      std::in_place, std::move(arrangement_id), std::move(ids_json));
}

DbResult<SongSlides> SongSlidesLoader::load(std::string_view song_id,
                                            const std::optional<std::string>& arrangement_id,
                                            MissingArrangement missing) {
  SongSlides out;
  VELTO_TRY_VOID(build(song_id, arrangement_id, missing, /*texts=*/true, out));
  return out;
}

// Takes the same path as load without building slide texts. The arrangement id is returned with
// the count because it can differ from the one asked for when the default stepped in.
DbResult<SongSlidesLoader::Counted> SongSlidesLoader::count(
    std::string_view song_id, const std::optional<std::string>& arrangement_id,
    MissingArrangement missing) {
  SongSlides out;
  VELTO_TRY(const std::size_t count, build(song_id, arrangement_id, missing, /*texts=*/false, out));
  return Counted{std::move(out.arrangement_id), count};
}

// Fills `out` step by step and returns the number of slides. On an error `out` may be half filled,
// and both callers then drop it. With texts false, `out.slides` stays empty and the groups carry
// ids alone.
DbResult<std::size_t> SongSlidesLoader::build(std::string_view song_id,
                                              const std::optional<std::string>& arrangement_id,
                                              MissingArrangement missing, bool texts,
                                              SongSlides& out) {
  {
    VELTO_TRY(Statement * stmt,
              statement(song_stmt_,
                        "SELECT id, title, artist, lyrics, lines_per_slide FROM songs "
                        "WHERE id = ?1 AND deleted_at IS NULL"));
    VELTO_TRY_VOID(stmt->bind_all(song_id));
    VELTO_TRY(const bool row, stmt->step());
    if (!row) return unexpected(DbError::not_found("song"));
    VELTO_TRY(out.song, read_song_row(*stmt));
  }
  // Must be known before the lyrics are parsed, since it decides where they are cut into slides.
  VELTO_TRY(const std::size_t lines, lines_per_slide(out.song));
  if (texts) {
    VELTO_TRY(Statement * stmt, statement(groups_stmt_, kSongSlideGroupsSql));
    VELTO_TRY_VOID(stmt->bind_all(song_id));
    for (;;) {
      VELTO_TRY(const bool row, stmt->step());
      if (!row) break;
      VELTO_TRY(SlideGroupRow group, read_slide_group_row(*stmt));
      out.groups.push_back(std::move(group));
    }
  } else {
    // Counting needs the group ids only.
    VELTO_TRY(Statement * stmt,
              statement(group_ids_stmt_,
                        "SELECT id FROM slide_groups "
                        "WHERE song_id = ?1 AND deleted_at IS NULL ORDER BY position"));
    VELTO_TRY_VOID(stmt->bind_all(song_id));
    for (;;) {
      VELTO_TRY(const bool row, stmt->step());
      if (!row) break;
      SlideGroupRow group;
      VELTO_TRY(group.id, stmt->column_text(0));
      out.groups.push_back(std::move(group));
    }
  }

  VELTO_TRY(auto chosen, arrangement(song_id, arrangement_id));
  // Falls back only if the caller named an arrangement and allows the default. Without a name the
  // first lookup already asked for the default, and asking again would give the same answer.
  if (!chosen && arrangement_id && missing == MissingArrangement::UseDefault) {
    VELTO_TRY(chosen, arrangement(song_id, std::nullopt));
  }
  if (!chosen) return unexpected(DbError::not_found("arrangement"));
  out.arrangement_id = std::move(chosen->first);
  auto ids = group_ids_from_json(chosen->second);
  if (!ids) return unexpected(json_error_to_db_error(ids.error()));
  out.group_ids = std::move(ids).value();

  auto parsed = core::parse_lyrics(out.song.lyrics, lines);
  if (!parsed) return unexpected(core_error_to_db_error(parsed.error()));

  // Group id -> index in the stored list; when an id occurs twice the later wins.
  std::vector<std::size_t> order;
  order.reserve(out.group_ids.size());
  for (const auto& id : out.group_ids) {
    // Searches from the back so that the later of two equal ids is met first. Testing before
    // decrementing lets i reach 0 without wrapping, and an empty list skips the body. An id that
    // matches no group adds nothing. With groups a, b and ids b, a, x, b the order becomes 1, 0,
    // 1.
    for (std::size_t i = out.groups.size(); i-- > 0;) {
      if (out.groups[i].id == id) {
        order.push_back(i);
        break;
      }
    }
  }
  if (!texts) {
    // The count expand_arrangement would give: positions past the parsed
    // groups are skipped.
    std::size_t count = 0;
    for (const std::size_t position : order) {
      // A group counts each time it is named: if the parsed groups have 2 and 3 slides, the order
      // 1, 0, 1 gives 3 + 2 + 3 = 8.
      if (position < parsed->size()) count += (*parsed)[position].slides.size();
    }
    return count;
  }
  for (auto& slide : core::expand_arrangement(*parsed, order))
    out.slides.push_back(std::move(slide.text));
  return out.slides.size();
}

// The lock is declared before the loader, so the loader and its statements are destroyed first,
// while the connection is still held.
DbResult<SongSlides> load_song_slides(const Database& db, std::string_view song_id,
                                      const std::optional<std::string>& arrangement_id) {
  auto guard = lock_connection(db);
  SongSlidesLoader loader(guard.connection());
  return loader.load(song_id, arrangement_id);
}

DbResult<std::size_t> song_lines_per_slide(const Database& db, std::string_view song_id) {
  auto guard = lock_connection(db);
  // The variant for callers that already hold the lock, as this function does.
  VELTO_TRY(const SongRow song, get_song_locked(guard.connection(), song_id));
  SongSlidesLoader loader(guard.connection());
  return loader.lines_per_slide(song);
}

}  // namespace velto::db
