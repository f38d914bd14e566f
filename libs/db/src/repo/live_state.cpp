/*
 * Keeps the state of the live output in one database row, always under id 1. Loading turns that
 * row into a `LiveState`, and when there is no row yet it saves a default state and returns it.
 * Saving writes the row as an insert that becomes an update on conflict. The two directions mirror
 * each other: indices pass through signed 32-bit values, flags through 0 and 1, and overrides
 * through JSON text.
 */
#include "velto/db/repo/live_state.hpp"

#include "velto/db/look_json.hpp"

namespace velto::db {

// Columns are read by position, so the numbers here must match the SELECT list in
// `load_live_state`: 0 is the program id, 1 to 4 the indices, 5 to 7 the flags, 8 and 9 the JSON
// overrides, 10 the sequence number, 11 and 12 the entry ids.
DbResult<core::LiveState> read_live_state_row(const Statement& stmt) {
  core::LiveState state;
  VELTO_TRY(const std::optional<std::string> background_json, stmt.column_optional_text(8));
  VELTO_TRY(const std::optional<std::string> text_json, stmt.column_optional_text(9));
  VELTO_TRY(state.program_id, stmt.column_optional_text(0));
  // Indices are stored as signed 32-bit values and widened with their sign; a
  // negative one becomes an index far out of range, which the live engine
  // clamps back.
  std::uint64_t* const indices[] = {&state.entry_index, &state.slide_index, &state.next_entry_index,
                                    &state.next_slide_index};
  // The array order is the column order from column 1 on. A stored -1 becomes
  // 18446744073709551615.
  for (int i = 0; i < 4; ++i) {
    VELTO_TRY(const std::int32_t value, stmt.column_int32(1 + i));
    *indices[i] = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
  }
  bool* const flags[] = {&state.blackout, &state.slide_cleared, &state.media_cleared};
  for (int i = 0; i < 3; ++i) {
    VELTO_TRY(const std::int64_t value, stmt.column_int64(5 + i));
    *flags[i] = value != 0;
  }
  // An override whose JSON cannot be parsed is left unset and the load still succeeds; the same
  // holds for the text style below.
  if (background_json) {
    if (auto background = deserialize_song_background(*background_json)) {
      state.background_override = std::move(background).value();
    }
  }
  if (text_json) {
    if (auto style = deserialize_text_style(*text_json))
      state.text_override = std::move(style).value();
  }
  VELTO_TRY(const std::int64_t seq, stmt.column_int64(10));
  state.seq = static_cast<std::uint64_t>(seq);  // the stored bit pattern
  VELTO_TRY(state.live_entry_id, stmt.column_optional_text(11));
  VELTO_TRY(state.next_entry_id, stmt.column_optional_text(12));
  return state;
}

DbResult<core::LiveState> load_live_state(const Database& db) {
  {
    auto guard = lock_connection(db);
    VELTO_TRY(Statement stmt,
              prepare(guard.connection(),
                      "SELECT program_id, entry_index, slide_index, next_entry_index, "
                      "next_slide_index, blackout, slide_cleared, media_cleared, "
                      "background_override_json, text_override_json, seq, live_entry_id, "
                      "next_entry_id FROM live_state WHERE id = 1"));
    VELTO_TRY(const bool row, stmt.step());
    if (row) return read_live_state_row(stmt);
  }
  // The guard of the block above has been released by now, and `save_live_state` takes the lock
  // itself.
  core::LiveState state;
  VELTO_TRY_VOID(save_live_state(db, std::nullopt, state));
  return state;
}

// The program id written is the `program_id` argument; `state.program_id` is not consulted.
DbResult<void> save_live_state(const Database& db, const std::optional<std::string>& program_id,
                               const core::LiveState& state) {
  std::optional<std::string> background_json;
  if (state.background_override)
    background_json = serialize_song_background(*state.background_override);
  std::optional<std::string> text_json;
  if (state.text_override) text_json = serialize_text_style(*state.text_override);
  // Keeps the low 32 bits and reads them as signed, the reverse of the widening in
  // `read_live_state_row`: 18446744073709551615 is stored as -1 and loads as the same value again.
  const auto low32 = [](std::uint64_t v) {
    return static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
  };
  const auto flag = [](bool b) { return std::int64_t{b ? 1 : 0}; };

  auto guard = lock_connection(db);
  const std::int64_t now = now_millis();
  // An override that is not set is bound as NULL, and the update branch copies that too, so saving
  // without an override clears the one stored before.
  VELTO_TRY_VOID(
      execute(guard.connection(),
              "INSERT INTO live_state (id, program_id, entry_index, slide_index, next_entry_index, "
              "next_slide_index, "
              "blackout, slide_cleared, media_cleared, background_override_json, "
              "text_override_json, seq, live_entry_id, "
              "next_entry_id, updated_at) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
              "?12, ?13, ?14) "
              "ON CONFLICT(id) DO UPDATE SET program_id = excluded.program_id, entry_index = "
              "excluded.entry_index, "
              "slide_index = excluded.slide_index, next_entry_index = excluded.next_entry_index, "
              "next_slide_index = excluded.next_slide_index, blackout = excluded.blackout, "
              "slide_cleared = excluded.slide_cleared, media_cleared = excluded.media_cleared, "
              "background_override_json = excluded.background_override_json, "
              "text_override_json = excluded.text_override_json, seq = excluded.seq, "
              "live_entry_id = excluded.live_entry_id, next_entry_id = excluded.next_entry_id, "
              "updated_at = excluded.updated_at",
              program_id, low32(state.entry_index), low32(state.slide_index),
              low32(state.next_entry_index), low32(state.next_slide_index), flag(state.blackout),
              flag(state.slide_cleared), flag(state.media_cleared), background_json, text_json,
              static_cast<std::int64_t>(state.seq), state.live_entry_id, state.next_entry_id, now));
  return {};
}

}  // namespace velto::db
