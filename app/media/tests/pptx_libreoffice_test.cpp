// Real decks: a presentation written by the test as OpenDocument (flat XML), turned into a .pptx
// by LibreOffice (Debian libreoffice-impress-nogui, headless), then imported. Checks the slide
// order past slide 9, the texts and bullets, the background, the shapes, the picture (stored
// once, bytes unchanged) and the font scale of a 10 x 5.625 inch page. Skipped with a message
// when soffice is not installed (scripts/install-deps.sh installs it).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media_test_support.hpp"
#include "velto/app/media/pptx_import.hpp"
#include "velto/app/protocol/slide_scene.hpp"
#include "velto/base/sha256.hpp"
#include "velto/db/repo/song_looks.hpp"

// A single test drives the whole chain. The helpers build a small PNG and embed it as base64 in a
// presentation written as XML, find_soffice and run turn that into a .pptx, and import_pptx_file
// stores it. The result is then read back from three places: the returned song, the files below
// the library root and the scene rows in the database. The expectations repeat the positions,
// colours and texts that the XML helpers write, so both sides have to change together.
extern char** environ;

namespace velto::app {
namespace {

namespace fs = std::filesystem;
using test_support::MediaLibrary;

// Walks PATH from left to right and answers the first entry holding an executable soffice. An
// unset PATH counts as empty and gives nothing.
std::optional<fs::path> find_soffice() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    // For the last entry colon is npos, and substr(0, npos) takes all that is left.
    const fs::path candidate = fs::path(rest.substr(0, colon)) / "soffice";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    // Has to come before the remove_prefix: npos + 1 wraps to 0, so nothing would be removed and
    // the loop would never end.
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

// Runs `argv` without a shell and answers its exit status (-1 when it could not run).
int run(const std::vector<std::string>& argv) {
  // The pointers refer to the strings in argv, which outlive the call. posix_spawn wants char* but
  // does not write through them, hence the const_cast.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does no PATH search, so the first element of argv must be a usable path, and argv
  // may not be empty. Failure comes back as a nonzero return value.
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status; it answers -1 so that it can't pass for a
  // success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An RGB PNG of one colour.
std::string png(std::uint32_t width, std::uint32_t height, std::array<unsigned char, 3> rgb) {
  // PNG stores its integers with the highest byte first: a width of 64 becomes 00 00 00 40.
  const auto be32 = [](std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      s.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  // A chunk is length, kind, data and CRC. The length counts the data alone, while the CRC covers
  // kind and data together.
  const auto chunk = [&](std::string& out, const char* kind, const std::string& data) {
    be32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(kind, 4) + data;
    out += body;
    be32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                               static_cast<uInt>(body.size()))));
  };
  std::string raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Each row starts with a filter byte, 0 for no filtering. A 64 x 32 picture thus gives 32 * (1
    // + 64 * 3) = 6176 raw bytes.
    raw.push_back('\0');
    for (std::uint32_t x = 0; x < width; ++x)
      raw.append(reinterpret_cast<const char*>(rgb.data()), 3);
  }
  // compressBound is the upper limit for the buffer; compress then overwrites size with the real
  // length, and the resize below cuts off the unused tail.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  packed.resize(size);
  std::string header;
  be32(header, width);
  be32(header, height);
  // The explicit length keeps the zero bytes, at which a plain C string would end. The first two
  // values are 8 bits per channel and colour type 2, RGB.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string out("\x89PNG\r\n\x1A\n", 8);
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", "");
  return out;
}

// Packs three bytes into 24 bits and writes them as four characters of 6 bits. Missing bytes at
// the end count as zero and show as '=': the single byte "M" gives "TQ==".
std::string base64(std::string_view bytes) {
  static constexpr char kTable[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    // Without the cast, a byte of 0x80 or more would be negative where char is signed, and its
    // sign bits would overwrite the bytes above it.
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kTable[(v >> 18) & 63]);
    out.push_back(kTable[(v >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? kTable[(v >> 6) & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kTable[v & 63] : '=');
  }
  return out;
}

// The argument is inserted as markup, so the caller escapes its text. The test expects x and width
// as shares of the 25.4 cm page: 2 cm is about 7.87 %.
std::string text_frame(const std::string& paragraphs) {
  return R"(<draw:frame draw:style-name="gr2" svg:x="2cm" svg:y="1cm" svg:width="21.4cm" )"
         R"(svg:height="3cm"><draw:text-box>)" +
         paragraphs + "</draw:text-box></draw:frame>";
}

// The picture travels inside the XML, so the presentation needs no second file beside it.
std::string picture_frame(const std::string& png_bytes) {
  return R"(<draw:frame draw:style-name="gr2" svg:x="14cm" svg:y="6cm" svg:width="8cm" )"
         R"(svg:height="6cm"><draw:image><office:binary-data>)" +
         base64(png_bytes) + "</office:binary-data></draw:image></draw:frame>";
}

// Eleven pages of 25.4 x 14.2875 cm: a title, a rectangle and a picture on a blue page; a
// bulleted list; the picture again; then pages that only name their number.
std::string easter_service_fodp(const std::string& picture) {
  // The order within page 1 (title, rectangle, picture) is the order in which the test expects the
  // scene's elements. Only this page names the style dp1, which carries the blue background.
  std::string pages =
      R"(<draw:page draw:name="p1" draw:master-page-name="Default" draw:style-name="dp1">)" +
      text_frame(R"(<text:p text:style-name="P1"><text:span text:style-name="T1">)"
                 R"(Hello &amp; welcome</text:span></text:p>)") +
      R"(<draw:custom-shape draw:style-name="gr1" svg:x="2cm" svg:y="6cm" svg:width="8cm" )"
      R"(svg:height="6cm"><draw:enhanced-geometry draw:type="rectangle"/></draw:custom-shape>)" +
      picture_frame(picture) + "</draw:page>" +
      R"(<draw:page draw:name="p2" draw:master-page-name="Default">)" +
      text_frame(R"(<text:list text:style-name="L1"><text:list-item><text:p>First point</text:p>)"
                 R"(</text:list-item><text:list-item><text:p>Second point</text:p>)"
                 R"(</text:list-item></text:list>)") +
      "</draw:page>" + R"(<draw:page draw:name="p3" draw:master-page-name="Default">)" +
      text_frame("<text:p>Picture again</text:p>") + picture_frame(picture) + "</draw:page>";
  // Going past 9 matters: sorted as text, slide10 and slide11 would come before slide2.
  for (int n = 4; n <= 11; ++n) {
    pages += R"(<draw:page draw:name="p)" + std::to_string(n) +
             R"(" draw:master-page-name="Default">)" +
             text_frame("<text:p>Page " + std::to_string(n) + "</text:p>") + "</draw:page>";
  }
  // The style names defined here (dp1, gr1, gr2, P1, T1, L1) are the ones the pages refer to. The
  // page height of 14.2875 cm is 5.625 inches, or 405 points.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:font-face-decls><style:font-face style:name="DejaVu Sans"
  svg:font-family="&apos;DejaVu Sans&apos;" style:font-family-generic="swiss"/></office:font-face-decls>
 <office:styles/>
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:margin-top="0cm"
   fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="25.4cm"
   fo:page-height="14.2875cm" style:print-orientation="landscape"/></style:page-layout>
  <style:style style:name="dp1" style:family="drawing-page"><style:drawing-page-properties
   draw:fill="solid" draw:fill-color="#1e90ff"
   presentation:background-visible="true"/></style:style>
  <style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:stroke="none"
   draw:fill="solid" draw:fill-color="#ffd700"/></style:style>
  <style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:stroke="none"
   draw:fill="none"/></style:style>
  <style:style style:name="P1" style:family="paragraph"><style:paragraph-properties
   fo:text-align="center"/></style:style>
  <style:style style:name="T1" style:family="text"><style:text-properties fo:font-size="40pt"
   fo:color="#ffffff" fo:font-weight="bold" style:font-name="DejaVu Sans"/></style:style>
  <text:list-style style:name="L1"><text:list-level-style-bullet text:level="1"
   text:bullet-char="&#x2022;"/></text:list-style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/>
 </office:master-styles>
 <office:body><office:presentation>)" +
         pages + "</office:presentation></office:body></office:document>\n";
}

// The name expected for a stored picture: the first 16 hex digits of the SHA-256 of its bytes.
std::string sha16(std::string_view bytes) { return sha256_hex(bytes).substr(0, 16); }

TEST(PptxLibreOfficeDeck, ImportsSlideOrderTextsPicturesAndFontScale) {
  const std::optional<fs::path> soffice = find_soffice();
  if (!soffice) {
    GTEST_SKIP() << "soffice is not installed (Debian libreoffice-impress-nogui; "
                    "scripts/install-deps.sh installs it): the real-deck test is skipped";
  }
  MediaLibrary lib;
  const std::string pink = png(64, 32, {224, 33, 138});
  // The file name without its extension comes back as the song's title. Its space needs no
  // quoting, since run passes each argument on whole.
  const fs::path source = lib.dir() / "Easter Service.fodp";
  test_support::write_file(source, easter_service_fodp(pink));
  const fs::path out = lib.dir() / "out";
  // A profile directory of its own keeps the conversion apart from the user's LibreOffice settings
  // and from an instance already running.
  ASSERT_EQ(run({soffice->string(), "-env:UserInstallation=file://" + (lib.dir() / "lo").string(),
                 "--headless", "--norestore", "--convert-to", "pptx", "--outdir", out.string(),
                 source.string()}),
            0);
  const fs::path deck = out / "Easter Service.pptx";
  ASSERT_TRUE(fs::exists(deck)) << "LibreOffice wrote no " << deck;

  auto song = import_pptx_file(lib.db(), "w", lib.root(), deck);
  ASSERT_TRUE(song) << song.error();
  EXPECT_EQ(song->title, "Easter Service");
  EXPECT_EQ(song->artist, "PowerPoint");
  // Slides are separated by a blank line, and the &amp; of the XML is a plain & again.
  std::string lyrics =
      "[Slide 1]\nHello & welcome\n\n[Slide 2]\n\u2022 First point\n\u2022 Second point"
      "\n\n[Slide 3]\nPicture again";
  for (int n = 4; n <= 11; ++n) {
    lyrics += "\n\n[Slide " + std::to_string(n) + "]\nPage " + std::to_string(n);
  }
  EXPECT_EQ(song->lyrics, lyrics);

  // One picture file for the two pages that show it, its bytes as drawn.
  const std::string file = sha16(pink) + ".png";
  // Comparing the whole list also catches a second copy of the picture or a stray file below the
  // root.
  EXPECT_EQ(test_support::files_below(lib.root()),
            std::vector<std::string>{"pptx/" + song->id + "/" + file});
  EXPECT_EQ(test_support::read_file(lib.root() / "pptx" / song->id / file), pink);

  auto stored = db::list_slide_scenes(lib.db(), song->id);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 11u);
  std::vector<protocol::PptxSlideScene> scenes;
  for (const auto& [index, text] : *stored) {
    // Indexes start at 0 and have no gaps: before the push_back, scenes.size() is the index the
    // current row must have.
    EXPECT_EQ(index, scenes.size());
    auto scene = protocol::parse_pptx_slide_scene_json(text);
    ASSERT_TRUE(scene) << text;
    scenes.push_back(*scene);
    EXPECT_DOUBLE_EQ(*scene->fontScale, 720.0 / 405.0);  // a page 405 points high
  }

  const protocol::PptxSlideScene& first = scenes[0];
  EXPECT_EQ(first.backgroundColor, "#1e90ff");
  ASSERT_EQ(first.elements.size(), 3u);
  const protocol::PptxSlideElement& title = first.elements[0];
  EXPECT_EQ(title.kind, "text");
  EXPECT_NEAR(title.xPct, 2 / 25.4 * 100, 0.01);
  EXPECT_NEAR(title.wPct, 21.4 / 25.4 * 100, 0.01);
  ASSERT_EQ(title.paragraphs.size(), 1u);
  EXPECT_EQ(title.paragraphs[0].align, "center");
  // The run keeps its size of 40 points; the font scale is stored beside it and not multiplied in.
  EXPECT_EQ(title.paragraphs[0].runs,
            (std::vector<protocol::PptxRun>{
                {"Hello & welcome", 40.0, "DejaVu Sans", true, false, "#ffffff", std::nullopt}}));
  // The rectangle arrives as a text element with a fill colour and no paragraphs.
  EXPECT_EQ(first.elements[1].kind, "text");
  EXPECT_EQ(first.elements[1].fillColor, "#ffd700");
  EXPECT_TRUE(first.elements[1].paragraphs.empty());
  const protocol::PptxSlideElement& picture = first.elements[2];
  EXPECT_EQ(picture.kind, "image");
  EXPECT_EQ(picture.imageUrl, "pptx:" + song->id + "/" + file);
  EXPECT_NEAR(picture.xPct, 14 / 25.4 * 100, 0.01);
  EXPECT_NEAR(picture.yPct, 6 / 14.2875 * 100, 0.01);
  EXPECT_NEAR(picture.hPct, 6 / 14.2875 * 100, 0.01);

  ASSERT_EQ(scenes[1].elements.size(), 1u);
  ASSERT_EQ(scenes[1].elements[0].paragraphs.size(), 2u);
  // The bullet includes its trailing space, so bullet and run text together give the line seen in
  // the lyrics.
  EXPECT_EQ(scenes[1].elements[0].paragraphs[1].bullet, "\u2022 ");
  EXPECT_EQ(scenes[1].elements[0].paragraphs[1].runs[0].text, "Second point");
  EXPECT_EQ(scenes[2].elements.back().imageUrl, picture.imageUrl);
  // In text order the last of the eleven slides would be "Page 9", so this catches a wrong sort.
  EXPECT_EQ(scenes[10].elements[0].paragraphs[0].runs[0].text, "Page 11");
  // A page without a fill of its own has no colour at all; the blue of the first page must not
  // carry over.
  EXPECT_EQ(scenes[1].backgroundColor, std::nullopt);
}

}  // namespace
}  // namespace velto::app
