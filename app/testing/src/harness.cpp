#include "velto/app/testing/harness.hpp"

#include <cstdlib>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "velto/app/core/config.hpp"
#include "velto/app/commands/dispatcher.hpp"
#include "velto/app/core/embedded.hpp"
#include "velto/app/startup/run.hpp"
#include "velto/app/startup/startup.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app::testing {
namespace {

const AppContext& harness_context() {
  static const AppContext ctx = [] {
    auto built = generate_context(embedded_assets());
    if (!built) {
      std::fprintf(stderr, "harness: the built-in configuration failed: %s\n", built.error().c_str());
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
  return envelope.substr(begin, envelope.size() - 1 - begin);
}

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
  bool started = false;

  void set_env(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_env.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    setenv(name.c_str(), value.c_str(), 1);
  }
  void restore_env() {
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
    if (!boot) return false;
    if (boot->ready.load()) return true;
    std::lock_guard lock(boot->error_mu);
    return boot->error.has_value();
  }

  Reply await(const std::shared_ptr<shell::HeadlessShell::Outcome>& outcome) {
    auto deadline = std::chrono::steady_clock::now() + options.reply_timeout;
    shell->pump();
    while (!outcome->answered) {
      auto now = std::chrono::steady_clock::now();
      if (now >= deadline) {
        return Reply{false, json::to_compact("harness: no reply within " +
                                             std::to_string(options.reply_timeout.count()) + " ms")};
      }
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
  d.root = make_temp_root();
  d.set_env("HOME", d.root.string());
  d.set_env("XDG_DATA_HOME", (d.root / "data").string());
  d.set_env("XDG_CONFIG_HOME", (d.root / "config").string());
  for (const auto& [name, value] : d.options.env) d.set_env(name, value);

  const AppContext& context = harness_context();
  d.shell = std::make_unique<shell::HeadlessShell>(shell::ShellPaths::for_identifier(kIdentifier));
  if (!d.options.monitors.empty()) d.shell->set_monitors(d.options.monitors);
  d.runtime = std::make_unique<shell::Runtime>(2, 2);
  d.app.reset(new App{*d.shell, *d.runtime, context, {}, {}, {}});
  d.app->plugin_settings = {context.product_name, context.version, context.identifier,
                            context.opener_allow_list};
  d.shell->set_page_origin(kPageOrigin);
  d.shell->window_state().set_label_filter(window_state_label_filter);
  App* app = d.app.get();
  d.shell->set_ipc_handler(
      [app](shell::Call call) { handle_page_call(*app, InvokeHandler(&invoke_handler), std::move(call)); });
  d.shell->set_window_event_handler(
      [app](shell::Window& w, const shell::WindowEvent& e) { on_window_event(*app, w, e); });
  for (const shell::WindowConfig& w : context.windows) (void)d.shell->create_window(w);

  if (d.options.start) {
    start();
  } else {
    d.app->states.manage(std::make_shared<BootState>());
  }
}

Harness::~Harness() {
  Impl& d = *impl_;
  if (d.started) {
    // The start-up thread holds the App until it has handed its outcome to the main thread.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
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
  if (d.started) return;
  d.started = true;
  auto r = setup_app(*d.app);
  if (!r) d.app->states.manage(std::make_shared<BootState>());
}

bool Harness::wait_ready(std::chrono::milliseconds timeout) {
  Impl& d = *impl_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    d.shell->pump();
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
  std::lock_guard lock(boot->error_mu);
  return boot->error.value_or("");
}

Reply Harness::invoke(std::string_view window_label, std::string_view command,
                      std::string_view args_json) {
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
  call.reply = shell::Reply(call.command, [sh, outcome](bool ok, std::string json) {
    auto set = [outcome, ok, json = std::move(json)] {
      outcome->answered = true;
      outcome->ok = ok;
      outcome->json = json;
    };
    if (sh->on_main_thread()) {
      set();
    } else {
      sh->post_to_main(set);
    }
  });
  if (!invoke_handler(*d.app, call)) {
    call.reply.reject(json::to_compact(command_not_found(call.command)));
  }
  return d.await(outcome);
}

void Harness::pump(std::chrono::milliseconds for_at_most) {
  auto deadline = std::chrono::steady_clock::now() + for_at_most;
  while (std::chrono::steady_clock::now() < deadline) {
    if (impl_->shell->pump_for(std::chrono::milliseconds(5)) == 0) break;
  }
}

std::vector<Event> Harness::events() const {
  std::vector<Event> out;
  for (const auto& e : impl_->shell->emits) out.push_back({e.label, e.event, payload_of(e.envelope)});
  return out;
}

void Harness::clear_events() { impl_->shell->emits.clear(); }

shell::HeadlessWindow* Harness::open_window(const std::string& label) {
  shell::WindowConfig c;
  c.label = label;
  c.visible = true;
  auto w = impl_->shell->create_window(c);
  return w ? static_cast<shell::HeadlessWindow*>(*w) : nullptr;
}

std::filesystem::path Harness::data_dir() const { return impl_->shell->paths().app_data_dir; }
std::filesystem::path Harness::home() const { return impl_->root; }
App& Harness::app() { return *impl_->app; }
shell::HeadlessShell& Harness::shell() { return *impl_->shell; }

}  // namespace velto::app::testing
