/*
 * Copies the drawable fields of a finished snapshot into a fresh state without any database read;
 * the two flags are copied first because they then decide whether text and scene are filled.
 */
#include "velto/app/presentation/audience_view.hpp"

namespace velto::app {

protocol::AudienceViewState audience_view_state(const protocol::LiveSnapshotView& snapshot) {
  protocol::AudienceViewState out;
  out.blackout = snapshot.state.blackout;
  out.slideCleared = snapshot.state.slideCleared;
  if (!out.blackout && !out.slideCleared) {
    out.text = snapshot.cues.liveText;
    out.scene = snapshot.cues.liveScene;
  }
  out.background = snapshot.background;
  out.textStyle = snapshot.textStyle;
  out.seq = snapshot.state.seq;
  out.overlays = snapshot.overlays;
  return out;
}

}  // namespace velto::app
