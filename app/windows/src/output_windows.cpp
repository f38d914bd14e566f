/*
 * Keeps what the output windows share: replaceable service callbacks, a handler per registered
 * window and the monitor chosen for an audience label. One OutputWindows is made on first use and
 * kept in app.states; window events enter through route_output_window_event and go to the handler
 * of their window. The mutex guards the services but not the two maps, so calls that touch the
 * maps must not overlap. run_job_on_main carries work from a coroutine to the main thread and
 * reports the answer, or why none came.
 */
#include "velto/app/windows/output_windows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/asio/this_coro.hpp>

#include "velto/app/context/app.hpp"
#include "velto/app/protocol/service_views.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

auto log() { return shell::logger(kWindowsLogTarget); }

// Clamping comes before the cast because converting an out-of-range double to int is undefined.
// NaN would pass through the clamp, so it becomes 0 first. For example, 2.5 gives 3, -2.5 gives -3
// and 3e9 gives 2147483647.
int round_saturated(double v) {
  double r = std::round(v);  // halves away from zero
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  if (std::isnan(r)) return 0;
  return static_cast<int>(std::clamp(r, kMin, kMax));
}

// Answers the waiting command once; a job dropped unrun answers "dropped" from the destructor.
struct JobReply {
  explicit JobReply(shell::OneShot<std::optional<velto::Result<void, std::string>>> ch)
      : channel(std::move(ch)) {}
  JobReply(const JobReply&) = delete;
  JobReply& operator=(const JobReply&) = delete;
  ~JobReply() {
    if (!answered) channel.send(std::nullopt);
  }
  void answer(velto::Result<void, std::string> r) {
    // Set before sending, so the destructor does not add a second, empty answer.
    answered = true;
    channel.send(std::move(r));  // refused (ignored) when the command already gave up
  }
  shell::OneShot<std::optional<velto::Result<void, std::string>>> channel;
  bool answered = false;
};

}  // namespace

OutputWindowServices default_output_window_services() {
  OutputWindowServices s;
  s.emit_audience_window_event = [](App& app, bool open, const std::string& label) {
    protocol::AudienceWindowEvent e{open, label};
    if (auto r = app.shell.emit_to("operator", "windows://audience", json::to_compact(e)); !r) {
      log()->warn("emit audience window event to operator: {}", r.error());
    }
  };
  s.emit_stage_look_window_event = [](App& app, bool open) {
    protocol::StageLookWindowEvent e{open};
    if (auto r = app.shell.emit_to("operator", "windows://stage-look", json::to_compact(e)); !r) {
      log()->warn("emit stage look window event to operator: {}", r.error());
    }
  };
  // Until install_output_window_services supplies another set, asking for the initial audience
  // state fails and the live state call below does nothing.
  s.emit_initial_audience_state = [](App&, AppState&,
                                     const std::string&) -> velto::Result<void, std::string> {
    return velto::unexpected(std::string("live state is not available"));
  };
  s.emit_stage_look_live_state = [](App&, AppState&) {};
  return s;
}

// Returns a copy, so callers run the callbacks without holding mu_, and a later set_services does
// not change a set already taken.
OutputWindowServices OutputWindows::services() const {
  MutexLock lock(mu_);
  return services_;
}

void OutputWindows::set_services(OutputWindowServices services) {
  MutexLock lock(mu_);
  services_ = std::move(services);
}

void OutputWindows::set_handler(const shell::Window& window, OutputWindowHandler handler) {
  handlers_[&window] = std::move(handler);
}

bool OutputWindows::has_handler(const shell::Window& window) const {
  return handlers_.count(&window) != 0;
}

void OutputWindows::route(App& app, shell::Window& window, const shell::WindowEvent& event) {
  auto it = handlers_.find(&window);
  if (it == handlers_.end()) return;
  OutputWindowHandler handler = it->second;  // the handler may install others meanwhile
  // The entry goes before the handler runs for the last time, since a later window could reuse the
  // same address as its key. The copy above keeps the callable alive for that call.
  if (event.kind == shell::WindowEventKind::kDestroyed) handlers_.erase(it);
  handler(app, window, event);
}

// Answers whether the placement changed. For one label, monitor 2 gives true, 2 again gives false,
// and then 0 gives true.
bool OutputWindows::place_audience(const std::string& label, std::uint64_t monitor_index) {
  auto [it, added] = audience_monitors_.try_emplace(label, monitor_index);
  if (added) return true;
  if (it->second == monitor_index) return false;
  it->second = monitor_index;
  return true;
}

std::optional<std::uint64_t> OutputWindows::audience_monitor(const std::string& label) const {
  auto it = audience_monitors_.find(label);
  if (it == audience_monitors_.end()) return std::nullopt;
  return it->second;
}

void OutputWindows::forget_audience(const std::string& label) { audience_monitors_.erase(label); }

std::shared_ptr<OutputWindows> output_windows(App& app) {
  if (auto existing = app.states.get<OutputWindows>()) return existing;
  app.states.manage(std::make_shared<OutputWindows>(default_output_window_services()));
  return app.states.get<OutputWindows>();  // whichever registration won
}

void install_output_window_services(App& app, OutputWindowServices services) {
  output_windows(app)->set_services(std::move(services));
}

void route_output_window_event(App& app, shell::Window& window, const shell::WindowEvent& event) {
  output_windows(app)->route(app, window, event);
}

// The box and step are multiplied by the monitor's scale, while its origin and size are used as
// they are. With x 0, width 1920, scale 1.5, box 1000 and step 20, x is (1920 - 1500) / 2 + 30 =
// 240. A box larger than the monitor starts at the monitor's edge plus the step, and a scale of 0
// or less counts as 1.
shell::Position centred_position(const shell::MonitorInfo& monitor, double box_w, double box_h,
                                 double step) {
  const double scale = monitor.scale > 0 ? monitor.scale : 1.0;
  const double x = static_cast<double>(monitor.x) +
                   std::max(static_cast<double>(monitor.width) - box_w * scale, 0.0) * 0.5 +
                   step * scale;
  const double y = static_cast<double>(monitor.y) +
                   std::max(static_cast<double>(monitor.height) - box_h * scale, 0.0) * 0.5 +
                   step * scale;
  return {round_saturated(x), round_saturated(y)};
}

shell::Task<MainJobAnswer> run_job_on_main(App& app,
                                           std::function<velto::Result<void, std::string>()> job,
                                           std::chrono::milliseconds wait) {
  shell::OneShot<std::optional<velto::Result<void, std::string>>> channel;
  bool posted = false;
  {
    // This reference ends with the block, which leaves the posted closure as the owner. If that
    // closure is discarded unrun, JobReply is destroyed during the wait and the outcome is
    // kDropped; a reference kept here would turn it into kTimedOut.
    auto reply = std::make_shared<JobReply>(channel);
    posted = app.shell.post_to_main([reply, job = std::move(job)] { reply->answer(job()); });
  }
  if (!posted) {
    co_return MainJobAnswer{MainJobOutcome::kPostFailed,
                            velto::unexpected(std::string("the event loop has ended"))};
  }
  // The outer optional is empty when the wait ran out, the inner one when the job was dropped. A
  // time-out does not cancel the job, which may still run later, so whatever it captures must live
  // that long.
  std::optional<std::optional<velto::Result<void, std::string>>> got = co_await channel.recv(wait);
  if (!got) co_return MainJobAnswer{MainJobOutcome::kTimedOut, {}};
  if (!*got) co_return MainJobAnswer{MainJobOutcome::kDropped, {}};
  co_return MainJobAnswer{MainJobOutcome::kAnswered, std::move(**got)};
}

}  // namespace velto::app
