// Start-up cost: from begin_startup to the registered application state ("app_state_ready") on
// the library a first run seeds and on a large one (10,000 songs, 200 programs, the current one
// of 40 entries; target p99 at most 100 ms there), the same path's off-main-thread part
// (build_app_state) alone, and a first run that also imports the built-in Bible text. The
// start-up benchmarks report p50_ms and p99_ms by the wall clock.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "db_bench_support.hpp"
#include "velto/app/context/app.hpp"
#include "velto/app/context/config.hpp"
#include "velto/app/startup/startup.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/repo/workspace.hpp"
#include "velto/shell/headless_shell.hpp"
#include "velto/shell/logging.hpp"

namespace {

using namespace velto;
using db::bench::or_die;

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

// Adds 10,000 songs and 200 programs to the seeded library in `data_dir`; the current program
// gets 40 entries.
void grow_library(const std::filesystem::path& data_dir) {
  db::Database db = or_die(db::open_library_database(data_dir / "velto.db"), "open");
  const std::string ws = or_die(db::ensure_workspace(db), "workspace").id;
  db::bench::WordSource words(11);
  std::vector<std::string> songs;
  for (int i = 0; i < 10000; ++i) {
    songs.push_back(or_die(db::create_song(db, ws, words.title(), words.words(2),
                                           db::bench::make_lyrics(words, 5, 4, 6), 2, std::nullopt),
                           "create_song")
                        .id);
  }
  for (int p = 0; p < 200; ++p) {
    const bool current = p == 199;
    const std::string title = "Service " + std::to_string(p);
    const std::string id =
        current ? or_die(db::create_program_and_make_current(db, ws, title), "program").id
                : or_die(db::create_program(db, ws, title), "program").id;
    const int entries = current ? 40 : 5 + p % 20;
    for (int e = 0; e < entries; ++e) {
      (void)or_die(
          db::add_program_entry(db, id, ws, songs[(p * 37 + e * 101) % songs.size()], std::nullopt),
          "entry");
    }
  }
}

// Start-ups on the library already in `home`, each timed from begin_startup to ready.
void time_startups(benchmark::State& state) {
  db::bench::Percentiles times;
  for (auto _ : state) {
    Launch l;
    times.start();
    const auto begin = std::chrono::steady_clock::now();
    const bool ok = l.boot();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    times.stop();
    if (!ok) {
      state.SkipWithError("start-up failed");
      return;
    }
  }
  times.report(state);
}

// begin_startup → the start-up thread → finish_startup on the main thread, on the library a
// first run seeds.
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
  time_startups(state);
}
BENCHMARK(BM_StartupSeededLibrary)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// The same on a library of 10,000 songs and 200 programs.
void BM_StartupLargeLibrary(benchmark::State& state) {
  quiet_logs();
  TempHome home;
  {
    Launch first;
    if (!first.boot()) {
      state.SkipWithError("first start-up failed");
      return;
    }
  }
  grow_library(home.data_dir());
  time_startups(state);
}
BENCHMARK(BM_StartupLargeLibrary)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// The start-up thread's work alone on a seeded library.
void BM_BuildAppStateSeededLibrary(benchmark::State& state) {
  quiet_logs();
  TempHome home;
  if (!app::build_app_state(home.data_dir())) {
    state.SkipWithError("first build failed");
    return;
  }
  for (auto _ : state) {
    auto built = app::build_app_state(home.data_dir());
    if (!built) {
      state.SkipWithError(built.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(built);
  }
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
