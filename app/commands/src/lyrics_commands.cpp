#include "velto/app/commands/lyrics_commands.hpp"

#include "velto/app/commands/command_table.hpp"

namespace velto::app::commands {

protocol::LyricsConfigView lyrics_config_get(AppState& state) {
  const LyricsConfigSnapshot c = state.lyrics().config;
  return protocol::LyricsConfigView{c.enabled, c.provider, c.maxResults};
}

// --- Lyrics and LAN remote ---
std::span<const CommandRow> lyrics_commands() {
  static const CommandRow rows[] = {
      command<Route::kSync, &lyrics_config_get, StateArg>("lyrics_config_get"),
  };
  return rows;
}

}  // namespace velto::app::commands
