// The lyrics commands: lyrics_config_get (synchronous: the lyrics-provider configuration in
// force without its service address) and lyrics_search (a task on the asynchronous runtime; its
// body is velto/app/online/lyrics_search.hpp, its error the LyricsSearchFailure record). The LAN
// remote commands join this family.
//
// Thread-safety: lyrics_config_get takes the lyrics configuration's lock only while copying it.
#pragma once

#include "velto/app/context/state.hpp"
#include "velto/app/protocol/service_views.hpp"

namespace velto::app::commands {

// {enabled, provider, maxResults} of the configuration in force; never fails, never fetches.
protocol::LyricsConfigView lyrics_config_get(AppState& state);

}  // namespace velto::app::commands
