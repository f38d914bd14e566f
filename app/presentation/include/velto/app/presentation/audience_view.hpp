// The audience view: the part of a live snapshot an audience window draws
// (the text and scene on screen, the background, the text style, the
// overlays, the blackout and cleared flags and the change counter). Sent as
// "live://audience" (audience_view_state_json) and handed to the LAN remote as
// a value with sorted keys (audience_view_state_to_value); both forms are in
// velto/app/protocol/live_views.hpp.
//
// Thread-safety: pure functions; the snapshot is only read.
#pragma once

#include "velto/app/protocol/live_views.hpp"

namespace velto::app {

// A new state owning copies of everything it holds. Text and scene are none
// while the snapshot's state is blacked out or its slide cleared, whatever
// the snapshot's cues hold; the program, entries, next cue, groups, slides and
// live group name never reach the audience.
protocol::AudienceViewState audience_view_state(const protocol::LiveSnapshotView& snapshot);

}  // namespace velto::app
