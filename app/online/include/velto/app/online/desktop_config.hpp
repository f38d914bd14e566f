// The desktop configuration: the document the product's web service publishes to steer every
// installed copy (lyrics search on or off, its provider, hit count and address; the cloud
// backend's address and publishable key). It is fetched in the background once after start-up
// and again at the start of a lyrics search when the last successful fetch is six hours old;
// the lyrics part goes into the lyrics slot (context/lyrics_slot.hpp), both parts into the
// settings table (lyrics_cache.hpp reads them back at the next start). Log target
// "velto_lib::lyrics::config".
//
// Safety: a fetched document may point the lyrics search only at the LRCLIB service's own host
// over https, and the cloud backend only at an https address; anything else in it is ignored.
//
// Thread-safety: every function is safe from any thread. The lyrics slot's lock is held only to
// read or replace the slot, never across a request or a database call. Nothing keeps two
// refreshes apart: each applies its own outcome and the later one wins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "velto/app/context/lyrics_slot.hpp"
#include "velto/app/protocol/settings_records.hpp"
#include "velto/db/database.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app::net {
class HttpConnector;  // velto/app/net/http_client.hpp
}  // namespace velto::app::net

namespace velto::app {

using SupabasePublicConfig = protocol::SupabasePublicConfig;

// Environment variables that override the online services' addresses.
inline constexpr const char* kEnvSupabaseUrl = "VELTO_SUPABASE_URL";
inline constexpr const char* kEnvSupabaseAnonKey = "VELTO_SUPABASE_ANON_KEY";
inline constexpr const char* kEnvDesktopConfigUrl = "VELTO_DESKTOP_CONFIG_URL";

inline constexpr const char* kSettingSupabaseConfigCached = "supabase_config_cached";

// A fetch time younger than this keeps the configuration as it is (six hours, in ms).
inline constexpr std::int64_t kDesktopConfigMaxAgeMs = 21'600'000;

// The cloud backend settings in force, worked out afresh on each call: both environment
// variables when both are set and not blank; else the cached settings when both fields are
// not blank; else default_supabase_config(). Never fails, logs nothing.
SupabasePublicConfig supabase_config(const db::Database& db);

// Each half from its environment variable when that is set, else from the build.
SupabasePublicConfig default_supabase_config();

// "VELTO_DESKTOP_CONFIG_URL" when set, else the built-in address.
std::string desktop_config_url();

// The lyrics configuration a desktop configuration document gives, or nothing when the document
// is invalid or of another version than 1. Provider "lrclib": hit count 0 becomes 1, above 10
// becomes 10; a baseUrl is kept only as "https://" + the LRCLIB host (or "www." + it) and a
// port other than 443. Another provider: the defaults, with the document's `enabled`.
std::optional<LyricsConfigSnapshot> parse_remote_desktop_config(std::string_view text);

// The cloud backend settings of a valid document: its `supabase` section when both fields are
// not blank and `url` is an absolute https address; else nothing.
std::optional<SupabasePublicConfig> remote_supabase_settings(std::string_view text);

// Replaces the lyrics slot (config and fetch time); with a time, then writes both settings of
// the library (a failed write is logged as a warning). Without a time nothing is written.
void store_lyrics_config_cache(const db::Database& db, LyricsSlot& lyrics,
                               const LyricsConfigSnapshot& config,
                               std::optional<std::int64_t> fetched_at);

// Refreshes the desktop configuration through a client of `http` (null: the fetch fails) unless
// the last fetch is younger than six hours. Reports nothing: a failed attempt falls back to the
// cached configuration (with its stored time) or to the default (with none).
// REQUIRES: `db` and `lyrics` outlive the task.
shell::Task<void> fetch_desktop_config(const db::Database& db, LyricsSlot& lyrics,
                                       const net::HttpConnector* http);

// A copy of the lyrics configuration in force.
LyricsConfigSnapshot current_lyrics_config(const LyricsSlot& lyrics);

// Milliseconds since the Unix epoch; 0 when the clock reads earlier.
std::int64_t unix_millis_now();

}  // namespace velto::app
