/*
 * Turns a live snapshot into messages for its listeners: the full state for the operator and
 * stage-look windows, the audience view for audience windows, and a variant with rewritten media
 * addresses for LAN remotes. State messages are serialised on the calling thread and then posted
 * as main-thread tasks that look up the windows and send, so they go out in posting order. A newly
 * opened window gets its first state through the same queue. live_output_window_services hands
 * these functions to the code that opens windows; the open and close signals are emitted directly,
 * without a posted task.
 */
#include "velto/app/windows/live_fanout.hpp"

#include <utility>

#include "velto/app/context/app.hpp"
#include "velto/app/presentation/audience_view.hpp"
#include "velto/app/protocol/service_views.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

auto log() { return shell::logger("velto_lib::commands::windows"); }

constexpr std::string_view kAudiencePrefix = "audience-";
constexpr std::string_view kDesktopMediaHttp = "http://velto-media.localhost/";
constexpr std::string_view kDesktopMediaScheme = "velto-media://localhost/";
constexpr std::string_view kLanMediaPath = "/lan-media/";

// An unset address stays unset. The new string is complete before it replaces the old one, so the
// view passed to lan_media_url stays valid while it is read.
void rewrite(std::optional<std::string>& address) {
  if (address) address = lan_media_url(*address);
}

const char* background_kind_name(protocol::BackgroundKindPayload kind) {
  switch (kind) {
    case protocol::BackgroundKindPayload::preset: return "preset";
    case protocol::BackgroundKindPayload::color: return "color";
    case protocol::BackgroundKindPayload::media: return "media";
  }
  // Reached only by a value outside the enumerators listed above, which is then reported as
  // "preset".
  return "preset";
}

// Every window lookup and delivery runs in one task on the main thread. Posting the task (rather
// than emitting from the caller's thread) keeps deliveries in the order the calls were made:
// tasks run in posting order and each queues its events behind those of the tasks before it.
bool post_deliveries(shell::Shell& shell, std::function<void(shell::Shell&)> deliver) {
  // The task keeps a reference to the shell, which must still exist when it runs. A false answer
  // means that nothing was queued and deliver will not run.
  return shell.post_to_main([&shell, deliver = std::move(deliver)] { deliver(shell); });
}

void deliver_audience(shell::Shell& shell, const std::string& label, const std::string& json) {
  // A failure is logged and goes no further, so one window that cannot be reached does not keep
  // the others from getting their state.
  if (auto r = shell.emit_to(label, kLiveAudienceEvent, json); !r) {
    log()->warn("emit audience state to {}: {}", label, r.error().text);
  }
}

}  // namespace

bool is_audience_label(std::string_view label) {
  return label.size() >= kAudiencePrefix.size() &&
         label.substr(0, kAudiencePrefix.size()) == kAudiencePrefix;
}

std::string lan_media_url(std::string_view address) {
  for (std::string_view prefix : {kDesktopMediaHttp, kDesktopMediaScheme}) {
    if (address.size() >= prefix.size() && address.substr(0, prefix.size()) == prefix) {
      std::string out(kLanMediaPath);
      out.append(address.substr(prefix.size()));
      return out;
    }
  }
  return std::string(address);
}

// Rewrites addresses in its own audience view; the windows get one built separately, with the
// desktop addresses intact. A media address added to the view needs a rewrite here too, before the
// view is turned into audienceJson.
LanRemoteState lan_remote_state_of(const protocol::LiveSnapshotView& snapshot) {
  protocol::AudienceViewState audience = audience_view_state(snapshot);
  rewrite(audience.background.mediaUrl);
  if (audience.scene) {
    rewrite(audience.scene->backgroundImageUrl);
    for (auto& element : audience.scene->elements) rewrite(element.imageUrl);
  }
  for (auto& overlay : audience.overlays) rewrite(overlay.mediaUrl);

  LanRemoteState lan;
  lan.liveText = snapshot.cues.liveText;
  lan.nextText = snapshot.cues.nextText;
  lan.nextGroup = snapshot.cues.nextGroup;
  lan.blackout = snapshot.state.blackout;
  lan.slideCleared = snapshot.state.slideCleared;
  lan.bgKind = background_kind_name(snapshot.background.background.kind);
  lan.bgRef = snapshot.background.background.ref;
  lan.audienceJson = protocol::audience_view_state_to_value(audience);
  return lan;
}

void publish_lan_remote_state(AppState& state, const protocol::LiveSnapshotView& snapshot) {
  state.lan_state.send(lan_remote_state_of(snapshot));
}

void emit_live_state(App& app, const protocol::LiveSnapshotView& snapshot) {
  // Without a registered AppState the LAN part is skipped and the windows are still served.
  if (std::shared_ptr<AppState> state = app.states.get<AppState>()) {
    publish_lan_remote_state(*state, snapshot);
  }
  // Both texts are built before posting, so the task does not depend on the snapshot reference and
  // delivers the state as it was at the time of the call.
  std::string state_json = protocol::live_snapshot_json(snapshot);
  std::string audience_json = protocol::audience_view_state_json(audience_view_state(snapshot));
  bool posted =
      post_deliveries(app.shell, [state_json = std::move(state_json),
                                  audience_json = std::move(audience_json)](shell::Shell& shell) {
        for (const char* label : {"operator", "stage-look"}) {
          // A closed window is passed over quietly; otherwise each state change would log a
          // warning while the stage-look window is not open.
          if (shell.find_window(label) == nullptr) continue;
          if (auto r = shell.emit_to(label, kLiveStateEvent, state_json); !r) {
            log()->warn("emit live state to {}: {}", label, r.error());
          }
        }
        // The windows are listed when the task runs, so one opened after the post is served as
        // well.
        for (shell::Window* window : shell.windows()) {
          if (is_audience_label(window->label()))
            deliver_audience(shell, window->label(), audience_json);
        }
      });
  if (!posted) log()->warn("emit live state to operator: the event loop has ended");
}

SnapshotPublisher live_state_publisher(App& app) {
  // The publisher refers to app and must not be called after it is gone.
  return [&app](const protocol::LiveSnapshotView& snapshot) { emit_live_state(app, snapshot); };
}

velto::Result<void, std::string> emit_audience_state_to(
    App& app, const std::string& label, const protocol::AudienceViewState& audience) {
  std::string json = protocol::audience_view_state_json(audience);
  bool posted = post_deliveries(app.shell, [label, json = std::move(json)](shell::Shell& shell) {
    deliver_audience(shell, label, json);
  });
  // Success means queued, not received: an error during the delivery itself is only logged by
  // deliver_audience.
  if (!posted) return velto::unexpected(std::string("the event loop has ended"));
  return {};
}

velto::Result<void, std::string> emit_initial_audience_state(App& app, AppState& state,
                                                             const std::string& label) {
  // The delivery is queued while the engine still holds its operation lock, so it cannot land
  // behind a newer state queued by a command on another thread.
  velto::Result<void, std::string> sent;
  // The callback has no return value, so it reports through open and sent. They are read after the
  // snapshot error, because a failed snapshot may mean the callback never ran and both still hold
  // their initial values.
  bool open = true;
  auto snapshot =
      current_live_snapshot(state.live, state.db, [&](const protocol::LiveSnapshotView& s) {
        if (app.shell.find_window(label) == nullptr) {
          open = false;
          return;
        }
        sent = emit_audience_state_to(app, label, audience_view_state(s));
      });
  if (!snapshot) return velto::unexpected(snapshot.error());
  if (!open) return velto::unexpected("audience window " + label + " is not open");
  return sent;
}

void emit_stage_look_live_state(App& app, AppState& state) {
  (void)current_live_snapshot(state.live, state.db, [&app](const protocol::LiveSnapshotView& s) {
    // Serialised inside the callback, because the task may run after the snapshot is gone.
    std::string json = protocol::live_snapshot_json(s);
    (void)post_deliveries(app.shell, [json = std::move(json)](shell::Shell& shell) {
      // Looked up at delivery time, since the window may have closed after the task was posted.
      if (shell.find_window("stage-look") != nullptr) {
        (void)shell.emit_to("stage-look", kLiveStateEvent, json);
      }
    });
  });
}

OutputWindowServices live_output_window_services() {
  // Starting from the defaults keeps the build waits and the bounds-save delay; only the four
  // functions are replaced.
  OutputWindowServices services = default_output_window_services();
  services.emit_audience_window_event = &emit_audience_window_event;
  services.emit_stage_look_window_event = &emit_stage_look_window_event;
  services.emit_initial_audience_state = &emit_initial_audience_state;
  services.emit_stage_look_live_state = &emit_stage_look_live_state;
  return services;
}

// A failed emit is logged and not returned, so opening or closing a window goes on even when the
// operator window cannot be told.
void emit_audience_window_event(App& app, bool open, const std::string& window_label) {
  std::string json = json::to_compact(protocol::AudienceWindowEvent{open, window_label});
  if (auto r = app.shell.emit_to("operator", kAudienceWindowEvent, json); !r) {
    log()->warn("emit audience window event to operator: {}", r.error());
  }
}

// Carries no label, since there is just one stage-look window.
void emit_stage_look_window_event(App& app, bool open) {
  std::string json = json::to_compact(protocol::StageLookWindowEvent{open});
  if (auto r = app.shell.emit_to("operator", kStageLookWindowEvent, json); !r) {
    log()->warn("emit stage look window event to operator: {}", r.error());
  }
}

}  // namespace velto::app
