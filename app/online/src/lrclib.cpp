/*
 * Turns a lyrics search into one GET request and its JSON reply into a list of hits ready to show.
 * The request is validated before a client is made; then the URL is built, the reply awaited, the
 * body parsed into records, and the records filtered, shortened and capped. Each stage that fails
 * ends the coroutine with an LrclibError, so callers see a small set of causes and not HTTP or
 * JSON details. The record table near the top tells the JSON reader which keys fill which fields.
 */
#include "velto/app/online/lrclib.hpp"

#include <utility>

#include "velto/app/net/http_client.hpp"
#include "velto/app/online/lyrics_search.hpp"
#include "velto/app/online/online_endpoints.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/json/json.hpp"

const velto::json::RecordTable<velto::app::LrclibRecord>&
velto::json::Describe<velto::app::LrclibRecord>::table() {
  using R = velto::app::LrclibRecord;
  static const RecordTable<R> t{
      "LrclibRecord",
      {field<&R::id>("id"), field<&R::trackName>("trackName"), field<&R::artistName>("artistName"),
       field<&R::albumName>("albumName"), field<&R::plainLyrics>("plainLyrics")}};
  return t;
}

namespace velto::app {
namespace {

bool present(const std::optional<std::string>& text) { return text && !core::is_blank(*text); }

}  // namespace

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // Works on bytes, not characters: a space becomes "%20" and a two-byte UTF-8 "é" becomes
    // "%C3%A9". The loop variable is unsigned so that the shift below gives an index from 0 to 15
    // for bytes above 0x7F too.
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  return out;
}

std::string build_lrclib_query(std::string_view base_url, const LyricsSearchRequest& request) {
  while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
  const std::string title = percent_encode(core::trim_white_space(request.title));
  std::string query;
  // A blank artist counts as none. Title "A B" with artist "C" gives
  // "track_name=A%20B&artist_name=C"; without an artist it gives "q=A%20B".
  if (present(request.artist)) {
    query = "track_name=" + title +
            "&artist_name=" + percent_encode(core::trim_white_space(*request.artist));
  } else {
    query = "q=" + title;
  }
  return std::string(base_url) + "/api/search?" + query;
}

std::string truncate_text(std::string_view text, std::size_t limit) {
  text = core::trim_white_space(text);
  if (text.size() <= limit) return std::string(text);
  // The limit is in bytes, so the cut steps back while it points at a UTF-8 continuation byte.
  // With "abcé" (5 bytes) and limit 4, text[4] is the second byte of "é", cut becomes 3 and "abc"
  // is returned. Reading text[cut] is in range because the text is longer than the limit here.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut));
}

std::vector<LyricsSearchHitView> lrclib_record_to_hit(const std::vector<LrclibRecord>& records,
                                                      std::uint8_t max_results) {
  std::vector<LyricsSearchHitView> hits;
  for (const LrclibRecord& r : records) {
    // The cap counts accepted hits, so skipped records do not use up places. A cap of 0 gives an
    // empty list.
    if (hits.size() >= max_results) break;
    // The album is the one text field a record may lack; without the others there is nothing
    // useful to show.
    if (!r.id || !present(r.trackName) || !present(r.artistName) || !present(r.plainLyrics)) {
      continue;
    }
    LyricsSearchHitView hit;
    hit.id = *r.id;
    hit.title = truncate_text(*r.trackName, kHitFieldMaxBytes);
    hit.artist = truncate_text(*r.artistName, kHitFieldMaxBytes);
    hit.lyrics = truncate_text(*r.plainLyrics, kHitLyricsMaxBytes);
    if (present(r.albumName)) hit.album = truncate_text(*r.albumName, kHitFieldMaxBytes);
    hits.push_back(std::move(hit));
  }
  return hits;
}

LrclibError lrclib_error_of(const net::HttpError& error) {
  // Once the headers had come, the failure belongs to reading the body; only the status counts.
  if (error.status) return *error.status == 429 ? LrclibError::kBusy : LrclibError::kUnavailable;
  // Reached only when no status came. A timeout before the headers is therefore kOffline, while
  // one after a 200 status is kUnavailable.
  if (error.is_connect() || error.is_timeout()) return LrclibError::kOffline;
  return LrclibError::kUnavailable;
}

// The configuration and request are taken by value so that they live in the coroutine frame across
// the await. The connector is a plain pointer and must stay valid until the client has been made.
shell::Task<velto::Result<std::vector<LyricsSearchHitView>, LrclibError>> search_lrclib(
    const net::HttpConnector* http, LyricsConfigSnapshot config, LyricsSearchRequest request) {
  using Out = velto::Result<std::vector<LyricsSearchHitView>, LrclibError>;
  if (validate_lyrics_query(request)) co_return Out(velto::unexpected(LrclibError::kInvalid));
  if (!http) co_return Out(velto::unexpected(LrclibError::kUnavailable));
  net::ClientOptions options;
  options.timeout = kOnlineRequestTimeout;
  options.user_agent = online_user_agent();
  options.max_response_bytes = kLyricsSearchMaxBytes;
  auto client = http->make_client(options);
  if (!client) co_return Out(velto::unexpected(LrclibError::kUnavailable));

  net::HttpRequest get;
  get.url = build_lrclib_query(config.baseUrl, request);
  get.headers = {{"Accept", "application/json"}};
  net::HttpResult reply = co_await (*client)->send(std::move(get));
  if (!reply) co_return Out(velto::unexpected(lrclib_error_of(reply.error())));
  // Tested before the general status check, which would otherwise report it as kUnavailable.
  if (reply->status == 429) co_return Out(velto::unexpected(LrclibError::kBusy));
  if (!reply->success()) co_return Out(velto::unexpected(LrclibError::kUnavailable));

  auto records = json::from_text<std::vector<LrclibRecord>>(reply->body);
  if (!records) co_return Out(velto::unexpected(LrclibError::kUnavailable));
  std::vector<LyricsSearchHitView> hits = lrclib_record_to_hit(*records, config.maxResults);
  // A successful result therefore holds at least one hit.
  if (hits.empty()) co_return Out(velto::unexpected(LrclibError::kNoResults));
  co_return Out(std::move(hits));
}

}  // namespace velto::app
