// Program package costs. Exporting and importing a library that holds 1 GiB of media (four
// videos of 256 MiB from a warm cache; targets: at least 200 MB/s each way), and the database
// phase of importing 2,000 songs — the one transaction that writes songs, groups, arrangements,
// the program and its entries (target: at most 2 s), beside the whole import of those songs.
// Refusing a package of 40 songs with 20 MB lyrics each: the time and the peak memory.
// The files are made in a temporary folder and removed at the end (about 3 GiB at the peak).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "velto/app/media/media_import.hpp"
#include "velto/app/packages/package_export.hpp"
#include "velto/app/packages/package_import.hpp"
#include "velto/app/packages/package_zip.hpp"
#include "velto/db/database.hpp"
#include "velto/db/package_records.hpp"
#include "velto/db/package_records_songs.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/song_looks.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/repo/workspace.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velto;

constexpr std::uint64_t kVideoBytes = 256ull << 20;
constexpr int kVideos = 4;
constexpr std::uint64_t kMediaBytes = kVideoBytes * kVideos;
constexpr int kSongs = 2000;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "velto-package-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return root_; }

 private:
  fs::path root_;
};

struct Library {
  TempFolder dir;
  db::Database db;
  std::string workspace;
  fs::path root = dir.path() / "media";
  Library() {
    db = db::open_library_database(dir.path() / "velto.db").value();
    workspace = db::ensure_workspace(db).value().id;
    fs::create_directories(root);
  }
};

void make_video(const fs::path& file, std::uint64_t size, std::uint64_t seed) {
  std::ofstream out(file, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  std::mt19937_64 gen(seed);
  for (std::uint64_t written = 0; written < size; written += chunk.size()) {
    for (std::size_t i = 0; i + 8 <= chunk.size(); i += 8) {
      const std::uint64_t v = gen();
      std::memcpy(chunk.data() + i, &v, 8);
    }
    if (written == 0)
      std::memcpy(chunk.data(),
                  "\0\0\0\x18"
                  "ftypisom",
                  12);
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
}

void warm(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> chunk(1 << 20);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
  }
}

// A library with four 256 MiB videos, each the background of a song of the main program.
struct MediaSource {
  Library lib;
  std::string program_id;
  MediaSource() {
    auto program = db::create_program(lib.db, lib.workspace, "Media Service").value();
    program_id = program.id;
    for (int i = 0; i < kVideos; ++i) {
      const fs::path file = lib.dir.path() / ("clip" + std::to_string(i) + ".mp4");
      make_video(file, kVideoBytes, static_cast<std::uint64_t>(i) + 1);
      auto item = app::import_media_file(lib.db, lib.workspace, lib.root, file).value();
      fs::remove(file);
      auto song = db::create_song(lib.db, lib.workspace, "Clip " + std::to_string(i), std::nullopt,
                                  "[Media]", 1, std::nullopt)
                      .value();
      core::SongBackground background;
      background.kind = core::BackgroundKind::media;
      background.ref = item.id;
      (void)db::set_song_background(lib.db, song.id, background).value();
      (void)db::add_program_entry(lib.db, program_id, lib.workspace, song.id, std::nullopt).value();
    }
  }
};

MediaSource& media_source() {
  static MediaSource source;
  return source;
}

fs::path export_media(const fs::path& out) {
  MediaSource& source = media_source();
  auto r =
      app::packages::export_program_package(source.lib.db, source.lib.root, source.lib.workspace,
                                            source.program_id, "0.1.6", std::nullopt, out);
  if (!r) std::abort();
  return out;
}

void BM_ExportOneGiBOfMedia(benchmark::State& state) {
  MediaSource& source = media_source();
  for (const auto& entry : fs::recursive_directory_iterator(source.lib.root)) {
    if (entry.is_regular_file()) warm(entry.path());
  }
  TempFolder out;
  for (auto _ : state) {
    auto r = app::packages::export_program_package(source.lib.db, source.lib.root,
                                                   source.lib.workspace, source.program_id, "0.1.6",
                                                   std::nullopt, out.path() / "m.velto");
    if (!r) {
      state.SkipWithError(r.error().message.c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMediaBytes));
}
BENCHMARK(BM_ExportOneGiBOfMedia)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ImportOneGiBOfMedia(benchmark::State& state) {
  TempFolder packages;
  const fs::path package = export_media(packages.path() / "m.velto");
  warm(package);
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<Library>();
    state.ResumeTiming();
    auto r =
        app::packages::import_program_package(fresh->db, fresh->root, fresh->workspace, package);
    state.PauseTiming();
    if (!r) {
      state.SkipWithError(r.error().message.c_str());
      break;
    }
    fresh.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMediaBytes));
}
BENCHMARK(BM_ImportOneGiBOfMedia)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A package of 2,000 songs of four groups each, all in its program.
fs::path songs_package() {
  static TempFolder folder;
  static const fs::path file = [] {
    Library lib;
    auto program = db::create_program(lib.db, lib.workspace, "Big Service").value();
    for (int i = 0; i < kSongs; ++i) {
      const std::string n = std::to_string(i);
      const std::string lyrics = "[Verse 1]\nSong " + n + " line one\nline two\n\n[Chorus]\n" +
                                 "Sing " + n + "\nagain\n\n[Verse 2]\nSecond " + n +
                                 "\n\n[Bridge]\nBridge " + n;
      auto song = db::create_song(lib.db, lib.workspace, "Song " + n, std::string("Artist"), lyrics,
                                  2, std::nullopt)
                      .value();
      (void)db::add_program_entry(lib.db, program.id, lib.workspace, song.id, std::nullopt).value();
    }
    fs::path out = folder.path() / "songs.velto";
    if (!app::packages::export_program_package(lib.db, lib.root, lib.workspace, program.id, "0.1.6",
                                               std::nullopt, out)) {
      std::abort();
    }
    return out;
  }();
  return file;
}

void BM_Import2000Songs(benchmark::State& state) {
  const fs::path package = songs_package();
  double db_phase_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<Library>();
    std::chrono::steady_clock::time_point began;
    std::chrono::steady_clock::time_point ended;
    app::packages::PackageImportOptions options;
    options.on_phase = [&](std::string_view phase) {
      if (phase == "database") began = std::chrono::steady_clock::now();
      if (phase == "committed") ended = std::chrono::steady_clock::now();
    };
    state.ResumeTiming();
    auto r = app::packages::import_program_package(fresh->db, fresh->root, fresh->workspace,
                                                   package, options);
    state.PauseTiming();
    if (!r) {
      state.SkipWithError(r.error().message.c_str());
      break;
    }
    db_phase_ms =
        std::max(db_phase_ms, std::chrono::duration<double, std::milli>(ended - began).count());
    fresh.reset();
    state.ResumeTiming();
  }
  state.counters["database_phase_ms_max"] = db_phase_ms;
}
BENCHMARK(BM_Import2000Songs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A hostile package: 40 songs whose lyrics are 20,000,000 characters each, deflated to under a
// megabyte in all. The library's limit is 20,000 characters, so the import must refuse it;
// reported are the time to refuse it and the process's peak memory while it does (the high-water
// mark, reset just before the import) beside its memory before. The import should hold no more
// than a few of the largest records it may read (a JSON entry is at most 20 MiB), not all 40.
constexpr int kHostileSongs = 40;
constexpr std::size_t kHostileLyrics = 20000000;

fs::path hostile_lyrics_package() {
  static TempFolder folder;
  static const fs::path file = [] {
    fs::path out = folder.path() / "hostile.velto";
    auto zip = app::packages::PackageZipWriter::create(out);
    if (!zip) std::abort();
    db::PackageProgram program{"Hostile", {}};
    for (int i = 0; i < kHostileSongs; ++i) {
      program.entries.push_back({i, "s" + std::to_string(i), std::nullopt});
    }
    auto add = [&](std::string_view name, const std::string& text) {
      if (!zip->add_bytes(name, text)) std::abort();
    };
    add("manifest.json", db::write_package_manifest({1, "0.1.6", 1, std::nullopt}));
    add("program.json", db::serialize_package_program(program));
    add("stage_themes.json", "[]");
    add("media/index.json", "[]");
    for (int i = 0; i < kHostileSongs; ++i) {
      db::ExportedSong song;
      song.id = "s" + std::to_string(i);
      song.title = "Song " + std::to_string(i);
      song.lyrics.assign(kHostileLyrics, 'l');
      add("songs/" + song.id + ".json", db::write_exported_song(song));
    }
    if (!zip->finish()) std::abort();
    return out;
  }();
  return file;
}

// A line of /proc/self/status ("VmHWM:", "VmRSS:") in KiB.
std::uint64_t status_kib(std::string_view key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key)) return std::stoull(line.substr(key.size()));
  }
  return 0;
}

void BM_RefuseFortySongsOfTwentyMegabyteLyrics(benchmark::State& state) {
  const fs::path package = hostile_lyrics_package();
  double peak_mib = 0;
  double growth_mib = 0;
  for (auto _ : state) {
    auto fresh = std::make_unique<Library>();
    // The peak is measured from here: what making the package (or the run before) took and the
    // allocator kept does not count.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before_mib = static_cast<double>(status_kib("VmRSS:")) / 1024;
    const auto began = std::chrono::steady_clock::now();
    auto r =
        app::packages::import_program_package(fresh->db, fresh->root, fresh->workspace, package);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    const double peak = static_cast<double>(status_kib("VmHWM:")) / 1024;
    peak_mib = std::max(peak_mib, peak);
    growth_mib = std::max(growth_mib, peak - before_mib);
    if (r) {
      state.SkipWithError("the package was imported");
      break;
    }
    state.SetLabel(r.error().message);
  }
  state.counters["peak_rss_MiB"] = peak_mib;
  state.counters["peak_growth_MiB"] = growth_mib;
}
BENCHMARK(BM_RefuseFortySongsOfTwentyMegabyteLyrics)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
