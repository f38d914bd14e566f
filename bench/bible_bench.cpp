// Bible repository benchmarks.
//
// Targets: the first seed of the built-in KJV into an empty library (31,102
// verses, decompression, JSON reading, both inserts per verse, FTS5 indexing)
// within 1.5 s; a later seed, which only counts the stored verses, within
// 10 ms; a search within a few milliseconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "velto/db/bundled_bibles.hpp"
#include "velto/db/database.hpp"
#include "velto/db/repo/bible.hpp"

namespace {

namespace fs = std::filesystem;
using velto::db::Database;

// Two random numbers in the name keep runs from sharing a folder, so a library left behind by an
// interrupted run is not picked up as if it were new.
fs::path fresh_dir() {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() /
                 ("velto-bible-bench-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(dir);
  return dir;
}

// Aborts when the library can't be opened, since there would be nothing to measure.
Database open_or_die(const fs::path& dir) {
  auto db = velto::db::open_library_database(dir / "velto.db");
  if (!db) {
    std::fprintf(stderr, "open failed: %s\n", db.error().to_string().c_str());
    std::abort();
  }
  return *db;
}

void BM_FirstSeedOfKjv(benchmark::State& state) {
  for (auto _ : state) {
    // Folder creation and opening stay off the clock, so the time is that of the seeding call.
    // Every pass needs its own empty library, because a second seed of the same one would take the
    // short way measured below.
    state.PauseTiming();
    const fs::path dir = fresh_dir();
    Database db = open_or_die(dir);
    state.ResumeTiming();

    auto seeded = velto::db::seed_bundled_bibles(db);

    state.PauseTiming();
    if (!seeded) state.SkipWithError(seeded.error().to_string().c_str());
    // Lets go of the handle before the folder under it is deleted.
    db = Database();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
}
// The count is fixed because each pass builds a whole library, and much of that work is paused
// time that the automatic count would not see.
BENCHMARK(BM_FirstSeedOfKjv)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SeedOfSeededLibrary(benchmark::State& state) {
  const fs::path dir = fresh_dir();
  Database db = open_or_die(dir);
  // An error set before the loop makes the loop run zero times, while the clean-up after it still
  // happens.
  if (!velto::db::seed_bundled_bibles(db)) state.SkipWithError("first seed failed");
  for (auto _ : state) {
    auto seeded = velto::db::seed_bundled_bibles(db);
    benchmark::DoNotOptimize(seeded);
  }
  db = Database();
  fs::remove_all(dir);
}
BENCHMARK(BM_SeedOfSeededLibrary)->Unit(benchmark::kMillisecond);

void BM_DecompressKjv(benchmark::State& state) {
  // Works on the first built-in translation without opening a database, which separates the cost
  // of unpacking the text from that of the inserts.
  const auto& kjv = velto::db::builtin_translations()[0];
  for (auto _ : state) {
    auto json = velto::db::bundled_translation_json(kjv);
    benchmark::DoNotOptimize(json);
  }
}
BENCHMARK(BM_DecompressKjv)->Unit(benchmark::kMillisecond);

// Seeds once before the loop, so the same filled library serves every search and the seeding is
// not timed.
void BM_SearchKjv(benchmark::State& state) {
  const fs::path dir = fresh_dir();
  Database db = open_or_die(dir);
  if (!velto::db::seed_bundled_bibles(db)) state.SkipWithError("seed failed");
  for (auto _ : state) {
    auto hits = velto::db::search_bible(db, "KJV", "love world", 50);
    benchmark::DoNotOptimize(hits);
  }
  db = Database();
  fs::remove_all(dir);
}
BENCHMARK(BM_SearchKjv)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
