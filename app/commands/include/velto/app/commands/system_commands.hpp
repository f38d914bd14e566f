// The system commands: the application's identity, the splash screen's timing marks, the
// "ready" notices of the console and the stage-look preview, and the ping that tests the
// command channel (echoes a text, counts, broadcasts "system://ping"). Log target
// "velto_lib::commands::system". Their rows are in system_commands() (command_table.hpp).
//
// Thread-safety: every body may run on any thread; system_ping's counter is one atomic
// fetch-and-add, so concurrent pings get distinct, increasing numbers.
#pragma once

#include <string>

#include "velto/app/context/app.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/protocol/program_requests.hpp"
#include "velto/app/protocol/service_views.hpp"
#include "velto/base/result.hpp"

namespace velto::app::commands {

inline constexpr const char* kPingEvent = "system://ping";
inline constexpr std::size_t kPingMessageMaxChars = 240;

// {"name":"Velto","version":<velto::kVersion>,"phase":"1"}.
protocol::AppInfo system_get_app_info();

// Logs "splash_timing {name} t_ms={tMs}" at debug level, tMs with one decimal.
void splash_timing_mark(std::string name, double tMs);

// Logs "ui_ready".
void system_ui_ready(App& app, AppState& state);

// Logs "console_ui_after_audience".
void system_console_ui_after_audience();

// Logs "stage_look_preview_ready w=… h=… scale=… hasSnapshot=… frameW=… frameH=… stageW=…
// stageH=…", the numbers in their shortest decimal form.
void system_stage_look_preview_ready(double width, double height, double scale, bool hasSnapshot,
                                     double frameW, double frameH, double stageW, double stageH);

// The log line of system_stage_look_preview_ready.
std::string stage_look_preview_ready_line(double width, double height, double scale,
                                          bool hasSnapshot, double frameW, double frameH,
                                          double stageW, double stageH);
// The log line of splash_timing_mark.
std::string splash_timing_line(const std::string& name, double tMs);

// Checks the message (trimmed, 1 to 240 characters: "validation failed: message must not be
// empty" / "validation failed: message must be at most 240 characters"), takes the next ping
// number, emits "system://ping" {seq, message} to every window and answers {echoed, seq} with
// echoed "pong: " + the trimmed message. A failed emit fails the command with its text (the
// number stays taken).
velto::Result<protocol::PingReply, std::string> system_ping(App& app, AppState& state,
                                                            protocol::PingCommandRequest request);

}  // namespace velto::app::commands
