/*
 * Carries the live output commands from the windows to the live engine and answers with the
 * resulting snapshot. Engine calls get a publisher made from the app, so a change reaches the
 * other windows through it and not through the command's answer. Commands given by the operator
 * also bring the operator window back into focus, but only after they succeeded. Reading the
 * snapshot depends on which window asks, so that command has hand-written glue, while the other
 * rows in the table use generated glue.
 */
#include "velto/app/commands/live_commands.hpp"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "velto/app/commands/overlay_commands.hpp"
#include "velto/app/context/app.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/presentation/stage_overlays.hpp"
#include "velto/app/protocol/style_payloads.hpp"
#include "velto/app/windows/live_fanout.hpp"
#include "velto/app/windows/operator_window.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app::commands {
namespace {

// Compared with the label of the calling window in live_snapshot.
constexpr std::string_view kOperatorLabel = "operator";

// The one way into the engine for live_command and the four look commands. Changing the publisher
// here changes it for all five.
LiveResult<protocol::LiveSnapshotView> apply(App& app, AppState& state, core::LiveCommand command) {
  return run_live_command(state.live, state.db, std::move(command), live_state_publisher(app));
}

// Read at every call: the smoke run switches it on for a running process's children.
bool smoke_logging_on() {
  const char* value = std::getenv("VELTO_SMOKE");
  // The null test must come first, as strcmp may not be given a null pointer. Only exactly "1"
  // switches logging on; "true" or "10" does not.
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

LiveResult<protocol::LiveSnapshotView> live_snapshot(App& app, AppState& state,
                                                     std::string_view caller_label) {
  VELTO_TRY(protocol::LiveSnapshotView snapshot,
            current_live_snapshot(state.live, state.db, live_state_publisher(app)));
  // The stage look window may read the snapshot too, and its reads must not pull the focus over to
  // the operator.
  if (caller_label == kOperatorLabel) focus_operator_window(app);
  return snapshot;
}

LiveResult<protocol::LiveSnapshotView> live_command(App& app, AppState& state,
                                                    const protocol::LiveCommandRequest& request) {
  VELTO_TRY(protocol::LiveSnapshotView snapshot,
            apply(app, state, protocol::to_live_command(request.command)));
  // Reached only when the command was applied: VELTO_TRY has returned by now on an error, leaving
  // the focus where it was.
  focus_operator_window(app);
  if (smoke_logging_on()) {
    shell::logger("velto_lib::commands::live_cmd")
        ->info("live_command_applied seq={} slide_index={}", snapshot.state.seq,
               snapshot.state.slideIndex);
  }
  return snapshot;
}

LiveResult<protocol::LiveSnapshotView> live_refresh_after_program_change(App& app,
                                                                         AppState& state) {
  std::optional<std::string> open = state.current_program();
  // Without an open program there is nothing to sync to, so this fails before the engine is
  // called.
  if (!open) return velto::unexpected(std::string("no program"));
  VELTO_TRY(protocol::LiveSnapshotView snapshot,
            sync_live_to_program(state.live, state.db, *open, live_state_publisher(app)));
  focus_operator_window(app);
  return snapshot;
}

// Like the other three look commands, this leaves the focus alone, since the stage look window may
// send it while its user is working there.
LiveResult<protocol::LiveSnapshotView> live_set_background(
    App& app, AppState& state, const protocol::LiveSetBackgroundRequest& request) {
  return apply(app, state, core::LiveCommand::SetBackground{request.background});
}

LiveResult<protocol::LiveSnapshotView> live_clear_background(App& app, AppState& state) {
  return apply(app, state, core::LiveCommand::ClearBackground{});
}

LiveResult<protocol::LiveSnapshotView> live_set_text_style(
    App& app, AppState& state, const protocol::LiveSetTextStyleRequest& request) {
  return apply(app, state,
               core::LiveCommand::SetTextStyle{protocol::text_style_from_payload(request.style)});
}

LiveResult<protocol::LiveSnapshotView> live_clear_text_style(App& app, AppState& state) {
  return apply(app, state, core::LiveCommand::ClearTextStyle{});
}

LiveResult<protocol::LiveSnapshotView> overlays_save(App& app, AppState& state,
                                                     protocol::OverlaysSaveRequest request) {
  // The app:: prefix names the function of the outer namespace. Without it, lookup would also find
  // this very function.
  return app::overlays_save(app, state, request);
}

namespace {

// live_snapshot needs the calling window's label, which no argument source carries, so its row
// has its own glue: the state lookup and the answer as the generated glue makes them.
void live_snapshot_glue(App& app, shell::Call call) {
  // The reply is moved out before the try block so that the catch below can still use it. The
  // window label stays in call and is read later.
  shell::Reply reply = std::move(call.reply);
  try {
    // The shared pointer keeps the state alive until the answer has been made.
    std::shared_ptr<AppState> state = managed_app_state(app);
    if (!state) return reply_failure_text(reply, missing_state_text("state", call.command));
    // An error result and a snapshot both go through answer; only exceptions take the path below.
    detail::answer(reply, live_snapshot(app, *state, call.window_label));
  } catch (const std::exception& e) {
    reply_failure_text(reply, e.what());
  }
}

constexpr ArgInfo kLiveSnapshotArgs[] = {{ArgKind::kApp, "app"}, {ArgKind::kState, "state"}};

CommandRow live_snapshot_row() {
  CommandRow row;
  row.name = "live_snapshot";
  row.route = Route::kSync;
  row.windows = kOperator | kStageLook;
  row.args = kLiveSnapshotArgs;
  // The call stands inside decltype and is never run. It only supplies the return type, so the
  // row's result shape follows live_snapshot if its signature changes.
  row.result = detail::result_shape<decltype(live_snapshot(
      std::declval<App&>(), std::declval<AppState&>(), std::string_view()))>();
  row.run = &live_snapshot_glue;
  return row;
}

}  // namespace

// --- Live output ---
std::span<const CommandRow> live_commands() {
  using protocol::LiveCommandRequest;
  using protocol::LiveSetBackgroundRequest;
  using protocol::LiveSetTextStyleRequest;
  using protocol::OverlaysSaveRequest;
  // The static array outlives the call, as the returned span needs. Only overlays_save names a
  // data notice; the live commands make their changes known through the publisher. The stage look
  // window gets the snapshot and the look commands, but can't move slides or resync the program.
  static const CommandRow rows[] = {
      live_snapshot_row(),
      command<Route::kSync, &live_command, AppArg, StateArg, Request<LiveCommandRequest>>(
          "live_command", kOperator),
      command<Route::kSync, &live_refresh_after_program_change, AppArg, StateArg>(
          "live_refresh_after_program_change", kOperator),
      command<Route::kSync, &live_set_background, AppArg, StateArg,
              Request<LiveSetBackgroundRequest>>("live_set_background", kOperator | kStageLook),
      command<Route::kSync, &live_clear_background, AppArg, StateArg>("live_clear_background",
                                                                      kOperator | kStageLook),
      command<Route::kSync, &live_set_text_style, AppArg, StateArg,
              Request<LiveSetTextStyleRequest>>("live_set_text_style", kOperator | kStageLook),
      command<Route::kSync, &live_clear_text_style, AppArg, StateArg>("live_clear_text_style",
                                                                      kOperator | kStageLook),
      command<Route::kSync, &overlays_save, AppArg, StateArg, Request<OverlaysSaveRequest>>(
          "overlays_save", kOperator, ChangeNotice::kData),
      command<Route::kSync, &velto::app::overlays_list, StateArg>("overlays_list", kOperator),
  };
  return rows;
}

}  // namespace velto::app::commands
