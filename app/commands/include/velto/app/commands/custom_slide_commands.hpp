// The custom slide deck command: custom_slide_save stores a deck designed in the console as a
// library song with one stored scene per slide (custom_slides.hpp). It emits nothing and touches
// neither the live state nor any program.
//
// Thread-safety: runs on the main thread; the database lock is taken inside each library call.
#pragma once

#include <span>

#include "velto/app/commands/glue.hpp"
#include "velto/app/commands/library_commands.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/protocol/library_requests.hpp"
#include "velto/app/protocol/result_views.hpp"

namespace velto::app::commands {

// save_custom_slide_deck with the request's id, title and slides, in the state's workspace.
TextResult<protocol::SongSummaryView> custom_slide_save(AppState& state,
                                                        protocol::CustomSlideSaveRequest request);

// The row of custom_slide_save.
std::span<const CommandRow> custom_slide_commands();

}  // namespace velto::app::commands
