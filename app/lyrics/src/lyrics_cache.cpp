/*
 * Reads the lyrics configuration kept in the settings table and builds the starting state from it,
 * using built-in defaults when the read fails.
 */
#include "velto/app/lyrics/lyrics_cache.hpp"

#include "velto/db/repo/settings.hpp"

namespace velto::app {

LyricsConfigSnapshot default_lyrics_config() { return {true, "lrclib", 5, kLrclibServiceRoot}; }

velto::Result<LyricsConfigSnapshot, std::string> read_cached_lyrics_config(const db::Database& db) {
  auto value = db::get_setting(db, kSettingLyricsConfigCached);
  if (!value) return velto::unexpected(db::db_error_display(value.error()));
  return protocol::read_cached_lyrics_config(*value);
}

LyricsState load_cached_lyrics_config(const db::Database& db) {
  LyricsState state;
  auto cached = read_cached_lyrics_config(db);
  state.config = cached ? std::move(*cached) : default_lyrics_config();
  auto at = db::get_setting(db, kSettingLyricsConfigFetchedAt);
  // The time is read independently of the configuration; if it is absent, not a number or not
  // convertible, fetched_at keeps its initial value.
  if (at && at->is_number()) {
    auto millis = json::from_value<std::int64_t>(*at);
    if (millis) state.fetched_at = *millis;
  }
  return state;
}

}  // namespace velto::app
