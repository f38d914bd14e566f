// PowerPoint reading costs on crafted decks, with the reader's real limits (targets: a zip bomb
// is refused or cut off within about a second and within the unpacked-bytes budget of memory;
// a paragraph of 100,000 runs reads in time linear in its size):
//  - a picture entry that claims 1 KiB and inflates to 4 GiB of zeros (cut off at the image
//    limit, the picture left out);
//  - 10,000 directory records that all point at one 24 MiB picture, each named by a slide
//    (ends when the archive's budget of unpacked bytes is spent; the pictures read until then
//    are held, so this is the reader's worst case for memory);
//  - 30,000 entries (refused when the archive is opened);
//  - slides of the smallest runs up to the unpacked-bytes budget, a deck of about a megabyte
//    (refused by the limit on runs and shapes after the first slide part);
//  - one slide whose one paragraph holds 100,000 runs: read by parse_pptx_slides, and imported
//    (the import then refuses the song: its lyrics are longer than a song may hold).
// Each reports the wall time and the growth of the peak resident memory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "velto/app/media/pptx_import.hpp"
#include "velto/app/pptx/archive.hpp"
#include "velto/app/pptx/slides.hpp"
#include "velto/db/database.hpp"
#include "velto/db/statement.hpp"
#include "zip_writer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velto;
namespace zw = velto::app::pptx::testing;

const std::string kPngHead("\x89PNG\r\n\x1A\n", 8);

std::int64_t status_kib(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::strlen(key)));
  }
  return -1;
}
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

const app::pptx::PptxImageRecognizer& recognizer() {
  static const app::pptx::PptxImageRecognizer r{
      8, [](std::string_view head) { return head.starts_with(kPngHead); }};
  return r;
}

// A deflated entry of the PNG head and then zero bytes up to `size`, claiming `claimed` bytes;
// its checksum is right, so a read that reaches its end keeps the picture.
zw::ZipEntry zero_picture(const std::string& name, std::uint64_t size, std::uint32_t claimed) {
  static const std::string block(1 << 20, '\0');
  std::uint64_t left = size - kPngHead.size();
  bool head = false;
  uLong crc = crc32(0, nullptr, 0);
  zw::ZipEntry e;
  e.name = name;
  e.method = zw::kDeflated;
  e.size = claimed;
  e.data = zw::deflate_stream([&]() -> std::string_view {
    std::string_view piece;
    if (!head) {
      head = true;
      piece = kPngHead;
    } else {
      const std::uint64_t n = std::min<std::uint64_t>(left, block.size());
      left -= n;
      piece = std::string_view(block).substr(0, n);
    }
    crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
    return piece;
  });
  e.crc = static_cast<std::uint32_t>(crc);
  return e;
}

std::string slide_with_pictures(std::size_t pictures) {
  std::string xml = "<p:sld><p:cSld><p:spTree>";
  for (std::size_t i = 0; i < pictures; ++i) {
    xml += "<p:pic><p:blipFill><a:blip r:embed=\"r" + std::to_string(i) +
           "\"/></p:blipFill><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1\" cy=\"1\"/>"
           "</a:xfrm></p:spPr></p:pic>";
  }
  return xml + "</p:spTree></p:cSld></p:sld>";
}

std::string never_ending_picture_deck() {
  return zw::zip_bytes({zw::stored("ppt/slides/slide1.xml", slide_with_pictures(1)),
                        zero_picture("ppt/media/image0.png", 4ull << 30, 1024)});
}

std::string overlapping_records_deck() {
  constexpr std::size_t kRecords = 10000;
  std::string rels = "<Relationships>";
  for (std::size_t i = 0; i < kRecords; ++i) {
    rels += "<Relationship Id=\"r" + std::to_string(i) + "\" Target=\"../media/image" +
            std::to_string(i) + ".png\"/>";
  }
  rels += "</Relationships>";
  // Just under the image limit, so every picture read is kept: the budget alone ends the read.
  std::vector<zw::ZipEntry> records{
      zero_picture("ppt/media/image0.png", 24u << 20, 24u << 20),
      zw::stored("ppt/slides/slide1.xml", slide_with_pictures(kRecords)),
      zw::deflated("ppt/slides/_rels/slide1.xml.rels", rels)};
  std::vector<std::size_t> points{0, 1, 2};
  for (std::size_t i = 1; i < kRecords; ++i) {
    records.push_back(zw::stored("ppt/media/image" + std::to_string(i) + ".png", ""));
    points.push_back(0);
  }
  return zw::zip_bytes(records, points);
}

std::string many_entries_deck() {
  std::vector<zw::ZipEntry> entries{zw::stored("ppt/slides/slide1.xml", slide_with_pictures(0))};
  for (int i = 0; i < 30000; ++i) entries.push_back(zw::stored("x/" + std::to_string(i), ""));
  return zw::zip_bytes(entries);
}

std::string hundred_thousand_runs_deck() {
  std::string xml =
      "<p:sld><p:cSld><p:spTree><p:sp><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
      "<a:ext cx=\"12192000\" cy=\"6858000\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/><a:p>";
  for (int i = 0; i < 100000; ++i) {
    xml += "<a:r><a:rPr lang=\"en-US\" sz=\"2400\" b=\"1\"/><a:t>word </a:t></a:r>";
  }
  xml += "<a:br/></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
  return zw::zip_bytes({zw::deflated("ppt/slides/slide1.xml", xml)});
}

// Slides of the smallest runs a text box can hold (a space each), every slide part just under
// the XML part limit, until the archive's budget of unpacked bytes is used up: the most parsed
// records a deck can give per byte unpacked.
std::string smallest_runs_deck() {
  const app::pptx::PptxLimits limits;
  const std::string head =
      "<p:sld><p:cSld><p:spTree><p:sp><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
      "<a:ext cx=\"1\" cy=\"1\"/></a:xfrm></p:spPr><p:txBody><a:p>";
  const std::string run = "<a:r><a:t> </a:t></a:r>";
  const std::string tail = "</a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
  std::string xml = head;
  const std::size_t runs = (limits.max_xml_part_bytes - head.size() - tail.size()) / run.size();
  for (std::size_t i = 0; i < runs; ++i) xml += run;
  xml += tail;
  std::vector<zw::ZipEntry> entries;
  for (std::uint64_t n = 1; n * xml.size() <= limits.max_total_bytes; ++n) {
    entries.push_back(zw::deflated("ppt/slides/slide" + std::to_string(n) + ".xml", xml));
  }
  return zw::zip_bytes(entries);
}

// Parses `bytes` once per iteration; reports what the parse answered.
void parse_deck(benchmark::State& state, const std::string& bytes) {
  double peak_growth_mib = 0;
  double unpacked_mib = 0;
  std::string outcome;
  for (auto _ : state) {
    state.PauseTiming();
    reset_peak_rss();
    const std::int64_t rss_before = status_kib("VmRSS:");
    state.ResumeTiming();
    {
      auto archive = app::pptx::PptxArchive::from_bytes(bytes);
      if (!archive) {
        outcome = archive.error();
      } else {
        auto deck = app::pptx::parse_pptx_slides(*archive, recognizer());
        unpacked_mib = static_cast<double>(archive->bytes_read()) / (1 << 20);
        outcome = deck ? std::to_string(deck->slides.size()) + " slide(s), " +
                             std::to_string(deck->images.size()) + " picture(s)"
                       : deck.error();
      }
    }
    state.PauseTiming();
    peak_growth_mib =
        std::max(peak_growth_mib, static_cast<double>(status_kib("VmHWM:") - rss_before) / 1024);
    state.ResumeTiming();
  }
  state.counters["peak_rss_growth_MiB"] = peak_growth_mib;
  state.counters["unpacked_MiB"] = unpacked_mib;
  state.counters["archive_KiB"] = static_cast<double>(bytes.size()) / 1024;
  state.SetLabel(outcome);
}

void BM_PptxBombPictureClaiming1KiBOf4GiB(benchmark::State& state) {
  static const std::string bytes = never_ending_picture_deck();
  parse_deck(state, bytes);
}
BENCHMARK(BM_PptxBombPictureClaiming1KiBOf4GiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PptxBombTenThousandRecordsOnOnePicture(benchmark::State& state) {
  static const std::string bytes = overlapping_records_deck();
  parse_deck(state, bytes);
}
BENCHMARK(BM_PptxBombTenThousandRecordsOnOnePicture)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PptxThirtyThousandEntries(benchmark::State& state) {
  static const std::string bytes = many_entries_deck();
  parse_deck(state, bytes);
}
BENCHMARK(BM_PptxThirtyThousandEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PptxHundredThousandRunsInOneParagraph(benchmark::State& state) {
  static const std::string bytes = hundred_thousand_runs_deck();
  parse_deck(state, bytes);
}
BENCHMARK(BM_PptxHundredThousandRunsInOneParagraph)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PptxSmallestRunsUpToTheBudget(benchmark::State& state) {
  static const std::string bytes = smallest_runs_deck();
  parse_deck(state, bytes);
}
BENCHMARK(BM_PptxSmallestRunsUpToTheBudget)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PptxImportHundredThousandRuns(benchmark::State& state) {
  static const std::string bytes = hundred_thousand_runs_deck();
  std::string pattern = (fs::temp_directory_path() / "velto-pptx-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  const fs::path dir = pattern;
  std::ofstream(dir / "runs.pptx", std::ios::binary) << bytes;
  db::Database db = db::open_library_database(dir / "velto.db").value();
  {
    auto guard = db::lock_connection(db);
    (void)db::execute_batch(guard.connection(),
                            "INSERT INTO workspace (id, name, created_at, updated_at) "
                            "VALUES ('w', 'W', 1, 1);");
  }
  double peak_growth_mib = 0;
  std::string outcome;
  for (auto _ : state) {
    state.PauseTiming();
    reset_peak_rss();
    const std::int64_t rss_before = status_kib("VmRSS:");
    state.ResumeTiming();
    auto song = app::import_pptx_file(db, "w", dir / "media", dir / "runs.pptx");
    outcome = song ? "imported" : song.error();
    state.PauseTiming();
    peak_growth_mib =
        std::max(peak_growth_mib, static_cast<double>(status_kib("VmHWM:") - rss_before) / 1024);
    state.ResumeTiming();
  }
  state.counters["peak_rss_growth_MiB"] = peak_growth_mib;
  state.SetLabel(outcome);
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_PptxImportHundredThousandRuns)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
