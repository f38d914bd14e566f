// Programs repository: service programs (ordered lists of song entries, each
// optionally in one arrangement of its song), the operator's current program
// (setting `current_program_id`), and a program loaded with each entry's song
// title, artist and slide count.
//
// Titles are stored trimmed, 1 to 80 characters, unique among the live
// programs of a workspace with ASCII letters folded. Entry positions order a
// program's entries; a new entry goes after the highest live position.
// Deletion is soft. An entry whose song is deleted is left out of loads and
// indices. An entry that names an arrangement a later save of its song
// replaced follows the song's default arrangement (its `arrangement_id` then
// reads as none).
//
// Thread-safety: every function takes the connection lock for its own
// statements and releases it before returning. Operations that write several
// rows (add, remove, reorder, duplicate) do so in one transaction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/db/database.hpp"
#include "velto/db/error.hpp"

namespace velto::db {

inline constexpr std::size_t kMaxProgramTitleChars = 80;

// The program title rule of create, rename and duplicate: the title trimmed of white space, or
// Validation "program title must be 1 to 80 characters" when that is empty or longer.
DbResult<std::string> validate_program_title(std::string_view title);

struct ProgramRow {
  std::string id;
  std::string title;

  friend bool operator==(const ProgramRow&, const ProgramRow&) = default;
};

struct ProgramSummaryRow {
  std::string id;
  std::string title;
  std::int64_t updated_at = 0;
  std::int64_t entry_count = 0;  // live entries, whatever their songs

  friend bool operator==(const ProgramSummaryRow&, const ProgramSummaryRow&) = default;
};

struct ProgramEntryRow {
  std::string id;
  std::int32_t position = 0;
  std::string song_id;
  std::optional<std::string> arrangement_id;
  std::string song_title;
  std::optional<std::string> song_artist;
  std::size_t slide_count = 0;

  friend bool operator==(const ProgramEntryRow&, const ProgramEntryRow&) = default;
};

struct ProgramWithEntries {
  ProgramRow program;
  std::vector<ProgramEntryRow> entries;  // in load order (by position)

  friend bool operator==(const ProgramWithEntries&, const ProgramWithEntries&) = default;
};

// The program named by `current_program_id` when it is live; otherwise a live
// program of the workspace titled `fallback_title` (ASCII case folded), made
// current; otherwise a new program under that title, made current.
DbResult<ProgramRow> ensure_current_program(const Database& db, std::string_view workspace_id,
                                            std::string_view fallback_title);

// Errors: Validation "program title must be 1 to 80 characters",
// "a program with this name already exists".
DbResult<ProgramRow> create_program(const Database& db, std::string_view workspace_id,
                                    std::string_view title);
DbResult<ProgramRow> create_program_and_make_current(const Database& db,
                                                     std::string_view workspace_id,
                                                     std::string_view title);
// Stores the id as `current_program_id`; NotFound "program" when not live.
DbResult<void> set_current_program(const Database& db, std::string_view program_id);

DbResult<ProgramRow> get_program(const Database& db, std::string_view program_id);
// Live programs of the workspace, newest update first, then by title (NOCASE).
DbResult<std::vector<ProgramSummaryRow>> list_programs(const Database& db,
                                                       std::string_view workspace_id);
// The first program of list_programs; Validation "no program available".
DbResult<ProgramRow> first_program(const Database& db, std::string_view workspace_id);
DbResult<ProgramRow> rename_program(const Database& db, std::string_view program_id,
                                    std::string_view title);
// Sets updated_at to now on the live program (no error when there is none).
DbResult<void> touch_program(const Database& db, std::string_view program_id);
DbResult<std::int64_t> get_program_updated_at(const Database& db, std::string_view program_id);
// Copies the program under "{title} (copy)" ("(copy 2)", … when taken) with
// its entries, in one transaction.
DbResult<ProgramRow> duplicate_program(const Database& db, std::string_view workspace_id,
                                       std::string_view source_program_id);
// Validation "cannot delete the only saved program" when the workspace has
// fewer than two live programs; NotFound "program".
DbResult<void> delete_program(const Database& db, std::string_view workspace_id,
                              std::string_view program_id);
// Whether a live program of the workspace other than `ignore_id` has the title
// (ASCII case folded). The title is compared as given.
DbResult<bool> program_title_taken(const Database& db, std::string_view workspace_id,
                                   std::string_view title,
                                   const std::optional<std::string>& ignore_id);

DbResult<ProgramWithEntries> load_program(const Database& db, std::string_view program_id);
// One slide count per entry, in load order.
DbResult<std::vector<std::size_t>> program_slide_counts(const Database& db,
                                                        std::string_view program_id);

// Appends an entry. Checks first that the song is live (NotFound "song"), the
// program is live (NotFound "program") and the arrangement, when given, is a
// live arrangement of the song (NotFound "arrangement"); the row, the
// program's updated_at and the returned slide count come from one transaction.
DbResult<ProgramEntryRow> add_program_entry(const Database& db, std::string_view program_id,
                                            std::string_view workspace_id, std::string_view song_id,
                                            const std::optional<std::string>& arrangement_id);
// Index of the entry in its program's load order; NotFound "program entry".
DbResult<std::size_t> program_entry_index(const Database& db, std::string_view entry_id);
// Soft-deletes the entry and touches its program; returns the index it had.
DbResult<std::size_t> remove_program_entry(const Database& db, std::string_view entry_id);
// Gives the listed entries positions 0, 1, 2, … in list order. The list must
// name every entry of the program's load order exactly once: an id that is no
// such entry gives NotFound "program entry", a list that misses or repeats an
// entry Validation "entry order must list each entry of the program once".
DbResult<void> reorder_program_entries(const Database& db, std::string_view program_id,
                                       const std::vector<std::string>& entry_ids);
// Indices (load order) of the program's entries whose song is `song_id`.
DbResult<std::vector<std::size_t>> program_entries_of_song(const Database& db,
                                                           std::string_view program_id,
                                                           std::string_view song_id);
// Soft-deletes every live entry naming the song, in all programs and
// workspaces, without touching any program row.
DbResult<void> delete_program_entries_of_song(const Database& db, std::string_view song_id);

}  // namespace velto::db
