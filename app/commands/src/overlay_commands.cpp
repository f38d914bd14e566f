/*
 * Saves and lists the stage overlays: a save normalizes each requested overlay, stores the result
 * and answers with the current live snapshot, while a list reads straight from the database.
 */
#include "velto/app/commands/overlay_commands.hpp"

#include <vector>

#include "velto/app/context/state.hpp"
#include "velto/app/presentation/stage_overlays.hpp"
#include "velto/app/windows/live_fanout.hpp"

namespace velto::app {

LiveResult<protocol::LiveSnapshotView> overlays_save(App& app, AppState& state,
                                                     const protocol::OverlaysSaveRequest& request) {
  std::vector<protocol::StoredOverlay> stored;
  stored.reserve(request.overlays.size());
  for (const auto& overlay : request.overlays) stored.push_back(normalize_stage_overlay(overlay));
  // A failed store ends the command here with the database's text, before a snapshot is taken.
  if (auto r = store_stage_overlays(state.db, stored); !r) {
    return velto::unexpected(db::db_error_display(r.error()));
  }
  return current_live_snapshot(state.live, state.db, live_state_publisher(app));
}

std::vector<protocol::StageOverlayView> overlays_list(const AppState& state) {
  return load_stage_overlays(state.db);
}

}  // namespace velto::app
