/*
 * Reads and writes the database rows behind song, program, stage theme and media packages. Lookups
 * and inserts work on a raw connection, and nothing here takes a lock or opens a transaction, so a
 * caller that needs several rows to appear together must arrange that around the calls. Songs are
 * gathered into one exported form from the song row, its groups, arrangements, look and per-slide
 * rows, which lets a stored song be compared with a packaged one. Lookups that return DbResult
 * report failures, while those that return a plain list or struct treat a failing query as the end
 * of the rows.
 */
#include "velto/db/package_rows.hpp"

#include <algorithm>
#include <climits>

#include "repo/songs_internal.hpp"
#include "velto/db/look_json.hpp"
#include "velto/db/statement.hpp"

namespace velto::db {
namespace {

// True when the query finds a row.
template <class... Args>
DbResult<bool> finds_row(sqlite3* connection, std::string_view sql, const Args&... args) {
  // The arguments bind to ?1, ?2 and so on in the order given.
  VELTO_TRY(Statement stmt, prepare(connection, sql, args...));
  // One step is enough: true means a row was reached, false means the query ended without one. The
  // row's columns are never read, which is why the callers select a bare 1.
  return stmt.step();
}

// Runs a statement whose row count does not matter to the caller. The inserts and upserts below go
// through here, so success means that SQLite accepted the statement and says nothing about how
// many rows changed.
template <class... Args>
DbResult<void> run(sqlite3* connection, std::string_view sql, const Args&... args) {
  VELTO_TRY(const int changed, execute(connection, sql, args...));
  (void)changed;
  return {};
}

// Reads the remaining rows of a theme query. The statement must select id, name, background_json
// and text_style_json in that order, since columns are taken by position. The JSON texts are
// passed on unparsed. One failing row fails the whole read, and no partial list is returned.
DbResult<std::vector<StoredStageThemeText>> read_themes(Statement& stmt) {
  std::vector<StoredStageThemeText> out;
  for (;;) {
    VELTO_TRY(const bool row, stmt.step());
    if (!row) break;
    StoredStageThemeText theme;
    VELTO_TRY(theme.id, stmt.column_text(0));
    VELTO_TRY(theme.name, stmt.column_text(1));
    VELTO_TRY(theme.background_json, stmt.column_text(2));
    VELTO_TRY(theme.text_style_json, stmt.column_text(3));
    out.push_back(std::move(theme));
  }
  return out;
}

// The per-slide rows of a song in ascending slide order: (slide index, stored text). Rows whose
// index or text does not read are left out; a failing query gives none or what it read so far.
std::vector<std::pair<std::int32_t, std::string>> read_slide_texts(sqlite3* connection,
                                                                   std::string_view sql,
                                                                   std::string_view song_id) {
  std::vector<std::pair<std::int32_t, std::string>> out;
  auto stmt = prepare(connection, sql, song_id);
  if (!stmt) return out;
  for (;;) {
    auto row = stmt->step();
    // A failed step and the end of the rows leave the loop the same way, so the caller cannot tell
    // a short list from a complete one.
    if (!row || !*row) break;
    auto index = stmt->column_int64(0);
    auto text = stmt->column_text(1);
    // The range is checked on the 64-bit value, before the cast: 2147483647 is kept, while
    // 2147483648 and -1 are skipped instead of turning into another slide's index. Skipping goes
    // on with the next row and does not end the list.
    if (!index || !text || *index < 0 || *index > INT32_MAX) continue;
    out.emplace_back(static_cast<std::int32_t>(*index), std::move(*text));
  }
  return out;
}

// Ends in a space so that a WHERE clause can be appended directly. read_song_package_form takes
// these columns by position 0 to 4; list_live_songs_titled spells out the same five itself to add
// a sixth, so a change of order has to be made in both queries and in the reader.
constexpr std::string_view kSongFormColumns =
    "SELECT id, title, artist, lyrics, lines_per_slide FROM songs ";

// The packaged form of the song on the current row of `song_row` (columns as kSongFormColumns).
DbResult<ExportedSong> read_song_package_form(sqlite3* connection, const Statement& song_row) {
  // The row in song_row stays current throughout: the further queries use statements of their own
  // on the same connection and never step the caller's statement, so a caller can loop over songs
  // and call this for each.
  ExportedSong song;
  VELTO_TRY(song.id, song_row.column_text(0));
  VELTO_TRY(song.title, song_row.column_text(1));
  VELTO_TRY(song.artist, song_row.column_optional_text(2));
  VELTO_TRY(song.lyrics, song_row.column_text(3));
  VELTO_TRY(const auto lines, song_row.column_optional_int64(4));
  // A null or negative stored value leaves lines_per_slide unset, so a negative number is never
  // cast to a huge unsigned one.
  if (lines && *lines >= 0) song.lines_per_slide = static_cast<std::uint64_t>(*lines);

  // Needs song.id from the reads above, as do all the queries that follow.
  VELTO_TRY(song.groups, list_song_slide_groups(connection, song.id));
  {
    // The order the export lists them in, so that an unchanged song matches its own package.
    VELTO_TRY(Statement stmt,
              prepare(connection,
                      "SELECT id, name, is_default, group_ids_json FROM arrangements "
                      "WHERE song_id = ?1 AND deleted_at IS NULL "
                      "ORDER BY is_default DESC, name COLLATE NOCASE ASC",
                      song.id));
    // An arrangement row that cannot be read fails the whole song here, unlike the per-slide rows
    // further down, which are left out one by one.
    for (;;) {
      VELTO_TRY(const bool row, stmt.step());
      if (!row) break;
      VELTO_TRY(ArrangementRow arrangement, read_package_arrangement_row(stmt));
      song.arrangements.push_back(std::move(arrangement));
    }
  }
  {
    // The lambda gives VELTO_TRY a scope of its own: a failing read returns from the lambda and
    // not from the song reader, so the check after it can turn each failure into one validation
    // error.
    auto read_background = [&]() -> DbResult<bool> {
      VELTO_TRY(Statement stmt,
                prepare(connection,
                        "SELECT bg_kind, bg_ref, bg_dim, bg_blur, bg_fit FROM songs WHERE id = ?1",
                        song.id));
      VELTO_TRY(const bool row, stmt.step());
      if (!row) return false;
      VELTO_TRY(const std::string kind, stmt.column_text(0));
      VELTO_TRY(song.background.ref, stmt.column_text(1));
      VELTO_TRY(const std::int64_t dim, stmt.column_int64(2));
      VELTO_TRY(const std::int64_t blur, stmt.column_int64(3));
      VELTO_TRY(const std::string fit, stmt.column_text(4));
      song.background.kind = core::background_kind_from_str(kind);
      // Clamped before narrowing to eight bits: 300 becomes 255 and -5 becomes 0. A bare cast
      // would wrap 300 to 44.
      song.background.dim = static_cast<std::uint8_t>(std::clamp<std::int64_t>(dim, 0, 255));
      song.background.blur = static_cast<std::uint8_t>(std::clamp<std::int64_t>(blur, 0, 255));
      song.background.fit = core::background_fit_from_str(fit);
      return true;
    };
    auto ok = read_background();
    // No row, a failed query and an unreadable column end in the same error; the underlying
    // database error is not passed on.
    if (!ok || !*ok) return unexpected(DbError::validation("song background missing"));
  }
  {
    // Same pattern as the background, but more lenient about content: only a failed query or
    // column read, or a row that is not there, is an error. What the stored text says cannot fail
    // the song.
    auto read_style = [&]() -> DbResult<bool> {
      VELTO_TRY(Statement stmt,
                prepare(connection, "SELECT text_style_json FROM songs WHERE id = ?1", song.id));
      VELTO_TRY(const bool row, stmt.step());
      if (!row) return false;
      VELTO_TRY(const auto text, stmt.column_optional_text(0));
      // A null column is turned into a failed parse, so null and unparsable text share the
      // fallback on the next step.
      auto style =
          text ? deserialize_text_style(*text)
               : json::JsonResult<core::SlideTextStyle>(velto::unexpected(json::JsonError{}));
      // Without a readable stored style the song carries the default one, so it compares equal to
      // a package that spells out that default.
      song.text_style = style ? *style : core::default_text_style();
      return true;
    };
    auto ok = read_style();
    if (!ok || !*ok) return unexpected(DbError::validation("song text style missing"));
  }
  // The per-slide rows take part, by ascending slide index and in the text form the export
  // writes (backgrounds written anew, scenes as stored).
  for (auto& [index, text] : read_slide_texts(connection,
                                              "SELECT slide_index, background_json FROM "
                                              "slide_backgrounds WHERE song_id = ?1 "
                                              "ORDER BY slide_index",
                                              song.id)) {
    // Parsing and writing again puts the stored text into the serializer's own form, so
    // differences in spacing or key order alone do not count as a changed background. Text that
    // does not parse is dropped and its slide has no entry.
    auto background = deserialize_song_background(text);
    if (!background) continue;
    song.slide_backgrounds.push_back(SlidePair{index, serialize_song_background(*background)});
  }
  for (auto& [index, text] : read_slide_texts(connection,
                                              "SELECT slide_index, scene_json FROM slide_scenes "
                                              "WHERE song_id = ?1 ORDER BY slide_index",
                                              song.id)) {
    // Scene text is moved over byte for byte and not parsed, so here even a difference in spacing
    // makes two songs differ.
    song.slide_scenes.push_back(SlidePair{index, std::move(text)});
  }
  return song;
}

}  // namespace

// Runs the same group query as SongSlidesLoader but reads each row with the package reader. A song
// without groups, or an unknown song id, gives an empty list and not an error.
DbResult<std::vector<SlideGroupRow>> list_song_slide_groups(sqlite3* connection,
                                                            std::string_view song_id) {
  VELTO_TRY(Statement stmt, prepare(connection, kSongSlideGroupsSql, song_id));
  std::vector<SlideGroupRow> groups;
  for (;;) {
    VELTO_TRY(const bool row, stmt.step());
    if (!row) break;
    VELTO_TRY(SlideGroupRow group, read_package_slide_group_row(stmt));
    groups.push_back(std::move(group));
  }
  return groups;
}

// Looks for a file already stored in the workspace by its content hash. Deleted rows do not count.
// If several live rows share the hash, LIMIT 1 without an ORDER BY may return any one of them, so
// callers must not rely on which.
DbResult<std::optional<std::string>> find_live_media_id_by_sha256(sqlite3* connection,
                                                                  std::string_view workspace_id,
                                                                  std::string_view sha256) {
  VELTO_TRY(Statement stmt, prepare(connection,
                                    "SELECT id FROM media_items WHERE workspace_id = ?1 AND "
                                    "sha256 = ?2 AND deleted_at IS NULL LIMIT 1",
                                    workspace_id, sha256));
  VELTO_TRY(const bool row, stmt.step());
  // Finding nothing is a success with an empty optional; an error is kept for a query that failed.
  if (!row) return std::optional<std::string>();
  VELTO_TRY(std::string id, stmt.column_text(0));
  return std::optional<std::string>(std::move(id));
}

// The id and the mime type come from the caller, the rest of the description from the package's
// meta. ?8 is used twice, so a new row starts with equal creation and update times.
DbResult<void> insert_packaged_media_item(sqlite3* connection, std::string_view id,
                                          std::string_view workspace_id,
                                          const ExportedMediaMeta& meta, std::string_view mime,
                                          std::int64_t now) {
  return run(connection,
             "INSERT INTO media_items (id, workspace_id, kind, rel_path, sha256, "
             "mime, bytes, created_at, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
             id, workspace_id, meta.kind, meta.rel_path, meta.sha256, mime, meta.bytes, now);
}

// Deliberately broad compared with the other lookups: there is no workspace or deleted_at
// condition, so a row of another workspace or a deleted row still counts as naming the file.
DbResult<bool> media_row_names_file(sqlite3* connection, std::string_view rel_path) {
  return finds_row(connection, "SELECT 1 FROM media_items WHERE rel_path = ?1 LIMIT 1", rel_path);
}

// Uses instr and not LIKE, so % and _ in the text match only themselves and case matters. It
// searches the raw JSON, so the text must be given as it is spelled there, escapes included. The
// scenes of all songs are searched, whatever the workspace.
DbResult<bool> slide_scene_mentions(sqlite3* connection, std::string_view text) {
  return finds_row(connection, "SELECT 1 FROM slide_scenes WHERE instr(scene_json, ?1) > 0 LIMIT 1",
                   text);
}

// Looks up by id alone, without a workspace condition. A deleted theme is reported like one that
// never existed.
DbResult<std::optional<StoredStageThemeText>> find_live_stage_theme(sqlite3* connection,
                                                                    std::string_view theme_id) {
  VELTO_TRY(Statement stmt, prepare(connection,
                                    "SELECT id, name, background_json, text_style_json FROM "
                                    "stage_themes WHERE id = ?1 AND deleted_at IS NULL",
                                    theme_id));
  VELTO_TRY(std::vector<StoredStageThemeText> rows, read_themes(stmt));
  if (rows.empty()) return std::optional<StoredStageThemeText>();
  return std::optional<StoredStageThemeText>(std::move(rows.front()));
}

// Lists themes stored under either of two names, with no lower() on either side, unlike
// live_stage_theme_name_taken. A name that is taken in another case can therefore be absent from
// this list. The order of the rows is not fixed.
DbResult<std::vector<StoredStageThemeText>> list_live_stage_themes_named(
    sqlite3* connection, std::string_view workspace_id, std::string_view name,
    std::string_view other_name) {
  VELTO_TRY(Statement stmt,
            prepare(connection,
                    "SELECT id, name, background_json, text_style_json FROM stage_themes "
                    "WHERE workspace_id = ?1 AND deleted_at IS NULL AND name IN (?2, ?3)",
                    workspace_id, name, other_name));
  return read_themes(stmt);
}

// Compares through SQLite's lower(), whose built-in form folds ASCII letters only: "Blue" and
// "blue" collide, while "É" and "é" do not. Deleted themes leave their name free.
DbResult<bool> live_stage_theme_name_taken(sqlite3* connection, std::string_view workspace_id,
                                           std::string_view name) {
  return finds_row(connection,
                   "SELECT 1 FROM stage_themes WHERE workspace_id = ?1 AND lower(name) = "
                   "lower(?2) AND deleted_at IS NULL",
                   workspace_id, name);
}

// Both JSON texts are written as given, without a parse, so the caller is responsible for their
// form. The name is not checked either; live_stage_theme_name_taken answers that question
// beforehand.
DbResult<void> insert_stage_theme_row(sqlite3* connection, std::string_view id,
                                      std::string_view workspace_id, std::string_view name,
                                      std::string_view background_json,
                                      std::string_view text_style_json, std::int64_t now) {
  return run(connection,
             "INSERT INTO stage_themes (id, workspace_id, name, background_json, "
             "text_style_json, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
             id, workspace_id, name, background_json, text_style_json, now);
}

// Failures are split at the point where the song is found. If the query cannot be prepared or
// stepped, the answer is an empty optional, as for a song that does not exist or is deleted. Once
// a row is there, a failure to read its form is returned as an error.
DbResult<std::optional<ExportedSong>> find_live_song_package_form(sqlite3* connection,
                                                                  std::string_view song_id) {
  auto stmt = prepare(
      connection, std::string(kSongFormColumns) + "WHERE id = ?1 AND deleted_at IS NULL", song_id);
  if (!stmt) return std::optional<ExportedSong>();
  auto row = stmt->step();
  if (!row || !*row) return std::optional<ExportedSong>();
  VELTO_TRY(ExportedSong song, read_song_package_form(connection, *stmt));
  return std::optional<ExportedSong>(std::move(song));
}

// Answers two questions in one pass: whether the title is taken in any case, and which songs bear
// exactly the title or the marked title. With title "Grace" and marked title "Grace (2)", a stored
// "GRACE" sets title_taken but is not listed, and a stored "Grace (2)" is listed but does not set
// title_taken.
TitledSongs list_live_songs_titled(sqlite3* connection, std::string_view workspace_id,
                                   std::string_view title, std::string_view marked_title) {
  TitledSongs out;
  auto stmt = prepare(connection,
                      "SELECT id, title, artist, lyrics, lines_per_slide, "
                      "lower(title) = lower(?2) FROM songs WHERE workspace_id = ?1 AND "
                      "deleted_at IS NULL AND (lower(title) = lower(?2) OR title = ?3)",
                      workspace_id, title, marked_title);
  if (!stmt) return out;
  for (;;) {
    auto row = stmt->step();
    if (!row || !*row) break;
    // Column 5 is the comparison computed in the SELECT. It is checked before the exact filter
    // below, so that a title differing only in case still counts as taken.
    if (stmt->column_int64(5).value_or(0) != 0) out.title_taken = true;
    const std::string stored_title = stmt->column_text(1).value_or("");
    // The query also lets through titles that match in another case; only exact matches are worth
    // the further queries of the full form.
    if (stored_title != title && stored_title != marked_title) continue;
    // A song whose form cannot be read is skipped without an error, but it has already counted for
    // title_taken.
    if (auto song = read_song_package_form(connection, *stmt))
      out.songs.push_back(std::move(*song));
  }
  return out;
}

// The arguments must stay in the order of the placeholders, ?1 for the id to ?12 for the style;
// ?13 fills both times. Background kind and fit are stored as their names, the texts that
// read_song_package_form turns back into values. Groups, arrangements and per-slide rows are not
// written here.
DbResult<void> insert_song_row(sqlite3* connection, const NewSongRow& song) {
  return run(connection,
             "INSERT INTO songs (id, workspace_id, title, artist, lyrics, lines_per_slide, "
             "bg_kind, bg_ref, bg_dim, bg_blur, bg_fit, text_style_json, created_at, "
             "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
             "?13, ?13)",
             song.id, song.workspace_id, song.title, song.artist, song.lyrics, song.lines_per_slide,
             core::to_string(song.background.kind), song.background.ref,
             static_cast<std::int64_t>(song.background.dim),
             static_cast<std::int64_t>(song.background.blur), core::to_string(song.background.fit),
             serialize_text_style(song.text_style), song.now);
}

// The row gets the id passed in and not group.id, so a copied group can live beside its source.
// Arrangements that refer to groups by id must then be given the new ids. The position is the
// caller's too and is not taken from the group.
DbResult<void> insert_slide_group_row(sqlite3* connection, std::string_view id,
                                      std::string_view workspace_id, std::string_view song_id,
                                      const SlideGroupRow& group, std::int32_t position,
                                      std::int64_t now) {
  return run(connection,
             "INSERT INTO slide_groups (id, workspace_id, song_id, name, color, kind, "
             "position, slide_count, created_at, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)",
             id, workspace_id, song_id, group.name, group.color, group.kind,
             static_cast<std::int64_t>(position), static_cast<std::int64_t>(group.slide_count),
             now);
}

// Keeps one background per song and slide: a second call for the same pair replaces the text
// instead of adding a row. The conflict clause needs a unique key over song_id and slide_index.
// The text is not parsed.
DbResult<void> put_slide_background_text(sqlite3* connection, std::string_view song_id,
                                         std::int32_t slide_index, std::string_view text) {
  return run(connection,
             "INSERT INTO slide_backgrounds (song_id, slide_index, background_json) "
             "VALUES (?1, ?2, ?3) ON CONFLICT(song_id, slide_index) "
             "DO UPDATE SET background_json = excluded.background_json",
             song_id, static_cast<std::int64_t>(slide_index), text);
}

// The scene counterpart of put_slide_background_text, with the same replace rule and the same key.
DbResult<void> put_slide_scene_text(sqlite3* connection, std::string_view song_id,
                                    std::int32_t slide_index, std::string_view text) {
  return run(connection,
             "INSERT INTO slide_scenes (song_id, slide_index, scene_json) "
             "VALUES (?1, ?2, ?3) ON CONFLICT(song_id, slide_index) "
             "DO UPDATE SET scene_json = excluded.scene_json",
             song_id, static_cast<std::int64_t>(slide_index), text);
}

// Lists the programs that bear either title, oldest first, with the id settling equal creation
// times so that the order is repeatable. The return type has no room for an error: a failed
// prepare gives an empty list, and a failed step gives the rows read before it.
std::vector<ProgramRow> list_live_programs_titled(sqlite3* connection,
                                                  std::string_view workspace_id,
                                                  std::string_view title,
                                                  std::string_view other_title) {
  std::vector<ProgramRow> out;
  auto stmt = prepare(connection,
                      "SELECT id, title FROM programs WHERE workspace_id = ?1 AND "
                      "deleted_at IS NULL AND title IN (?2, ?3) ORDER BY created_at, id",
                      workspace_id, title, other_title);
  if (!stmt) return out;
  for (;;) {
    auto row = stmt->step();
    if (!row || !*row) break;
    auto id = stmt->column_text(0);
    auto stored_title = stmt->column_text(1);
    // Skips just this row; later rows are still read.
    if (!id || !stored_title) continue;
    out.push_back(ProgramRow{std::move(*id), std::move(*stored_title)});
  }
  return out;
}

// Returns the entries in running order. The rowid settles entries that share a position, so
// repeated reads give the same sequence. An entry without an arrangement has an empty
// arrangement_id, and a program without entries gives an empty list.
DbResult<std::vector<StoredEntryRefs>> list_program_entry_refs(sqlite3* connection,
                                                               std::string_view program_id) {
  VELTO_TRY(Statement stmt, prepare(connection,
                                    "SELECT position, song_id, arrangement_id FROM "
                                    "program_entries WHERE program_id = ?1 AND deleted_at IS "
                                    "NULL ORDER BY position, rowid",
                                    program_id));
  std::vector<StoredEntryRefs> out;
  for (;;) {
    VELTO_TRY(const bool row, stmt.step());
    if (!row) break;
    StoredEntryRefs entry;
    VELTO_TRY(entry.position, stmt.column_int64(0));
    VELTO_TRY(entry.song_id, stmt.column_text(1));
    VELTO_TRY(entry.arrangement_id, stmt.column_optional_text(2));
    out.push_back(std::move(entry));
  }
  return out;
}

// The program counterpart of live_stage_theme_name_taken, with the same case folding and the same
// disregard of deleted rows.
DbResult<bool> live_program_title_taken(sqlite3* connection, std::string_view workspace_id,
                                        std::string_view title) {
  return finds_row(connection,
                   "SELECT 1 FROM programs WHERE workspace_id = ?1 AND lower(title) = lower(?2) "
                   "AND deleted_at IS NULL",
                   workspace_id, title);
}

// Writes the program alone; its entries follow through insert_program_entry_row, which needs the
// id used here.
DbResult<void> insert_program_row(sqlite3* connection, const ProgramRow& program,
                                  std::string_view workspace_id, std::int64_t now) {
  return run(connection,
             "INSERT INTO programs (id, workspace_id, title, created_at, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, ?4)",
             program.id, workspace_id, program.title, now);
}

// Song and arrangement ids are stored as they stand in the entry, so they must already be the ids
// used in this database and not those of a package. The position is kept as given, gaps and
// duplicates included.
DbResult<void> insert_program_entry_row(sqlite3* connection, std::string_view id,
                                        std::string_view workspace_id, std::string_view program_id,
                                        const StoredEntryRefs& entry, std::int64_t now) {
  return run(connection,
             "INSERT INTO program_entries (id, workspace_id, program_id, position, "
             "song_id, arrangement_id, created_at, updated_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
             id, workspace_id, program_id, entry.position, entry.song_id, entry.arrangement_id,
             now);
}

}  // namespace velto::db
