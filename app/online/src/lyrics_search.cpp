/*
 * Runs a lyrics search from the user's request to hits or a message to show. It first refreshes
 * the remote configuration, then takes a copy of the settings in force, checks that searching is
 * enabled with a known provider, validates the request and hands over to the LRCLIB client. Errors
 * from that client are turned into a code and a sentence for the user.
 */
#include "velto/app/online/lyrics_search.hpp"

#include <utility>

#include "velto/app/online/desktop_config.hpp"
#include "velto/core/unicode_text.hpp"

namespace velto::app {
namespace {

constexpr std::size_t kQueryMaxChars = 200;

LyricsSearchFailure failure(LyricsSearchFailureCode code, std::string message) {
  return LyricsSearchFailure{code, std::move(message)};
}

}  // namespace

std::optional<std::string> validate_lyrics_query(const LyricsSearchRequest& request) {
  // Characters are counted after trimming, so 200 characters with blanks around them pass, and a
  // title of blanks counts as 0. A blank artist passes too, since only its upper limit is checked.
  const std::size_t title = core::count_chars(core::trim_white_space(request.title));
  if (title < 1 || title > kQueryMaxChars) return "Title must be 1 to 200 characters";
  if (request.artist &&
      core::count_chars(core::trim_white_space(*request.artist)) > kQueryMaxChars) {
    return "Artist must be at most 200 characters";
  }
  return std::nullopt;
}

LyricsSearchFailure lyrics_failure_message(LrclibError error) {
  using C = LyricsSearchFailureCode;
  switch (error) {
    case LrclibError::kInvalid: return failure(C::kValidation, "Invalid search");
    case LrclibError::kOffline:
      return failure(C::kOffline,
                     "You are offline. Connect to the internet or paste lyrics manually");
    case LrclibError::kBusy:
      return failure(C::kBusy, "Lyrics search is busy. Try again in a minute");
    case LrclibError::kNoResults: return failure(C::kNoResults, "No lyrics found for this search");
    // Leaves the switch for the shared return below, which also covers a value outside the
    // enumeration.
    case LrclibError::kUnavailable: break;
  }
  return failure(C::kUnavailable, "Lyrics search is unavailable right now");
}

shell::Task<velto::Result<std::vector<LyricsSearchHitView>, LyricsSearchFailure>> lyrics_search(
    const db::Database& db, LyricsSlot& lyrics, const net::HttpConnector* http,
    LyricsSearchRequest request) {
  using Out = velto::Result<std::vector<LyricsSearchHitView>, LyricsSearchFailure>;
  // This must finish before the configuration is read, or the search would run on the settings
  // from before the refresh. Its outcome is not looked at: the search goes on with whatever the
  // slot then holds.
  co_await fetch_desktop_config(db, lyrics, http);
  const LyricsConfigSnapshot config = current_lyrics_config(lyrics);
  if (!config.enabled) {
    co_return Out(velto::unexpected(
        failure(LyricsSearchFailureCode::kDisabled, "Online lyrics search is disabled")));
  }
  if (config.provider != "lrclib") {
    co_return Out(velto::unexpected(
        failure(LyricsSearchFailureCode::kUnavailable, "Lyrics provider is not available")));
  }
  // Validated here for the exact message, because search_lrclib reports the same problem only as
  // kInvalid.
  if (auto invalid = validate_lyrics_query(request)) {
    co_return Out(velto::unexpected(failure(LyricsSearchFailureCode::kValidation, *invalid)));
  }
  auto hits = co_await search_lrclib(http, config, std::move(request));
  if (!hits) co_return Out(velto::unexpected(lyrics_failure_message(hits.error())));
  co_return Out(std::move(*hits));
}

}  // namespace velto::app
