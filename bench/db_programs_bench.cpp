// Programs repository benchmarks.
//
// Target: program_slide_counts of a 40-entry program whose songs have 25
// slides each, p99 <= 2 ms (run by the live engine on every live command).
// Also measured: load_program of the same program and adding an entry.
#include <benchmark/benchmark.h>

#include "db_bench_support.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/songs.hpp"

namespace {

using namespace velto::db;
using velto::db::bench::or_die;
using velto::db::bench::Percentiles;

// Used to build the program and again to check the result of each slide count, so the program must
// have this many entries whenever that benchmark runs.
constexpr int kEntries = 40;
// Has to change together with the lyrics built in library(), which compares every entry with it.
constexpr std::size_t kSlidesPerSong = 25;

struct ProgramLibrary {
  velto::db::bench::Library lib;
  std::string program_id;
};

// Stays null until library() has finished building. main reads it to learn whether there is a
// folder to remove.
ProgramLibrary* g_library = nullptr;

ProgramLibrary& library() {
  // A local static is built once, on the first call, and shared by all benchmarks here. What one
  // benchmark leaves in the database is seen by the next.
  static ProgramLibrary p = [] {
    ProgramLibrary out;
    // A library of 2,000 ordinary songs around the program's own songs.
    out.lib = velto::db::bench::make_library("velto-programs-bench", 2000);
    // A seed other than make_library's default of 7, so the program's songs do not repeat the
    // texts of the ordinary ones.
    velto::db::bench::WordSource words(11);
    out.program_id =
        or_die(create_program(out.lib.db, out.lib.workspace_id, "Sunday Service"), "program").id;
    for (int i = 0; i < kEntries; ++i) {
      // Five groups of ten lines at two lines per slide: 25 slides.
      std::string lyrics;
      for (int g = 0; g < 5; ++g) {
        lyrics += g == 1 ? "[Chorus]\n" : "[Verse " + std::to_string(g + 1) + "]\n";
        for (int l = 0; l < 10; ++l) lyrics += words.words(words.between(4, 8)) + "\n";
        lyrics += "\n";
      }
      // These songs are not added to lib.song_ids, which keeps listing the 2,000 ordinary songs.
      auto song = or_die(create_song(out.lib.db, out.lib.workspace_id, words.title(), std::nullopt,
                                     lyrics, 2, std::nullopt),
                         "create_song");
      or_die(add_program_entry(out.lib.db, out.program_id, out.lib.workspace_id, song.id,
                               std::nullopt),
             "add");
    }
    // Confirms the workload before anything is timed: with another number of slides per song the
    // figures could not be held against the target.
    auto counts = or_die(program_slide_counts(out.lib.db, out.program_id), "counts");
    for (const std::size_t c : counts) {
      if (c != kSlidesPerSong) {
        std::fprintf(stderr, "unexpected slide count %zu\n", c);
        std::abort();
      }
    }
    return out;
  }();
  g_library = &p;
  return p;
}

void BM_ProgramSlideCounts(benchmark::State& state) {
  ProgramLibrary& p = library();
  Percentiles percentiles;
  for (auto _ : state) {
    percentiles.start();
    auto counts = program_slide_counts(p.lib.db, p.program_id);
    percentiles.stop();
    // Checked after stop(), so the test is not part of the percentiles. The size is read just when
    // there is a result.
    if (!counts || counts->size() != kEntries) state.SkipWithError("slide counts failed");
    benchmark::DoNotOptimize(counts);
  }
  percentiles.report(state);
}
BENCHMARK(BM_ProgramSlideCounts)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_LoadProgram(benchmark::State& state) {
  ProgramLibrary& p = library();
  Percentiles percentiles;
  for (auto _ : state) {
    percentiles.start();
    auto program = load_program(p.lib.db, p.program_id);
    percentiles.stop();
    if (!program) state.SkipWithError(program.error().to_string().c_str());
    benchmark::DoNotOptimize(program);
  }
  percentiles.report(state);
}
BENCHMARK(BM_LoadProgram)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_AddAndRemoveEntry(benchmark::State& state) {
  ProgramLibrary& p = library();
  Percentiles percentiles;
  std::size_t i = 0;
  for (auto _ : state) {
    // 13 shares no factor with 2,000, so the steps reach every song before one repeats, and the
    // 300 passes add 300 different songs.
    const std::string& song_id = p.lib.song_ids[(i++ * 13) % p.lib.song_ids.size()];
    percentiles.start();
    auto entry =
        add_program_entry(p.lib.db, p.program_id, p.lib.workspace_id, song_id, std::nullopt);
    percentiles.stop();
    if (!entry) {
      state.SkipWithError(entry.error().to_string().c_str());
      // Leaves the loop because the removal below needs the id of the new entry.
      break;
    }
    state.PauseTiming();
    // Takes the entry out again off the clock. The program is back at 40 entries for the next pass
    // and for BM_ProgramSlideCounts, which reports an error on any other number.
    or_die(remove_program_entry(p.lib.db, entry->id), "remove");
    state.ResumeTiming();
  }
  percentiles.report(state);
}
BENCHMARK(BM_AddAndRemoveEntry)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
  // Reads the pointer instead of calling library(), which would build 2,000 songs just to delete
  // them when no benchmark had used them.
  return velto::db::bench::run_benchmarks(
      argc, argv, [] { return g_library != nullptr ? &g_library->lib : nullptr; });
}
