// Cost of the `live_command` body ("next") on a 40-entry program, from the decoded request to
// the JSON text of its answer: the live engine (slide counts, reducer, row write with its entry
// ids), the snapshot (program, two song presentations, backgrounds, style, overlays), the LAN
// state and the queued window events, then the answer's serialisation. Window delivery (the
// main-thread queue) is pumped outside the timed region. Target: p99 at most 1 ms.
//
// The whole back end runs on the headless shell with a real library database in a temporary
// home (the command test harness).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "velto/app/commands/live_commands.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/live/live_engine.hpp"
#include "velto/app/presentation/live_snapshot.hpp"
#include "velto/app/testing/harness.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/json/json.hpp"

namespace {

using namespace std::chrono_literals;
using velto::app::AppState;

constexpr int kEntries = 40;

// A song of four sections of four lines (8 slides at two lines per slide).
std::string song_lyrics(int n) {
  std::string out;
  const char* labels[] = {"[Verse 1]", "[Chorus]", "[Verse 2]", "[Bridge]"};
  for (int s = 0; s < 4; ++s) {
    out += labels[s];
    out += "\n";
    for (int l = 0; l < 4; ++l) {
      out += "Song " + std::to_string(n) + " section " + std::to_string(s) + " line " +
             std::to_string(l) + " with a few more words to sing\n";
    }
    out += "\n";
  }
  return out;
}

// A program "Bench" of kEntries songs; returns its id.
std::string make_program(const velto::db::Database& db, const std::string& workspace_id) {
  std::string program = velto::db::create_program(db, workspace_id, "Bench").value().id;
  for (int i = 0; i < kEntries; ++i) {
    std::string song = velto::db::create_song(db, workspace_id, "Song " + std::to_string(i),
                                              std::nullopt, song_lyrics(i), 2, std::nullopt)
                           .value()
                           .id;
    (void)velto::db::add_program_entry(db, program, workspace_id, song, std::nullopt).value();
  }
  return program;
}

void BM_LiveCommandNext(benchmark::State& st) {
  velto::app::testing::Harness h;
  if (!h.wait_ready(60s)) {
    st.SkipWithError(("start-up failed: " + h.boot_error()).c_str());
    return;
  }
  h.open_window("audience-1");
  auto state = h.app().states.get<AppState>();
  const velto::db::Database& db = state->db;
  const std::string program = make_program(db, state->workspace_id);
  (void)velto::db::set_current_program(db, program);
  state->set_current_program(program);
  if (!velto::app::commands::live_refresh_after_program_change(h.app(), *state)) {
    st.SkipWithError("refresh failed");
    return;
  }

  const auto next = velto::json::from_text<velto::app::protocol::LiveCommandRequest>(
                        R"({"command":{"type":"next"}})")
                        .value();
  const auto restart = velto::json::from_text<velto::app::protocol::LiveCommandRequest>(
                           R"({"command":{"type":"go_to","entry_index":0,"slide_index":0}})")
                           .value();
  std::vector<double> micros;
  std::size_t bytes = 0;
  int steps = 0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = velto::app::commands::live_command(h.app(), *state, next);
    std::string answer = velto::json::to_compact(*r);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(answer);
    bytes = answer.size();
    micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    st.PauseTiming();
    h.pump(0ms);
    if (steps % 64 == 0) h.clear_events();
    if (++steps == kEntries * 8 - 1) {  // the last slide: start the program again
      (void)velto::app::commands::live_command(h.app(), *state, restart);
      steps = 0;
    }
    st.ResumeTiming();
  }
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) {
    return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))];
  };
  st.counters["p50_us"] = at(0.50);
  st.counters["p99_us"] = at(0.99);
  st.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LiveCommandNext)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The parts of one command, for reading the total above: one read of the 40-entry program
// (which the engine and the snapshot each make) and one snapshot.
void BM_LiveCommandParts(benchmark::State& st) {
  velto::app::testing::Harness h;
  if (!h.wait_ready(60s)) {
    st.SkipWithError("start-up failed");
    return;
  }
  auto state = h.app().states.get<AppState>();
  const velto::db::Database& db = state->db;
  const std::string program = make_program(db, state->workspace_id);
  (void)velto::app::load_live_program(state->live, db, program);
  velto::core::LiveState live = state->live.state();
  live.slide_cleared = false;
  for (auto _ : st) {
    if (st.range(0) == 0) {
      benchmark::DoNotOptimize(velto::db::load_program(db, program));
    } else if (st.range(0) == 1) {
      benchmark::DoNotOptimize(velto::app::build_live_snapshot(db, program, live));
    } else {
      velto::core::LiveState copy = live;
      benchmark::DoNotOptimize(velto::app::persist_live_state(db, program, copy));
    }
  }
}
// 0: load_program, 1: build_live_snapshot, 2: persist_live_state (entry ids and the row write).
BENCHMARK(BM_LiveCommandParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
