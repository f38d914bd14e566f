// Whole decks read from archives written by the test: slide order, pictures, the parts that may
// be missing, and the limits that keep a crafted archive from unpacking without end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "velto/app/pptx/archive.hpp"
#include "velto/app/pptx/slides.hpp"
#include "zip_writer.hpp"

namespace velto::app::pptx {
namespace {

using testing::deflated;
using testing::stored;
using testing::zip_bytes;
using testing::ZipEntry;

// The first eight bytes are the PNG signature and the rest is filler. That is enough for these
// tests, which look at the head of a picture and compare its bytes but never decode it.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(100, 'p');
// The length is passed because the head contains zero bytes, at which a plain C string would end.
// Its start differs from kPng, so the recognizer turns it down.
const std::string kEmf = std::string("\x01\x00\x00\x00", 4) + std::string(100, 'e');

// Stands in for real image detection by comparing the eight signature bytes of kPng, so the deck
// tests depend on no image library.
PptxImageRecognizer png_recognizer() {
  return PptxImageRecognizer{
      8, [](std::string_view head) { return head.starts_with(kPng.substr(0, 8)); }};
}

// Builds a slide with one text box. `text` is inserted without escaping, so a test can pass markup
// that closes the run and opens another, or bytes that are not valid text. `extra` follows the
// text box, inside the same shape tree.
std::string slide_xml(const std::string& text, const std::string& extra = "") {
  return R"(<p:sld><p:cSld><p:spTree><p:sp><p:spPr><a:xfrm><a:off x="0" y="0"/>)"
         R"(<a:ext cx="6096000" cy="3429000"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/>)"
         "<a:p><a:r><a:t>" +
         text + "</a:t></a:r></a:p></p:txBody></p:sp>" + extra + "</p:spTree></p:cSld></p:sld>";
}

// A picture that refers to its image by relationship id. Its extent is 1 by 1 because parse_xfrm
// gives no box for an extent of zero.
std::string picture_xml(const std::string& rel) {
  return R"(<p:pic><p:blipFill><a:blip r:embed=")" + rel +
         R"("/></p:blipFill><p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1" cy="1"/>)"
         "</a:xfrm></p:spPr></p:pic>";
}

std::string rels_xml(const std::vector<std::pair<std::string, std::string>>& targets) {
  std::string out = "<Relationships>";
  for (const auto& [id, target] : targets) {
    out += "<Relationship Id=\"" + id + "\" Target=\"" + target + "\"/>";
  }
  return out + "</Relationships>";
}

// Opens the archive and parses it in one step. An error from either stage comes back the same way,
// so a test can check the message without knowing which stage refused.
Result<PptxParsedDeck, std::string> parse(const std::vector<ZipEntry>& entries,
                                          const PptxLimits& limits = {}) {
  auto archive = PptxArchive::from_bytes(zip_bytes(entries), limits);
  if (!archive) return unexpected(std::move(archive).error());
  return parse_pptx_slides(*archive, png_recognizer());
}

std::vector<std::uint64_t> numbers(const PptxParsedDeck& deck) {
  std::vector<std::uint64_t> out;
  for (const PptxParsedSlide& s : deck.slides) out.push_back(s.number);
  return out;
}

// The entries are out of order on purpose. Sorted as text, "slide10" would come before "slide2",
// so the expected 1, 2, 10 holds only if the numbers are compared. The layout is also slide-like
// XML but must not be counted as a slide.
TEST(ParsePptxSlides, OrdersSlidesByTheirNumberAndKeepsGaps) {
  auto deck = parse({deflated("ppt/slides/slide10.xml", slide_xml("ten")),
                     stored("ppt/slides/slide2.xml", slide_xml("two")),
                     deflated("ppt/slides/slide1.xml", slide_xml("one")),
                     stored("ppt/slideLayouts/slideLayout1.xml", slide_xml("layout"))});
  ASSERT_TRUE(deck) << deck.error();
  EXPECT_EQ(numbers(*deck), (std::vector<std::uint64_t>{1, 2, 10}));
  EXPECT_EQ(deck->slides[0].text, "one");
  EXPECT_EQ(deck->slides[2].text, "ten");
  // There is no presentation part here, so this also fixes the scale that goes with the default
  // slide height.
  EXPECT_EQ(deck->slides[0].scene.fontScale, 720.0 / 540.0);

  // Slide 3 keeps its number although slide 2 does not exist.
  auto gaps = parse({stored("ppt/slides/slide3.xml", slide_xml("c")),
                     stored("ppt/slides/slide1.xml", slide_xml("a"))});
  ASSERT_TRUE(gaps);
  EXPECT_EQ(numbers(*gaps), (std::vector<std::uint64_t>{1, 3}));
}

// The slide is stored as "slide01.xml" but its relationships as "slide1.xml.rels", so they are
// found only if the lookup goes by the number 1 and not by the file name. The archive also holds a
// directory entry, which must not turn up as an image.
TEST(ParsePptxSlides, ReadsPicturesThroughTheRelationshipsOfTheSlideNumber) {
  auto deck = parse({
      stored("ppt/slides/slide01.xml",
             slide_xml("pictures", picture_xml("rId1") + picture_xml("rId2"))),
      stored("ppt/slides/_rels/slide1.xml.rels",
             rels_xml({{"rId1", "../media/image1.png"}, {"rId2", "../media/image2.emf"}})),
      deflated("ppt/media/image1.png", kPng),
      stored("ppt/media/image2.emf", kEmf),
      stored("ppt/media/unused.png", kPng),
      stored("ppt/media/", ""),
  });
  ASSERT_TRUE(deck) << deck.error();
  ASSERT_EQ(deck->slides.size(), 1u);
  EXPECT_EQ(deck->slides[0].number, 1u);
  const auto& elements = deck->slides[0].scene.elements;
  ASSERT_EQ(elements.size(), 2u);  // the text box and the PNG; the EMF is no image
  // The target "../media/image1.png" is relative to the slide's folder and resolves to the entry
  // name under "ppt".
  EXPECT_EQ(elements[1].imageUrl, "zip:ppt/media/image1.png");
  // Images are collected from the archive whether or not a slide uses them, so the unused PNG
  // counts and the EMF does not.
  EXPECT_EQ(deck->images.size(), 2u);
  EXPECT_EQ(deck->images.at("ppt/media/image1.png"), kPng);
  EXPECT_EQ(deck->images.at("ppt/media/unused.png"), kPng);
}

// The theme and the relationships hold a byte that cannot occur in UTF-8, while the presentation
// part is readable. Each shared part falls back by itself: the slide size is still taken from the
// file.
TEST(ParsePptxSlides, UsesDefaultsForMissingOrUnreadableSharedParts) {
  auto deck = parse({
      stored("ppt/presentation.xml", "<p:sldSz cx=\"9144000\" cy=\"5143500\"/>"),
      stored("ppt/theme/theme1.xml", "\xFF not text"),
      stored("ppt/slides/slide1.xml", slide_xml("x", picture_xml("rId1"))),
      stored("ppt/slides/_rels/slide1.xml.rels", "\xFF"),
      stored("ppt/media/image1.png", kPng),
  });
  ASSERT_TRUE(deck) << deck.error();
  // At 12700 units to the point, a cy of 5143500 is a slide 405 points high.
  EXPECT_DOUBLE_EQ(*deck->slides[0].scene.fontScale, 720.0 / 405.0);
  ASSERT_EQ(deck->slides[0].scene.elements.size(), 1u);  // no relationships: no picture
  // The run names no colour, so it takes "tx1", for which default_theme_colors holds this value.
  EXPECT_EQ(deck->slides[0].scene.elements[0].paragraphs[0].runs[0].color, "#000000");
}

// Shared parts may be broken, but a slide may not: one unreadable slide fails the whole deck, and
// the message names its number.
TEST(ParsePptxSlides, FailsWithoutSlidesOrWithASlideThatIsNotText) {
  // The upper-case extension keeps this entry from counting as a slide, so the deck has none.
  auto none =
      parse({stored("ppt/slides/slide1.XML", slide_xml("x")), stored("ppt/presentation.xml", "")});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "no slides found in PowerPoint file");

  // The byte C3 announces a two-byte character, but "(" cannot be its second byte. Slide 1 is fine
  // and does not save the deck.
  auto bad = parse({stored("ppt/slides/slide1.xml", slide_xml("fine")),
                    stored("ppt/slides/slide4.xml", slide_xml("\xC3("))});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "read slide 4: stream did not contain valid UTF-8");

  ZipEntry damaged = deflated("ppt/slides/slide2.xml", slide_xml("damaged"));
  // Flipping one bit of the checksum leaves the data intact but no longer in agreement with it.
  damaged.crc ^= 1;
  auto crc = parse({damaged});
  ASSERT_FALSE(crc);
  EXPECT_EQ(crc.error(), "read slide 2: CRC error");
}

TEST(PptxArchive, RefusesEntriesThatAreNeitherStoredNorDeflated) {
  ZipEntry bzip2 = stored("ppt/slides/slide1.xml", slide_xml("x"));
  // Only the method field changes; the data is still stored as it is. The refusal must therefore
  // come from the field and not from a failed attempt to unpack.
  bzip2.method = 12;
  auto slide = parse({bzip2});
  ASSERT_FALSE(slide);
  EXPECT_EQ(slide.error(), "ppt/slides/slide1.xml: unsupported compression method");

  ZipEntry encrypted = stored("ppt/slides/slide1.xml", slide_xml("x"));
  // The lowest flag bit marks a ZIP entry as encrypted. The content is plain here too, so the flag
  // alone must cause the refusal.
  encrypted.flags = 1;
  auto locked = parse({encrypted});
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error(), "ppt/slides/slide1.xml: encrypted entries are not supported");

  // A picture that cannot be read is left out; the deck still reads.
  ZipEntry odd_image = stored("ppt/media/image1.png", kPng);
  odd_image.method = 14;
  auto deck = parse({stored("ppt/slides/slide1.xml", slide_xml("x")), odd_image});
  ASSERT_TRUE(deck) << deck.error();
  EXPECT_TRUE(deck->images.empty());
}

TEST(PptxArchive, OpensFilesAndTellsWhatIsWrongWithThem) {
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velto-pptx-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "text.pptx") << "plain text, no archive";
  {
    // The inner block closes the stream, so all bytes are on disk before the archive is opened
    // below. Binary mode keeps them unchanged.
    std::ofstream out(dir / "deck.pptx", std::ios::binary);
    out << zip_bytes({stored("ppt/slides/slide1.xml", slide_xml("x"))});
  }
  // Folds both outcomes into a string, so an unexpected success shows up as "opened" in the
  // failure message.
  const auto error = [](const std::filesystem::path& p) {
    auto a = PptxArchive::open(p);
    return a ? std::string("opened") : a.error();
  };
  EXPECT_EQ(error(dir / "missing.pptx"), "open pptx: No such file or directory");
  EXPECT_EQ(error(dir), "open pptx: Is a directory");
  EXPECT_EQ(error(dir / "text.pptx"), "invalid pptx archive: Not a zip archive");
  auto archive = PptxArchive::open(dir / "deck.pptx");
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(archive->entry_count(), 1u);
  // The result is the position of the entry in the archive, 0 for the only one. Names are compared
  // with case, as the next check shows.
  EXPECT_EQ(archive->find("ppt/slides/slide1.xml"), 0u);
  EXPECT_EQ(archive->find("PPT/slides/slide1.xml"), std::nullopt);
  std::filesystem::remove_all(dir);
}

// Limits small enough for a test; the real ones are exercised by the benchmark.
PptxLimits small_limits() {
  PptxLimits limits;
  // The limits build on each other: several images fit under the image limit one by one but not
  // together under the total. Tests below repeat these values in messages, as 50 entries, 65536
  // bytes and 1 MiB, so change both together. Limits not set here keep their defaults.
  limits.max_entries = 50;
  limits.max_xml_part_bytes = 64 * 1024;
  limits.max_image_bytes = 256 * 1024;
  limits.max_total_bytes = 1024 * 1024;
  return limits;
}

// A deflated entry of `head` and then zero bytes up to `size` that claims to hold only
// `claimed` bytes (the sizes an archive states are not trusted).
ZipEntry bomb(const std::string& name, const std::string& head, std::size_t size,
              std::uint32_t claimed) {
  const std::string zero_block(64 * 1024, '\0');
  // `size` must be at least the length of `head`, since the subtraction is unsigned and would
  // wrap.
  std::size_t left = size - head.size();
  bool head_given = false;
  ZipEntry e;
  e.name = name;
  e.method = testing::kDeflated;
  // The data is produced in pieces of at most 64 KiB, so even an entry of 64 MiB is never held
  // unpacked in memory. The head comes first, then zeros until `left` is 0, after which the piece
  // is empty. The returned views refer to `head` and `zero_block`, which both outlive the call.
  e.data = testing::deflate_stream([&]() -> std::string_view {
    if (!head_given) {
      head_given = true;
      return head;
    }
    const std::size_t n = std::min(left, zero_block.size());
    left -= n;
    return std::string_view(zero_block).substr(0, n);
  });
  // Set after packing, so the stated size has nothing to do with the real one.
  e.size = claimed;
  return e;
}

TEST(PptxLimits, RefuseAnArchiveWithTooManyEntries) {
  std::vector<ZipEntry> entries;
  // One entry more than the limit of 50. Removing it below shows that exactly 50 are still
  // accepted.
  for (int i = 0; i < 51; ++i) entries.push_back(stored("e" + std::to_string(i), "x"));
  auto archive = PptxArchive::from_bytes(zip_bytes(entries), small_limits());
  ASSERT_FALSE(archive);
  EXPECT_EQ(archive.error(), "invalid pptx archive: more than 50 entries");
  entries.pop_back();
  EXPECT_TRUE(PptxArchive::from_bytes(zip_bytes(entries), small_limits()));
}

TEST(PptxLimits, StopAPartAtItsLimitWhateverSizeItClaims) {
  // The part unpacks to 8 MiB but claims 100 bytes, which would pass a check of the stated size.
  // Only counting the bytes as they come out can stop it.
  auto slide = parse({bomb("ppt/slides/slide1.xml", "<p:sld>", 8 << 20, 100)}, small_limits());
  ASSERT_FALSE(slide);
  EXPECT_EQ(slide.error(), "read slide 1: ppt/slides/slide1.xml unpacks to more than 65536 bytes");

  // A shared part over its limit falls back to its default, as an unreadable one does.
  auto deck = parse({bomb("ppt/presentation.xml", "<p:sldSz cx=\"1\" cy=\"1\"/>", 8 << 20, 30),
                     stored("ppt/slides/slide1.xml", slide_xml("x"))},
                    small_limits());
  ASSERT_TRUE(deck) << deck.error();
  // Had the 1 by 1 slide size at the head of the part been used, the scale would be far larger.
  // The default value shows that the part was dropped as a whole, even though its useful bytes
  // came before the limit.
  EXPECT_DOUBLE_EQ(*deck->slides[0].scene.fontScale, 720.0 / 540.0);

  // An image over its limit is left out after reading just past the limit.
  auto archive =
      PptxArchive::from_bytes(zip_bytes({bomb("ppt/media/image1.png", kPng, 64 << 20, 200),
                                         stored("ppt/slides/slide1.xml", slide_xml("x"))}),
                              small_limits());
  ASSERT_TRUE(archive);
  // The archive is opened separately from the parse here, because its count of bytes read is
  // needed afterwards.
  auto with_big_image = parse_pptx_slides(*archive, png_recognizer());
  ASSERT_TRUE(with_big_image) << with_big_image.error();
  EXPECT_TRUE(with_big_image->images.empty());
  // At most 256 KiB plus 1 MiB may have been read, against the 64 MiB the image would unpack to.
  // The margin leaves room for the slide and for reading in blocks.
  EXPECT_LE(archive->bytes_read(), small_limits().max_image_bytes + (1 << 20));
}

TEST(PptxLimits, EndTheParseOnceTheArchiveHasUnpackedItsBudget) {
  // Each image has 204908 bytes, below the image limit of 262144, so none is refused by itself.
  // Five come to 1024540 bytes, still under the total of 1048576, and the sixth goes over it. The
  // error must then end the parse instead of leaving the image out.
  const std::string image = kPng + std::string(200 * 1024, 'x');
  std::vector<ZipEntry> entries{stored("ppt/slides/slide1.xml", slide_xml("x"))};
  for (int i = 0; i < 8; ++i)
    entries.push_back(deflated("ppt/media/i" + std::to_string(i) + ".png", image));
  auto many = parse(entries, small_limits());
  ASSERT_FALSE(many);
  EXPECT_EQ(many.error(), "PowerPoint file unpacks to more than 1 MiB");

  // Forty directory records that all point at the data of one small deflated entry.
  std::vector<ZipEntry> records{deflated("ppt/media/image0.png", image),
                                stored("ppt/slides/slide1.xml", slide_xml("x"))};
  // Gives for each directory record the index of the entry whose data it points at. The first two
  // point at their own.
  std::vector<std::size_t> points{0, 1};
  // Together with the slide this makes 41 records, below the limit of 50, so the entry count does
  // not refuse the archive first. The data is small in the file but unpacked once per record, and
  // each time must count against the total.
  for (int i = 1; i < 40; ++i) {
    records.push_back(stored("ppt/media/image" + std::to_string(i) + ".png", ""));
    points.push_back(0);
  }
  auto archive = PptxArchive::from_bytes(zip_bytes(records, points), small_limits());
  ASSERT_TRUE(archive) << archive.error();
  auto overlap = parse_pptx_slides(*archive, png_recognizer());
  ASSERT_FALSE(overlap);
  EXPECT_EQ(overlap.error(), "PowerPoint file unpacks to more than 1 MiB");
}

TEST(PptxLimits, RefuseADeckWithMoreRunsAndShapesThanAllowed) {
  PptxLimits limits;
  // The two slides count 4 and 3, so neither exceeds 6 alone. The limit applies to the deck as a
  // whole, and 7 is the exact total that must pass below.
  limits.max_runs_and_shapes = 6;
  // Slide 1: a shape, two runs (one of them empty) and a line break; its "<a:rPr", "<p:spTree"
  // and "<p:spPr" are no tags of those names. Slide 2: a shape, a run and a picture.
  const std::string first = slide_xml(R"(one</a:t></a:r><a:br/><a:r><a:rPr b="1"/><a:t>)");
  const std::string second = slide_xml("two", picture_xml("rId1"));
  auto over = parse(
      {stored("ppt/slides/slide1.xml", first), stored("ppt/slides/slide2.xml", second)}, limits);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "PowerPoint file holds more than 6 text runs and shapes");

  limits.max_runs_and_shapes = 7;
  auto at_limit = parse(
      {stored("ppt/slides/slide1.xml", first), stored("ppt/slides/slide2.xml", second)}, limits);
  ASSERT_TRUE(at_limit) << at_limit.error();
  // Neither the break nor the empty run adds anything to the slide's text.
  EXPECT_EQ(at_limit->slides[0].text, "one");
  EXPECT_EQ(at_limit->slides[1].scene.elements.size(), 1u);  // the picture has no image entry
}

}  // namespace
}  // namespace velto::app::pptx
