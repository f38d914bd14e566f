// Ending the application with its console. Closing the operator window ends everything the
// application runs: every output window (audience and stage-look) closes with it, later launches
// are no longer handed to this process, the event loop ends once the operator window is gone,
// and after the loop the LAN server stops and the library is closed before the process exits
// with code 0 (run, run.hpp). Log target "velto_lib".
//
// Thread-safety: begin_application_end and end_event_loop run on the main thread, within the
// event loop; stop_lan_sharing runs on the main thread after the loop has ended, while the
// runtime still runs.
#pragma once

#include <chrono>
#include <memory>

#include "velto/app/context/app.hpp"
#include "velto/app/startup/single_instance.hpp"

namespace velto::app {

// How long the application waits for a running LAN server to close its connections at the end.
inline constexpr std::chrono::milliseconds kLanStopWait{1500};

// The data folder this process holds, where the window events reach it (a managed state).
struct HeldDataFolder {
  std::shared_ptr<InstanceOwner> owner;
};

// On the operator window's close request: later launches start on their own once this process
// has gone, and every window but the operator window is asked to close.
void begin_application_end(App& app);

// On the operator window's destruction: the event loop ends, whatever windows are left.
void end_event_loop(App& app);

// After the event loop: stops a running LAN server, waiting at most `wait` for its connections
// to close ("lan_stopped" at Info, or a Warn when it took longer).
void stop_lan_sharing(App& app, std::chrono::milliseconds wait = kLanStopWait);

// What a second launch is answered with: the operator window comes to the front ("second
// launch handed over" at Info); false when there is no operator window (the application is
// ending). Main thread.
bool bring_console_forward(App& app);

}  // namespace velto::app
