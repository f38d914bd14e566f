// The overlay commands. `overlays_list` answers the stored overlays; `overlays_save` replaces the
// whole list of stage overlays. Every overlay is normalised, the list is stored as the settings
// value "stage_overlays", and the current live snapshot (which reads the list back) is pushed to
// every window so all outputs show the new overlays at once. The live state itself is not changed;
// the operator window is not brought forward.
//
// Thread-safety: callable from any thread (the console calls it on the main thread); the
// settings write and the snapshot take their own locks, none is held across the emit.
#pragma once

#include <string>
#include <vector>

#include "velto/app/live/live_engine.hpp"
#include "velto/app/protocol/live_views.hpp"
#include "velto/app/protocol/stage_overlay.hpp"

namespace velto::app {

struct App;
class AppState;

// Errors: the settings write's full database text ("sqlite: …"); the snapshot's text ("no
// program loaded"), in which case the new list is already stored and nothing is emitted.
LiveResult<protocol::LiveSnapshotView> overlays_save(App& app, AppState& state,
                                                     const protocol::OverlaysSaveRequest& request);

// The stored overlays (load_stage_overlays).
std::vector<protocol::StageOverlayView> overlays_list(const AppState& state);

}  // namespace velto::app
