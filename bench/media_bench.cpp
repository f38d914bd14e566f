// Media store costs. Importing a 1 GiB video from a warm cache: one pass that reads, hashes
// (SHA-256) and writes the file (targets: at disk speed, at least 500 MB/s, and memory growth
// under 16 MiB), beside the two costs it is made of — hashing alone and copying alone — so the
// figure can be read against what this machine allows. Answering a 4 MiB byte range of a stored
// video through the "velto-media" file answer, body read to its end (target: under 30 ms).
// The files are made in a temporary folder and removed at the end (about 2 GiB at the peak).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "velto/app/media/byte_range.hpp"
#include "velto/app/media/media_import.hpp"
#include "velto/app/media/media_scheme.hpp"
#include "velto/db/database.hpp"
#include "velto/db/repo/media.hpp"
#include "velto/db/statement.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velto;

constexpr std::uint64_t kOneGiB = 1ull << 30;
constexpr std::size_t kChunk = 1 << 20;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "velto-media-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& path() const { return root_; }

 private:
  fs::path root_;
};

// `size` bytes of a recognisable MP4 head and pseudo-random data, written once; then read once so
// that the measured runs start from a warm cache.
void make_video(const fs::path& file, std::uint64_t size) {
  std::ofstream out(file, std::ios::binary);
  std::vector<char> chunk(kChunk);
  std::mt19937_64 gen(7);
  std::uint64_t written = 0;
  while (written < size) {
    for (std::size_t i = 0; i + 8 <= chunk.size(); i += 8) {
      const std::uint64_t v = gen();
      std::memcpy(chunk.data() + i, &v, 8);
    }
    if (written == 0)
      std::memcpy(chunk.data(),
                  "\0\0\0\x18"
                  "ftypisom",
                  12);
    const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(kChunk, size - written));
    out.write(chunk.data(), n);
    written += static_cast<std::uint64_t>(n);
  }
  out.close();
  std::ifstream in(file, std::ios::binary);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
  }
}

// Resident memory in KiB: the current size, or its peak since reset_peak_rss.
std::int64_t status_kib(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::strlen(key)));
  }
  return -1;
}
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Library {
  TempFolder dir;
  db::Database db;
  fs::path root = dir.path() / "media";
  Library() {
    db = db::open_library_database(dir.path() / "velto.db").value();
    auto guard = db::lock_connection(db);
    (void)db::execute_batch(guard.connection(),
                            "INSERT INTO workspace (id, name, created_at, updated_at) "
                            "VALUES ('w', 'W', 1, 1);");
    fs::create_directories(root);
  }
};

TempFolder& sources() {
  static TempFolder folder;
  return folder;
}

fs::path one_gib_video() {
  static const fs::path file = [] {
    fs::path f = sources().path() / "service.mp4";
    make_video(f, kOneGiB);
    return f;
  }();
  return file;
}

void BM_ImportOneGiBVideo(benchmark::State& state) {
  const fs::path source = one_gib_video();
  Library lib;
  double peak_growth_mib = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each run starts from an empty store: nothing is found already imported.
    std::error_code ec;
    fs::remove_all(lib.root, ec);
    fs::create_directories(lib.root);
    {
      auto guard = db::lock_connection(lib.db);
      (void)db::execute_batch(guard.connection(), "DELETE FROM media_items;");
    }
    reset_peak_rss();
    const std::int64_t rss_before = status_kib("VmRSS:");
    state.ResumeTiming();
    auto item = app::import_media_file(lib.db, "w", lib.root, source);
    state.PauseTiming();
    if (!item) {
      state.SkipWithError(item.error().c_str());
      break;
    }
    peak_growth_mib =
        std::max(peak_growth_mib, static_cast<double>(status_kib("VmHWM:") - rss_before) / 1024);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOneGiB));
  state.counters["peak_rss_growth_MiB"] = peak_growth_mib;
}
BENCHMARK(BM_ImportOneGiBVideo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// What hashing alone costs on this machine: the import cannot be faster.
void BM_Sha256OfOneGiB(benchmark::State& state) {
  const fs::path source = one_gib_video();
  std::vector<char> buffer(kChunk);
  for (auto _ : state) {
    const int fd = ::open(source.c_str(), O_RDONLY);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    ssize_t n = 0;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
      EVP_DigestUpdate(ctx, buffer.data(), static_cast<std::size_t>(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx, digest, &size);
    EVP_MD_CTX_free(ctx);
    ::close(fd);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOneGiB));
}
BENCHMARK(BM_Sha256OfOneGiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// What copying alone costs (read, write, flush to disk): the disk's share.
void BM_CopyOneGiB(benchmark::State& state) {
  const fs::path source = one_gib_video();
  const fs::path copy = sources().path() / "copy.bin";
  std::vector<char> buffer(kChunk);
  for (auto _ : state) {
    const int in = ::open(source.c_str(), O_RDONLY);
    const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ssize_t n = 0;
    while ((n = ::read(in, buffer.data(), buffer.size())) > 0) {
      if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) std::abort();
    }
    ::fsync(out);
    ::close(out);
    ::close(in);
  }
  fs::remove(copy);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOneGiB));
}
BENCHMARK(BM_CopyOneGiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One 4 MiB ranged answer of a 64 MiB stored video (warm cache), its body read through to the end
// in the 8 KiB reads that WebKit makes; the ranges start at pseudo-random places.
void BM_Answer4MiBRange(benchmark::State& state) {
  const fs::path file = sources().path() / "range.mp4";
  if (!fs::exists(file)) make_video(file, 64ull << 20);
  std::mt19937_64 gen(11);
  std::vector<char> buffer(8192);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    const std::uint64_t start = gen() % (60ull << 20);
    const std::string range = "bytes=" + std::to_string(start) + "-";
    auto r = app::serve_media_file(file, "video/mp4", range);
    std::uint64_t got = r.body.size();
    if (r.reader) {
      for (;;) {
        auto n = r.reader(buffer.data(), buffer.size());
        if (!n || *n == 0) break;
        got += *n;
      }
    }
    if (r.status != 206 || got != kMaxRangeBytes) {
      state.SkipWithError("the range answer is not 4 MiB");
      break;
    }
    bytes += got;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Answer4MiBRange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
