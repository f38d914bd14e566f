// Records kept as JSON values in the settings table: the cached lyrics
// configuration ("lyrics_config_cached"), the cached cloud backend
// configuration ("supabase_config_cached"), the cloud session
// ("supabase_auth_session", always protected: see stored_session.hpp) and the
// stage-look window bounds ("stage_look_window", written only).
//
// Written through json::to_value (objects with sorted keys, then stored as
// compact text); read from the Value that get_setting gives (json::from_value),
// in object form or array form (exactly as many elements as keys). Every key
// is required and null is refused for all of them.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <string>

#include "velto/app/protocol/describe.hpp"
#include "velto/base/result.hpp"

namespace velto::app::protocol {

inline constexpr std::string_view kLyricsConfigCachedKey = "lyrics_config_cached";
inline constexpr std::string_view kSupabaseConfigCachedKey = "supabase_config_cached";
inline constexpr std::string_view kSupabaseAuthSessionKey = "supabase_auth_session";
inline constexpr std::string_view kStageLookWindowKey = "stage_look_window";

struct LyricsConfigSnapshot {
  bool enabled = false;
  std::string provider;
  std::uint8_t maxResults = 0;
  std::string baseUrl;
  friend bool operator==(const LyricsConfigSnapshot&, const LyricsConfigSnapshot&) = default;
};

struct SupabasePublicConfig {
  std::string url;
  std::string anonKey;
  friend bool operator==(const SupabasePublicConfig&, const SupabasePublicConfig&) = default;
};

// The signed-in cloud user. Holds tokens: never logged, never stored in the
// clear.
struct StoredSession {
  std::string accessToken;
  std::string refreshToken;
  std::int64_t expiresAt = 0;  // seconds since the Unix epoch
  std::string userId;
  std::string email;
  friend bool operator==(const StoredSession&, const StoredSession&) = default;
};

struct StageLookWindowBounds {
  double x = 0;  // outer frame, physical pixels
  double y = 0;
  double width = 0;  // inner area, physical pixels
  double height = 0;
  friend bool operator==(const StageLookWindowBounds&, const StageLookWindowBounds&) = default;
};

// Exact conversion of the window's outer position and inner size.
StageLookWindowBounds stage_look_window_bounds(std::int32_t x, std::int32_t y, std::uint32_t width,
                                               std::uint32_t height);

// The stored lyrics configuration from the value under
// "lyrics_config_cached": "no cache" for null (nothing stored), "cache parse:
// {message}" for a value that does not read.
Result<LyricsConfigSnapshot, std::string> read_cached_lyrics_config(const json::Value& stored);

}  // namespace velto::app::protocol

VELTO_DESCRIBE_RECORD(velto::app::protocol::LyricsConfigSnapshot);
VELTO_DESCRIBE_RECORD(velto::app::protocol::SupabasePublicConfig);
VELTO_DESCRIBE_RECORD(velto::app::protocol::StoredSession);
VELTO_DESCRIBE_RECORD(velto::app::protocol::StageLookWindowBounds);
