#include "velto/app/commands/lan_commands.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "velto/app/context/config.hpp"
#include "velto/app/context/embedded.hpp"
#include "velto/app/live/live_engine.hpp"
#include "velto/app/windows/live_fanout.hpp"
#include "velto/lan/binding.hpp"
#include "velto/lan/pin_gate.hpp"
#include "velto/lan/server.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app::commands {
namespace {

auto log() { return shell::logger("velto_lib::commands::lan"); }

// One follower of the application state's LAN channel, for one server.
class LanStateFeed final : public lan::StateFeed {
 public:
  explicit LanStateFeed(shell::Watch<LanRemoteState>::Receiver receiver)
      : receiver_(std::move(receiver)) {}
  LanRemoteState current() const override { return receiver_.borrow(); }
  boost::asio::awaitable<std::optional<LanRemoteState>> changed() override {
    co_return co_await receiver_.changed();
  }

 private:
  shell::Watch<LanRemoteState>::Receiver receiver_;
};

// One of the LAN pages from the embedded web UI ("/lan/remote.html", "/lan/audience.html"), as
// stored (Brotli) and as text.
struct EmbeddedPage {
  std::string text;
  std::string brotli;
};

std::optional<EmbeddedPage> embedded_lan_page(const App& app, std::string_view key) {
  if (app.context.assets == nullptr) return std::nullopt;
  const EmbeddedFile* file = find_asset(*app.context.assets, key);
  if (file == nullptr) return std::nullopt;
  std::optional<std::string> text = decompress_asset(*file);
  if (!text) return std::nullopt;
  return EmbeddedPage{std::move(*text),
                      std::string(reinterpret_cast<const char*>(file->data), file->size)};
}

// Stands in for a page the embedded web UI does not hold.
std::string missing_lan_page(std::string_view title) {
  std::string page = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
  page += title;
  page += "</title></head><body><p>This page is not part of this build.</p></body></html>";
  return page;
}

// The session PIN and the two link keys of one server start.
velto::Result<lan::PinGateKeys, std::string> draw_server_keys() {
  auto pin = lan::generate_session_pin();
  if (!pin) return velto::unexpected(pin.error());
  auto remote_key = lan::generate_link_key();
  if (!remote_key) return velto::unexpected(remote_key.error());
  auto audience_key = lan::generate_link_key();
  if (!audience_key) return velto::unexpected(audience_key.error());
  return lan::PinGateKeys{std::move(*pin), std::move(*remote_key), std::move(*audience_key)};
}

// The server's sockets are open files of this process, beside the application's own (the
// library, media, the web views' channels): the soft limit is raised as far as the hard one
// allows, and the server keeps to what that leaves, so that a device holding connections can
// neither keep phones out by exhausting the limit nor take the files the application needs.
lan::LanServerLimits lan_limits() {
  constexpr rlim_t kApplicationFiles = 512;
  lan::LanServerLimits limits;
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return limits;
  const rlim_t wanted = limits.max_connections + kApplicationFiles;
  if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
    rlimit raised = files;
    raised.rlim_cur = files.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, files.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
  }
  if (files.rlim_cur == RLIM_INFINITY) return limits;
  const rlim_t left = files.rlim_cur > 2 * kApplicationFiles ? files.rlim_cur - kApplicationFiles
                                                             : files.rlim_cur / 2;
  return lan::fit_to_descriptors(limits, static_cast<std::size_t>(left));
}

}  // namespace

lan::LanPages lan_pages(const App& app) {
  std::optional<EmbeddedPage> remote = embedded_lan_page(app, "/lan/remote.html");
  std::optional<EmbeddedPage> audience = embedded_lan_page(app, "/lan/audience.html");
  if (!remote || !audience) log()->warn("lan_pages_missing");
  lan::LanPages pages;
  pages.remote = remote ? std::move(remote->text) : missing_lan_page("Velto Remote");
  pages.audience = audience ? std::move(audience->text) : missing_lan_page("Velto Audience");
  if (remote) pages.remote_brotli = std::move(remote->brotli);
  if (audience) pages.audience_brotli = std::move(audience->brotli);
  return pages;
}

shell::Task<velto::Result<protocol::LanStatusView, std::string>> lan_start(App& app,
                                                                           AppState& state) {
  co_await stop_lan_server(state);

  // The new server's follower first, then the current state on the channel: the server starts
  // with the live state, not with the empty one.
  auto feed = std::make_unique<LanStateFeed>(state.lan_state.subscribe());
  (void)current_live_snapshot(state.live, state.db, [&state](const protocol::LiveSnapshotView& s) {
    publish_lan_remote_state(state, s);
  });

  auto commands = std::make_shared<lan::CommandQueue>(app.runtime.executor());
  std::filesystem::path media_root = state.media_root();
  db::Database db = state.db;
  lan::MediaResolver media = [media_root, db](std::string_view path) {
    return resolve_lan_media(media_root, db, path, media_store_file);
  };

  auto bound = lan::bind_private_interfaces(lan::kLanPort, *shell::logger("velto_lan::binding"));
  if (!bound) co_return velto::unexpected("io: " + bound.error().text);
  auto keys = draw_server_keys();
  if (!keys) co_return velto::unexpected("io: " + keys.error());

  auto handle = std::make_unique<LanServerHandle>();
  protocol::LanStatusView status{true, {}, keys->pin, keys->remote_key, keys->audience_key};
  for (const lan::BoundListener& listener : *bound) {
    std::string address = listener.address.to_string();
    std::string url = "http://" + address + ":" + std::to_string(lan::kLanPort);
    status.listenUrls.push_back(url);
    handle->listen.push_back(LanListenEntry{std::move(address), std::move(url), lan::kLanPort});
  }
  handle->pin = keys->pin;

  lan::LanServerOptions options;
  options.pin = keys->pin;
  options.remote_key = keys->remote_key;
  options.audience_key = keys->audience_key;
  options.feed = std::move(feed);
  options.commands = commands;
  options.media = std::move(media);
  options.pages = lan_pages(app);
  options.limits = lan_limits();
  options.log = shell::logger("velto_lan::server");
  handle->server =
      lan::LanServer::start(app.runtime.executor(), std::move(*bound), std::move(options));

  // A handle found here belongs to a start that completed meanwhile: dropping it shuts that
  // server down without waiting.
  std::unique_ptr<LanServerHandle> displaced = state.lan_server.put(std::move(handle));
  displaced.reset();

  app.runtime.spawn(run_remote_command_pump(app, std::move(commands)));
  log()->info("lan_ready");
  co_return status;
}

shell::Task<void> lan_stop(AppState& state) { co_await stop_lan_server(state); }

shell::Task<void> stop_lan_server(AppState& state) {
  std::unique_ptr<LanServerHandle> handle = state.lan_server.take();
  if (!handle) co_return;
  co_await handle->server->stop();
}

core::LiveCommand live_command_for_remote(lan::LanCommand command, AppState& state) {
  switch (command) {
    case lan::LanCommand::Next: return core::LiveCommand::Next{};
    case lan::LanCommand::Prev: return core::LiveCommand::Prev{};
    case lan::LanCommand::Blackout: break;
  }
  auto snapshot = current_live_snapshot(state.live, state.db);
  return core::LiveCommand::Blackout{snapshot ? !snapshot->state.blackout : true};
}

shell::Task<void> run_remote_command_pump(App& app, std::shared_ptr<lan::CommandQueue> commands) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last_sent{};
  // Applies one command; true when the engine took it. A command the engine refuses (no program
  // loaded) is dropped without a word.
  auto apply = [&app](lan::LanCommand command, const SnapshotPublisher& publish) {
    std::shared_ptr<AppState> state = app.states.get<AppState>();
    if (!state) return false;
    return run_live_command(state->live, state->db, live_command_for_remote(command, *state),
                            publish)
        .has_value();
  };
  while (std::optional<lan::LanCommand> command = co_await commands->recv()) {
    const Clock::time_point now = Clock::now();
    if (now - last_sent >= kRemoteStateFrame) {
      if (apply(*command, live_state_publisher(app))) last_sent = now;
      continue;
    }
    // A state went out within this frame: apply what arrives until the frame ends, then send
    // the newest state once (read under the engine's lock, so it cannot overtake a newer one
    // that a console command sent meanwhile).
    bool changed = apply(*command, {});
    co_await shell::sleep_for(last_sent + kRemoteStateFrame - now);
    while (std::optional<lan::LanCommand> more = commands->try_recv()) {
      changed = apply(*more, {}) || changed;
    }
    if (!changed) continue;
    if (std::shared_ptr<AppState> state = app.states.get<AppState>()) {
      (void)current_live_snapshot(state->live, state->db, live_state_publisher(app));
      last_sent = Clock::now();
    }
  }
}

}  // namespace velto::app::commands
