// The command dispatcher: the single entry from the page calls into the application's named
// commands. It matches the name byte for byte against the command table and routes the call:
// inline and synchronous commands run on the calling (main) thread and have answered before it
// returns; asynchronous commands are moved into a detached task on the runtime, which answers
// when it finishes. An unknown name is left to the caller, which answers
// "Command {name} not found".
//
// Thread-safety: called on the main thread by the shell's page-call entry; keeps no state and
// takes no lock.
#pragma once

#include <string>
#include <string_view>

#include "velto/app/context/app.hpp"
#include "velto/shell/ipc.hpp"

namespace velto::app {

// True when the name is a command: the call has been taken over (moved out of `call`) and is or
// will be answered exactly once. False for an unknown name: `call` is left untouched.
bool invoke_handler(App& app, shell::Call& call);

// The caller's text for an unknown name: "Command {name} not found".
std::string command_not_found(std::string_view name);

}  // namespace velto::app
