// Cost of one live command on a 200-entry program (target: at most 1 µs per
// command), for the commands the operator uses most and for a state that
// carries a scripture run and both overrides.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "velto/core/live.hpp"

namespace {

using velto::core::LiveCommand;
using velto::core::LiveLayer;
using velto::core::LiveState;

constexpr std::size_t kEntries = 200;

// Slide counts of a realistic service: songs of 4 to 12 slides with an empty
// entry every tenth position.
std::vector<std::uint64_t> program_counts() {
  std::vector<std::uint64_t> counts(kEntries);
  for (std::size_t i = 0; i < kEntries; ++i) counts[i] = i % 10 == 9 ? 0 : 4 + i % 9;
  return counts;
}

std::vector<std::string> program_entry_ids() {
  std::vector<std::string> ids(kEntries);
  for (std::size_t i = 0; i < kEntries; ++i) {
    ids[i] = "0190d6a2-7c1e-7a3b-8f00-" + std::to_string(100000000000 + i);
  }
  return ids;
}

// Six packed slides of a chapter, as a Bible send lays them out.
std::vector<velto::core::ScriptureSlide> scripture_slides() {
  std::vector<velto::core::ScriptureSlide> slides;
  for (int i = 0; i < 6; ++i) {
    slides.push_back({"John 3:" + std::to_string(16 + 2 * i) + "-" + std::to_string(17 + 2 * i),
                      std::string(220, 'x'), "KJV"});
  }
  return slides;
}

LiveState loaded_state(const std::vector<std::uint64_t>& counts,
                       const std::vector<std::string>& ids, bool with_extras) {
  LiveState state;
  velto::core::sync_live_state_to_program(state, "0190d6a2-7c1e-7a3b-8f00-000000000001", ids,
                                          counts);
  state = velto::core::apply_live_command(state, LiveCommand::GoTo{100, 2}, counts);
  if (with_extras) {
    state.background_override = velto::core::SongBackground{};
    state.text_override = velto::core::SlideTextStyle{};
    state.scripture = velto::core::LiveScripture{scripture_slides(), 5, false, 2};
  }
  velto::core::set_live_entry_ids(state, ids);
  return state;
}

LiveCommand command_for(int which) {
  switch (which) {
    case 0: return LiveCommand::Next{};
    case 1: return LiveCommand::Prev{};
    case 2: return LiveCommand::GoTo{150, 1};
    case 3: return LiveCommand::SetNext{180, 0};
    case 4: return LiveCommand::Blackout{true};
    case 5: return LiveCommand::ClearLayer{LiveLayer::all};
    case 6: return LiveCommand::SetBackground{velto::core::SongBackground{}};
    default: return LiveCommand::ShowScripture{scripture_slides(), 0, false, 2};
  }
}

const char* const kNames[] = {"Next",     "Prev",       "GoTo",          "SetNext",
                              "Blackout", "ClearLayer", "SetBackground", "ShowScripture"};

// What the live engine does per command: the reducer on its (unchanged) state.
void BM_ApplyLiveCommand(benchmark::State& bench) {
  const auto counts = program_counts();
  const auto ids = program_entry_ids();
  const LiveState state = loaded_state(counts, ids, bench.range(1) != 0);
  const LiveCommand command = command_for(static_cast<int>(bench.range(0)));
  bench.SetLabel(std::string(kNames[bench.range(0)]) +
                 (bench.range(1) ? " +scripture+overrides" : ""));
  for (auto _ : bench) {
    LiveState next = velto::core::apply_live_command(state, command, counts);
    benchmark::DoNotOptimize(next);
  }
}
BENCHMARK(BM_ApplyLiveCommand)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}});

// Stepping through the whole program with Next, state carried from command
// to command, entry ids taken after each one as the engine does before saving.
void BM_NextThroughProgram(benchmark::State& bench) {
  const auto counts = program_counts();
  const auto ids = program_entry_ids();
  LiveState state = loaded_state(counts, ids, false);
  const LiveCommand next{LiveCommand::Next{}};
  const LiveCommand go_start{LiveCommand::GoTo{0, 0}};
  for (auto _ : bench) {
    const bool at_end =
        state.next_entry_index == state.entry_index && state.next_slide_index == state.slide_index;
    state = velto::core::apply_live_command(std::move(state), at_end ? go_start : next, counts);
    velto::core::set_live_entry_ids(state, ids);
    benchmark::DoNotOptimize(state);
  }
}
BENCHMARK(BM_NextThroughProgram);

}  // namespace

BENCHMARK_MAIN();
