// The live command bodies: how the operator console and the stage-look editor drive the live
// output — read the snapshot, step and jump, black out and clear layers, re-fit after a program
// edit, and override or release the background and text style on air. Each answers the
// LiveSnapshotView after the change (or an error text, unchanged for the page) and, on success,
// pushes that snapshot to every window; the failure paths emit nothing.
//
// Thread-safety: the bodies run on the main thread; they may overlap with the LAN remote's pump
// and a cloud restore on other threads, which go through the same live engine. No lock is held
// across an emit or the focus.
#pragma once

#include <span>
#include <string_view>

#include "velto/app/commands/glue.hpp"
#include "velto/app/context/app.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/live/live_engine.hpp"
#include "velto/app/protocol/live_requests.hpp"
#include "velto/app/protocol/live_views.hpp"
#include "velto/app/protocol/stage_overlay.hpp"

namespace velto::app::commands {

// Re-sends the current snapshot to every window. Brings the operator window forward only when
// the operator window asked: the stage-look editor reads the snapshot too and must keep focus.
LiveResult<protocol::LiveSnapshotView> live_snapshot(App& app, AppState& state,
                                                     std::string_view caller_label);

// Applies the payload's live change, emits, brings the operator window forward. With
// VELTO_SMOKE=1 logs "live_command_applied seq={seq} slide_index={slideIndex}".
LiveResult<protocol::LiveSnapshotView> live_command(App& app, AppState& state,
                                                    const protocol::LiveCommandRequest& request);

// Loads the program open in the console when the engine holds another (or none), else re-fits
// it; emits and brings the operator window forward. Errors: "no program" when none is open.
LiveResult<protocol::LiveSnapshotView> live_refresh_after_program_change(App& app, AppState& state);

// The overrides: emit, never bring the operator window forward. The background passes
// unchanged; the text style is normalised (text_style_from_payload).
LiveResult<protocol::LiveSnapshotView> live_set_background(
    App& app, AppState& state, const protocol::LiveSetBackgroundRequest& request);
LiveResult<protocol::LiveSnapshotView> live_clear_background(App& app, AppState& state);
LiveResult<protocol::LiveSnapshotView> live_set_text_style(
    App& app, AppState& state, const protocol::LiveSetTextStyleRequest& request);
LiveResult<protocol::LiveSnapshotView> live_clear_text_style(App& app, AppState& state);

// overlays_save (overlay_commands.hpp) as a command body.
LiveResult<protocol::LiveSnapshotView> overlays_save(App& app, AppState& state,
                                                     protocol::OverlaysSaveRequest request);

// The rows of the live family: the seven live commands, overlays_save and overlays_list (the
// stored overlays, stage_overlays.hpp).
std::span<const CommandRow> live_commands();

}  // namespace velto::app::commands
