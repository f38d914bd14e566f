// Songs repository benchmarks on a library of 10,000 songs of realistic size.
//
// Targets: search p50 <= 2 ms; list <= 20 ms; create and update <= 5 ms each;
// load_song_slides <= 0.2 ms.
#include <benchmark/benchmark.h>

#include <random>

#include "db_bench_support.hpp"
#include "velto/db/repo/arrangements.hpp"
#include "velto/db/repo/songs.hpp"

namespace {

using namespace velto::db;
using velto::db::bench::Library;
using velto::db::bench::Percentiles;

// Also the lower limit that BM_ListSongs checks its result against.
constexpr int kSongs = 10'000;

Library* g_library = nullptr;

// Builds the library on the first call and shares it between the benchmarks. g_library is set
// afterwards, so main does not build one merely to clean it up.
Library& library() {
  static Library lib = velto::db::bench::make_library("velto-songs-bench", kSongs);
  g_library = &lib;
  return lib;
}

void BM_SearchSongs(benchmark::State& state) {
  Library& lib = library();
  // What an operator types: half the time the start of a word of a title,
  // then whole titles, a title word plus the start of the next one, and the
  // start of any lyric word (often a very common one).
  std::vector<std::string> queries;
  // Another seed than the library's, but the same vocabulary, so the words drawn here can occur in
  // the stored lyrics.
  velto::db::bench::WordSource words(99);
  std::mt19937 rng(3);
  const auto any_title = [&]() -> const std::string& {
    return lib.titles[std::uniform_int_distribution<std::size_t>(0, lib.titles.size() - 1)(rng)];
  };
  // Cuts at each space. An empty text gives one empty part, so parts[0] exists for any input.
  const auto split = [](const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t space = text.find(' ', start);
      parts.push_back(
          text.substr(start, space == std::string::npos ? std::string::npos : space - start));
      if (space == std::string::npos) break;
      start = space + 1;
    }
    return parts;
  };
  for (int i = 0; i < 50; ++i) {
    const auto parts = split(any_title());
    // Varies both the word and the length with i. For i = 4 and a title of three words it takes
    // the second word (4 % 3 = 1) and its first four letters (3 + 4 % 3). A shorter word is taken
    // whole.
    queries.push_back(parts[static_cast<std::size_t>(i) % parts.size()].substr(0, 3 + i % 3));
  }
  for (int i = 0; i < 20; ++i) queries.push_back(any_title());
  for (int i = 0; i < 10; ++i) {
    const auto parts = split(any_title());
    // Relies on titles of at least two words, which is the lower limit in WordSource::title().
    queries.push_back(parts[0] + " " + parts[1].substr(0, 2));
  }
  for (int i = 0; i < 20; ++i) queries.push_back(words.word().substr(0, 3 + i % 2));
  // Mixes the kinds of query, so that slow ones do not come in a block. The list has 50 + 20 + 10
  // + 20 = 100 entries, and the 1,000 passes go through it ten times.
  std::shuffle(queries.begin(), queries.end(), rng);
  Percentiles p;
  std::size_t i = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    p.start();
    auto result = search_songs(lib.db, lib.workspace_id, queries[i++ % queries.size()]);
    p.stop();
    if (!result) state.SkipWithError(result.error().to_string().c_str());
    // Summed after stop(), so it is not in the percentiles. The average below shows how much the
    // searches return, which helps to explain a change in their time.
    found += result->size();
    benchmark::DoNotOptimize(result);
  }
  p.report(state);
  // i is the number of searches made; the max avoids a division by zero when the loop did not run.
  state.counters["avg_hits"] =
      static_cast<double>(found) / static_cast<double>(std::max<std::size_t>(i, 1));
}
BENCHMARK(BM_SearchSongs)->Unit(benchmark::kMillisecond)->Iterations(1000);

void BM_ListSongs(benchmark::State& state) {
  Library& lib = library();
  Percentiles p;
  for (auto _ : state) {
    p.start();
    auto result = list_songs(lib.db, lib.workspace_id);
    p.stop();
    // Tests for fewer than kSongs and not for a different number, because BM_CreateSong adds to
    // the same library and may have run before.
    if (!result || result->size() < kSongs) state.SkipWithError("list failed");
    benchmark::DoNotOptimize(result);
  }
  p.report(state);
}
BENCHMARK(BM_ListSongs)->Unit(benchmark::kMillisecond)->Iterations(30);

// The new songs stay in the library, which grows by one with each pass. Their ids are not added to
// lib.song_ids, so the benchmarks that pick songs by id keep to the original ones.
void BM_CreateSong(benchmark::State& state) {
  Library& lib = library();
  velto::db::bench::WordSource words(5);
  Percentiles p;
  for (auto _ : state) {
    // Making up the text is kept off the clock, as it is no part of storing a song.
    state.PauseTiming();
    const std::string title = words.words(3);
    const std::string lyrics = velto::db::bench::make_lyrics(words, 5, 4, 6);
    state.ResumeTiming();
    p.start();
    auto song =
        create_song(lib.db, lib.workspace_id, title, std::string("Bench"), lyrics, 2, std::nullopt);
    p.stop();
    if (!song) state.SkipWithError(song.error().to_string().c_str());
  }
  p.report(state);
}
BENCHMARK(BM_CreateSong)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_UpdateSong(benchmark::State& state) {
  Library& lib = library();
  velto::db::bench::WordSource words(6);
  Percentiles p;
  std::size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // 37 shares no factor with 10,000, so the 200 passes update 200 different songs instead of
    // rewriting one that was just touched. lib.titles is not brought up to date here and keeps the
    // titles from the build.
    const std::string& id = lib.song_ids[(i++ * 37) % lib.song_ids.size()];
    const std::string lyrics = velto::db::bench::make_lyrics(words, 5, 4, 6);
    state.ResumeTiming();
    p.start();
    auto song =
        update_song(lib.db, id, words.words(3), std::string("Bench"), lyrics, 2, std::nullopt);
    p.stop();
    if (!song) state.SkipWithError(song.error().to_string().c_str());
  }
  p.report(state);
}
BENCHMARK(BM_UpdateSong)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_LoadSongSlides(benchmark::State& state) {
  Library& lib = library();
  Percentiles p;
  std::size_t i = 0;
  for (auto _ : state) {
    p.start();
    // Steps of 101 spread the reads over the library: 101 shares no factor with 10,000, so the
    // 5,000 passes load 5,000 different songs.
    auto slides =
        load_song_slides(lib.db, lib.song_ids[(i++ * 101) % lib.song_ids.size()], std::nullopt);
    p.stop();
    if (!slides) state.SkipWithError(slides.error().to_string().c_str());
    benchmark::DoNotOptimize(slides);
  }
  p.report(state);
}
BENCHMARK(BM_LoadSongSlides)->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace

int main(int argc, char** argv) {
  // Null when no benchmark needed the library, and then no folder is removed.
  return velto::db::bench::run_benchmarks(argc, argv, [] { return g_library; });
}
