/*
 * Describes the lyrics, Supabase, session and window-bounds records in JSON, and builds or reads
 * two of them. read_cached_lyrics_config depends on the LyricsConfigSnapshot table to decode a
 * stored value, and stage_look_window_bounds packs integer window geometry into the bounds record.
 */
#include "velto/app/protocol/settings_records.hpp"

namespace json = velto::json;
namespace p = velto::app::protocol;

const json::RecordTable<p::LyricsConfigSnapshot>& json::Describe<p::LyricsConfigSnapshot>::table() {
  using R = p::LyricsConfigSnapshot;
  static const RecordTable<R> t{"LyricsConfigSnapshot",
                                {
                                    field<&R::enabled>("enabled"),
                                    field<&R::provider>("provider"),
                                    field<&R::maxResults>("maxResults"),
                                    field<&R::baseUrl>("baseUrl"),
                                }};
  return t;
}

const json::RecordTable<p::SupabasePublicConfig>& json::Describe<p::SupabasePublicConfig>::table() {
  using R = p::SupabasePublicConfig;
  static const RecordTable<R> t{"SupabasePublicConfig",
                                {field<&R::url>("url"), field<&R::anonKey>("anonKey")}};
  return t;
}

const json::RecordTable<p::StoredSession>& json::Describe<p::StoredSession>::table() {
  using R = p::StoredSession;
  // protect_stored_session and read_stored_session both work on this record, so a key renamed here
  // no longer matches sessions that were stored under the old one.
  static const RecordTable<R> t{"StoredSession",
                                {
                                    field<&R::accessToken>("accessToken"),
                                    field<&R::refreshToken>("refreshToken"),
                                    field<&R::expiresAt>("expiresAt"),
                                    field<&R::userId>("userId"),
                                    field<&R::email>("email"),
                                }};
  return t;
}

const json::RecordTable<p::StageLookWindowBounds>&
json::Describe<p::StageLookWindowBounds>::table() {
  using R = p::StageLookWindowBounds;
  static const RecordTable<R> t{"StageLookWindowBounds",
                                {
                                    field<&R::x>("x"),
                                    field<&R::y>("y"),
                                    field<&R::width>("width"),
                                    field<&R::height>("height"),
                                }};
  return t;
}

namespace velto::app::protocol {

StageLookWindowBounds stage_look_window_bounds(std::int32_t x, std::int32_t y, std::uint32_t width,
                                               std::uint32_t height) {
  // Integer to double counts as narrowing inside braces, so the casts are needed for this to
  // compile. They lose nothing: a double holds every 32-bit integer exactly, -1920 and 4294967295
  // included.
  return StageLookWindowBounds{static_cast<double>(x), static_cast<double>(y),
                               static_cast<double>(width), static_cast<double>(height)};
}

Result<LyricsConfigSnapshot, std::string> read_cached_lyrics_config(const json::Value& stored) {
  // Null gets its own text so that a caller can tell an absent cache from an undecodable one,
  // which reports "cache parse: " plus the decoder's message.
  if (stored.is_null()) return unexpected(std::string("no cache"));
  auto config = json::from_value<LyricsConfigSnapshot>(stored);
  if (!config) return unexpected("cache parse: " + config.error().message);
  return std::move(config).value();
}

}  // namespace velto::app::protocol
