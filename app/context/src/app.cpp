/*
 * Takes page calls and media requests coming from the shell: a page call must pass the access
 * table before it reaches a plugin or the application's handler, and a media request goes to a
 * callback held by the app, or gets a 503 while none is set.
 */
#include "velto/app/context/app.hpp"

#include <unistd.h>

#include <cstdio>

#include "velto/app/context/config.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {

void fatal_exit(const std::string& message) {
  shell::flush_logs();
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  // _exit runs no exit handlers or static destructors and flushes no streams, hence the explicit
  // flushes above.
  _exit(101);
}

shell::SchemeResponse media_scheme_responder(App& app, const shell::SchemeRequest& request) {
  if (!app.serve_media_request) return shell::SchemeResponse::text(503, "app not ready");
  return app.serve_media_request(app, request);
}

void handle_page_call(App& app, const InvokeHandler& invoke_handler, shell::Call call) {
  auto grant = app.context.access.check(call.command, call.window_label, call.own_origin);
  if (!grant) {
    call.reply.reject_text(acl_refusal(call.command));
    return;
  }
  call.granted_by = std::move(*grant);
  if (shell::is_plugin_command(call.command)) {
    shell::handle_plugin_command(app.shell, std::move(call), app.plugin_settings);
    return;
  }
  // Copied before the handler gets the call, so the refusal text does not depend on what the
  // handler does with it.
  std::string name = call.command;
  if (!invoke_handler || !invoke_handler(app, call)) {
    call.reply.reject_text("Command " + name + " not found");
  }
}

}  // namespace velto::app
