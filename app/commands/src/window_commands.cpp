/*
 * Builds the table of window commands for the audience windows, the stage look window and the
 * monitors. The functions themselves are declared in the window headers; the code here only ties
 * each one to its command name, route, arguments and permitted callers.
 */
#include "velto/app/commands/window_commands.hpp"

#include <cstdint>
#include <string>

#include "velto/app/windows/audience_controls.hpp"
#include "velto/app/windows/audience_windows.hpp"
#include "velto/app/windows/stage_look_window.hpp"

namespace velto::app::commands {

// --- Windows ---
std::span<const CommandRow> windows_commands() {
  using protocol::OpenAudienceRequest;
  // The two commands that open a window take the async route and the others the sync one. Closing
  // and toggling full screen accept a monitor index, a label, both or neither, while a move needs
  // both. The operator may call everything but `system_audience_ready`, which belongs to the
  // audience window; that window may also toggle full screen.
  static const CommandRow rows[] = {
      command<Route::kAsync, &windows_open_audience, AppArg, StateArg,
              Request<OpenAudienceRequest>>("windows_open_audience", kOperator),
      command<Route::kAsync, &windows_open_stage_look, AppArg, StateArg>("windows_open_stage_look",
                                                                         kOperator),
      command<Route::kSync, &windows_stage_look_is_open, AppArg>("windows_stage_look_is_open",
                                                                 kOperator),
      command<Route::kSync, &windows_list_monitors, AppArg>("windows_list_monitors", kOperator),
      command<Route::kSync, &windows_open_audience_monitors, AppArg>(
          "windows_open_audience_monitors", kOperator),
      command<Route::kSync, &windows_audience_is_open, AppArg>("windows_audience_is_open",
                                                               kOperator),
      command<Route::kSync, &windows_list_audience, AppArg>("windows_list_audience", kOperator),
      command<Route::kSync, &windows_close_audience, AppArg,
              OptionalRequest<std::uint64_t, "monitorIndex">,
              OptionalRequest<std::string, "label">>("windows_close_audience", kOperator),
      command<Route::kSync, &windows_move_audience, AppArg, Request<std::string, "label">,
              Request<std::uint64_t, "monitorIndex">>("windows_move_audience", kOperator),
      command<Route::kSync, &windows_toggle_audience_fullscreen, AppArg, StateArg,
              OptionalRequest<std::uint64_t, "monitorIndex">,
              OptionalRequest<std::string, "label">>("windows_toggle_audience_fullscreen",
                                                     kOperator | kAudience),
      command<Route::kSync, &windows_exit_audience_fullscreen, AppArg, StateArg>(
          "windows_exit_audience_fullscreen", kOperator),
      command<Route::kSync, &system_audience_ready, AppArg, StateArg>("system_audience_ready",
                                                                      kAudience),
  };
  // The span only points at the rows, so they have to be static: a local array would be gone once
  // the caller reads it.
  return rows;
}

}  // namespace velto::app::commands
