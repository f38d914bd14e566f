#include "velto/app/state.hpp"

#include <limits>
#include <system_error>
#include <vector>

#include "velto/db/look_json.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/db/statement.hpp"

namespace velto::app {
namespace {

// ---- the live-state row (row id 1) ----
// Stand-in reader and writer of the row until the library's own live-state repository lands.

db::DbResult<core::LiveState> read_live_state_row(const db::Database& database) {
  auto guard = db::lock_connection(database);
  VELTO_TRY(db::Statement stmt,
            db::prepare(guard.connection(),
                        "SELECT program_id, entry_index, slide_index, next_entry_index, "
                        "next_slide_index, blackout, slide_cleared, media_cleared, seq, "
                        "background_override_json, text_override_json, live_entry_id, "
                        "next_entry_id FROM live_state WHERE id = 1"));
  VELTO_TRY(bool row, stmt.step());
  core::LiveState s;
  if (!row) return s;
  auto u64 = [&](int c) -> db::DbResult<std::uint64_t> {
    VELTO_TRY(std::int64_t v, stmt.column_int64(c));
    return static_cast<std::uint64_t>(v < 0 ? 0 : v);
  };
  VELTO_TRY(s.program_id, stmt.column_optional_text(0));
  VELTO_TRY(s.entry_index, u64(1));
  VELTO_TRY(s.slide_index, u64(2));
  VELTO_TRY(s.next_entry_index, u64(3));
  VELTO_TRY(s.next_slide_index, u64(4));
  VELTO_TRY(std::int64_t blackout, stmt.column_int64(5));
  VELTO_TRY(std::int64_t slide_cleared, stmt.column_int64(6));
  VELTO_TRY(std::int64_t media_cleared, stmt.column_int64(7));
  s.blackout = blackout != 0;
  s.slide_cleared = slide_cleared != 0;
  s.media_cleared = media_cleared != 0;
  VELTO_TRY(s.seq, u64(8));
  VELTO_TRY(std::optional<std::string> bg, stmt.column_optional_text(9));
  VELTO_TRY(std::optional<std::string> text, stmt.column_optional_text(10));
  if (bg) {
    auto r = db::deserialize_song_background(*bg);
    if (!r) return velto::unexpected(db::json_error_to_db_error(r.error()));
    s.background_override = std::move(*r);
  }
  if (text) {
    auto r = db::deserialize_text_style(*text);
    if (!r) return velto::unexpected(db::json_error_to_db_error(r.error()));
    s.text_override = std::move(*r);
  }
  VELTO_TRY(s.live_entry_id, stmt.column_optional_text(11));
  VELTO_TRY(s.next_entry_id, stmt.column_optional_text(12));
  return s;
}

db::DbResult<void> write_live_state_row(const db::Database& database, const std::string& program_id,
                                        const core::LiveState& s) {
  auto i64 = [](std::uint64_t v) {
    return static_cast<std::int64_t>(
        v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
            ? std::numeric_limits<std::int64_t>::max()
            : v);
  };
  std::optional<std::string> bg, text;
  if (s.background_override) bg = db::serialize_song_background(*s.background_override);
  if (s.text_override) text = db::serialize_text_style(*s.text_override);
  auto guard = db::lock_connection(database);
  VELTO_TRY(db::Statement stmt,
            db::prepare(guard.connection(),
                        "INSERT INTO live_state (id, program_id, entry_index, slide_index, "
                        "next_entry_index, next_slide_index, blackout, slide_cleared, "
                        "media_cleared, seq, background_override_json, text_override_json, "
                        "live_entry_id, next_entry_id, updated_at) VALUES (1, ?1, ?2, ?3, ?4, ?5, "
                        "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14) ON CONFLICT(id) DO UPDATE SET "
                        "program_id = excluded.program_id, entry_index = excluded.entry_index, "
                        "slide_index = excluded.slide_index, next_entry_index = "
                        "excluded.next_entry_index, next_slide_index = excluded.next_slide_index, "
                        "blackout = excluded.blackout, slide_cleared = excluded.slide_cleared, "
                        "media_cleared = excluded.media_cleared, seq = excluded.seq, "
                        "background_override_json = excluded.background_override_json, "
                        "text_override_json = excluded.text_override_json, live_entry_id = "
                        "excluded.live_entry_id, next_entry_id = excluded.next_entry_id, "
                        "updated_at = excluded.updated_at",
                        program_id, i64(s.entry_index), i64(s.slide_index),
                        i64(s.next_entry_index), i64(s.next_slide_index),
                        static_cast<std::int64_t>(s.blackout),
                        static_cast<std::int64_t>(s.slide_cleared),
                        static_cast<std::int64_t>(s.media_cleared), i64(s.seq), bg, text,
                        s.live_entry_id, s.next_entry_id, db::now_millis()));
  VELTO_TRY_VOID(stmt.run());
  return {};
}

template <class T>
velto::Result<T, std::string> as_text(db::DbResult<T> r) {
  if (!r) return velto::unexpected(db::db_error_display(r.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(r).value();
  }
}

velto::Result<std::vector<std::string>, std::string> entry_ids(const db::Database& database,
                                                               const std::string& program_id) {
  VELTO_TRY(db::ProgramWithEntries program, as_text(db::load_program(database, program_id)));
  std::vector<std::string> ids;
  ids.reserve(program.entries.size());
  for (auto& e : program.entries) ids.push_back(std::move(e.id));
  return ids;
}

}  // namespace

std::string serialize_lan_remote_state(const LanRemoteState& state) { return json::to_compact(state); }

LyricsConfigSnapshot default_lyrics_config() { return {true, "lrclib", 5, kLrclibServiceRoot}; }

velto::Result<LyricsConfigSnapshot, std::string> read_cached_lyrics_config(const db::Database& db) {
  auto value = db::get_setting(db, kSettingLyricsConfigCached);
  if (!value) return velto::unexpected(db::db_error_display(value.error()));
  if (value->is_null()) return velto::unexpected(std::string("no cache"));
  auto snapshot = json::from_value<LyricsConfigSnapshot>(*value);
  if (!snapshot) return velto::unexpected("cache parse: " + snapshot.error().to_string());
  return std::move(*snapshot);
}

LyricsState load_cached_lyrics_config(const db::Database& db) {
  LyricsState state;
  auto cached = read_cached_lyrics_config(db);
  state.config = cached ? std::move(*cached) : default_lyrics_config();
  auto at = db::get_setting(db, kSettingLyricsConfigFetchedAt);
  if (at && at->is_number()) {
    auto millis = json::from_value<std::int64_t>(*at);
    if (millis) state.fetched_at = *millis;
  }
  return state;
}

velto::Result<void, std::string> load_live_program(LiveEngine& engine, const db::Database& db,
                                                   const std::string& program_id) {
  VELTO_TRY(core::LiveState state, as_text(read_live_state_row(db)));
  VELTO_TRY(std::vector<std::string> ids, entry_ids(db, program_id));
  VELTO_TRY(std::vector<std::size_t> counts_raw, as_text(db::program_slide_counts(db, program_id)));
  std::vector<std::uint64_t> counts(counts_raw.begin(), counts_raw.end());
  core::sync_live_state_to_program(state, program_id, ids, counts);
  {
    std::lock_guard lock(engine.state_mu);
    engine.state = state;
  }
  {
    std::lock_guard lock(engine.program_mu);
    engine.program_id = program_id;
  }
  // The stored entry ids follow the program as it is at the time of the write.
  VELTO_TRY(std::vector<std::string> now_ids, entry_ids(db, program_id));
  core::set_live_entry_ids(state, now_ids);
  return as_text(write_live_state_row(db, program_id, state));
}

velto::Result<std::filesystem::path, std::string> ensure_media_dir(
    const std::filesystem::path& app_data_dir) {
  std::filesystem::path media = app_data_dir / "media";
  std::error_code ec;
  std::filesystem::create_directories(media, ec);
  if (ec) return velto::unexpected("create media dir: " + ec.message());
  return media;
}

}  // namespace velto::app

using velto::app::LanRemoteState;
using velto::app::LyricsConfigSnapshot;
using velto::json::field;

const velto::json::RecordTable<LanRemoteState>&
velto::json::Describe<LanRemoteState>::table() {
  using R = LanRemoteState;
  static const RecordTable<R> t{"LanRemoteState",
                                {field<&R::liveText>("liveText"), field<&R::nextText>("nextText"),
                                 field<&R::nextGroup>("nextGroup"),
                                 field<&R::blackout>("blackout"),
                                 field<&R::slideCleared>("slideCleared"),
                                 field<&R::bgKind>("bgKind"), field<&R::bgRef>("bgRef"),
                                 field<&R::audienceJson>("audienceJson")}};
  return t;
}

const velto::json::RecordTable<LyricsConfigSnapshot>&
velto::json::Describe<LyricsConfigSnapshot>::table() {
  using R = LyricsConfigSnapshot;
  static const RecordTable<R> t{"LyricsConfigSnapshot",
                                {field<&R::enabled>("enabled"), field<&R::provider>("provider"),
                                 field<&R::maxResults>("maxResults"),
                                 field<&R::baseUrl>("baseUrl")}};
  return t;
}
