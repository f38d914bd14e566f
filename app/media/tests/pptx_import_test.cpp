// Importing a deck as a song: the lyrics and the slides each scene is shown on, the title, the
// pictures written once under the song's folder, and an import that fails leaving nothing.
#include "velto/app/media/pptx_import.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media_test_support.hpp"
#include "velto/app/protocol/slide_scene.hpp"
#include "velto/base/sha256.hpp"
#include "velto/core/lyrics.hpp"
#include "velto/db/repo/song_looks.hpp"
#include "velto/db/repo/songs.hpp"
#include "zip_writer.hpp"

namespace velto::app {
namespace {

namespace fs = std::filesystem;
using pptx::PptxParsedSlide;
using pptx::testing::stored;
using pptx::testing::zip_bytes;
using pptx::testing::ZipEntry;
using test_support::files_below;
using test_support::MediaLibrary;

// Builds parsed slides from number and text for the layout tests. These check how a deck's text
// becomes lyrics and which song slides a deck slide ends up on, all without an archive. The import
// tests further down build small decks as zip files, run import_pptx_file on them, and then look
// at the song row, the stored scenes and the files below the media root. In the failure cases they
// look at the same three places to see that nothing was left behind.
std::vector<PptxParsedSlide> slides_with(
    const std::vector<std::pair<std::uint64_t, std::string>>& texts) {
  std::vector<PptxParsedSlide> out;
  for (const auto& [number, text] : texts) out.push_back(PptxParsedSlide{number, text, {}});
  return out;
}

TEST(PptxSlideLabels, GiveOneLabelledSectionPerSlide) {
  EXPECT_EQ(pptx_slide_labels(slides_with({{1, "Hello"}, {2, "World"}})),
            (std::vector<std::string>{"[Slide 1]\nHello", "[Slide 2]\nWorld"}));
  // The lyrics are the labelled sections joined by an empty line, which keeps them apart when the
  // lyrics are parsed.
  EXPECT_EQ(pptx_song_layout(slides_with({{1, "Hello"}, {2, "World"}})).lyrics,
            "[Slide 1]\nHello\n\n[Slide 2]\nWorld");
}

TEST(PptxSongLayout, ShowsEachSlidesSceneOnEverySongSlideItIsCutInto) {
  std::string thirteen_lines = "1";
  for (int i = 2; i <= 13; ++i) thirteen_lines += "\n" + std::to_string(i);
  struct Case {
    const char* what;
    std::string text;
    // Song slides are counted from 0 over the whole song, and the first deck slide takes 0, so the
    // second one starts at 1.
    std::vector<std::uint64_t> second_slide_indices;
  };
  // Thirteen lines are too many for one song slide, and an empty line also starts a new one. A
  // bracketed line opens a section of its own. At the start of the text it leaves the slide's
  // label with no lines, so there is still one song slide. After "Intro" both sections have text,
  // which makes two.
  const Case cases[] = {
      {"one line", "plain", {1}},
      {"thirteen lines", thirteen_lines, {1, 2}},
      {"an empty line", "verse one\n\nverse two", {1, 2}},
      {"a bracketed line", "[Chorus]\nSing", {1}},
      {"a bracketed line after text", "Intro\n[Chorus]\nSing", {1, 2}},
  };
  for (const Case& c : cases) {
    const PptxSongLayout layout =
        pptx_song_layout(slides_with({{1, "first"}, {2, c.text}, {3, "third"}}));
    ASSERT_EQ(layout.slide_indices.size(), 3u) << c.what;
    EXPECT_EQ(layout.slide_indices[0], std::vector<std::uint64_t>{0}) << c.what;
    EXPECT_EQ(layout.slide_indices[1], c.second_slide_indices) << c.what;
    // The third slide follows directly on the last song slide of the second: after {1, 2} it gets
    // {3}.
    EXPECT_EQ(layout.slide_indices[2],
              std::vector<std::uint64_t>{c.second_slide_indices.back() + 1})
        << c.what;
    // The lyrics are cut into exactly the slides the layout counts.
    auto groups = core::parse_lyrics(layout.lyrics, kPptxLinesPerSlide);
    ASSERT_TRUE(groups);
    std::size_t total = 0;
    // Counting over all groups is needed because a bracketed line in a slide's text opens another
    // group.
    for (const auto& g : *groups) total += g.slides.size();
    // Indices start at 0 and the third slide adds one more: if the second ends at 2, the third is
    // 3 and the total is 4.
    EXPECT_EQ(total, c.second_slide_indices.back() + 2) << c.what;
  }
  // A slide whose text would give no song slide keeps its label and the invisible text.
  const PptxSongLayout bracketed =
      pptx_song_layout(slides_with({{1, "[Instrumental]"}, {2, "two"}}));
  // "[Instrumental]" alone would be read as a section header with no lines, and the slide's scene
  // would have no song slide to be shown on. The zero-width space is a line that takes up the
  // place without showing anything.
  EXPECT_EQ(bracketed.lyrics, "[Slide 1]\n\u200B\n\n[Slide 2]\ntwo");
  EXPECT_EQ(bracketed.slide_indices, (std::vector<std::vector<std::uint64_t>>{{0}, {1}}));
}

TEST(PptxSongTitle, IsTheTrimmedFileNameWithoutExtension) {
  EXPECT_EQ(pptx_song_title("/decks/Easter Service.pptx"), "Easter Service");
  EXPECT_EQ(pptx_song_title("/decks/  Good Friday  .pptx"), "Good Friday");
  EXPECT_EQ(pptx_song_title("/decks/   .pptx"), "Imported Presentation");
  // One extension is removed, so the dot inside the name stays.
  EXPECT_EQ(pptx_song_title("/decks/v1.2.pptx"), "v1.2");
  // FF and FE never occur in UTF-8, so the name cannot be used as text and the fallback title is
  // taken.
  EXPECT_EQ(pptx_song_title("/decks/\xFF\xFE.pptx"), "Imported Presentation");
  EXPECT_EQ(pptx_song_title(""), "Imported Presentation");
}

TEST(RewritePptxImageRef, KeepsOnlyPlaceholdersOfStoredPictures) {
  // Maps the name of an archive entry to the reference of its stored file. A scene names a picture
  // as "zip:" plus the entry until the import knows where the file went.
  const std::map<std::string, std::string, std::less<>> refs{
      {"ppt/media/image1.png", "pptx:s/abc.png"}};
  EXPECT_EQ(rewrite_pptx_image_ref(refs, "zip:ppt/media/image1.png"), "pptx:s/abc.png");
  // A placeholder for an entry that was not stored is dropped, so no scene keeps a reference that
  // leads nowhere.
  EXPECT_EQ(rewrite_pptx_image_ref(refs, "zip:ppt/media/image2.png"), std::nullopt);
  EXPECT_EQ(rewrite_pptx_image_ref(refs, "zip:"), std::nullopt);
  EXPECT_EQ(rewrite_pptx_image_ref(refs, "media:0190"), std::nullopt);
  EXPECT_EQ(rewrite_pptx_image_ref(refs, std::nullopt), std::nullopt);
}

const std::string kPng = test_support::patterned(test_support::kPngHead, 3000);
// The different length gives other bytes, and with them another hash and another file name than
// kPng.
const std::string kOtherPng = test_support::patterned(test_support::kPngHead, 4000);
// The length is passed because the literal contains zero bytes: without it the string would end
// after the first byte.
const std::string kEmf = std::string("\x01\x00\x00\x00", 4) + std::string(80, 'e');

// A picture shape that names its image by relationship id. The id means something only together
// with the rels entry of the same slide, which maps it to a file in the archive.
std::string picture(const std::string& rel) {
  return R"(<p:pic><p:blipFill><a:blip r:embed=")" + rel +
         R"("/></p:blipFill><p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="6096000" cy="3429000"/>)"
         "</a:xfrm></p:spPr></p:pic>";
}

// The text box comes before the pictures, so in the parsed scene element 0 is the text and the
// pictures start at 1. The text goes into the XML as it is and must not contain markup characters.
std::string slide(const std::string& text, const std::string& pictures = "",
                  const std::string& bg = "") {
  return "<p:sld><p:cSld>" + bg +
         R"(<p:spTree><p:sp><p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1" cy="1"/></a:xfrm>)"
         "</p:spPr><p:txBody><a:p><a:r><a:t>" +
         text + "</a:t></a:r></a:p></p:txBody></p:sp>" + pictures + "</p:spTree></p:cSld></p:sld>";
}

// Builds a slide's relationship list. Targets are relative to the slide's folder: from ppt/slides,
// "../media/image1.png" is ppt/media/image1.png.
std::string rels(const std::vector<std::pair<std::string, std::string>>& targets) {
  std::string out = "<Relationships>";
  for (const auto& [id, target] : targets) {
    out += R"(<Relationship Id=")" + id + R"(" Target=")" + target + R"("/>)";
  }
  return out + "</Relationships>";
}

// Stored pictures are named after the first 16 hex digits of their SHA-256, so equal bytes give
// equal names.
std::string sha16(std::string_view bytes) { return sha256_hex(bytes).substr(0, 16); }

class PptxImportTest : public ::testing::Test {
 protected:
  // Decks are written outside the media root, so whatever files_below finds there comes from the
  // import.
  fs::path write_deck(const std::string& name, const std::vector<ZipEntry>& entries) {
    fs::path file = lib_.dir() / "decks" / name;
    test_support::write_file(file, zip_bytes(entries));
    return file;
  }
  // Imports into "w", which is also what song_rows lists, so the two must stay the same.
  velto::Result<db::SongRow, std::string> import(const fs::path& file) {
    return import_pptx_file(lib_.db(), "w", lib_.root(), file);
  }
  // Reads the stored scenes back through the protocol's parser, keyed by song slide index, so a
  // scene that is saved but cannot be parsed fails the test.
  std::map<std::uint64_t, protocol::PptxSlideScene> scenes(const std::string& song_id) {
    std::map<std::uint64_t, protocol::PptxSlideScene> out;
    auto stored_scenes = db::list_slide_scenes(lib_.db(), song_id);
    EXPECT_TRUE(stored_scenes);
    for (const auto& [index, text] : *stored_scenes) {
      auto scene = protocol::parse_pptx_slide_scene_json(text);
      EXPECT_TRUE(scene) << text;
      out[index] = *scene;
    }
    return out;
  }
  // A failed query gives -1, so it cannot pass for an empty list where a test expects 0 songs.
  std::int64_t song_rows() {
    auto songs = db::list_songs(lib_.db(), "w");
    return songs ? static_cast<std::int64_t>(songs->size()) : -1;
  }

  MediaLibrary lib_;
};

TEST_F(PptxImportTest, WritesEachPictureOnceAndStoresOneSceneForEverySlide) {
  // image1.png and copy.png have the same bytes, image3.png differs and image4.emf is not stored:
  // four entries in the archive become two files. The id rA is defined again for each slide, since
  // ids are local to a slide.
  const fs::path file = write_deck(
      "Easter Service.pptx",
      {stored(
           "ppt/slides/slide1.xml",
           slide(
               "Hello", picture("rA"),
               R"(<p:bg><p:bgPr><a:blipFill><a:blip r:embed="rB"/></a:blipFill></p:bgPr></p:bg>)")),
       stored("ppt/slides/slide2.xml", slide("World", picture("rA") + picture("rC"))),
       stored("ppt/slides/slide3.xml", slide("Again", picture("rA") + picture("rE"))),
       stored("ppt/slides/_rels/slide1.xml.rels",
              rels({{"rA", "../media/image1.png"}, {"rB", "../media/copy.png"}})),
       stored("ppt/slides/_rels/slide2.xml.rels",
              rels({{"rA", "../media/image1.png"}, {"rC", "../media/image3.png"}})),
       stored("ppt/slides/_rels/slide3.xml.rels",
              rels({{"rA", "../media/image1.png"}, {"rE", "../media/image4.emf"}})),
       stored("ppt/media/image1.png", kPng), stored("ppt/media/copy.png", kPng),
       stored("ppt/media/image3.png", kOtherPng), stored("ppt/media/image4.emf", kEmf)});
  auto song = import(file);
  ASSERT_TRUE(song) << song.error();
  EXPECT_EQ(song->title, "Easter Service");
  EXPECT_EQ(song->artist, "PowerPoint");
  EXPECT_EQ(song->lyrics, "[Slide 1]\nHello\n\n[Slide 2]\nWorld\n\n[Slide 3]\nAgain");
  EXPECT_EQ(song->lines_per_slide, std::nullopt);

  const std::string png = sha16(kPng) + ".png";
  const std::string other = sha16(kOtherPng) + ".png";
  // The file names are hashes, so their order is not known in advance; min and max put them in the
  // order of the listing.
  EXPECT_EQ(files_below(lib_.root()),
            (std::vector<std::string>{"pptx/" + song->id + "/" + std::min(png, other),
                                      "pptx/" + song->id + "/" + std::max(png, other)}));
  EXPECT_EQ(test_support::read_file(lib_.root() / "pptx" / song->id / png), kPng);

  const auto s = scenes(song->id);
  ASSERT_EQ(s.size(), 3u);
  // The reference has a colon after "pptx" where the path on disk has a slash.
  const std::string ref = "pptx:" + song->id + "/" + png;
  // Two entries with the same bytes share one file and one reference.
  EXPECT_EQ(s.at(0).backgroundImageUrl, ref);
  EXPECT_EQ(s.at(0).elements.at(1).imageUrl, ref);
  EXPECT_EQ(s.at(1).elements.at(1).imageUrl, ref);
  EXPECT_EQ(s.at(1).elements.at(2).imageUrl, "pptx:" + song->id + "/" + other);
  EXPECT_EQ(s.at(2).elements.at(1).imageUrl, ref);
  // The text and the shared picture remain.
  EXPECT_EQ(s.at(2).elements.size(), 2u);  // the metafile is no picture
  EXPECT_EQ(s.at(0).elements.at(0).paragraphs.at(0).runs.at(0).text, "Hello");
}

TEST_F(PptxImportTest, ImportingTheSameDeckTwiceMakesTwoSongsWithTheirOwnFolders) {
  // The target here has no "../", and the picture is still found in ppt/media.
  const fs::path file = write_deck(
      "deck.pptx", {stored("ppt/slides/slide1.xml", slide("x", picture("r"))),
                    stored("ppt/slides/_rels/slide1.xml.rels", rels({{"r", "media/image1.png"}})),
                    stored("ppt/media/image1.png", kPng)});
  auto first = import(file);
  auto second = import(file);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->id, second->id);
  EXPECT_EQ(song_rows(), 2);
  // The folder is named after the song's id, so the same picture is written again for the second
  // song and neither song depends on the other's files.
  EXPECT_TRUE(fs::exists(lib_.root() / "pptx" / first->id / (sha16(kPng) + ".png")));
  EXPECT_TRUE(fs::exists(lib_.root() / "pptx" / second->id / (sha16(kPng) + ".png")));
}

TEST_F(PptxImportTest, ShowsALongSlidesSceneOnBothOfItsSongSlides) {
  // Fourteen paragraphs give fourteen lines, enough for two song slides. The helper slide() writes
  // a single paragraph, so this slide's XML is put together by hand.
  std::string lines = "<a:p><a:r><a:t>1</a:t></a:r></a:p>";
  for (int i = 2; i <= 14; ++i)
    lines += "<a:p><a:r><a:t>" + std::to_string(i) + "</a:t></a:r></a:p>";
  const std::string long_slide =
      R"(<p:sld><p:cSld><p:spTree><p:sp><p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1" cy="1"/>)"
      "</a:xfrm></p:spPr><p:txBody>" +
      lines + "</p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
  auto song = import(write_deck("long.pptx", {stored("ppt/slides/slide1.xml", long_slide),
                                              stored("ppt/slides/slide2.xml", slide("after"))}));
  ASSERT_TRUE(song) << song.error();
  const auto s = scenes(song->id);
  // Two deck slides give three scenes: the long one is stored at 0 and 1, and the next one moves
  // to 2.
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s.at(0), s.at(1));
  EXPECT_EQ(s.at(2).elements.at(0).paragraphs.at(0).runs.at(0).text, "after");
}

TEST_F(PptxImportTest, FailsWithTheReadersTextsAndStoresNothing) {
  test_support::write_file(lib_.dir() / "decks" / "text.pptx", "not an archive");
  // The cases fail at successive stages: opening the file, reading the archive, finding slides,
  // and checking the song. The title of 201 characters is one over the limit named in the message.
  // Both decks that fail the song's checks contain a valid picture, so they would leave files
  // behind if pictures were written before the checks.
  const std::pair<fs::path, std::string> cases[] = {
      {lib_.dir() / "decks" / "missing.pptx", "open pptx: No such file or directory"},
      {lib_.dir() / "decks" / "text.pptx", "invalid pptx archive: Not a zip archive"},
      {write_deck("empty.pptx", {stored("ppt/presentation.xml", "")}),
       "no slides found in PowerPoint file"},
      {write_deck(std::string(201, 't') + ".pptx",
                  {stored("ppt/slides/slide1.xml", slide("x", picture("r"))),
                   stored("ppt/slides/_rels/slide1.xml.rels", rels({{"r", "media/image1.png"}})),
                   stored("ppt/media/image1.png", kPng)}),
       "validation: validation failed: title must be at most 200 characters"},
      {write_deck("wordy.pptx",
                  {stored("ppt/slides/slide1.xml", slide(std::string(20001, 'w'), picture("r"))),
                   stored("ppt/slides/_rels/slide1.xml.rels", rels({{"r", "media/image1.png"}})),
                   stored("ppt/media/image1.png", kPng)}),
       "validation: lyrics too long"},
  };
  for (const auto& [file, text] : cases) {
    auto song = import(file);
    ASSERT_FALSE(song) << file;
    EXPECT_EQ(song.error(), text);
  }
  EXPECT_EQ(song_rows(), 0);
  // Not even the common picture folder exists, so none of these imports got as far as writing
  // pictures.
  EXPECT_FALSE(fs::exists(lib_.root() / "pptx"));
}

TEST_F(PptxImportTest, AFailureAfterThePicturesLeavesNoSongAndNoPictures) {
  const fs::path file = write_deck(
      "deck.pptx", {stored("ppt/slides/slide1.xml", slide("x", picture("r"))),
                    stored("ppt/slides/_rels/slide1.xml.rels", rels({{"r", "media/image1.png"}})),
                    stored("ppt/media/image1.png", kPng)});
  {
    // The inner block ends the guard's life, so the connection is unlocked again before the import
    // needs it.
    auto guard = db::lock_connection(lib_.db());
    // The trigger aborts the first insert of a scene, which comes after the pictures are on disk,
    // so both the files and the song have to be undone.
    ASSERT_TRUE(db::execute_batch(guard.connection(),
                                  "CREATE TRIGGER refuse BEFORE INSERT ON slide_scenes "
                                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
  }
  auto song = import(file);
  ASSERT_FALSE(song);
  EXPECT_EQ(song.error(), "sqlite: disk full");
  EXPECT_EQ(song_rows(), 0);
  EXPECT_EQ(files_below(lib_.root()), std::vector<std::string>{});
  // The common folder is there but empty: the import did reach the picture step, and the song's
  // own folder was removed afterwards.
  EXPECT_TRUE(fs::is_empty(lib_.root() / "pptx"));
}

TEST_F(PptxImportTest, APictureThatCannotBeWrittenFailsTheImport) {
  const fs::path file = write_deck(
      "deck.pptx", {stored("ppt/slides/slide1.xml", slide("x", picture("r"))),
                    stored("ppt/slides/_rels/slide1.xml.rels", rels({{"r", "media/image1.png"}})),
                    stored("ppt/media/image1.png", kPng)});
  // A regular file with the folder's name makes creating the song's folder fail. The system's
  // reason follows the prefix, so the test compares the prefix alone.
  test_support::write_file(lib_.root() / "pptx", "a file where the folder belongs");
  auto song = import(file);
  ASSERT_FALSE(song);
  EXPECT_EQ(song.error().rfind("create pptx image dir: ", 0), 0u) << song.error();
  // A song without its pictures must not remain, so the failure leaves no row.
  EXPECT_EQ(song_rows(), 0);
}

TEST_F(PptxImportTest, NoPictureIsWrittenThroughAPictureFolderThatIsALink) {
  const fs::path file = write_deck(
      "deck.pptx", {stored("ppt/slides/slide1.xml", slide("x", picture("r"))),
                    stored("ppt/slides/_rels/slide1.xml.rels", rels({{"r", "media/image1.png"}})),
                    stored("ppt/media/image1.png", kPng)});
  const fs::path outside = lib_.dir() / "outside";
  fs::create_directories(outside);
  // The link leads to an existing folder that could be written to, so creating folders through it
  // would succeed. The import has to look at the link itself to refuse it.
  fs::create_directory_symlink(outside, lib_.root() / "pptx");
  auto song = import(file);
  ASSERT_FALSE(song);
  EXPECT_EQ(song.error(), "create pptx image dir: pptx is a symbolic link");
  EXPECT_EQ(song_rows(), 0);
  // The error alone would not prove it: the folder behind the link must not have received a song
  // folder or a picture before the refusal.
  EXPECT_TRUE(fs::is_empty(outside));
}

}  // namespace
}  // namespace velto::app
