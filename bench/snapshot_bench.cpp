// Cost of one live snapshot (target: p99 at most 2 ms) on a realistic
// service: a 40-entry program of ordinary songs whose live entry is an
// imported PowerPoint deck of 60 designed slides (one stored scene per slide
// with a background picture, a title, a body of styled runs and an image),
// with a media background on the deck, a stored text style and three stage
// overlays. The snapshot is what every live command pays for; the second
// benchmark adds what the shell does with it (the "live://state" text and
// the audience view with its text).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "velto/app/presentation/audience_view.hpp"
#include "velto/app/presentation/live_snapshot.hpp"
#include "velto/app/presentation/stage_overlays.hpp"
#include "velto/db/database.hpp"
#include "velto/db/repo/media.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/song_looks.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/repo/workspace.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velto;

constexpr std::size_t kEntries = 40;
// Counts from zero and must stay below kEntries, or the loop that fills the program would never
// add the deck.
constexpr std::size_t kLiveEntry = 20;
// The deck's lyrics, its scenes, the live state and the check in BM_LiveSnapshot all use this
// count, so they change together.
constexpr std::size_t kDeckSlides = 60;

// Unwraps a result during setup, or prints which step failed and aborts, so no benchmark runs on a
// half-built library.
template <class R>
auto or_die(R result, const char* what) {
  if (!result) {
    // Some calls fail with a plain string, others with an error that has to_string(). The choice
    // is made at compile time because neither branch would compile for the other type.
    if constexpr (std::is_same_v<typename R::error_type, std::string>) {
      std::fprintf(stderr, "%s failed: %s\n", what, result.error().c_str());
    } else {
      std::fprintf(stderr, "%s failed: %s\n", what, result.error().to_string().c_str());
    }
    std::abort();
  }
  // A result without a value returns nothing here. Otherwise the plain auto return type drops any
  // reference, so the caller gets its own object and not a reference into the parameter.
  if constexpr (!std::is_void_v<typename R::value_type>) return std::move(result).value();
}

// Lyrics of about 1 KB: four verses and a chorus of four to six lines.
std::string song_lyrics(std::mt19937& rng) {
  static const char* kWords[] = {"grace",    "light",   "king",  "glory",   "heart", "mercy",
                                 "river",    "morning", "name",  "praise",  "holy",  "rise",
                                 "faithful", "love",    "peace", "forever", "throne"};
  // Both bounds are inclusive, hence the 1 taken off: 17 words give indexes 0 to 16.
  std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
  std::uniform_int_distribution<int> lines(4, 6);
  std::string out;
  const char* groups[] = {"Verse 1", "Chorus", "Verse 2", "Verse 3", "Verse 4"};
  for (const char* group : groups) {
    out.append("[").append(group).append("]\n");
    // The number of lines is drawn once per group, then counted down.
    for (int l = lines(rng); l > 0; --l) {
      for (int w = 0; w < 6; ++w) out.append(w ? " " : "").append(kWords[word(rng)]);
      out.append("\n");
    }
    out.append("\n");
  }
  return out;
}

// Builds the scene JSON of one slide by joining strings. Nothing is escaped, so text put in here
// must not contain quotes or backslashes. The index counts from zero while the names in the scene
// count from 1: n = 0 gives "/slide1-bg.png" and "Slide title 1".
std::string deck_scene(const std::string& song_id, std::size_t n) {
  const std::string k = std::to_string(n + 1);
  std::string body;
  for (int p = 0; p < 4; ++p) {
    body +=
        std::string(p ? "," : "") + R"({"align":"left","bullet":"•","runs":[{"text":"Point )" +
        std::to_string(p) + R"( of slide )" + k +
        R"(: ","fontSizePt":24.0,"fontFamily":"Calibri","bold":true,"italic":false,"color":"#ffffff",)"
        R"("highlightColor":null},{"text":"a line of explanation that runs across the box","fontSizePt":24.0,)"
        R"("fontFamily":"Calibri","bold":false,"italic":false,"color":"#e5e7eb","highlightColor":null}]})";
  }
  return R"({"backgroundColor":"#0b1220","backgroundImageUrl":"pptx:)" + song_id + "/slide" + k +
         R"(-bg.png","fontScale":1.3333,"elements":[)"
         R"({"kind":"text","xPct":6.0,"yPct":5.0,"wPct":88.0,"hPct":14.0,"fillColor":null,"imageUrl":null,)"
         R"("verticalAlign":"center","paragraphs":[{"align":"center","bullet":null,"runs":[{"text":"Slide title )" +
         k +
         R"(","fontSizePt":40.0,"fontFamily":"Calibri Light","bold":false,"italic":false,"color":"#ffffff",)"
         R"("highlightColor":null}]}]},)"
         R"({"kind":"text","xPct":6.0,"yPct":22.0,"wPct":56.0,"hPct":70.0,"fillColor":"#00000066","imageUrl":null,)"
         R"("verticalAlign":"top","paragraphs":[)" +
         body +
         R"(]},{"kind":"image","xPct":64.0,"yPct":22.0,"wPct":30.0,"hPct":40.0,"fillColor":null,"imageUrl":"pptx:)" +
         song_id + "/image" + k + R"(.png","verticalAlign":null,"paragraphs":[]}]})";
}

// Owns the temporary library that both benchmarks read. The constructor works in the order the ids
// require: the deck before its scenes, background and style, the video before the background and
// the overlay that name it, and the program before its entries.
struct Service {
  fs::path dir;
  db::Database db;
  std::string program;
  core::LiveState state;

  Service() {
    // Random numbers go only into the folder name, to keep runs apart; the content comes from the
    // generator with the fixed seed below, so that it repeats from run to run.
    std::random_device rd;
    dir = fs::temp_directory_path() /
          ("velto-snapshot-bench-" + std::to_string(rd()) + std::to_string(rd()));
    db = or_die(db::open_library_database(dir / "velto.db"), "open");
    const std::string ws = or_die(db::ensure_workspace(db), "workspace").id;
    std::mt19937 rng(7);

    std::string deck_lyrics;
    // One heading per slide makes each slide a group of its own; the snapshot must come out with
    // exactly kDeckSlides slides.
    for (std::size_t n = 1; n <= kDeckSlides; ++n) {
      deck_lyrics += "[Slide " + std::to_string(n) + "]\nSlide title " + std::to_string(n) + "\n\n";
    }
    const std::string deck =
        or_die(db::create_song(db, ws, "Announcements", std::string("PowerPoint"), deck_lyrics, 2,
                               std::nullopt),
               "deck")
            .id;
    // Scenes are keyed from zero, so scene 0 belongs to the group headed "[Slide 1]".
    for (std::size_t n = 0; n < kDeckSlides; ++n) {
      or_die(db::upsert_slide_scene(db, deck, n, deck_scene(deck, n)), "scene");
    }
    const std::string video =
        or_die(db::insert_media_item(db, ws, "video", "ab/abcd", "abcd", "video/mp4", 1 << 20),
               "media")
            .id;
    or_die(db::set_song_background(
               db, deck, {core::BackgroundKind::media, video, 20, 0, core::BackgroundFit::cover}),
           "background");
    core::SlideTextStyle style = core::default_text_style();
    style.shadowEnabled = true;
    or_die(db::set_song_text_style(db, deck, style), "style");

    program = or_die(db::create_program(db, ws, "Sunday Service"), "program").id;
    // The order of adding sets the positions: the deck goes in when e is 20, where the live state
    // expects it, and the other 39 entries each get a new song.
    for (std::size_t e = 0; e < kEntries; ++e) {
      std::string song = deck;
      if (e != kLiveEntry) {
        song = or_die(db::create_song(db, ws, "Song " + std::to_string(e), std::string("Writer"),
                                      song_lyrics(rng), 2, std::nullopt),
                      "song")
                   .id;
      }
      or_die(db::add_program_entry(db, program, ws, song, std::nullopt), "entry");
    }

    std::vector<app::protocol::StoredOverlay> overlays;
    for (int i = 0; i < 3; ++i) {
      app::protocol::StageOverlayPayload p;
      p.id = "overlay-" + std::to_string(i);
      p.name = i == 0 ? "Logo" : "Lower third";
      p.kind = i == 0 ? "image" : "text";
      p.enabled = true;
      p.wPct = 20;
      p.hPct = 10;
      p.opacity = 90;
      // The image overlay refers to the same media item as the deck's background; the two text
      // overlays have no media.
      if (i == 0) p.mediaId = video;
      if (i != 0) p.text = "Welcome to the service";
      overlays.push_back(app::normalize_stage_overlay(p));
    }
    or_die(app::store_stage_overlays(db, overlays), "overlays");

    // Filled in by hand, so it must match what was stored above: slide 30 of 60 is live and slide
    // 31 of the same entry is next.
    state.program_id = program;
    state.entry_count = kEntries;
    state.entry_index = kLiveEntry;
    state.slide_index = kDeckSlides / 2;
    state.slide_count = kDeckSlides;
    state.next_entry_index = kLiveEntry;
    state.next_slide_index = kDeckSlides / 2 + 1;
    state.seq = 1000;
  }
  ~Service() {
    // Members are destroyed only after this body ends, so the database is replaced by an empty one
    // first, to let go of its files before the folder is deleted.
    db = db::Database();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Built on the first call, which both benchmarks make before their timed loop, then shared and
// removed at normal exit.
Service& service() {
  static Service s;
  return s;
}

// Sorts the caller's samples in place and picks by rank: of 1,000 samples, p50 is the one at index
// 500 and p99 the one at index 990. With no samples it returns early, since size() - 1 would wrap
// around and back() has nothing to return.
void report_percentiles(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) {
    return micros[std::min(micros.size() - 1,
                           static_cast<std::size_t>(q * static_cast<double>(micros.size())))];
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = micros.back();
}

void BM_LiveSnapshot(benchmark::State& state) {
  Service& s = service();
  std::vector<double> micros;
  // Room for 65,536 samples, so that growing the vector rarely adds to the time the benchmark
  // library measures.
  micros.reserve(1 << 16);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto snapshot = app::build_live_snapshot(s.db, s.program, s.state);
    benchmark::DoNotOptimize(snapshot);
    // The end time is read before the sample is stored and while the snapshot still exists, so
    // neither storing nor destroying it counts in the percentiles.
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
    // Checked after the clock is read. A failed build, a wrong number of slides or a missing scene
    // would be cheaper to produce and make the figures look too good.
    if (!snapshot || snapshot->cues.flatSlides.size() != kDeckSlides || !snapshot->cues.liveScene) {
      state.SkipWithError("unexpected snapshot");
      break;
    }
  }
  report_percentiles(state, micros);
}
// A p99 needs many samples: at the target of 2 ms each, two seconds give about 1,000, with some
// ten of them above it.
BENCHMARK(BM_LiveSnapshot)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Both texts come from the one snapshot, and a sample covers building it and writing both. The
// snapshot is used without a test, so the build must succeed; BM_LiveSnapshot checks it on the
// same input.
void BM_LiveSnapshotWithEventTexts(benchmark::State& state) {
  Service& s = service();
  std::vector<double> micros;
  micros.reserve(1 << 16);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto snapshot = app::build_live_snapshot(s.db, s.program, s.state);
    std::string live = app::protocol::live_snapshot_json(*snapshot);
    std::string audience =
        app::protocol::audience_view_state_json(app::audience_view_state(*snapshot));
    benchmark::DoNotOptimize(live);
    benchmark::DoNotOptimize(audience);
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
    // Set after the sample is taken, so it stays out of the percentiles; the last pass's size is
    // the one reported.
    state.counters["snapshot_bytes"] = static_cast<double>(live.size());
  }
  report_percentiles(state, micros);
}
BENCHMARK(BM_LiveSnapshotWithEventTexts)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
