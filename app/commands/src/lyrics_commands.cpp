/*
 * Offers the lyrics search and its settings to the operator window, and lists the commands that
 * start and stop the LAN server, which are implemented elsewhere.
 */
#include "velto/app/commands/lyrics_commands.hpp"

#include <utility>
#include <vector>

#include "velto/app/commands/command_table.hpp"
#include "velto/app/commands/lan_commands.hpp"
#include "velto/app/online/desktop_config.hpp"
#include "velto/app/online/lyrics_search.hpp"

namespace velto::app::commands {
namespace {

// The search with the state's library, lyrics slot and HTTPS connector.
shell::Task<Result<std::vector<protocol::LyricsSearchHitView>, protocol::LyricsSearchFailure>>
search_lyrics(AppState& state, protocol::LyricsSearchRequest request) {
  // The request is moved into the search task, which may still need it after this function has
  // returned.
  return lyrics_search(state.db, state.lyrics, state.http(), std::move(request));
}

}  // namespace

protocol::LyricsConfigView lyrics_config_get(AppState& state) {
  // One snapshot supplies all three fields, so they belong to the same configuration.
  const LyricsConfigSnapshot c = current_lyrics_config(state.lyrics);
  return protocol::LyricsConfigView{c.enabled, c.provider, c.maxResults};
}

// --- Lyrics and LAN remote ---
std::span<const CommandRow> lyrics_commands() {
  // The search and the LAN commands take the async route; reading the configuration answers at
  // once.
  static const CommandRow rows[] = {
      command<Route::kAsync, &search_lyrics, StateArg, Request<protocol::LyricsSearchRequest>>(
          "lyrics_search", kOperator),
      command<Route::kSync, &lyrics_config_get, StateArg>("lyrics_config_get", kOperator),
      command<Route::kAsync, &lan_start, AppArg, StateArg>("lan_start", kOperator),
      command<Route::kAsync, &lan_stop, StateArg>("lan_stop", kOperator),
  };
  return rows;
}

}  // namespace velto::app::commands
