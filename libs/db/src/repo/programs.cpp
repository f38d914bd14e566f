/*
 * Manages programs, the titled song lists of a workspace, with their ordered entries and the
 * setting that names the current program. Functions ending in `_locked` take a raw connection and
 * rely on the caller holding the connection lock; public functions take the lock and build on
 * them. Deleting sets `deleted_at`, and reads skip such rows. An entry's index means its place in
 * the visible list, as `entry_rows_locked` returns it, and not its stored `position`. Slide counts
 * are not stored with the entries but worked out through `SongSlidesLoader` when needed.
 */
#include "velto/db/repo/programs.hpp"

#include <algorithm>
#include <unordered_map>

#include "repo/programs_internal.hpp"
#include "repo/song_slides_loader.hpp"
#include "repo/songs_internal.hpp"
#include "velto/core/id.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/db/statement.hpp"

namespace velto::db {

// Marks the song's live entries in all programs as deleted and returns how many rows changed; zero
// is no error. The remaining entries keep their positions, which leaves gaps, and the programs'
// own `updated_at` does not move. Since the connection and the time come from the caller, this can
// run inside a lock and transaction the caller already holds.
DbResult<int> delete_program_entries_of_song_locked(sqlite3* connection, std::string_view song_id,
                                                    std::int64_t now) {
  return execute(connection,
                 "UPDATE program_entries SET deleted_at = ?1, updated_at = ?1 WHERE song_id = ?2 "
                 "AND deleted_at IS NULL",
                 now, song_id);
}

namespace {

// The text spells out the limit as a number, so it has to change together with
// `kMaxProgramTitleChars`, which `validate_program_title` checks against.
constexpr const char* kTitleLengthMessage = "program title must be 1 to 80 characters";
constexpr const char* kTitleTakenMessage = "a program with this name already exists";

DbResult<ProgramRow> get_program_locked(sqlite3* connection, std::string_view program_id) {
  VELTO_TRY(
      Statement stmt,
      prepare(connection, "SELECT id, title FROM programs WHERE id = ?1 AND deleted_at IS NULL",
              program_id));
  VELTO_TRY(const bool row, stmt.step());
  if (!row) return unexpected(DbError::not_found("program"));
  ProgramRow program;
  VELTO_TRY(program.id, stmt.column_text(0));
  VELTO_TRY(program.title, stmt.column_text(1));
  return program;
}

// Compares titles without regard to case through SQLite's `lower`, which by default folds ASCII
// letters only: "Sunday" and "SUNDAY" clash, "É" and "é" do not. White space counts, so `title`
// must already be trimmed. A deleted program no longer holds its title. With an empty `ignore_id`,
// ?3 is NULL and no program is left out of the search.
DbResult<bool> title_taken_locked(sqlite3* connection, std::string_view workspace_id,
                                  std::string_view title,
                                  const std::optional<std::string>& ignore_id) {
  VELTO_TRY(Statement stmt,
            prepare(connection,
                    "SELECT count(*) FROM programs WHERE workspace_id = ?1 AND deleted_at IS NULL "
                    "AND lower(title) = lower(?2) AND (?3 IS NULL OR id <> ?3)",
                    workspace_id, title, ignore_id));
  // A bare `count(*)` yields exactly one row even when nothing matches, so the step's row flag
  // needs no test.
  VELTO_TRY_VOID(stmt.step());
  VELTO_TRY(const std::int64_t count, stmt.column_int64(0));
  return count > 0;
}

// Besides recording the change, this moves the program to the front of `list_programs`, which
// sorts by `updated_at`. A missing or deleted program is no error here; callers that care check
// for it first.
DbResult<void> touch_program_locked(sqlite3* connection, std::string_view program_id,
                                    std::int64_t now) {
  VELTO_TRY_VOID(execute(connection,
                         "UPDATE programs SET updated_at = ?1 WHERE id = ?2 AND deleted_at IS NULL",
                         now, program_id));
  return {};
}

// Inserts a program row; REQUIRES a checked, trimmed and free title.
DbResult<ProgramRow> insert_program_locked(sqlite3* connection, std::string_view workspace_id,
                                           std::string title, std::int64_t now) {
  ProgramRow program{core::new_id(), std::move(title)};
  VELTO_TRY_VOID(execute(connection,
                         "INSERT INTO programs (id, workspace_id, title, created_at, updated_at) "
                         "VALUES (?1, ?2, ?3, ?4, ?5)",
                         program.id, workspace_id, program.title, now, now));
  return program;
}

// The program's visible entries (live entries whose song is live) in load
// order, without slide counts.
DbResult<std::vector<ProgramEntryRow>> entry_rows_locked(sqlite3* connection,
                                                         std::string_view program_id) {
  // Stored positions may have gaps or repeat: `reorder_program_entries` renumbers visible entries
  // only, so an entry hidden by its deleted song keeps its old number. Creation time and then id
  // settle ties, which keeps the indices into this list the same from one read to the next.
  VELTO_TRY(Statement stmt,
            prepare(connection,
                    "SELECT e.id, e.position, e.song_id, e.arrangement_id, s.title, s.artist "
                    "FROM program_entries AS e JOIN songs AS s ON s.id = e.song_id "
                    "WHERE e.program_id = ?1 AND e.deleted_at IS NULL AND s.deleted_at IS NULL "
                    "ORDER BY e.position, e.created_at, e.id",
                    program_id));
  std::vector<ProgramEntryRow> entries;
  for (;;) {
    VELTO_TRY(const bool row, stmt.step());
    if (!row) break;
    ProgramEntryRow entry;
    VELTO_TRY(entry.id, stmt.column_text(0));
    VELTO_TRY(entry.position, stmt.column_int32(1));
    VELTO_TRY(entry.song_id, stmt.column_text(2));
    VELTO_TRY(entry.arrangement_id, stmt.column_optional_text(3));
    VELTO_TRY(entry.song_title, stmt.column_text(4));
    VELTO_TRY(entry.song_artist, stmt.column_optional_text(5));
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Fills in the slide count of an entry. An arrangement that no longer exists
// (a later save of the song replaced it) falls back to the song's default and
// the entry then reads as following the default.
DbResult<void> count_slides(SongSlidesLoader& loader, ProgramEntryRow& entry) {
  VELTO_TRY(const SongSlidesLoader::Counted counted,
            loader.count(entry.song_id, entry.arrangement_id,
                         SongSlidesLoader::MissingArrangement::UseDefault));
  // `counted.arrangement_id` names the arrangement that was really used. If the entry asks for
  // "a1" and the loader answers with "d0", the default was taken and the entry's id is cleared.
  // Only this copy in memory changes; the stored row keeps its old id. An entry without an
  // arrangement is left as it is.
  if (entry.arrangement_id && *entry.arrangement_id != counted.arrangement_id)
    entry.arrangement_id.reset();
  entry.slide_count = counted.slide_count;
  return {};
}

DbResult<ProgramWithEntries> load_program_locked(sqlite3* connection, std::string_view program_id) {
  ProgramWithEntries out;
  // Reading the program first turns an unknown id into NotFound; the entry query alone would just
  // return an empty list.
  VELTO_TRY(out.program, get_program_locked(connection, program_id));
  VELTO_TRY(out.entries, entry_rows_locked(connection, program_id));
  SongSlidesLoader loader(connection);
  for (auto& entry : out.entries) VELTO_TRY_VOID(count_slides(loader, entry));
  return out;
}

// The program id of a live entry; NotFound "program entry".
DbResult<std::string> entry_program_locked(sqlite3* connection, std::string_view entry_id) {
  VELTO_TRY(Statement stmt,
            prepare(connection,
                    "SELECT program_id FROM program_entries WHERE id = ?1 AND deleted_at IS NULL",
                    entry_id));
  VELTO_TRY(const bool row, stmt.step());
  if (!row) return unexpected(DbError::not_found("program entry"));
  return stmt.column_text(0);
}

// Gives the entry's place in the visible list: with stored positions 0, 2 and 5, the entry at 5
// has index 2. A live entry is still NotFound when its program or its song has been deleted, the
// first through the program check below and the second because the row is not in the list.
DbResult<std::size_t> entry_index_locked(sqlite3* connection, std::string_view entry_id) {
  VELTO_TRY(const std::string program_id, entry_program_locked(connection, entry_id));
  VELTO_TRY_VOID(get_program_locked(connection, program_id));
  VELTO_TRY(const std::vector<ProgramEntryRow> entries, entry_rows_locked(connection, program_id));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].id == entry_id) return i;
  }
  return unexpected(DbError::not_found("program entry"));
}

}  // namespace

DbResult<ProgramRow> get_program(const Database& db, std::string_view program_id) {
  auto guard = lock_connection(db);
  return get_program_locked(guard.connection(), program_id);
}

DbResult<std::int64_t> get_program_updated_at(const Database& db, std::string_view program_id) {
  auto guard = lock_connection(db);
  VELTO_TRY(
      Statement stmt,
      prepare(guard.connection(),
              "SELECT updated_at FROM programs WHERE id = ?1 AND deleted_at IS NULL", program_id));
  VELTO_TRY(const bool row, stmt.step());
  if (!row) return unexpected(DbError::not_found("program"));
  return stmt.column_int64(0);
}

// Lists the most recently changed program first, with titles settling equal times. `first_program`
// relies on this order. The entry count looks at the entries alone and does not join the songs, so
// it costs no slide loading.
DbResult<std::vector<ProgramSummaryRow>> list_programs(const Database& db,
                                                       std::string_view workspace_id) {
  auto guard = lock_connection(db);
  VELTO_TRY(Statement stmt,
            prepare(guard.connection(),
                    "SELECT p.id, p.title, p.updated_at, "
                    "(SELECT count(*) FROM program_entries AS e WHERE e.program_id = p.id AND "
                    "e.deleted_at IS NULL) "
                    "FROM programs AS p WHERE p.workspace_id = ?1 AND p.deleted_at IS NULL "
                    "ORDER BY p.updated_at DESC, p.title COLLATE NOCASE ASC",
                    workspace_id));
  std::vector<ProgramSummaryRow> programs;
  for (;;) {
    VELTO_TRY(const bool row, stmt.step());
    if (!row) break;
    ProgramSummaryRow summary;
    VELTO_TRY(summary.id, stmt.column_text(0));
    VELTO_TRY(summary.title, stmt.column_text(1));
    VELTO_TRY(summary.updated_at, stmt.column_int64(2));
    VELTO_TRY(summary.entry_count, stmt.column_int64(3));
    programs.push_back(std::move(summary));
  }
  return programs;
}

// Picks the most recently changed program. An empty workspace is a validation error here, not
// NotFound. The lock is released between the two calls, so a program deleted in that moment comes
// back as NotFound from `get_program`.
DbResult<ProgramRow> first_program(const Database& db, std::string_view workspace_id) {
  VELTO_TRY(const std::vector<ProgramSummaryRow> programs, list_programs(db, workspace_id));
  if (programs.empty()) return unexpected(DbError::validation("no program available"));
  return get_program(db, programs.front().id);
}

DbResult<bool> program_title_taken(const Database& db, std::string_view workspace_id,
                                   std::string_view title,
                                   const std::optional<std::string>& ignore_id) {
  auto guard = lock_connection(db);
  return title_taken_locked(guard.connection(), workspace_id, title, ignore_id);
}

DbResult<ProgramRow> create_program(const Database& db, std::string_view workspace_id,
                                    std::string_view title) {
  // The title is trimmed before the check, so " Easter " clashes with an existing "Easter", and
  // the trimmed form is what gets stored.
  VELTO_TRY(std::string trimmed, validate_program_title(title));
  auto guard = lock_connection(db);
  // The check and the insert share one hold of the lock, so two callers
  // cannot both take a title.
  VELTO_TRY(const bool taken,
            title_taken_locked(guard.connection(), workspace_id, trimmed, std::nullopt));
  if (taken) return unexpected(DbError::validation(kTitleTakenMessage));
  return insert_program_locked(guard.connection(), workspace_id, std::move(trimmed), now_millis());
}

// Looking the program up first keeps the setting from being pointed at an unknown or deleted id. A
// later delete does not clear the setting; `ensure_current_program` copes with one that no longer
// leads to a live program.
DbResult<void> set_current_program(const Database& db, std::string_view program_id) {
  VELTO_TRY(const ProgramRow program, get_program(db, program_id));
  return set_setting(db, kSettingCurrentProgramId, json::Value(program.id));
}

DbResult<ProgramRow> create_program_and_make_current(const Database& db,
                                                     std::string_view workspace_id,
                                                     std::string_view title) {
  VELTO_TRY(ProgramRow program, create_program(db, workspace_id, title));
  VELTO_TRY_VOID(set_current_program(db, program.id));
  return program;
}

// Tries three sources in turn: the program named by the setting, a live program with the fallback
// title, and a new program with that title. The last two also become current. The fallback title
// has to pass `validate_program_title` if a program must be created, so a blank one ends in an
// error.
DbResult<ProgramRow> ensure_current_program(const Database& db, std::string_view workspace_id,
                                            std::string_view fallback_title) {
  // A failed read of the setting, a value that is no string and an id without a live program are
  // treated alike: each falls through to the fallback title.
  if (auto setting = get_setting(db, kSettingCurrentProgramId); setting && setting->is_string()) {
    if (auto program = get_program(db, setting->as_string())) return std::move(program).value();
  }
  // No usable current program. A live program already holding the fallback
  // title is adopted rather than clashing with it.
  std::optional<ProgramRow> existing;
  {
    // The guard lives in this block only, because `set_current_program` and
    // `create_program_and_make_current` take the lock themselves.
    auto guard = lock_connection(db);
    // Uses the same trimming and case folding as the check in `create_program`; a looser or
    // stricter match here would let that check refuse a title this query did not find. Of several
    // matches the most recently changed wins.
    VELTO_TRY(
        Statement stmt,
        prepare(guard.connection(),
                "SELECT id, title FROM programs WHERE workspace_id = ?1 AND deleted_at IS NULL "
                "AND lower(title) = lower(?2) ORDER BY updated_at DESC, id LIMIT 1",
                workspace_id, core::trim_white_space(fallback_title)));
    VELTO_TRY(const bool row, stmt.step());
    if (row) {
      ProgramRow program;
      VELTO_TRY(program.id, stmt.column_text(0));
      VELTO_TRY(program.title, stmt.column_text(1));
      existing = std::move(program);
    }
  }
  if (existing) {
    VELTO_TRY_VOID(set_current_program(db, existing->id));
    return *existing;
  }
  return create_program_and_make_current(db, workspace_id, fallback_title);
}

DbResult<ProgramRow> rename_program(const Database& db, std::string_view program_id,
                                    std::string_view title) {
  VELTO_TRY(const std::string trimmed, validate_program_title(title));
  {
    auto guard = lock_connection(db);
    sqlite3* connection = guard.connection();
    // The workspace is read from the program's own row, since titles must be unique within it. The
    // inner block ends the SELECT statement before the update runs.
    std::string workspace_id;
    {
      VELTO_TRY(Statement stmt,
                prepare(connection,
                        "SELECT workspace_id FROM programs WHERE id = ?1 AND deleted_at IS NULL",
                        program_id));
      VELTO_TRY(const bool row, stmt.step());
      if (!row) return unexpected(DbError::not_found("program"));
      VELTO_TRY(workspace_id, stmt.column_text(0));
    }
    // Leaving the program itself out of the search allows a change of case alone, such as "easter"
    // to "Easter", and renaming to the same title.
    VELTO_TRY(const bool taken, title_taken_locked(connection, workspace_id, trimmed,
                                                   std::optional<std::string>(program_id)));
    if (taken) return unexpected(DbError::validation(kTitleTakenMessage));
    VELTO_TRY(
        const int changed,
        execute(
            connection,
            "UPDATE programs SET title = ?1, updated_at = ?2 WHERE id = ?3 AND deleted_at IS NULL",
            trimmed, now_millis(), program_id));
    if (changed == 0) return unexpected(DbError::not_found("program"));
  }
  // Runs after the block has released the lock, because `get_program` takes it again.
  return get_program(db, program_id);
}

DbResult<void> touch_program(const Database& db, std::string_view program_id) {
  auto guard = lock_connection(db);
  return touch_program_locked(guard.connection(), program_id, now_millis());
}

// Copies a program and its visible entries under a free title. Entries hidden by a deleted song
// are not carried over. The whole work happens under one hold of the lock, so the title found free
// is still free at the insert.
DbResult<ProgramRow> duplicate_program(const Database& db, std::string_view workspace_id,
                                       std::string_view source_program_id) {
  auto guard = lock_connection(db);
  sqlite3* connection = guard.connection();
  VELTO_TRY(const ProgramRow source, get_program_locked(connection, source_program_id));

  std::string candidate = source.title + " (copy)";
  // For "Easter" the candidates are "Easter (copy)", "Easter (copy 2)", "Easter (copy 3)" and so
  // on. The loop ends because only finitely many live titles exist.
  for (int n = 2;; ++n) {
    VELTO_TRY(const bool taken,
              title_taken_locked(connection, workspace_id, candidate, std::nullopt));
    if (!taken) break;
    candidate = source.title + " (copy " + std::to_string(n) + ")";
  }
  // The suffix counts towards the length limit. At the 80 characters the message names, a title of
  // 74 plus the 7 of " (copy)" makes 81 and is refused, not shortened. This happens before the
  // transaction begins, so nothing has been written.
  VELTO_TRY(std::string title, validate_program_title(candidate));
  VELTO_TRY(const std::vector<ProgramEntryRow> entries,
            entry_rows_locked(connection, source_program_id));

  const std::int64_t now = now_millis();
  // The new program and its entries are committed together; an error in any step returns before
  // `commit`.
  VELTO_TRY(Transaction tx, Transaction::begin(connection));
  VELTO_TRY(ProgramRow copy,
            insert_program_locked(connection, workspace_id, std::move(title), now));
  SongSlidesLoader loader(connection);
  // Positions are dealt out anew from 0, so source positions 0, 2 and 5 become 0, 1 and 2.
  std::int64_t position = 0;
  // Taken by value because `count_slides` may clear the arrangement id, and the cleared id is what
  // gets inserted.
  for (auto entry : entries) {
    // A stale arrangement is copied as "follow the default".
    VELTO_TRY_VOID(count_slides(loader, entry));
    VELTO_TRY_VOID(
        execute(connection,
                "INSERT INTO program_entries (id, workspace_id, program_id, position, song_id, "
                "arrangement_id, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                core::new_id(), workspace_id, copy.id, position++, entry.song_id,
                entry.arrangement_id, now, now));
  }
  VELTO_TRY_VOID(tx.commit());
  return copy;
}

// Marks the program as deleted but leaves its entries alone; `entry_index_locked` turns those away
// through its check of the program. Counting and deleting share one hold of the lock, so two
// callers cannot each see two programs and delete both.
DbResult<void> delete_program(const Database& db, std::string_view workspace_id,
                              std::string_view program_id) {
  auto guard = lock_connection(db);
  sqlite3* connection = guard.connection();
  {
    VELTO_TRY(
        Statement stmt,
        prepare(connection,
                "SELECT count(*) FROM programs WHERE workspace_id = ?1 AND deleted_at IS NULL",
                workspace_id));
    VELTO_TRY_VOID(stmt.step());
    VELTO_TRY(const std::int64_t count, stmt.column_int64(0));
    // This test comes before the lookup of the id, so in a workspace with one program even an
    // unknown id gets this validation error and not NotFound.
    if (count < 2) return unexpected(DbError::validation("cannot delete the only saved program"));
  }
  VELTO_TRY(const int changed, execute(connection,
                                       "UPDATE programs SET deleted_at = ?1, updated_at = ?1 WHERE "
                                       "id = ?2 AND deleted_at IS NULL",
                                       now_millis(), program_id));
  if (changed == 0) return unexpected(DbError::not_found("program"));
  return {};
}

DbResult<ProgramWithEntries> load_program(const Database& db, std::string_view program_id) {
  auto guard = lock_connection(db);
  return load_program_locked(guard.connection(), program_id);
}

// Element i belongs to the visible entry with index i, the same numbering as
// `program_entry_index`. An entry with a stale arrangement contributes the count of the song's
// default.
DbResult<std::vector<std::size_t>> program_slide_counts(const Database& db,
                                                        std::string_view program_id) {
  VELTO_TRY(const ProgramWithEntries program, load_program(db, program_id));
  std::vector<std::size_t> counts;
  counts.reserve(program.entries.size());
  for (const auto& entry : program.entries) counts.push_back(entry.slide_count);
  return counts;
}

DbResult<ProgramEntryRow> add_program_entry(const Database& db, std::string_view program_id,
                                            std::string_view workspace_id, std::string_view song_id,
                                            const std::optional<std::string>& arrangement_id) {
  auto guard = lock_connection(db);
  sqlite3* connection = guard.connection();
  // The song is checked before the program, so if both are missing the error names the song.
  VELTO_TRY(const SongRow song, get_song_locked(connection, song_id));
  VELTO_TRY_VOID(get_program_locked(connection, program_id));

  // Loading the slides checks the arrangement (a live one of this song) and
  // gives the count before anything is written.
  SongSlidesLoader loader(connection);
  // `UseDefault` is not passed here, unlike in `count_slides`: a new entry must name a valid
  // arrangement, while an old one may outlive its arrangement.
  VELTO_TRY(const SongSlidesLoader::Counted slides, loader.count(song_id, arrangement_id));

  const std::int64_t now = now_millis();
  VELTO_TRY(Transaction tx, Transaction::begin(connection));
  ProgramEntryRow entry;
  {
    // Appends after the highest live position: an empty program gives -1 + 1 = 0, and positions 0
    // and 2 give 3, without filling the gap. Entries hidden by a deleted song count too, so the
    // new one lands after them.
    VELTO_TRY(Statement stmt, prepare(connection,
                                      "SELECT COALESCE(MAX(position), -1) + 1 FROM program_entries "
                                      "WHERE program_id = ?1 AND deleted_at IS NULL",
                                      program_id));
    VELTO_TRY_VOID(stmt.step());
    VELTO_TRY(entry.position, stmt.column_int32(0));
  }
  entry.id = core::new_id();
  // The result is put together from values already loaded, so the row need not be read back after
  // the insert.
  entry.song_id = song.id;
  entry.arrangement_id = arrangement_id;
  entry.song_title = song.title;
  entry.song_artist = song.artist;
  entry.slide_count = slides.slide_count;
  VELTO_TRY_VOID(
      execute(connection,
              "INSERT INTO program_entries (id, workspace_id, program_id, position, song_id, "
              "arrangement_id, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
              entry.id, workspace_id, program_id, std::int64_t{entry.position}, song_id,
              arrangement_id, now, now));
  VELTO_TRY_VOID(touch_program_locked(connection, program_id, now));
  VELTO_TRY_VOID(tx.commit());
  return entry;
}

DbResult<std::size_t> program_entry_index(const Database& db, std::string_view entry_id) {
  auto guard = lock_connection(db);
  return entry_index_locked(guard.connection(), entry_id);
}

// Returns the index the entry had before it was removed. It has to be worked out first, because
// once marked as deleted the entry is no longer in the visible list. Later entries keep their
// stored positions, yet their indices drop by one.
DbResult<std::size_t> remove_program_entry(const Database& db, std::string_view entry_id) {
  auto guard = lock_connection(db);
  sqlite3* connection = guard.connection();
  VELTO_TRY(const std::size_t index, entry_index_locked(connection, entry_id));
  VELTO_TRY(const std::string program_id, entry_program_locked(connection, entry_id));
  const std::int64_t now = now_millis();
  VELTO_TRY(Transaction tx, Transaction::begin(connection));
  VELTO_TRY(const int changed, execute(connection,
                                       "UPDATE program_entries SET deleted_at = ?1, updated_at = "
                                       "?1 WHERE id = ?2 AND deleted_at IS NULL",
                                       now, entry_id));
  if (changed == 0) return unexpected(DbError::not_found("program entry"));
  VELTO_TRY_VOID(touch_program_locked(connection, program_id, now));
  VELTO_TRY_VOID(tx.commit());
  return index;
}

// Sets the order of the visible entries to that of `entry_ids`, numbering them from 0. The list is
// checked in full before the transaction begins, so a bad one changes nothing.
DbResult<void> reorder_program_entries(const Database& db, std::string_view program_id,
                                       const std::vector<std::string>& entry_ids) {
  auto guard = lock_connection(db);
  sqlite3* connection = guard.connection();
  VELTO_TRY_VOID(get_program_locked(connection, program_id));
  VELTO_TRY(const std::vector<ProgramEntryRow> entries, entry_rows_locked(connection, program_id));

  // The list must be a permutation of the program's entries.
  std::unordered_map<std::string_view, int> seen;
  // The keys are views into the id strings of `entries`, which must therefore stay alive and
  // unchanged while the map is in use.
  for (const auto& entry : entries) seen.emplace(entry.id, 0);
  for (const auto& id : entry_ids) {
    auto it = seen.find(id);
    // An id from another program, or of a hidden entry, ends here as NotFound; repeated or
    // left-out ids are reported as a validation error further down.
    if (it == seen.end()) return unexpected(DbError::not_found("program entry"));
    ++it->second;
  }
  // With entries a, b, c, the list a, b, b has the right size but counts b twice and c not at all,
  // so it is refused. For a program without visible entries the empty list passes, and only the
  // program's `updated_at` changes.
  const bool permutation =
      entry_ids.size() == entries.size() &&
      std::all_of(seen.begin(), seen.end(), [](const auto& kv) { return kv.second == 1; });
  if (!permutation) {
    return unexpected(DbError::validation("entry order must list each entry of the program once"));
  }

  const std::int64_t now = now_millis();
  VELTO_TRY(Transaction tx, Transaction::begin(connection));
  // Prepared once and run again for each entry with new values.
  VELTO_TRY(Statement stmt,
            Statement::prepare(connection,
                               "UPDATE program_entries SET position = ?1, updated_at = ?2 "
                               "WHERE id = ?3 AND program_id = ?4 AND deleted_at IS NULL"));
  for (std::size_t i = 0; i < entry_ids.size(); ++i) {
    // SQLite refuses to bind values to a statement that has been stepped and not reset, so the
    // reset must come before the binding. On the first pass it has nothing to undo.
    stmt.reset();
    VELTO_TRY_VOID(
        stmt.bind_all(std::int64_t{static_cast<std::int32_t>(i)}, now, entry_ids[i], program_id));
    VELTO_TRY(const int changed, stmt.run());
    if (changed == 0) return unexpected(DbError::not_found("program entry"));
  }
  VELTO_TRY_VOID(touch_program_locked(connection, program_id, now));
  return tx.commit();
}

// Gives the indices in ascending order, several if the song was added more than once. A song that
// is not in the program, or does not exist, gives an empty list; an unknown program is NotFound.
DbResult<std::vector<std::size_t>> program_entries_of_song(const Database& db,
                                                           std::string_view program_id,
                                                           std::string_view song_id) {
  auto guard = lock_connection(db);
  VELTO_TRY_VOID(get_program_locked(guard.connection(), program_id));
  VELTO_TRY(const std::vector<ProgramEntryRow> entries,
            entry_rows_locked(guard.connection(), program_id));
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].song_id == song_id) indices.push_back(i);
  }
  return indices;
}

// Takes the lock and drops the row count, so a song without entries is a success. Code that
// already holds the lock uses `delete_program_entries_of_song_locked` directly.
DbResult<void> delete_program_entries_of_song(const Database& db, std::string_view song_id) {
  auto guard = lock_connection(db);
  VELTO_TRY_VOID(delete_program_entries_of_song_locked(guard.connection(), song_id, now_millis()));
  return {};
}

// Trimming comes before counting, so a title of blanks has length 0 and is refused, and outer
// white space does not use up the limit. Callers must go on with the returned text and not with
// their argument, because `title_taken_locked` compares white space as it stands.
DbResult<std::string> validate_program_title(std::string_view title) {
  const std::string_view trimmed = core::trim_white_space(title);
  const std::size_t chars = core::count_chars(trimmed);
  if (chars == 0 || chars > kMaxProgramTitleChars)
    return unexpected(DbError::validation(kTitleLengthMessage));
  return std::string(trimmed);
}

}  // namespace velto::db
