// The lyrics-provider configuration as start-up finds it: the built-in default and the copy
// cached in the settings table by the last successful fetch.
//
// Thread-safety: free functions; the database guards itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "velto/app/context/lyrics_slot.hpp"
#include "velto/base/result.hpp"
#include "velto/db/database.hpp"

namespace velto::app {

inline constexpr const char* kSettingLyricsConfigCached = "lyrics_config_cached";
inline constexpr const char* kSettingLyricsConfigFetchedAt = "lyrics_config_fetched_at";

// Enabled, provider "lrclib", at most 5 results, the built-in LRCLIB service root.
LyricsConfigSnapshot default_lyrics_config();

// The cached configuration ("lyrics_config_cached"): "no cache" when nothing (or null) is
// stored, "cache parse: {e}" when it does not decode, the database error's text otherwise.
velto::Result<LyricsConfigSnapshot, std::string> read_cached_lyrics_config(const db::Database& db);

// The time stored in "lyrics_config_fetched_at" when it is a JSON integer that fits a signed
// 64-bit number; nothing otherwise, also when the settings cannot be read.
std::optional<std::int64_t> read_lyrics_config_fetched_at(const db::Database& db);

// The cached configuration when it reads, else the default; the fetch time from
// "lyrics_config_fetched_at" when that is an integer fitting a signed 64-bit number. Never fails.
LyricsState load_cached_lyrics_config(const db::Database& db);

}  // namespace velto::app
