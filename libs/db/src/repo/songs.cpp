/*
 * Stores songs as linked rows and reads them back. Saving a song checks its fields, cuts the
 * lyrics into groups of slides, and then writes the song row, one slide_groups row per group and a
 * default arrangement naming those groups in one transaction. Checking and parsing come before the
 * lock is taken for writing, and the saved row is read back after it is released, since get_song
 * takes the lock itself. Deleting sets deleted_at, and the functions that return songs skip rows
 * where it is set. Lists and searches gather their rows under the lock and sort them after
 * releasing it.
 */
#include "velto/db/repo/songs.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>

#include "repo/group_ids_json.hpp"
#include "repo/programs_internal.hpp"
#include "repo/song_rank.hpp"
#include "repo/songs_internal.hpp"
#include "velto/core/arrangement.hpp"
#include "velto/core/id.hpp"
#include "velto/core/lyrics.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/core/validate.hpp"

namespace velto::db {

// A stored line count outside 1 to 12 is treated as not set: 4 is kept, while 0 or 13 leaves
// lines_per_slide empty and the read still succeeds. A column of the wrong type is different, as
// the column readers return an error for it and the whole row is refused. Only artist and the line
// count may be NULL.
DbResult<SongRow> read_song_row(const Statement& stmt, int first) {
  SongRow row;
  VELTO_TRY(row.id, stmt.column_text(first));
  VELTO_TRY(row.title, stmt.column_text(first + 1));
  VELTO_TRY(row.artist, stmt.column_optional_text(first + 2));
  VELTO_TRY(row.lyrics, stmt.column_text(first + 3));
  VELTO_TRY(const std::optional<std::int64_t> lines, stmt.column_optional_int64(first + 4));
  if (lines && *lines >= 1 && *lines <= 12) row.lines_per_slide = lines;
  return row;
}

DbResult<SlideGroupRow> read_slide_group_row(const Statement& stmt) {
  SlideGroupRow group;
  VELTO_TRY(group.id, stmt.column_text(0));
  VELTO_TRY(group.name, stmt.column_text(1));
  VELTO_TRY(group.color, stmt.column_text(2));
  VELTO_TRY(group.kind, stmt.column_optional_text(3));
  VELTO_TRY(group.position, stmt.column_int32(4));
  VELTO_TRY(group.slide_count, stmt.column_int32(5));
  return group;
}

DbResult<SongRow> get_song_locked(sqlite3* connection, std::string_view song_id) {
  const std::string sql =
      "SELECT " + std::string(kSongColumns) + " FROM songs WHERE id = ?1 AND deleted_at IS NULL";
  VELTO_TRY(Statement stmt, prepare(connection, sql, song_id));
  VELTO_TRY(const bool row, stmt.step());
  if (!row) return unexpected(DbError::not_found("song"));
  return read_song_row(stmt);
}

namespace {

// Rows are gathered one allocation each: growing a large vector of rows would
// move them again and again through freshly mapped memory.
using RowBuffer = std::vector<std::unique_ptr<SongRow>>;

DbResult<RowBuffer> read_all_songs(Statement& stmt) {
  RowBuffer songs;
  for (;;) {
    VELTO_TRY(const bool row, stmt.step());
    if (!row) break;
    VELTO_TRY(SongRow song, read_song_row(stmt));
    songs.push_back(std::make_unique<SongRow>(std::move(song)));
  }
  return songs;
}

// SQLite's NOCASE collation: bytes compared with only A to Z folded to lower
// case; a text that is a prefix of the other sorts first.
bool nocase_less(std::string_view a, std::string_view b) {
  // Folding to unsigned char keeps bytes above 127 after the ASCII letters, as SQLite's byte
  // comparison does; a plain char may be negative and would put them first. With folding,
  // "amazing" sorts before "Zion", though the byte for Z (90) is below that for a (97).
  const auto fold = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return static_cast<unsigned char>(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
  };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return fold(x) < fold(y); });
}

// The rows in the given order, each moved once.
std::vector<SongRow> permuted(RowBuffer rows, const std::vector<std::uint32_t>& order) {
  // The order must name each index at most once and stay below rows.size(). A repeated index would
  // pick up a song whose texts have already been moved out.
  std::vector<SongRow> out;
  out.reserve(rows.size());
  for (const std::uint32_t i : order) out.push_back(std::move(*rows[i]));
  return out;
}

// Builds the FTS5 match expression: the whole query as one quoted phrase
// (inner quotes doubled) whose last token is a prefix.
std::string match_expression(std::string_view query) {
  // The phrase quotes keep FTS5 from reading words such as OR or NOT in the query as operators. A
  // query of say "hi" becomes "say ""hi"""*, where the star after the closing quote makes the last
  // token a prefix.
  std::string expr;
  expr.reserve(query.size() + 4);
  expr += '"';
  for (const char c : query) {
    if (c == '"') expr += '"';
    expr += c;
  }
  expr += "\"*";
  return expr;
}

DbResult<std::vector<core::ParsedGroup>> parse(std::string_view lyrics,
                                               std::size_t lines_per_slide) {
  auto groups = core::parse_lyrics(lyrics, lines_per_slide);
  if (!groups) return unexpected(core_error_to_db_error(groups.error()));
  return std::move(groups).value();
}

// Inserts one slide_groups row per parsed group; returns the new ids in order.
DbResult<std::vector<std::string>> write_groups(sqlite3* connection, std::string_view workspace_id,
                                                std::string_view song_id,
                                                const std::vector<core::ParsedGroup>& groups,
                                                std::int64_t now) {
  // Must run inside the caller's transaction: a failure halfway returns the error and leaves the
  // earlier rows to be rolled back.
  std::vector<std::string> ids;
  ids.reserve(groups.size());
  VELTO_TRY(Statement stmt,
            Statement::prepare(
                connection,
                "INSERT INTO slide_groups (id, workspace_id, song_id, name, color, kind, position, "
                "slide_count, created_at, updated_at) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const auto& group = groups[i];
    std::string id = core::new_id();
    std::optional<std::string_view> kind;
    if (group.kind) kind = core::to_string(*group.kind);
    stmt.reset();
    VELTO_TRY_VOID(stmt.bind_all(
        id, workspace_id, song_id, group.name, group.color, kind,
        static_cast<std::int64_t>(static_cast<std::int32_t>(i)),
        static_cast<std::int64_t>(static_cast<std::int32_t>(group.slides.size())), now, now));
    VELTO_TRY_VOID(stmt.run());
    ids.push_back(std::move(id));
  }
  return ids;
}

}  // namespace

DbResult<std::vector<SongRow>> list_songs(const Database& db, std::string_view workspace_id) {
  RowBuffer songs;
  {
    // The statement is declared after the guard, so it is finalized while the lock is still held.
    // Leaving the block releases the connection before the sort, which works only on the rows
    // already copied out.
    auto guard = lock_connection(db);
    const std::string sql = "SELECT " + std::string(kSongColumns) +
                            " FROM songs WHERE workspace_id = ?1 AND deleted_at IS NULL";
    VELTO_TRY(Statement stmt, prepare(guard.connection(), sql, workspace_id));
    VELTO_TRY(songs, read_all_songs(stmt));
  }
  // Ordered here rather than by SQLite's sorter, which would copy every
  // lyrics text once more; the order is that of ORDER BY title COLLATE NOCASE.
  std::vector<std::uint32_t> order(songs.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorting 4-byte indexes leaves the rows in place until permuted moves them. Songs whose titles
  // are equal under nocase_less keep the order in which SQLite returned them.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return nocase_less(songs[a]->title, songs[b]->title);
  });
  return permuted(std::move(songs), order);
}

DbResult<bool> has_live_songs(const Database& db, std::string_view workspace_id) {
  auto guard = lock_connection(db);
  VELTO_TRY(Statement stmt,
            prepare(guard.connection(),
                    "SELECT 1 FROM songs WHERE workspace_id = ?1 AND deleted_at IS NULL LIMIT 1",
                    workspace_id));
  return stmt.step();
}

DbResult<std::vector<SongRow>> search_songs(const Database& db, std::string_view workspace_id,
                                            std::string_view query) {
  const std::string_view trimmed = core::trim_white_space(query);
  if (trimmed.empty()) return list_songs(db, workspace_id);
  const std::string expr = match_expression(trimmed);
  // Best match first by bm25 (song_rank.hpp explains why the rank is finished
  // here). Every indexed document that matches counts towards bm25's document
  // frequency, so the statement yields them all, each with a flag telling
  // whether it is a live song of this workspace; only those are scored and
  // read. The rows are ordered here: SQLite's sorter would copy every lyrics
  // text again.
  RowBuffer songs;
  // Grows in step with songs: index i in both belongs to the same match, which the sort below
  // relies on. Rows that are not live add to neither.
  std::vector<double> ranks;  // bm25's per-document factors until the loop ends
  // Declared outside the block because SQLite holds only a pointer to it, bound as ?3, and its
  // contents are needed again after the statement is gone.
  SongRankTotals totals;
  std::int64_t matching = 0;
  {
    auto guard = lock_connection(db);
    VELTO_TRY(
        Statement stmt,
        prepare(
            guard.connection(),
            "SELECT CASE WHEN s.rowid IS NOT NULL AND s.workspace_id = ?2 AND s.deleted_at IS NULL "
            "THEN velto_song_rank(songs_fts, d.sz, ?3) END, "
            "s.rowid IS NOT NULL AND s.workspace_id = ?2 AND s.deleted_at IS NULL, "
            "s.id, s.title, s.artist, s.lyrics, s.lines_per_slide "
            "FROM songs_fts LEFT JOIN songs_fts_docsize AS d ON d.id = songs_fts.rowid "
            "LEFT JOIN songs AS s ON s.rowid = songs_fts.rowid "
            "WHERE songs_fts MATCH ?1",
            expr, workspace_id));
    // The prepare call above binds only ?1 and ?2. A pointer is bound by its own call under a type
    // name, which must match when an SQL function fetches it; the null destructor leaves ownership
    // here.
    if (const int rc = sqlite3_bind_pointer(stmt.raw(), 3, &totals, kSongRankTotalsType, nullptr);
        rc != SQLITE_OK) {
      return unexpected(sqlite_error(guard.connection(), rc));
    }
    for (;;) {
      VELTO_TRY(const bool row, stmt.step());
      if (!row) break;
      // Counted before the live check: with 10 matching documents of which 3 are live songs of
      // this workspace, three rows are scored and matching ends at 10.
      ++matching;
      VELTO_TRY(const std::int64_t live, stmt.column_int64(1));
      // For such rows the CASE yields NULL, and the song columns may be NULL too because of the
      // left join, so read_song_row would fail on them.
      if (live == 0) continue;
      VELTO_TRY(SongRow song, read_song_row(stmt, 2));
      ranks.push_back(sqlite3_column_double(stmt.raw(), 0));
      songs.push_back(std::make_unique<SongRow>(std::move(song)));
    }
  }
  for (double& rank : ranks) rank = finish_song_rank(rank, totals, matching);
  std::vector<std::uint32_t> order(songs.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // A lower rank is a better match, as with FTS5's own bm25, so ascending order puts the best
  // first; equal ranks keep the order of the statement.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return ranks[a] < ranks[b]; });
  return permuted(std::move(songs), order);
}

DbResult<SongRow> get_song(const Database& db, std::string_view song_id) {
  auto guard = lock_connection(db);
  return get_song_locked(guard.connection(), song_id);
}

// Checks title, then artist, then lyrics, and reports the first that fails. A blank artist passes
// at any length. Lyrics are checked for length alone, so whether they yield slides is left to the
// caller, as insert_song does after parsing.
DbResult<void> validate_song_fields(std::string_view title,
                                    const std::optional<std::string>& artist,
                                    std::string_view lyrics) {
  if (auto checked = core::validate_text_field("title", title, kMaxSongTitleChars); !checked) {
    return unexpected(core_error_to_db_error(checked.error()));
  }
  if (artist && !core::is_blank(*artist) && core::count_chars(*artist) > kMaxSongArtistChars) {
    return unexpected(DbError::validation("artist too long"));
  }
  if (core::count_chars(lyrics) > kMaxSongLyricsChars)
    return unexpected(DbError::validation("lyrics too long"));
  return {};
}

// Takes the transaction by reference, so the caller must have one open and commits it afterwards.
// The groups must already be written, since only their ids are stored, as JSON in the order given.
DbResult<std::string> insert_default_arrangement(Transaction& tx, std::string_view workspace_id,
                                                 std::string_view song_id,
                                                 const std::vector<std::string>& group_ids,
                                                 std::int64_t now) {
  const std::string ids_json = group_ids_to_json(group_ids);
  std::string id = core::new_id();
  VELTO_TRY_VOID(execute(
      tx.connection(),
      "INSERT INTO arrangements (id, workspace_id, song_id, name, is_default, group_ids_json, "
      "created_at, updated_at) VALUES (?1, ?2, ?3, 'Default', 1, ?4, ?5, ?6)",
      id, workspace_id, song_id, ids_json, now, now));
  return id;
}

namespace {

// create_song's body under a given id, with the song's slide scenes in the same transaction.
DbResult<SongRow> insert_song(const Database& db, const std::string& id,
                              std::string_view workspace_id, std::string_view title,
                              const std::optional<std::string>& artist, std::string_view lyrics,
                              std::size_t cut_lines_per_slide,
                              std::optional<std::int64_t> own_lines_per_slide,
                              const std::vector<SlideSceneText>& scenes) {
  // cut_lines_per_slide only cuts the lyrics for this save and is not stored; own_lines_per_slide
  // is what goes into the song row, as NULL when empty.
  VELTO_TRY_VOID(validate_song_fields(title, artist, lyrics));
  VELTO_TRY(const std::vector<core::ParsedGroup> groups, parse(lyrics, cut_lines_per_slide));
  if (groups.empty()) return unexpected(DbError::validation("lyrics produced no slides"));

  const std::int64_t now = now_millis();
  {
    auto guard = lock_connection(db);
    // A return before the commit below destroys the transaction, which rolls back the song,
    // groups, arrangement and scenes together. It is declared after the guard and so ends while
    // the lock is held.
    VELTO_TRY(Transaction tx, Transaction::begin(guard.connection()));
    VELTO_TRY_VOID(execute(
        guard.connection(),
        "INSERT INTO songs (id, workspace_id, title, artist, lyrics, lines_per_slide, created_at, "
        "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        id, workspace_id, core::trim_white_space(title), artist, lyrics, own_lines_per_slide, now,
        now));
    VELTO_TRY(const std::vector<std::string> group_ids,
              write_groups(guard.connection(), workspace_id, id, groups, now));
    std::vector<std::string> order;
    // default_group_order works on positions alone; each is turned into the id written at that
    // position. For positions 1, 0 the order would be the second id, then the first.
    for (const std::size_t position : core::default_group_order(group_ids.size()))
      order.push_back(group_ids[position]);
    VELTO_TRY_VOID(insert_default_arrangement(tx, workspace_id, id, order, now));
    for (const SlideSceneText& scene : scenes) {
      VELTO_TRY_VOID(execute(
          guard.connection(),
          "INSERT INTO slide_scenes (song_id, slide_index, scene_json) VALUES (?1, ?2, ?3) "
          "ON CONFLICT(song_id, slide_index) DO UPDATE SET scene_json = excluded.scene_json",
          id, static_cast<std::int64_t>(scene.slide_index), std::string_view(scene.scene_json)));
    }
    VELTO_TRY_VOID(tx.commit());
  }
  return get_song(db, id);
}

}  // namespace

DbResult<SongRow> create_song(const Database& db, std::string_view workspace_id,
                              std::string_view title, const std::optional<std::string>& artist,
                              std::string_view lyrics, std::size_t cut_lines_per_slide,
                              std::optional<std::int64_t> own_lines_per_slide) {
  return insert_song(db, core::new_id(), workspace_id, title, artist, lyrics, cut_lines_per_slide,
                     own_lines_per_slide, {});
}

DbResult<SongRow> create_song_with_scenes(const Database& db, std::string_view song_id,
                                          std::string_view workspace_id, std::string_view title,
                                          const std::optional<std::string>& artist,
                                          std::string_view lyrics, std::size_t cut_lines_per_slide,
                                          std::optional<std::int64_t> own_lines_per_slide,
                                          const std::vector<SlideSceneText>& scenes) {
  return insert_song(db, std::string(song_id), workspace_id, title, artist, lyrics,
                     cut_lines_per_slide, own_lines_per_slide, scenes);
}

DbResult<SongRow> update_song(const Database& db, std::string_view song_id, std::string_view title,
                              const std::optional<std::string>& artist, std::string_view lyrics,
                              std::size_t cut_lines_per_slide,
                              std::optional<std::int64_t> own_lines_per_slide) {
  VELTO_TRY_VOID(get_song(db, song_id));
  VELTO_TRY_VOID(validate_song_fields(title, artist, lyrics));
  VELTO_TRY(const std::vector<core::ParsedGroup> groups, parse(lyrics, cut_lines_per_slide));

  const std::int64_t now = now_millis();
  {
    auto guard = lock_connection(db);
    sqlite3* connection = guard.connection();
    VELTO_TRY(Transaction tx, Transaction::begin(connection));
    const std::string_view trimmed_title = core::trim_white_space(title);
    // With no own value the column is left out of the update and keeps what it held: a song stored
    // with 4 still has 4 afterwards, whatever cut_lines_per_slide cut the lyrics with.
    if (own_lines_per_slide) {
      VELTO_TRY_VOID(
          execute(connection,
                  "UPDATE songs SET title = ?1, artist = ?2, lyrics = ?3, lines_per_slide = ?4, "
                  "updated_at = ?5 WHERE id = ?6",
                  trimmed_title, artist, lyrics, *own_lines_per_slide, now, song_id));
    } else {
      VELTO_TRY_VOID(execute(
          connection,
          "UPDATE songs SET title = ?1, artist = ?2, lyrics = ?3, updated_at = ?4 WHERE id = ?5",
          trimmed_title, artist, lyrics, now, song_id));
    }
    // The old groups are marked before the new ones are written. In the other order this update,
    // which matches each live group of the song, would mark the new ones as well.
    VELTO_TRY_VOID(
        execute(connection,
                "UPDATE slide_groups SET deleted_at = ?1 WHERE song_id = ?2 AND deleted_at IS NULL",
                now, song_id));
    std::string workspace_id;
    {
      VELTO_TRY(Statement stmt,
                prepare(connection, "SELECT workspace_id FROM songs WHERE id = ?1", song_id));
      VELTO_TRY(const bool row, stmt.step());
      if (!row) return unexpected(DbError::sqlite("query returned no rows"));
      VELTO_TRY(workspace_id, stmt.column_text(0));
    }
    VELTO_TRY(const std::vector<std::string> group_ids,
              write_groups(connection, workspace_id, song_id, groups, now));
    // Older arrangements hold the ids of the groups just retired, so they are retired too, before
    // the new default one is added; run afterwards, this update would catch that one as well.
    VELTO_TRY_VOID(
        execute(connection,
                "UPDATE arrangements SET deleted_at = ?1 WHERE song_id = ?2 AND deleted_at IS NULL",
                now, song_id));
    VELTO_TRY_VOID(insert_default_arrangement(tx, workspace_id, song_id, group_ids, now));
    VELTO_TRY_VOID(tx.commit());
  }
  return get_song(db, song_id);
}

DbResult<void> delete_song(const Database& db, std::string_view song_id) {
  VELTO_TRY_VOID(get_song(db, song_id));
  const std::int64_t now = now_millis();
  auto guard = lock_connection(db);
  sqlite3* connection = guard.connection();
  // The entries and the song go together: a failure leaves both as they were.
  VELTO_TRY(Transaction tx, Transaction::begin(connection));
  VELTO_TRY_VOID(delete_program_entries_of_song_locked(connection, song_id, now));
  VELTO_TRY(
      const int changed,
      execute(
          connection,
          "UPDATE songs SET deleted_at = ?1, updated_at = ?1 WHERE id = ?2 AND deleted_at IS NULL",
          now, song_id));
  // The song may have gone between the check above and this lock. Returning here skips the commit,
  // so the program entries changed above are restored.
  if (changed == 0) return unexpected(DbError::not_found("song"));
  return tx.commit();
}

}  // namespace velto::db
