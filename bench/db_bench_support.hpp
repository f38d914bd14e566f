// Shared set-up of the library-database benchmarks: a temporary library with
// a workspace and songs of realistic size (title of 2 to 5 words, an artist,
// four verses and a chorus of 4 to 6 lines each, about 1 KB of lyrics), and
// percentile counters.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "velto/db/database.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/repo/workspace.hpp"

namespace velto::db::bench {

namespace fs = std::filesystem;

// `name` tells the folders of different benchmarks apart, and the random numbers tell runs apart.
// The caller has to remove the folder.
inline fs::path fresh_dir(const char* name) {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() /
                 (std::string(name) + "-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(dir);
  return dir;
}

// Unwraps a result or ends the program, naming the step in `what`. It takes the result by value
// and moves the content out, so callers get a plain object that does not depend on the result.
template <class R>
auto or_die(R result, const char* what) {
  if (!result) {
    std::fprintf(stderr, "%s failed: %s\n", what, result.error().to_string().c_str());
    std::abort();
  }
  return std::move(result).value();
}

// Words with a lyric-like frequency: ~170 common words (Zipf weighted) make
// up most of the text; the rest comes from 6,000 distinct rarer words.
class WordSource {
 public:
  // The vocabulary is the same for every seed; the seed decides just the order of the draws. Two
  // sources with different seeds therefore write different texts from the same words, and a query
  // made by one can match songs made by another.
  explicit WordSource(unsigned seed) : rng_(seed) {
    static const char* kCommon[] = {
        "the",         "you",      "and",        "i",        "my",        "to",        "of",
        "a",           "is",       "in",         "your",     "we",        "will",      "me",
        "lord",        "love",     "all",        "for",      "be",        "god",       "our",
        "he",          "his",      "with",       "on",       "are",       "name",      "oh",
        "praise",      "heart",    "grace",      "so",       "holy",      "glory",     "king",
        "jesus",       "forever",  "sing",       "worthy",   "there",     "no",        "is",
        "who",         "come",     "now",        "life",     "light",     "give",      "great",
        "how",         "up",       "power",      "never",    "sweet",     "let",       "see",
        "soul",        "way",      "blood",      "cross",    "free",      "song",      "hope",
        "faith",       "rise",     "high",       "earth",    "heaven",    "night",     "day",
        "fall",        "stand",    "strong",     "word",     "spirit",    "peace",     "joy",
        "amazing",     "above",    "alone",      "again",    "before",    "behold",    "bless",
        "breath",      "bright",   "call",       "chains",   "child",     "christ",    "death",
        "door",        "fire",     "father",     "fear",     "found",     "friend",    "from",
        "gone",        "good",     "hands",      "here",     "hold",      "home",      "know",
        "lift",        "lost",     "mercy",      "mighty",   "morning",   "mountain",  "new",
        "one",         "open",     "ocean",      "over",     "place",     "rest",      "risen",
        "river",       "rock",     "savior",     "shall",    "shine",     "sin",       "sky",
        "still",       "storm",    "sun",        "take",     "through",   "throne",    "till",
        "today",       "true",     "trust",      "under",    "voice",     "wait",      "walk",
        "water",       "wonder",   "world",      "yes",      "yours",     "crown",     "kingdom",
        "fountain",    "redeemer", "hallelujah", "victory",  "wonderful", "beautiful", "faithful",
        "everlasting", "majesty",  "refuge",     "shepherd", "wings",     "eagle",     "valley",
        "desert",      "rain",     "seed",       "harvest",  "garden",    "lamb",      "lion",
        "dawn",        "season"};
    for (const char* w : kCommon) common_.push_back(w);
    static const char* kParts[] = {"ka",  "lo",  "ri",  "sa",  "men", "tor", "vi",   "na",
                                   "bel", "gra", "ce",  "lu",  "do",  "mi",  "ar",   "shen",
                                   "pra", "ho",  "ly",  "zen", "qua", "fi",  "ste",  "ron",
                                   "el",  "ga",  "pe",  "tu",  "wi",  "yo",  "bran", "cor",
                                   "dal", "fen", "gil", "har", "jor", "kel", "mar",  "nel"};
    // Must equal the length of kParts: a larger number would read past its end, a smaller one
    // would leave pieces unused.
    constexpr int kPartCount = 40;
    // Reads i as a number in base 40 with the lowest digit first. i = 43 gives digits 3 and 1, so
    // "sa" + "lo" = "salo".
    for (int i = 0; static_cast<int>(rare_.size()) < 6000; ++i) {
      std::string word =
          std::string(kParts[i % kPartCount]) + kParts[(i / kPartCount) % kPartCount];
      // Two pieces run out after 40 * 40 = 1600 words, so from there a third is added. Without it
      // i = 1600 would repeat the "kaka" of i = 0; with it the third index is (1 + 1600) % 40 = 1,
      // giving "kakalo".
      if (i >= kPartCount * kPartCount)
        word += kParts[(i / (kPartCount * kPartCount) + i) % kPartCount];
      rare_.push_back(word);
    }
  }
  // Mostly common words (Zipf-like over the list), one in five a rarer word.
  const std::string& word() {
    if (uniform_(rng_) < 0.2) return rare_word();
    const double u = uniform_(rng_);
    // Squaring u pulls the index to the front of the list: u = 0.5 lands at a quarter of its
    // length, so half of the draws fall in the first quarter. The order of kCommon is thus part of
    // the weighting.
    const auto index = static_cast<std::size_t>(static_cast<double>(common_.size()) * u * u);
    // Keeps the index inside the list should rounding make u come out as 1.0.
    return common_[std::min(index, common_.size() - 1)];
  }
  // The reference points into rare_, which is filled in the constructor and not changed later, so
  // it stays valid as long as this object lives. The same holds for word() and common_.
  const std::string& rare_word() {
    return rare_[std::uniform_int_distribution<std::size_t>(0, rare_.size() - 1)(rng_)];
  }
  // A title: rarer words mixed with common ones.
  std::string title() {
    std::string out;
    const int n = between(2, 5);
    for (int i = 0; i < n; ++i) {
      if (i) out += ' ';
      // word() may itself return a rarer word, so their share in titles is 0.5 + 0.5 * 0.2 = 0.6.
      out += uniform_(rng_) < 0.5 ? rare_word() : word();
    }
    return out;
  }
  std::string words(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (i) out += ' ';
      out += word();
    }
    return out;
  }
  // Both ends are included.
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  double uniform() { return uniform_(rng_); }

 private:
  // All draws advance this one generator, so adding, removing or reordering a call changes the
  // text that follows it.
  std::mt19937 rng_;
  std::uniform_real_distribution<double> uniform_{0.0, 1.0};
  std::vector<std::string> common_;
  std::vector<std::string> rare_;
};

// Lyrics of `groups` labelled groups with `lines` lines each.
inline std::string make_lyrics(WordSource& words, int groups, int min_lines, int max_lines) {
  std::string lyrics;
  for (int g = 0; g < groups; ++g) {
    // The third group is the chorus and the numbers follow the position, so five groups are Verse
    // 1, Verse 2, Chorus, Verse 4 and Verse 5. With fewer than three groups there is no chorus.
    lyrics += g == 2 ? "[Chorus]\n" : "[Verse " + std::to_string(g + 1) + "]\n";
    const int lines = words.between(min_lines, max_lines);
    for (int l = 0; l < lines; ++l) lyrics += words.words(words.between(4, 8)) + "\n";
    // A blank line closes the group.
    lyrics += "\n";
  }
  return lyrics;
}

// song_ids and titles run in parallel: the same index means the same song. They list what
// make_library created, so songs added later by a benchmark are not in them. Destroying the struct
// does not delete the folder; run_benchmarks does that.
struct Library {
  fs::path dir;
  Database db;
  std::string workspace_id;
  std::vector<std::string> song_ids;
  std::vector<std::string> titles;
};

// Opens the database first, then gets the workspace, whose id each song needs. Any failure on the
// way aborts, so a returned library holds exactly `songs` songs.
inline Library make_library(const char* name, int songs, unsigned seed = 7) {
  Library lib;
  lib.dir = fresh_dir(name);
  lib.db = or_die(open_library_database(lib.dir / "velto.db"), "open");
  lib.workspace_id = or_die(ensure_workspace(lib.db), "workspace").id;
  WordSource words(seed);
  for (int i = 0; i < songs; ++i) {
    // Title and lyrics are drawn in statements of their own because C++ does not fix the order in
    // which call arguments are evaluated. Drawing them all inside the call could give different
    // songs with another compiler.
    const std::string title = words.title();
    const std::string lyrics = make_lyrics(words, 5, 4, 6);
    auto song = or_die(
        create_song(lib.db, lib.workspace_id, title, words.words(2), lyrics, 2, std::nullopt),
        "create_song");
    lib.song_ids.push_back(song.id);
    // Keeps the title as create_song returned it, so queries built from it match what the
    // repository reports.
    lib.titles.push_back(song.title);
  }
  return lib;
}

// Collects per-iteration times and reports p50 / p99 in milliseconds, by the
// wall clock and by the thread's CPU clock (the latter is what the code costs
// when the machine is busy with other work).
class Percentiles {
 public:
  // Must come before each stop(), which measures from the two times stored here.
  void start() {
    wall_start_ = std::chrono::steady_clock::now();
    cpu_start_ = cpu_now();
  }
  void stop() {
    wall_.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_start_)
            .count());
    // Nanoseconds to milliseconds, the unit of the wall samples.
    cpu_.push_back((cpu_now() - cpu_start_) / 1e6);
  }
  // Meant for the end of a benchmark, after the loop. It sorts the samples in place, so their
  // order in time is lost.
  void report(benchmark::State& state) {
    state.counters["p50_ms"] = at(wall_, 0.50);
    state.counters["p99_ms"] = at(wall_, 0.99);
    state.counters["p50_cpu_ms"] = at(cpu_, 0.50);
    state.counters["p99_cpu_ms"] = at(cpu_, 0.99);
  }

 private:
  // Counts the calling thread alone; work done on other threads shows up in the wall time but not
  // here.
  static double cpu_now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
  }
  static double at(std::vector<double>& samples, double q) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    // Takes the sample at q * n, rounded down. Of 200 samples p50 is index 100 and p99 is index
    // 198; of 30 samples p99 is index 29, the slowest one. The min keeps a q of 1 inside the list.
    return samples[std::min(samples.size() - 1,
                            static_cast<std::size_t>(q * static_cast<double>(samples.size())))];
  }
  std::chrono::steady_clock::time_point wall_start_;
  double cpu_start_ = 0;
  std::vector<double> wall_;
  std::vector<double> cpu_;
};

// The main of a library benchmark: runs the benchmarks, then removes the
// folder of the library they built (`library()` gives it, or null when none
// was built), unless VELTO_BENCH_KEEP is set.
template <class LibraryOf>
int run_benchmarks(int argc, char** argv, LibraryOf library) {
  // Takes the benchmark library's own flags out of argv, so whatever is left is unknown and ends
  // the run before a library is built.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Asked after the run because the library is built by the first benchmark that needs it. When a
  // filter picks no such benchmark, this is null and there is nothing to remove.
  const Library* built = library();
  if (built != nullptr && std::getenv("VELTO_BENCH_KEEP") == nullptr) {
    // With an error code a failed removal does not throw, and the run still returns 0.
    std::error_code ec;
    fs::remove_all(built->dir, ec);
  }
  return 0;
}

}  // namespace velto::db::bench
