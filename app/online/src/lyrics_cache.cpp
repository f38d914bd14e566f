/*
 * Rebuilds the lyrics state from the settings table, as at program start. The configuration and
 * its fetch time are read separately, so one can be usable without the other, and neither failure
 * reaches the caller of the combined load.
 */
#include "velto/app/online/lyrics_cache.hpp"

#include "velto/app/online/online_endpoints.hpp"
#include "velto/db/repo/settings.hpp"

namespace velto::app {

LyricsConfigSnapshot default_lyrics_config() {
  return {true, "lrclib", 5, builtin_endpoints().lrclib_root};
}

velto::Result<LyricsConfigSnapshot, std::string> read_cached_lyrics_config(const db::Database& db) {
  auto value = db::get_setting(db, kSettingLyricsConfigCached);
  if (!value) return velto::unexpected(db::db_error_display(value.error()));
  return protocol::read_cached_lyrics_config(*value);
}

std::optional<std::int64_t> read_lyrics_config_fetched_at(const db::Database& db) {
  auto at = db::get_setting(db, kSettingLyricsConfigFetchedAt);
  // A read error, a non-number and a number that does not fit all mean "time unknown".
  if (!at || !at->is_number()) return std::nullopt;
  auto millis = json::from_value<std::int64_t>(*at);
  if (!millis) return std::nullopt;
  return *millis;
}

LyricsState load_cached_lyrics_config(const db::Database& db) {
  LyricsState state;
  auto cached = read_cached_lyrics_config(db);
  // The read error is dropped here; the built-in defaults take its place.
  state.config = cached ? std::move(*cached) : default_lyrics_config();
  state.fetched_at = read_lyrics_config_fetched_at(db);
  return state;
}

}  // namespace velto::app
