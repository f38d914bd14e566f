// Window helpers shared by the window commands (log target "velto_lib::commands::windows").
//
// Thread-safety: callable from any thread; window work is carried out on the main thread.
#pragma once

namespace velto::app {

struct App;

// Brings the operator console to the front: show, leave minimised, take focus (in this order).
// Failures of show and unminimise are ignored; a focus failure is logged as
// "operator set_focus failed: {error}". Does nothing when there is no operator window.
void focus_operator_window(App& app);

}  // namespace velto::app
