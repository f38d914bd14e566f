// The live-state fan-out: after every change or re-read of the live state, one call
// (emit_live_state) pushes it to every consumer in a fixed order — the LAN remote's state
// channel, "live://state" to the operator window and then the stage-look window, and one
// "live://audience" to every audience window — plus the small window signals that tell the
// operator window an output window opened or closed. Log target "velto_lib::commands::windows";
// failed deliveries are logged at warning level and never retried.
//
// Thread-safety: every function may be called from any thread. Window lookups and deliveries
// run on the main thread through the shell's one ordered queue, so two emit_live_state calls
// reach the windows in the order they were made; callers that must keep seq order (the live
// engine's publisher) make their calls in that order.
#pragma once

#include <string>
#include <string_view>

#include "velto/app/context/state.hpp"
#include "velto/app/live/live_engine.hpp"
#include "velto/app/protocol/live_views.hpp"
#include "velto/app/windows/output_windows.hpp"
#include "velto/base/result.hpp"

namespace velto::app {

struct App;

inline constexpr const char* kLiveStateEvent = "live://state";
inline constexpr const char* kLiveAudienceEvent = "live://audience";
inline constexpr const char* kAudienceWindowEvent = "windows://audience";
inline constexpr const char* kStageLookWindowEvent = "windows://stage-look";

// True for labels of at least 9 bytes that begin with exactly "audience-".
bool is_audience_label(std::string_view label);

// The LAN address of a desktop media address: "http://velto-media.localhost/" and
// "velto-media://localhost/" become "/lan-media/" (exact, case-sensitive; the rest copied byte
// for byte); any other address is returned unchanged.
std::string lan_media_url(std::string_view address);

// The record the LAN server sends, filled from `snapshot` (its audience view with every media
// address rewritten by lan_media_url, as a sorted-key value).
LanRemoteState lan_remote_state_of(const protocol::LiveSnapshotView& snapshot);

// Sends lan_remote_state_of(snapshot) on the state's LAN channel.
void publish_lan_remote_state(AppState& state, const protocol::LiveSnapshotView& snapshot);

// The fan-out, in this order: the LAN state (when an AppState is registered), "live://state" to
// "operator" and then "stage-look" when those windows exist, then the audience view to every
// audience window. Never fails.
void emit_live_state(App& app, const protocol::LiveSnapshotView& snapshot);

// emit_live_state bound to `app`, for the live engine's operations.
SnapshotPublisher live_state_publisher(App& app);

// "live://audience" with `audience` to the window `label`; the shell's error text on failure.
velto::Result<void, std::string> emit_audience_state_to(
    App& app, const std::string& label, const protocol::AudienceViewState& audience);

// The current audience view to one audience window: the snapshot's error unchanged, or
// "audience window {label} is not open". Main thread.
velto::Result<void, std::string> emit_initial_audience_state(App& app, AppState& state,
                                                             const std::string& label);

// "live://state" with the current snapshot to "stage-look" only (a window that just opened);
// every failure is dropped.
void emit_stage_look_live_state(App& app, AppState& state);

// The output-window services (output_windows.hpp) with every member served by this fan-out and
// the live engine; the application installs them once (install_output_window_services).
OutputWindowServices live_output_window_services();

// "windows://audience" {open, windowLabel} and "windows://stage-look" {open} to "operator".
void emit_audience_window_event(App& app, bool open, const std::string& window_label);
void emit_stage_look_window_event(App& app, bool open);

}  // namespace velto::app
