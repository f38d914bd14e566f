/*
 * Brings up the whole back end in the test's own process and takes it down again. The constructor
 * points the environment at a new temporary folder, builds shell, runtime and App in that order,
 * connects the shell's handlers to the App and, by default, runs start-up on a library copied from
 * a cached template. Main-thread work runs only when the owning thread pumps, so waiting here
 * means pumping and checking a flag until a deadline. The template is seeded by a Harness that
 * asks for a fresh library, which keeps the two from calling each other endlessly.
 */
#include "velto/app/testing/harness.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "velto/app/commands/dispatcher.hpp"
#include "velto/app/context/config.hpp"
#include "velto/app/context/embedded.hpp"
#include "velto/app/secrets/user_key_store.hpp"
#include "velto/app/startup/run.hpp"
#include "velto/app/startup/startup.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/db/statement.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app::testing {
namespace {

// Built on first use and shared by the harnesses of the process. Without a configuration no
// harness can exist, so a failure ends the process with the reason instead of failing tests one by
// one.
const AppContext& harness_context() {
  static const AppContext ctx = [] {
    auto built = generate_context(embedded_assets());
    if (!built) {
      std::fprintf(stderr, "harness: the built-in configuration failed: %s\n",
                   built.error().c_str());
      std::abort();
    }
    return std::move(built).value();
  }();
  return ctx;
}

std::filesystem::path make_temp_root() {
  std::random_device rd;
  std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
  for (;;) {
    auto dir = std::filesystem::temp_directory_path() / ("velto-harness-" + std::to_string(gen()));
    std::error_code ec;
    // True only for the caller that created the folder, so two processes cannot end up with the
    // same one. If the name is already taken the result is false without an error, and the loop
    // draws another number; a real error would repeat, so it aborts.
    if (std::filesystem::create_directory(dir, ec)) return dir;
    if (ec) {
      std::fprintf(stderr, "harness: cannot create a temporary folder: %s\n", ec.message().c_str());
      std::abort();
    }
  }
}

// The payload inside an event envelope {"event":…,"id":…,"payload":…}. The event name is a
// JSON string in which a quote is always escaped, so the first `,"payload":` is the member's.
std::string payload_of(const std::string& envelope) {
  constexpr std::string_view kMarker = ",\"payload\":";
  std::size_t at = envelope.find(kMarker);
  if (at == std::string::npos || envelope.empty() || envelope.back() != '}') return "null";
  std::size_t begin = at + kMarker.size();
  // Takes what lies between the marker and the envelope's closing brace, so the payload has to be
  // the last member. For {"event":"x","id":0,"payload":null}, 35 characters long, begin is 30 and
  // the length 35 - 1 - 30 = 4, which gives null.
  return envelope.substr(begin, envelope.size() - 1 - begin);
}

// A library as a first run leaves it (workspace, sample song and program, the built-in Bible
// translations), seeded by a harness of its own and written out whole with VACUUM INTO. CTest
// runs every test in a process of its own, so the copy is kept in the build tree's harness cache
// under a name that changes with the test executable, and shared by every process of that build.
// Empty when it cannot be made: harnesses then seed for real.
std::filesystem::path harness_cache_dir() {
  // A variable that is set but empty counts as unset. The environment comes before the folder
  // chosen at build time, and the system's temporary folder is the last resort.
  if (const char* dir = std::getenv("VELTO_HARNESS_CACHE"); dir && *dir) return dir;
#ifdef VELTO_HARNESS_CACHE_DIR
  return VELTO_HARNESS_CACHE_DIR;
#else
  return std::filesystem::temp_directory_path() / "velto-harness-cache";
#endif
}

// Names the template after the running executable: a rebuild that changes its size or modification
// time gives another name, so a library seeded by older code is not picked up.
std::string executable_stamp() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over path, size and modification time
  auto mix = [&h](std::string_view bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  };
  mix(exe.string());
  mix(std::to_string(std::filesystem::file_size(exe, ec)));
  mix(std::to_string(std::filesystem::last_write_time(exe, ec).time_since_epoch().count()));
  // Sixteen hex digits and the terminator. The zero-padded width also keeps all template names
  // equally long, which the clean-up in make_library_template relies on.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

std::optional<std::filesystem::path> make_library_template() {
  const std::filesystem::path dir = harness_cache_dir();
  const std::filesystem::path out = dir / ("library-" + executable_stamp() + ".db");
  std::error_code ec;
  // Finding the name is enough: a template appears under it only by the rename below, so it is
  // never half written.
  if (std::filesystem::exists(out, ec)) return out;
  std::filesystem::create_directories(dir, ec);
  HarnessOptions o;
  // Without this the seeder's constructor would call seeded_library_template while its static is
  // still being initialised by this very call.
  o.fresh_library = true;
  Harness seeder(o);
  if (!seeder.wait_ready(std::chrono::seconds(120))) {
    std::fprintf(stderr, "harness: seeding the template library failed: %s\n",
                 seeder.boot_error().c_str());
    return std::nullopt;
  }
  // Written under a name of its own, then renamed: processes that race here each publish a
  // whole file.
  const std::filesystem::path tmp =
      dir / (out.filename().string() + "." + std::to_string(::getpid()));
  {
    auto state = seeder.app().states.get<AppState>();
    // Held while the copy is written. The scope ends before the clean-up, which releases the lock
    // and this reference to the state.
    auto guard = db::lock_connection(state->db);
    // VACUUM INTO writes one complete database file, so pages that are still in a write-ahead log
    // are included, which copying velto.db alone would not ensure. SQLite refuses a target that
    // already has content, hence the name with the process id.
    if (auto r = db::execute(guard.connection(), "VACUUM INTO ?1", tmp.string()); !r) {
      std::fprintf(stderr, "harness: writing the template library failed: %s\n",
                   db::db_error_display(r.error()).c_str());
      std::filesystem::remove(tmp, ec);
      return std::nullopt;
    }
  }
  // Copies made for executables that have since been rebuilt are of no further use.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    // The length test spares the files that other processes are still writing: a template name has
    // 8 + 16 + 3 = 27 characters, while a temporary one adds a dot and the process id.
    if (name.rfind("library-", 0) == 0 && name.size() == out.filename().string().size() &&
        entry.path() != out) {
      std::error_code ignored;
      std::filesystem::remove(entry.path(), ignored);
    }
  }
  // Source and target are in the same folder, so the rename replaces the name in one step, and a
  // process that got there first is merely overwritten by an equivalent library.
  std::filesystem::rename(tmp, out, ec);
  if (ec) {
    std::fprintf(stderr, "harness: publishing the template library failed: %s\n",
                 ec.message().c_str());
    std::filesystem::remove(tmp, ec);
    return std::nullopt;
  }
  return out;
}

// Runs the work at most once per process and remembers a failure as well: later harnesses then
// seed their own library instead of trying again.
const std::optional<std::filesystem::path>& seeded_library_template() {
  static const std::optional<std::filesystem::path> path = make_library_template();
  return path;
}

// Where a harness without a connector of its own gets its clients: none of them leaves the
// process; every request fails as a connection failure would.
class OfflineConnector final : public net::HttpConnector {
  class Client final : public net::HttpClient {
   public:
    // The request is taken by value, so it lives in the coroutine's frame for as long as the task
    // does.
    shell::Task<net::HttpResult> send(net::HttpRequest request) override {
      co_return send_blocking(request);
    }
    net::HttpResult send_blocking(const net::HttpRequest&) override {
      return velto::unexpected(
          net::HttpError{net::HttpErrorKind::kConnect, std::nullopt, "offline: test harness"});
    }
  };

 public:
  // Making a client succeeds; the failure comes with the request, so the callers' handling of a
  // failed connection is what gets exercised.
  velto::Result<std::unique_ptr<net::HttpClient>, net::HttpError> make_client(
      const net::ClientOptions&) const override {
    return std::unique_ptr<net::HttpClient>(std::make_unique<Client>());
  }
};

// An empty optional means that the variable was not set, which differs from set to an empty
// string: restoring then removes it.
struct SavedEnv {
  std::string name;
  std::optional<std::string> value;
};

}  // namespace

struct Harness::Impl {
  HarnessOptions options;
  std::filesystem::path root;
  std::vector<SavedEnv> saved_env;
  std::unique_ptr<shell::HeadlessShell> shell;
  std::unique_ptr<shell::Runtime> runtime;
  std::unique_ptr<App> app;
  // Makes start() work only once and tells the destructor whether there is a start-up thread to
  // wait for.
  bool started = false;

  void set_env(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before setenv runs, since that may invalidate the pointer getenv
    // returned.
    saved_env.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    setenv(name.c_str(), value.c_str(), 1);
  }
  void restore_env() {
    // Goes backwards because a name can be set twice. If the options override HOME, the first
    // record holds the user's value and the second the temporary one; in reverse the user's value
    // is written last.
    for (auto it = saved_env.rbegin(); it != saved_env.rend(); ++it) {
      if (it->value) {
        setenv(it->name.c_str(), it->value->c_str(), 1);
      } else {
        unsetenv(it->name.c_str());
      }
    }
    saved_env.clear();
  }

  // True once start-up has handed its outcome back (ready or failed).
  bool startup_finished() const {
    auto boot = app->states.get<BootState>();
    // Without a boot state nothing is known about start-up, so it counts as unfinished.
    if (!boot) return false;
    return boot->ready() || boot->error().has_value();
  }

  // Pumps until the outcome is marked as answered. The outcome is shared with the reply, so an
  // answer that arrives after the timeout still writes to a live object, although nobody reads it
  // any more.
  Reply await(const std::shared_ptr<shell::HeadlessShell::Outcome>& outcome) {
    auto deadline = std::chrono::steady_clock::now() + options.reply_timeout;
    shell->pump();
    while (!outcome->answered) {
      auto now = std::chrono::steady_clock::now();
      if (now >= deadline) {
        return Reply{false,
                     json::to_compact("harness: no reply within " +
                                      std::to_string(options.reply_timeout.count()) + " ms")};
      }
      // Waits in slices of at most 20 ms, and less near the end: with 7 ms left it waits 7, so the
      // timeout is not overrun by a whole slice.
      shell->pump_for(std::min<std::chrono::milliseconds>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
          std::chrono::milliseconds(20)));
    }
    // Events an asynchronous body queued just before its reply are delivered too.
    shell->pump();
    return Reply{outcome->ok, outcome->json};
  }
};

Harness::Harness() : Harness(HarnessOptions{}) {}

Harness::Harness(HarnessOptions options) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.options = std::move(options);
  // Before this harness changes the environment: the template's seeder has one of its own.
  if (!d.options.fresh_library) (void)seeded_library_template();
  d.root = make_temp_root();
  // These have to be set before the shell is made, because its paths are worked out from the
  // environment at that moment.
  d.set_env("HOME", d.root.string());
  d.set_env("XDG_DATA_HOME", (d.root / "data").string());
  d.set_env("XDG_CONFIG_HOME", (d.root / "config").string());
  // Comes after the harness's own variables, so a test can override even those.
  for (const auto& [name, value] : d.options.env) d.set_env(name, value);

  const AppContext& context = harness_context();
  d.shell = std::make_unique<shell::HeadlessShell>(shell::ShellPaths::for_identifier(kIdentifier));
  if (!d.options.monitors.empty()) d.shell->set_monitors(d.options.monitors);
  d.runtime = std::make_unique<shell::Runtime>(2, 2);
  // The connector factory is given the runtime, so the runtime has to exist by now.
  d.app.reset(
      new App{*d.shell,
              *d.runtime,
              context,
              {},
              {},
              {},
              d.options.http ? d.options.http(*d.runtime) : std::make_shared<OfflineConnector>(),
              // A key file in the temporary home: no harness touches the user's keyring.
              std::shared_ptr<secrets::UserKeyStore>(
                  secrets::make_key_file_store(d.root / "secrets" / "session.key"))});
  d.app->plugin_settings = {context.product_name, context.version, context.identifier,
                            context.opener_allow_list};
  d.shell->set_page_origin(kPageOrigin);
  d.shell->window_state().set_label_filter(window_state_label_filter);
  // The handlers below keep this plain pointer. It stays valid for them because the destructor
  // stops the runtime and empties the queue before it frees the App.
  App* app = d.app.get();
  d.shell->register_uri_scheme("velto-media", [app](const shell::SchemeRequest& r) {
    return media_scheme_responder(*app, r);
  });
  d.shell->register_uri_scheme(
      "velto", [app](const shell::SchemeRequest& r) { return page_scheme_responder(*app, r); });
  d.shell->set_ipc_handler([app](shell::Call call) {
    handle_page_call(*app, InvokeHandler(&invoke_handler), std::move(call));
  });
  d.shell->set_window_event_handler(
      [app](shell::Window& w, const shell::WindowEvent& e) { on_window_event(*app, w, e); });
  // The windows come after the handlers, so that events from their creation already reach
  // on_window_event.
  for (const shell::WindowConfig& w : context.windows) (void)d.shell->create_window(w);

  if (d.options.start) {
    start();
  } else {
    // Gives boot_status something to report, namely pending, until the test calls start().
    d.app->states.manage(std::make_shared<BootState>());
  }
}

Harness::~Harness() {
  Impl& d = *impl_;
  if (d.started) {
    // The start-up thread holds the App until it has handed its outcome to the main thread.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The outcome travels through the main-thread queue, so merely sleeping here would never see
    // it arrive.
    while (!d.startup_finished() && std::chrono::steady_clock::now() < deadline) {
      d.shell->pump_for(std::chrono::milliseconds(20));
    }
    if (!d.startup_finished()) {
      // Still running: keep everything it may touch alive rather than free it under it.
      d.restore_env();
      (void)impl_.release();
      return;
    }
    // Let the thread return from its post to the main queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The order matters. Stopping the runtime ends the source of new work, the pump runs what is
  // already queued while the App exists, and then App and runtime go. The second pump runs
  // anything queued while they were being destroyed, before the shell that owns the queue is
  // freed. The folder is removed last, when nothing uses the library any more.
  d.runtime->stop();
  d.shell->pump();
  d.app.reset();
  d.runtime.reset();
  d.shell->pump();
  d.shell.reset();
  d.restore_env();
  std::error_code ec;
  std::filesystem::remove_all(d.root, ec);
}

void Harness::start() {
  Impl& d = *impl_;
  // A second call does nothing, whether the first came from the constructor or from the test.
  if (d.started) return;
  d.started = true;
  const std::filesystem::path library = data_dir() / "velto.db";
  std::error_code ec;
  // A library that the test has put in place is kept. If the template could not be made, nothing
  // is copied and start-up seeds a library itself.
  if (!d.options.fresh_library && seeded_library_template() &&
      !std::filesystem::exists(library, ec)) {
    std::filesystem::create_directories(library.parent_path(), ec);
    std::filesystem::copy_file(*seeded_library_template(), library, ec);
    if (ec)
      std::fprintf(stderr, "harness: copying the template library: %s\n", ec.message().c_str());
  }
  // The connection lives only in this block, so the settings are stored and the connection is gone
  // before start-up opens the library.
  if (!d.options.settings.empty()) {
    std::filesystem::create_directories(library.parent_path(), ec);
    auto db = db::open_library_database(library);
    for (const auto& [key, text] : d.options.settings) {
      auto value = json::parse_value(text);
      // The checks run from left to right, so neither the database nor the value is used when it
      // is missing. A failure is reported and the other settings are still tried.
      if (!db || !value || !db::set_setting(*db, key, *value)) {
        std::fprintf(stderr, "harness: writing the setting %s failed\n", key.c_str());
      }
    }
  }
  auto r = setup_app(*d.app);
  // When set-up fails, a pending boot state is registered so that lookups still find one.
  if (!r) d.app->states.manage(std::make_shared<BootState>());
}

bool Harness::wait_ready(std::chrono::milliseconds timeout) {
  Impl& d = *impl_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    d.shell->pump();
    // Checked before the outcome: success shows as a registered state. A start-up that finished
    // without one has failed, so the wait ends there instead of running to the timeout.
    if (d.app->states.get<AppState>()) return true;
    if (d.startup_finished()) return false;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    d.shell->pump_for(std::min<std::chrono::milliseconds>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
        std::chrono::milliseconds(20)));
  }
}

std::string Harness::boot_error() const {
  auto boot = impl_->app->states.get<BootState>();
  if (!boot) return "";
  return boot->error().value_or("");
}

Reply Harness::invoke(std::string_view window_label, std::string_view command,
                      std::string_view args_json) {
  // Goes in through the shell, and so through the page-call handler set in the constructor, which
  // is where the permission check applies.
  auto outcome = impl_->shell->call(std::string(window_label), std::string(command),
                                    std::string(args_json), /*own_origin=*/true);
  return impl_->await(outcome);
}

Reply Harness::invoke_direct(std::string_view window_label, std::string_view command,
                             std::string_view args_json) {
  Impl& d = *impl_;
  auto outcome = std::make_shared<shell::HeadlessShell::Outcome>();
  shell::HeadlessShell* sh = d.shell.get();
  shell::Call call;
  call.window_label = std::string(window_label);
  call.command = std::string(command);
  call.args_json = std::string(args_json);
  call.own_origin = true;
  // Captures the shell and the outcome rather than anything local, because an asynchronous command
  // may answer after this call has timed out and returned.
  call.reply = shell::Reply(call.command, [sh, outcome](bool ok, std::string json) {
    auto set = [outcome, ok, json = std::move(json)] {
      outcome->answered = true;
      outcome->ok = ok;
      outcome->json = json;
    };
    // The outcome is written only on the main thread, directly or through the queue, so await can
    // read it without a lock.
    if (sh->on_main_thread()) {
      set();
    } else {
      sh->post_to_main(set);
    }
  });
  // False means that no command has this name. Nothing has answered the call then, so it is
  // rejected here instead of leaving await to time out.
  if (!invoke_handler(*d.app, call)) {
    call.reply.reject(json::to_compact(command_not_found(call.command)));
  }
  return d.await(outcome);
}

void Harness::pump(std::chrono::milliseconds for_at_most) {
  auto deadline = std::chrono::steady_clock::now() + for_at_most;
  while (std::chrono::steady_clock::now() < deadline) {
    // A slice of 5 ms in which nothing ran counts as quiet and ends the pumping early, so the full
    // time is used only while work keeps arriving.
    if (impl_->shell->pump_for(std::chrono::milliseconds(5)) == 0) break;
  }
}

std::vector<Event> Harness::events() const {
  std::vector<Event> out;
  for (const auto& e : impl_->shell->emits)
    out.push_back({e.label, e.event, payload_of(e.envelope)});
  return out;
}

void Harness::clear_events() { impl_->shell->emits.clear(); }

shell::HeadlessWindow* Harness::open_window(const std::string& label) {
  shell::WindowConfig c;
  c.label = label;
  c.visible = true;
  auto w = impl_->shell->create_window(c);
  // Gives nullptr when the shell refuses the window. The cast holds because this shell is
  // headless.
  return w ? static_cast<shell::HeadlessWindow*>(*w) : nullptr;
}

// Asked of the shell rather than put together from the root, so it is the folder the back end
// itself uses.
std::filesystem::path Harness::data_dir() const { return impl_->shell->paths().app_data_dir; }
std::filesystem::path Harness::home() const { return impl_->root; }
App& Harness::app() { return *impl_->app; }
shell::HeadlessShell& Harness::shell() { return *impl_->shell; }

}  // namespace velto::app::testing
