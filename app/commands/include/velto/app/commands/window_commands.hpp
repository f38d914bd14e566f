// The window commands' rows: opening the audience and stage-look windows (asynchronous), the
// monitor list and the audience window controls (synchronous, main thread), and the audience
// page's ready notice. The bodies are in audience_windows.hpp, audience_controls.hpp and
// stage_look_window.hpp; the rows join the command table through windows_commands().
//
// Thread-safety: the rows are immutable.
#pragma once

#include <span>

#include "velto/app/commands/glue.hpp"

namespace velto::app::commands {

std::span<const CommandRow> windows_commands();

}  // namespace velto::app::commands
