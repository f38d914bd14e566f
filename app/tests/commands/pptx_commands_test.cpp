// media_import_pptx_dialog through the whole back end: the file dialog (answered by the test),
// the new song's summary, its slides presented with their scenes, and the pictures served by
// the media scheme.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "library_commands_test_support.hpp"
#include "media_test_support.hpp"
#include "package_test_support.hpp"
#include "velto/app/commands/media_commands.hpp"
#include "velto/app/packages/package_import.hpp"
#include "velto/db/repo/arrangements.hpp"
#include "velto/db/repo/song_looks.hpp"
#include "velto/db/repo/songs.hpp"
#include "zip_writer.hpp"

namespace velto::app {
namespace {

namespace fs = std::filesystem;
using test_support::CommandTest;
using test_support::text_at;
using Picked = shell::ShellResult<std::vector<fs::path>>;

// The same bytes are packed into the deck and expected back from the media scheme, so a picture
// altered on the way would show.
const std::string kPng = test_support::patterned(test_support::kPngHead, 2000);

// Builds a deck from just the parts these tests need: a slide with a background colour and a
// picture but no text, and a slide with text alone. There is no ppt/presentation.xml, so the
// import has to manage without a stated slide size or slide list. The picture is found through
// slide1's relationships: "rId1" points to "../media/image1.png", which relative to ppt/slides is
// ppt/media/image1.png.
std::string deck_bytes() {
  // Offsets and extents are in EMU, 914400 to the inch, so 6096000 by 3429000 is about 6.67 by
  // 3.75 inches.
  const std::string slide1 =
      R"(<p:sld><p:cSld><p:bg><p:bgPr><a:solidFill><a:srgbClr val="102030"/></a:solidFill>)"
      R"(</p:bgPr></p:bg><p:spTree><p:pic><p:blipFill><a:blip r:embed="rId1"/></p:blipFill>)"
      R"(<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="6096000" cy="3429000"/></a:xfrm>)"
      R"(</p:spPr></p:pic></p:spTree></p:cSld></p:sld>)";
  const std::string slide2 =
      R"(<p:sld><p:cSld><p:spTree><p:sp><p:spPr><a:xfrm><a:off x="0" y="0"/>)"
      R"(<a:ext cx="6096000" cy="3429000"/></a:xfrm></p:spPr><p:txBody><a:p><a:r><a:t>Amen)"
      R"(</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>)";
  // Some parts are deflated and some stored, so reading this deck takes both ways of unpacking an
  // entry.
  return pptx::testing::zip_bytes(
      {pptx::testing::deflated("ppt/slides/slide1.xml", slide1),
       pptx::testing::deflated("ppt/slides/slide2.xml", slide2),
       pptx::testing::stored("ppt/slides/_rels/slide1.xml.rels",
                             R"(<Relationships><Relationship Id="rId1" )"
                             R"(Target="../media/image1.png"/></Relationships>)"),
       pptx::testing::stored("ppt/media/image1.png", kPng)});
}

class PptxCommandsTest : public CommandTest {
 protected:
  // Queues the answer first, as the command asks for it while running. The raw reply is returned
  // so that a test can pass it to ok() or to error().
  testing::Reply import_with(Picked answer) {
    h.shell().dialog_answers.push_back(std::move(answer));
    return call0("media_import_pptx_dialog");
  }
  test_support::TempDir sources_;
};

TEST_F(PptxCommandsTest, ShowsThePowerPointDialogAndAnswersTheNewSong) {
  test_support::write_file(sources_.path() / "Harvest.pptx", deck_bytes());
  const testing::Reply reply = import_with(std::vector<fs::path>{sources_.path() / "Harvest.pptx"});
  json::Value song = ok(reply);
  ASSERT_EQ(h.shell().dialogs.size(), 1u);
  const shell::FileDialogOptions& options = h.shell().dialogs[0].options;
  EXPECT_EQ(options.kind, shell::FileDialogKind::kOpen);
  ASSERT_EQ(options.filters.size(), 2u);
  EXPECT_EQ(options.filters[0].name, "PowerPoint");
  EXPECT_EQ(options.filters[0].patterns, std::vector<std::string>{"*.pptx"});
  EXPECT_EQ(options.filters[1].name, "All Files");
  EXPECT_EQ(options.filters[1].patterns, std::vector<std::string>{"*"});

  const std::string id = text_at(song, {"id"});
  // The whole text is compared, which fixes the field names and their order as well as the values.
  // The title is the file name without its extension, and the artist is the same word for each
  // deck, which later tests use to recognise one.
  EXPECT_EQ(reply.json, R"({"id":")" + id + R"(","title":"Harvest","artist":"PowerPoint"})");
  auto row = db::get_song(state->db, id);
  ASSERT_TRUE(row);
  // The first slide has a picture but no text, so a zero-width space stands in for its lyrics.
  // That gives the section a line and keeps the deck's two slides as two sections.
  EXPECT_EQ(row->lyrics, "[Slide 1]\n\u200B\n\n[Slide 2]\nAmen");

  // Live, the first slide shows its scene with the picture's address, which the scheme serves.
  json::Value program = ok(call("program_add_entry", R"({"songId":")" + id + R"("})"));
  const json::Value* entries = test_support::at(program, {"entries"});
  ASSERT_NE(entries, nullptr);
  // A new entry goes to the end, and the seeded program already holds a song, so the deck's index
  // is taken from the size instead of being assumed to be 0.
  const std::size_t index = entries->as_array().size() - 1;
  EXPECT_EQ(text_at(*entries, {std::to_string(index), "songId"}), id);
  // Adding an entry changes the stored program but not the live one; without this refresh the
  // go_to below would aim at an entry the engine does not have yet.
  ok(call0("live_refresh_after_program_change"));
  json::Value snapshot =
      ok(call("live_command", R"({"command":{"type":"go_to","entry_index":)" +
                                  std::to_string(index) + R"(,"slide_index":0}})"));
  const std::string file = text_at(snapshot, {"cues", "liveScene", "elements", "0", "imageUrl"});
  const std::string prefix = "http://velto-media.localhost/pptx/" + id + "/";
  // This must stop the test on a mismatch: the substr(prefix.size()) below throws if the address
  // is shorter than the prefix.
  ASSERT_EQ(file.rfind(prefix, 0), 0u) << file;
  // The slide's srgbClr value "102030" comes back as a CSS colour.
  EXPECT_EQ(text_at(snapshot, {"cues", "liveScene", "backgroundColor"}), "#102030");
  // This is 4/3 written with all the digits of a double, so a scale rounded on its way to the page
  // would fail.
  EXPECT_EQ(text_at(snapshot, {"cues", "liveScene", "fontScale"}), "1.3333333333333333");

  // The scene gives the address in its http form, while the request is made in the scheme's own
  // form. The part after the prefix is the same in both, so it is cut from the one and put into
  // the other.
  auto served =
      h.shell().request("velto-media://localhost/pptx/" + id + "/" + file.substr(prefix.size()));
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  // A response carries its content either whole in body or piece by piece through reader. When
  // there is a reader, its data replaces body.
  std::string body = served->body;
  if (served->reader) {
    body.clear();
    std::vector<char> buffer(65536);
    for (;;) {
      // A read may fill less than the buffer, so just the *n bytes it reports are appended; 0
      // marks the end, and a failed read stops the test.
      auto n = served->reader(buffer.data(), buffer.size());
      ASSERT_TRUE(n);
      if (*n == 0) break;
      body.append(buffer.data(), *n);
    }
  }
  EXPECT_EQ(body, kPng);
}

// A slide with one text box holding `lines`, one paragraph each.
std::string text_slide(const std::vector<std::string>& lines) {
  // Lines go into the XML unescaped, so they must not contain "&" or "<".
  std::string paragraphs;
  for (const std::string& line : lines)
    paragraphs += "<a:p><a:r><a:t>" + line + "</a:t></a:r></a:p>";
  return R"(<p:sld><p:cSld><p:spTree><p:sp><p:spPr><a:xfrm><a:off x="0" y="0"/>)"
         R"(<a:ext cx="6096000" cy="3429000"/></a:xfrm></p:spPr><p:txBody>)" +
         paragraphs + "</p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  // A newline is put in once there is text before it: {"Two a", "Two b"} gives "Two a\nTwo b". A
  // leading empty line would therefore be lost; the decks here have none.
  for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

// The text a live scene draws: its first element's paragraphs, one line each.
std::string scene_text(const json::Value& scene) {
  std::vector<std::string> lines;
  const json::Value* paragraphs = test_support::at(scene, {"elements", "0", "paragraphs"});
  // This text matches no line of the decks, so a slide without a scene fails its comparison with a
  // readable message.
  if (paragraphs == nullptr) return "<no scene>";
  for (const json::Value& p : paragraphs->as_array()) {
    // Reading the first run is enough, because text_slide() writes one run per paragraph.
    lines.push_back(text_at(p, {"runs", "0", "text"}));
  }
  return joined(lines);
}

TEST_F(PptxCommandsTest, EachDeckSlideIsOneStepWithItsSceneTextAndNextUp) {
  // Slides of 1, 3 and 12 lines, on a library that cuts songs into slides of 2 lines.
  std::vector<std::vector<std::string>> slides = {{"One"}, {"Two a", "Two b", "Two c"}, {}};
  for (int i = 1; i <= 12; ++i) slides[2].push_back("Line " + std::to_string(i));
  // The test rests on this limit. Cut into slides of 2 lines, the deck's 1, 3 and 12 lines would
  // make 1 + 2 + 6 = 9 slides; kept as they are, they make 3.
  ASSERT_EQ(text_at(ok(call0("settings_get")), {"maxLinesPerSlide"}), "2");
  test_support::write_file(
      sources_.path() / "Steps.pptx",
      pptx::testing::zip_bytes(
          {pptx::testing::deflated("ppt/slides/slide1.xml", text_slide(slides[0])),
           pptx::testing::deflated("ppt/slides/slide2.xml", text_slide(slides[1])),
           pptx::testing::deflated("ppt/slides/slide3.xml", text_slide(slides[2]))}));
  const std::string id =
      text_at(ok(import_with(std::vector<fs::path>{sources_.path() / "Steps.pptx"})), {"id"});
  // Stored as every import has stored a deck: no lines per slide of its own.
  EXPECT_EQ(db::get_song(state->db, id)->lines_per_slide, std::nullopt);

  // A deck as a song, and as a program entry: three slides, each with its own scene.
  auto steps_of = [&](const std::string& song_id, const std::string& label) {
    const json::Value presentation =
        ok(call("library_song_presentation", R"({"songId":")" + song_id + R"("})"));
    const json::Value* flat = test_support::at(presentation, {"flatSlides"});
    // A fatal assertion in a lambda returns from the lambda alone, so the test body goes on after
    // a failure here. It also requires the lambda to return void.
    ASSERT_NE(flat, nullptr);
    ASSERT_EQ(flat->as_array().size(), 3u) << label;
    for (std::size_t k = 0; k < 3; ++k) {
      const json::Value& slide = flat->as_array()[k];
      EXPECT_EQ(text_at(slide, {"text"}), joined(slides[k])) << label << " slide " << k;
      // The slide's text and its scene are separate fields, so both are compared with the same
      // source lines; a scene shifted by one slide would show here.
      EXPECT_EQ(scene_text(*test_support::at(slide, {"scene"})), joined(slides[k]))
          << label << " slide " << k;
    }
    const json::Value program = ok(call0("program_get_current"));
    const json::Value* entries = test_support::at(program, {"entries"});
    ASSERT_NE(entries, nullptr);
    // The size serves as "not found", which the ASSERT_LT below catches before the index is used.
    // If the song were entered more than once, the last entry would win.
    std::size_t index = entries->as_array().size();
    for (std::size_t i = 0; i < entries->as_array().size(); ++i) {
      if (text_at(entries->as_array()[i], {"songId"}) == song_id) index = i;
    }
    ASSERT_LT(index, entries->as_array().size()) << label;
    EXPECT_EQ(text_at(entries->as_array()[index], {"slideCount"}), "3") << label;

    // Live, step by step: the slide on screen, its scene and "Next up" agree, and the deck
    // ends after its third slide.
    ok(call0("live_refresh_after_program_change"));
    json::Value live =
        ok(call("live_command", R"({"command":{"type":"go_to","entry_index":)" +
                                    std::to_string(index) + R"(,"slide_index":0}})"));
    // Four rounds for three slides: k = 0, 1, 2, 3 expects slide 0, 1, 2, 2. The deck is the last
    // entry, so "next" on its third slide has nowhere to go and the position stays.
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t at = std::min<std::size_t>(k, 2);
      const std::string where = label + " step " + std::to_string(k + 1);
      EXPECT_EQ(text_at(live, {"state", "entryIndex"}), std::to_string(index)) << where;
      EXPECT_EQ(text_at(live, {"state", "slideIndex"}), std::to_string(at)) << where;
      EXPECT_EQ(text_at(live, {"state", "slideCount"}), "3") << where;
      EXPECT_EQ(text_at(live, {"cues", "liveText"}), joined(slides[at])) << where;
      EXPECT_EQ(scene_text(*test_support::at(live, {"cues", "liveScene"})), joined(slides[at]))
          << where;
      // At the end of the program the next position is the live one.
      EXPECT_EQ(text_at(live, {"cues", "nextText"}),
                joined(slides[std::min<std::size_t>(at + 1, 2)]))
          << where;
      // The reply to "next" is what the following round checks.
      live = ok(call("live_command", R"({"command":{"type":"next"}})"));
    }
  };
  // The entry has to exist before steps_of() runs, as that looks the song up in the current
  // program.
  ok(call("program_add_entry", R"({"songId":")" + id + R"("})"));
  steps_of(id, "imported deck");

  // Packages carry the deck as before (no lines per slide of its own), and in the library that
  // imports one it is cut the same way.
  const fs::path package = sources_.path() / "steps.velto";
  // Export writes the current program, which holds the deck by now.
  h.shell().dialog_answers.push_back(std::vector<fs::path>{package});
  ok(call0("program_export_dialog"));
  test_support::PackageLibrary other;
  ASSERT_TRUE(
      packages::import_program_package(other.db(), other.root(), other.workspace(), package));
  const auto songs = db::list_songs(other.db(), other.workspace());
  ASSERT_TRUE(songs);
  // The deck is found by its artist, so the test does not depend on the id it has in the other
  // library.
  const auto deck = std::find_if(songs->begin(), songs->end(),
                                 [](const db::SongRow& s) { return s.artist == "PowerPoint"; });
  ASSERT_NE(deck, songs->end());
  EXPECT_EQ(deck->lines_per_slide, std::nullopt);
  // No line limit is passed, and the slides of 3 and 12 lines must still come back whole.
  const auto other_slides = db::load_song_slides(other.db(), deck->id, std::nullopt);
  ASSERT_TRUE(other_slides);
  EXPECT_EQ(other_slides->slides,
            (std::vector<std::string>{joined(slides[0]), joined(slides[1]), joined(slides[2])}));
  // The scenes have to travel along with the lyrics, one for each slide.
  EXPECT_EQ(db::list_slide_scenes(other.db(), deck->id)->size(), 3u);
}

TEST_F(PptxCommandsTest, ACancelledDialogOrAFailedImportAnswersItsText) {
  EXPECT_EQ(error(import_with(velto::unexpected(shell::ShellError::cancelled()))),
            "import cancelled");
  EXPECT_EQ(error(import_with(std::vector<fs::path>{})), "import cancelled");
  test_support::write_file(sources_.path() / "broken.pptx", "no archive");
  EXPECT_EQ(error(import_with(std::vector<fs::path>{sources_.path() / "broken.pptx"})),
            "invalid pptx archive: Not a zip archive");
  // After both dismissals and the broken archive, no deck may have been left behind in the
  // library.
  auto songs = db::list_songs(state->db, state->workspace_id);
  ASSERT_TRUE(songs);
  for (const db::SongRow& s : *songs) EXPECT_NE(s.artist, "PowerPoint");
}

}  // namespace
}  // namespace velto::app
