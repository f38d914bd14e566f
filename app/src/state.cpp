/*
 * Reads the lyrics settings cached in the library, prepares the media folder and gives the LAN
 * remote state its JSON form. load_cached_lyrics_config builds on read_cached_lyrics_config and
 * replaces its failures with defaults, while ensure_media_dir hands its failure to the caller as
 * text.
 */
#include "velto/app/state.hpp"

#include <system_error>

#include "velto/db/repo/settings.hpp"

namespace velto::app {

std::string serialize_lan_remote_state(const LanRemoteState& state) { return json::to_compact(state); }

LyricsConfigSnapshot default_lyrics_config() { return {true, "lrclib", 5, kLrclibServiceRoot}; }

velto::Result<LyricsConfigSnapshot, std::string> read_cached_lyrics_config(const db::Database& db) {
  auto value = db::get_setting(db, kSettingLyricsConfigCached);
  if (!value) return velto::unexpected(db::db_error_display(value.error()));
  return protocol::read_cached_lyrics_config(*value);
}

LyricsState load_cached_lyrics_config(const db::Database& db) {
  LyricsState state;
  auto cached = read_cached_lyrics_config(db);
  // A failed database read and a cached value that cannot be read as a configuration both end in
  // the defaults.
  state.config = cached ? std::move(*cached) : default_lyrics_config();
  auto at = db::get_setting(db, kSettingLyricsConfigFetchedAt);
  // Read independently of the configuration: a missing, unreadable or non-numeric time leaves
  // fetched_at at its initial value, whichever configuration was chosen above.
  if (at && at->is_number()) {
    auto millis = json::from_value<std::int64_t>(*at);
    if (millis) state.fetched_at = *millis;
  }
  return state;
}

velto::Result<std::filesystem::path, std::string> ensure_media_dir(
    const std::filesystem::path& app_data_dir) {
  std::filesystem::path media = app_data_dir / "media";
  std::error_code ec;
  // A folder that already exists is no error, so this can run at every start.
  std::filesystem::create_directories(media, ec);
  if (ec) return velto::unexpected("create media dir: " + ec.message());
  return media;
}

}  // namespace velto::app

using velto::app::LanRemoteState;
using velto::json::field;

const velto::json::RecordTable<LanRemoteState>&
velto::json::Describe<LanRemoteState>::table() {
  using R = LanRemoteState;
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid.
  static const RecordTable<R> t{"LanRemoteState",
                                {field<&R::liveText>("liveText"), field<&R::nextText>("nextText"),
                                 field<&R::nextGroup>("nextGroup"),
                                 field<&R::blackout>("blackout"),
                                 field<&R::slideCleared>("slideCleared"),
                                 field<&R::bgKind>("bgKind"), field<&R::bgRef>("bgRef"),
                                 field<&R::audienceJson>("audienceJson")}};
  return t;
}

