// Start-up cost: from begin_startup to the registered application state ("app_state_ready") on
// a library that was already seeded (target: at most 100 ms), the same path's off-main-thread
// part (build_app_state) alone, and a first run that also imports the built-in Bible text.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "velto/app/core/app.hpp"
#include "velto/app/core/config.hpp"
#include "velto/app/startup/startup.hpp"
#include "velto/shell/headless_shell.hpp"
#include "velto/shell/logging.hpp"

namespace {

using namespace velto;

class TempHome {
 public:
  TempHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velto-startup-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  ~TempHome() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path data_dir() const { return root_ / "data" / app::kIdentifier; }

 private:
  std::filesystem::path root_;
};

void quiet_logs() {
  for (const char* t :
       {"velto_lib::startup", "velto_lib::bootstrap", "velto_shell::window_state"}) {
    shell::logger(t)->set_level(spdlog::level::warn);
  }
}

const app::AppContext& empty_context() {
  static const app::AppContext ctx{};
  return ctx;
}

struct Launch {
  shell::HeadlessShell shell{shell::ShellPaths::for_identifier(app::kIdentifier)};
  shell::Runtime runtime{1, 1};
  app::App app{shell, runtime, empty_context(), {}, {}, {}};
  ~Launch() { runtime.stop(); }

  // Runs start-up and pumps the main-thread queue until its result is registered.
  bool boot() {
    if (!app::begin_startup(app)) return false;
    auto boot = app::managed_boot_state(app);
    while (!boot->ready()) {
      if (boot->error()) return false;
      shell.pump_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

// begin_startup → the start-up thread → finish_startup on the main thread, on a seeded library.
void BM_StartupSeededLibrary(benchmark::State& state) {
  quiet_logs();
  TempHome home;
  {
    Launch first;  // seeds the library and imports the Bible text
    if (!first.boot()) {
      state.SkipWithError("first start-up failed");
      return;
    }
  }
  for (auto _ : state) {
    Launch l;
    auto begin = std::chrono::steady_clock::now();
    if (!l.boot()) {
      state.SkipWithError("start-up failed");
      return;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  }
}
BENCHMARK(BM_StartupSeededLibrary)->UseManualTime()->Unit(benchmark::kMillisecond);

// The start-up thread's work alone on a seeded library.
void BM_BuildAppStateSeededLibrary(benchmark::State& state) {
  quiet_logs();
  TempHome home;
  shell::Runtime runtime{1, 1};
  if (!app::build_app_state(home.data_dir(), runtime.executor())) {
    state.SkipWithError("first build failed");
    return;
  }
  for (auto _ : state) {
    auto built = app::build_app_state(home.data_dir(), runtime.executor());
    if (!built) {
      state.SkipWithError(built.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(built);
  }
  runtime.stop();
}
BENCHMARK(BM_BuildAppStateSeededLibrary)->Unit(benchmark::kMillisecond);

// A first run on an empty folder: database creation, seeding and the Bible import.
void BM_StartupFirstRunWithBibles(benchmark::State& state) {
  quiet_logs();
  for (auto _ : state) {
    state.PauseTiming();
    auto home = std::make_unique<TempHome>();
    auto l = std::make_unique<Launch>();
    state.ResumeTiming();
    if (!l->boot()) {
      state.SkipWithError("first start-up failed");
      return;
    }
    state.PauseTiming();
    l.reset();
    home.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupFirstRunWithBibles)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
