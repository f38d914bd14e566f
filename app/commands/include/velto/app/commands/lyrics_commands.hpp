// The lyrics and LAN remote commands whose bodies live in their glue: lyrics_config_get, the
// lyrics-provider configuration in force without its service address. Other lyrics and LAN
// commands join this family.
//
// Thread-safety: takes the lyrics configuration's lock only while copying it.
#pragma once

#include "velto/app/core/state.hpp"
#include "velto/app/protocol/service_views.hpp"

namespace velto::app::commands {

// {enabled, provider, maxResults} of the configuration in force; never fails.
protocol::LyricsConfigView lyrics_config_get(AppState& state);

}  // namespace velto::app::commands
