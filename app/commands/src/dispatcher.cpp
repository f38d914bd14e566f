#include "velto/app/commands/dispatcher.hpp"

#include "velto/app/commands/command_table.hpp"

namespace velto::app {

bool invoke_handler(App& app, shell::Call& call) {
  const commands::CommandRow* row = commands::find_command(call.command);
  if (row == nullptr) return false;
  // The permission entries travel with the call into the glue or the task and are released
  // with it once the reply is out.
  if (row->route == commands::Route::kAsync) {
    app.runtime.spawn(row->task(&app, std::move(call)));
  } else {
    row->run(app, std::move(call));
  }
  return true;
}

std::string command_not_found(std::string_view name) {
  std::string out = "Command ";
  out += name;
  out += " not found";
  return out;
}

}  // namespace velto::app
