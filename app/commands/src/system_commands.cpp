/*
 * Handles the start-up and system commands: boot status, app info, a ping round trip, and marks
 * that the windows send for the log. The marks share one named logger, and the longer lines are
 * built by functions of their own, so their text can be had without logging anything. The ping
 * checks its input, takes a number from the shared state, emits an event and then replies with the
 * same text and number.
 */
#include "velto/app/commands/system_commands.hpp"

#include <charconv>

#include "velto/app/commands/command_table.hpp"
#include "velto/app/context/boot_state.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/core/validate.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app::commands {
namespace {

auto log() { return shell::logger("velto_lib::commands::system"); }

// Shortest decimal text that reads back as `v` (1920 for 1920.0, 1.25 for 1.25).
std::string shortest(double v) {
  // The shortest form of a double needs at most 24 characters, so 64 always suffice. Without a
  // format argument the shorter notation wins, which makes 1e30 come out as "1e+30". Nothing is
  // terminated with a zero, hence the end pointer.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

BootStatus::Variant boot_status_body(BootState& boot) { return boot_status(boot).value; }

}  // namespace

protocol::AppInfo system_get_app_info() { return protocol::app_info(); }

std::string splash_timing_line(const std::string& name, double tMs) {
  char buf[64];
  // Fixed notation with one decimal: the name "paint" with 1234.56 gives "splash_timing paint
  // t_ms=1234.6".
  auto r = std::to_chars(buf, buf + sizeof buf, tMs, std::chars_format::fixed, 1);
  return "splash_timing " + name + " t_ms=" + std::string(buf, r.ptr);
}

void splash_timing_mark(std::string name, double tMs) {
  auto logger = log();
  // The level is tested first so that the line isn't built when debug is off. It goes in as an
  // argument to "{}", because braces in a caller's name would otherwise be read as format fields.
  if (logger->should_log(spdlog::level::debug)) logger->debug("{}", splash_timing_line(name, tMs));
}

void system_ui_ready(App& /*app*/, AppState& /*state*/) { log()->info("ui_ready"); }

void system_console_ui_after_audience() { log()->info("console_ui_after_audience"); }

std::string stage_look_preview_ready_line(double width, double height, double scale,
                                          bool hasSnapshot, double frameW, double frameH,
                                          double stageW, double stageH) {
  // Whole numbers lose their decimals and the flag is written as a word, so a line starts like
  // "w=1920 h=1080 scale=0.5 hasSnapshot=true".
  return "stage_look_preview_ready w=" + shortest(width) + " h=" + shortest(height) +
         " scale=" + shortest(scale) + " hasSnapshot=" + (hasSnapshot ? "true" : "false") +
         " frameW=" + shortest(frameW) + " frameH=" + shortest(frameH) +
         " stageW=" + shortest(stageW) + " stageH=" + shortest(stageH);
}

void system_stage_look_preview_ready(double width, double height, double scale, bool hasSnapshot,
                                     double frameW, double frameH, double stageW, double stageH) {
  log()->info("{}", stage_look_preview_ready_line(width, height, scale, hasSnapshot, frameW, frameH,
                                                  stageW, stageH));
}

velto::Result<protocol::PingReply, std::string> system_ping(App& app, AppState& state,
                                                            protocol::PingCommandRequest request) {
  // The check comes before the counter, so a rejected message uses up no sequence number. It sees
  // the message untrimmed.
  if (auto ok = core::validate_text_field("message", request.message, kPingMessageMaxChars); !ok) {
    return velto::unexpected(ok.error().to_string());
  }
  const std::uint64_t seq = state.next_ping();
  std::string echoed = "pong: " + std::string(core::trim_white_space(request.message));
  // The event takes a copy of the text, because the reply moves `echoed` away at the end.
  protocol::PingEvent event{seq, echoed};
  // The event goes out before the reply, and a failed emit fails the whole ping although its
  // number is already taken.
  if (auto emitted = app.shell.emit(kPingEvent, json::to_compact(event)); !emitted) {
    return velto::unexpected(emitted.error());
  }
  return protocol::PingReply{std::move(echoed), seq};
}

// --- Start-up and system ---
std::span<const CommandRow> system_commands() {
  using protocol::PingCommandRequest;
  // Argument names are bound to parameters by position. The preview row has seven doubles, so
  // swapping two names would still compile and log the values under the wrong labels.
  static const CommandRow rows[] = {
      command<Route::kInline, &boot_status_body, BootArg>("boot_status", kOperator | kStageLook),
      command<Route::kInline, &splash_timing_mark, Request<std::string, "name">,
              Request<double, "tMs">>("splash_timing_mark", kOperator),
      command<Route::kInline, &system_ping, AppArg, StateArg, Request<PingCommandRequest>>(
          "system_ping", kOperator | kStageLook),
      command<Route::kInline, &system_get_app_info>("system_get_app_info", kOperator),
      command<Route::kAsync, &system_ui_ready, AppArg, StateArg>("system_ui_ready", kOperator),
      command<Route::kSync, &system_stage_look_preview_ready, Request<double, "width">,
              Request<double, "height">, Request<double, "scale">, Request<bool, "hasSnapshot">,
              Request<double, "frameW">, Request<double, "frameH">, Request<double, "stageW">,
              Request<double, "stageH">>("system_stage_look_preview_ready", kOperator | kStageLook),
      command<Route::kSync, &system_console_ui_after_audience>("system_console_ui_after_audience",
                                                               kOperator),
  };
  return rows;
}

}  // namespace velto::app::commands
