// The client of the LRCLIB lyrics service: the search address, the records of its answer, and
// the hits made of them. Only GET {root}/api/search with the query keys track_name, artist_name
// or q and the header "Accept: application/json" is used; of each record only id, trackName,
// artistName, albumName and plainLyrics are read.
//
// Thread-safety: pure functions; search_lrclib makes a client of its own for each call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/app/context/lyrics_slot.hpp"
#include "velto/app/net/http_client.hpp"
#include "velto/app/protocol/describe.hpp"
#include "velto/app/protocol/service_requests.hpp"
#include "velto/app/protocol/service_views.hpp"
#include "velto/base/result.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app {

using protocol::LyricsSearchHitView;
using protocol::LyricsSearchRequest;

// One element of the service's answer; every key may be absent or null, other keys are ignored.
struct LrclibRecord {
  std::optional<std::int64_t> id;
  std::optional<std::string> trackName;
  std::optional<std::string> artistName;
  std::optional<std::string> albumName;
  std::optional<std::string> plainLyrics;
};

// How a search at the service failed.
enum class LrclibError {
  kInvalid,      // the query fails validate_lyrics_query
  kOffline,      // no connection came about, or the time ran out before the reply's headers
  kBusy,         // status 429
  kNoResults,    // no usable record
  kUnavailable,  // anything else
};

// Longest title, artist and album of a hit, and longest lyrics, in bytes.
inline constexpr std::size_t kHitFieldMaxBytes = 200;
inline constexpr std::size_t kHitLyricsMaxBytes = 20'000;

// The request's title and artist trimmed, percent-encoded and put behind {base}/api/search?
// (every "/" at the end of the base removed): "track_name=…&artist_name=…" when the artist is
// given and not blank, else "q=…".
std::string build_lrclib_query(std::string_view base_url, const LyricsSearchRequest& request);

// Every byte but ASCII letters, digits and "-._~" written as "%XX".
std::string percent_encode(std::string_view text);

// `text` trimmed of white space and cut to at most `limit` bytes, never inside a character.
std::string truncate_text(std::string_view text, std::size_t limit);

// The hits of the records, in their order, at most `max_results`: a record without an id, or
// whose track name, artist name or plain lyrics is absent or blank, is skipped.
std::vector<LyricsSearchHitView> lrclib_record_to_hit(const std::vector<LrclibRecord>& records,
                                                      std::uint8_t max_results);

// The failure a request outcome means for a search: kOffline for a connection failure or a
// timeout before the headers, kBusy when the reply's status was 429, kUnavailable otherwise.
LrclibError lrclib_error_of(const net::HttpError& error);

// Searches the service at config.baseUrl through a client of `http` (null: kUnavailable).
shell::Task<velto::Result<std::vector<LyricsSearchHitView>, LrclibError>> search_lrclib(
    const net::HttpConnector* http, LyricsConfigSnapshot config, LyricsSearchRequest request);

}  // namespace velto::app

VELTO_DESCRIBE_RECORD(velto::app::LrclibRecord);
