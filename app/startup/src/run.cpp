/*
 * Assembles the application around a shell and stays in it until the event loop ends. run first
 * settles who holds the data folder, then registers the callbacks, builds the configuration,
 * creates the runtime and the App, and gives the main thread to the shell. During the loop,
 * on_window_event turns the operator window's closing into the end of the application. Afterwards
 * run takes things down in order: launch requests, LAN server, start-up thread, runtime, logs.
 */
#include "velto/app/startup/run.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "velto/app/commands/dispatcher.hpp"
#include "velto/app/context/config.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/net/curl_connector.hpp"
#include "velto/app/online/desktop_config.hpp"
#include "velto/app/secrets/user_key_store.hpp"
#include "velto/app/startup/application_end.hpp"
#include "velto/app/startup/single_instance.hpp"
#include "velto/app/startup/startup.hpp"
#include "velto/app/windows/operator_window.hpp"
#include "velto/app/windows/output_windows.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

auto log() { return shell::logger("velto_lib"); }

// Shared by the builder thread and the caller that waits for it. It lives on the caller's stack,
// which holds because the caller joins the thread before it reads the result or returns.
struct ContextThread {
  std::function<velto::Result<AppContext, std::string>()> build;
  std::optional<AppContext> result;
};

void* context_thread_main(void* p) {
  auto* d = static_cast<ContextThread*>(p);
  // Linux allows thread names of at most 15 characters; this one has 11.
  pthread_setname_np(pthread_self(), "gen-context");
  try {
    auto r = d->build();
    if (r) d->result = std::move(*r);
  } catch (...) {
    // An exception leaving the thread function would end the process through std::terminate. It
    // becomes an empty result instead, which the caller turns into a fatal exit.
    d->result.reset();
  }
  return nullptr;
}

// Builds the context on a thread with `stack_size` bytes of stack and waits for it.
AppContext build_context_on_thread(std::function<velto::Result<AppContext, std::string>()> build,
                                   std::size_t stack_size) {
  ContextThread data{std::move(build), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // The pthread calls return their error number rather than setting errno, so rc is what strerror
  // gets. A refused stack size skips the creation and reaches the same exit.
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, &context_thread_main, &data);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    fatal_exit(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  }
  pthread_join(thread, nullptr);
  if (!data.result) {
    fatal_exit("velto: the generated context panicked during its creation");
  }
  return std::move(*data.result);
}

}  // namespace

RunOptions options_from_args(int argc, char** argv) {
  RunOptions o;
  // Starts at 1 because argv[0] is the program itself. Arguments other than the known one are
  // ignored.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) o.automation = true;
  }
  return o;
}

bool window_state_label_filter(const std::string& label) { return label == "operator"; }

void on_window_event(App& app, shell::Window& window, const shell::WindowEvent& event) {
  route_output_window_event(app, window, event);  // audience and stage-look handlers
  const std::string& label = window.label();
  if (label == "operator") {
    // Closing the console ends the application: a projector window left behind would have no
    // console to control it, and a full-screen one has no title bar to close it by.
    if (event.kind == shell::WindowEventKind::kCloseRequested) {
      log()->info("operator close requested");
      begin_application_end(app);
    } else if (event.kind == shell::WindowEventKind::kDestroyed) {
      end_event_loop(app);
    }
  } else if (event.kind == shell::WindowEventKind::kDestroyed && label.size() >= 9 &&
             label.compare(0, 9, "audience-") == 0) {
    // The prefix "audience-" is 9 characters long: "audience-0" matches, while "stage-look" does
    // not and leaves the focus alone.
    focus_operator_window(app);
  }
}

shell::ShellResult<void> restore_operator_window_geometry(App& app) {
  shell::Window* w = app.shell.find_window("operator");
  // A missing operator window counts as success, so set-up goes on without it.
  if (!w) return {};
  // Visibility is not among the flags, so restoring does not show a hidden window;
  // startup_watchdog does that if nothing else has.
  constexpr std::uint32_t kFlags = shell::state_flags::kSize | shell::state_flags::kPosition |
                                   shell::state_flags::kMaximized | shell::state_flags::kFullscreen;
  auto r = app.shell.window_state().restore(*w, app.shell.monitors(), kFlags);
  if (!r) return velto::unexpected("operator restore_state: " + r.error().text);
  shell::logger("velto_lib::startup")->info("operator_window_geometry_restored");
  return {};
}

shell::Task<void> startup_watchdog(App& app, std::chrono::milliseconds delay) {
  co_await shell::sleep_for(delay);
  // The sleep ends on the runtime, but windows belong to the main thread, so the check is posted
  // there. The lambda gets its own copy of the pointer, since the coroutine may have finished
  // before it runs.
  App* a = &app;
  a->shell.post_to_main([a] {
    // Looked up only now: the window may have been closed during the delay.
    shell::Window* w = a->shell.find_window("operator");
    if (!w || w->is_visible()) return;
    shell::logger("velto_lib::startup")
        ->warn("operator still hidden after 3s; restoring geometry then showing");
    (void)a->shell.window_state().restore(*w, a->shell.monitors(), 39);
    (void)w->show();
  });
}

shell::ShellResult<void> minimal_setup_app(App& app) {
  // A failed restore ends set-up here, before the watchdog is started.
  VELTO_TRY_VOID(restore_operator_window_geometry(app));
  app.runtime.spawn(startup_watchdog(app, std::chrono::seconds(3)));
  return {};
}

shell::SchemeResponse page_scheme_responder(App& app, const shell::SchemeRequest& request) {
  // Empty until finish_startup has registered the state. The shared pointer keeps the database
  // alive while its setting is read, and the test below picks the default backend for requests
  // that come earlier.
  const std::shared_ptr<AppState> state = app.states.get<AppState>();
  const std::string backend =
      state ? supabase_config(state->db).url : default_supabase_config().url;
  const AppContext& c = app.context;
  return serve_asset(*c.assets, request,
                     policy_with_realtime_origin(c.content_security_policy, backend), kPageOrigin);
}

int run(RunOptions o) {
  if (!o.make_shell) {
    // Copied out so that the factory does not refer back to the options object that stores it.
    bool automation = o.automation;
    o.make_shell = [automation](shell::ShellPaths paths) {
      shell::GtkShellOptions gopts;
      gopts.automation = automation;
      gopts.application_name = kProductName;
      gopts.application_version = kVersion;
      gopts.player_schemes = {"velto-media"};  // video and audio of the media library
      return shell::make_gtk_shell(std::move(paths), gopts);
    };
  }
  if (!o.build_context) {
    // This default only fails, so a caller that passes no builder ends in the fatal exit of
    // build_context_on_thread.
    o.build_context = []() -> velto::Result<AppContext, std::string> {
      return velto::unexpected(std::string("no embedded file table was linked"));
    };
  }
  if (!o.invoke_handler) o.invoke_handler = invoke_handler;
  if (!o.setup_app) o.setup_app = setup_app;

  // The shell comes before the claim on the data folder: it supplies the folder's path, and its
  // dialog tells the user when the running process does not answer.
  std::unique_ptr<shell::Shell> shell =
      o.make_shell(shell::ShellPaths::for_identifier(kIdentifier));

  // One process per data folder. Held until run() returns: the library is closed by then.
  InstanceStart instance = claim_or_hand_over(shell->paths().app_data_dir, o.hand_over_wait);
  switch (instance.kind) {
    case InstanceStart::Kind::kOwner:
    case InstanceStart::Kind::kUnavailable: break;
    case InstanceStart::Kind::kHandedOver:
      std::printf("velto: already running on %s; its console was brought to the front\n",
                  shell->paths().app_data_dir.c_str());
      std::fflush(stdout);
      return 0;
    case InstanceStart::Kind::kNoAnswer:
      std::fprintf(stderr, "velto: %s\n", instance.message.c_str());
      std::fflush(stderr);
      (void)shell->show_message("Velto is already running", instance.message);
      return kStartFailureExitCode;
  }
  // Null for kUnavailable, where the start goes on without a lock, hence the tests of owner below.
  // It is shared because HeldDataFolder keeps it too, and as it is declared before the App, the
  // lock outlasts the App's own destruction.
  const std::shared_ptr<InstanceOwner> owner = std::move(instance.owner);

  // The callbacks capture this variable by reference; a captured copy would stay null after the
  // assignment below.
  App* app_ptr = nullptr;  // set once the context exists, before any callback can run

  // 1. the media scheme, and the page origin serving the embedded files
  shell->register_uri_scheme("velto-media", [&app_ptr](const shell::SchemeRequest& r) {
    return media_scheme_responder(*app_ptr, r);
  });
  shell->register_uri_scheme("velto", [&app_ptr](const shell::SchemeRequest& r) {
    return page_scheme_responder(*app_ptr, r);
  });
  shell->set_page_origin(kPageOrigin);
  // 2-4. file dialogs and the URL opener are part of the shell; geometry persistence:
  shell->window_state().set_label_filter(window_state_label_filter);
  // Saving covers every part of the state, while restoring at start-up picks only size, position,
  // maximised and full screen.
  shell->window_state().set_save_flags(shell::state_flags::kAll);
  // 7-9. command entry and window events
  InvokeHandler invoke = o.invoke_handler;
  shell->set_ipc_handler([&app_ptr, invoke](shell::Call call) {
    handle_page_call(*app_ptr, invoke, std::move(call));
  });
  shell->set_window_event_handler([&app_ptr](shell::Window& w, const shell::WindowEvent& e) {
    on_window_event(*app_ptr, w, e);
  });

  // 10-11. the configuration, on its own thread
  AppContext context = build_context_on_thread(o.build_context, o.config_stack_size);
  // Has to come before shell->run, which receives the windows to open.
  shell->set_default_window_icons(context.window_icons);

  // 12. build and run
  shell::Runtime runtime(2, 4);
  // Declared before the App, which refers to it, so it is destroyed after the App.
  App app{*shell,
          runtime,
          context,
          {},
          {},
          {},
          net::make_curl_connector(runtime),
          secrets::make_user_key_store()};
  app.plugin_settings = {context.product_name, context.version, context.identifier,
                         context.opener_allow_list};
  // Must be set before shell->run starts the event loop, as the callbacks above dereference it
  // without a test.
  app_ptr = &app;
  // 5. logging: standard output and <log dir>/velto.log
  if (auto r = shell::init_logging(shell->paths().log_dir); !r) {
    log()->warn("log file unavailable: {}", r.error());
  }
  log()->info("velto {} starting", context.version);
  // Only the owner was moved out of instance, so its kind and message can still be read.
  if (instance.kind == InstanceStart::Kind::kUnavailable) {
    log()->warn("{}: a second launch may open this library too", instance.message);
  } else if (owner && !owner->socket_error().empty()) {
    log()->warn("a second launch cannot bring this console forward: {}", owner->socket_error());
  }
  if (owner) {
    app.states.manage(std::make_shared<HeldDataFolder>(HeldDataFolder{owner}));
    // The handler runs on the serving thread, while bringing a window forward is main-thread work,
    // so it is posted. Serving starts only now because the handler needs the App; earlier requests
    // have been waiting.
    owner->serve([&app](HandOverAnswer answer) {
      App* a = &app;
      // A false return means the work was not accepted, so the refusal is answered here. One
      // request thus gets its answer from the posted work or from this branch, not from both.
      if (!a->shell.post_to_main([a, answer] { answer(bring_console_forward(*a)); })) {
        answer(false);
      }
    });
  }

  // Kept apart from the result of shell->run and tested first, so that a failed set-up is reported
  // as such and not as a general run error.
  std::optional<std::string> setup_error;
  SetupApp setup = o.setup_app;
  auto result = shell->run(context.windows, [&]() -> shell::ShellResult<void> {
    auto r = setup(app);
    if (!r) setup_error = r.error().text;
    return r;
  });
  if (setup_error) fatal_exit("Failed to setup app: " + *setup_error);
  if (!result) fatal_exit("error while running velto application: " + result.error().text);
  // begin_application_end has done this already when the operator window was closed; the repeat
  // covers a loop that ended another way and is harmless, as the call is idempotent.
  if (owner) owner->stop_serving();
  // Comes before runtime.stop() because the stopping itself runs on the runtime. It holds up the
  // exit for at most kLanStopWait, 1500 ms.
  stop_lan_sharing(app);
  // The event loop has ended; start-up may still be working (a window closed during a first
  // run). Its result has nowhere to go, but it must end before the runtime and the shell do.
  if (app.startup_thread.joinable()) app.startup_thread.join();
  runtime.stop();
  log()->info("velto exiting");
  shell::flush_logs();
  // The code the loop was ended with: 0 when end_event_loop called exit(0).
  return *result;
}

}  // namespace velto::app
