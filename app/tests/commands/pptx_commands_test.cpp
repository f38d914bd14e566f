// media_import_pptx_dialog through the whole back end: the file dialog (answered by the test),
// the new song's summary, its slides presented with their scenes, and the pictures served by
// the media scheme.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "library_commands_test_support.hpp"
#include "media_test_support.hpp"
#include "velto/app/commands/media_commands.hpp"
#include "velto/db/repo/songs.hpp"
#include "zip_writer.hpp"

namespace velto::app {
namespace {

namespace fs = std::filesystem;
using test_support::CommandTest;
using test_support::text_at;
using Picked = shell::ShellResult<std::vector<fs::path>>;

const std::string kPng = test_support::patterned(test_support::kPngHead, 2000);

std::string deck_bytes() {
  const std::string slide1 =
      R"(<p:sld><p:cSld><p:bg><p:bgPr><a:solidFill><a:srgbClr val="102030"/></a:solidFill>)"
      R"(</p:bgPr></p:bg><p:spTree><p:pic><p:blipFill><a:blip r:embed="rId1"/></p:blipFill>)"
      R"(<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="6096000" cy="3429000"/></a:xfrm>)"
      R"(</p:spPr></p:pic></p:spTree></p:cSld></p:sld>)";
  const std::string slide2 =
      R"(<p:sld><p:cSld><p:spTree><p:sp><p:spPr><a:xfrm><a:off x="0" y="0"/>)"
      R"(<a:ext cx="6096000" cy="3429000"/></a:xfrm></p:spPr><p:txBody><a:p><a:r><a:t>Amen)"
      R"(</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>)";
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
  EXPECT_EQ(reply.json, R"({"id":")" + id + R"(","title":"Harvest","artist":"PowerPoint"})");
  auto row = db::get_song(state->db, id);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->lyrics, "[Slide 1]\n\u200B\n\n[Slide 2]\nAmen");

  // Live, the first slide shows its scene with the picture's address, which the scheme serves.
  json::Value program = ok(call("program_add_entry", R"({"songId":")" + id + R"("})"));
  const json::Value* entries = test_support::at(program, {"entries"});
  ASSERT_NE(entries, nullptr);
  const std::size_t index = entries->as_array().size() - 1;
  EXPECT_EQ(text_at(*entries, {std::to_string(index), "songId"}), id);
  ok(call0("live_refresh_after_program_change"));
  json::Value snapshot =
      ok(call("live_command", R"({"command":{"type":"go_to","entry_index":)" +
                                  std::to_string(index) + R"(,"slide_index":0}})"));
  const std::string file = text_at(snapshot, {"cues", "liveScene", "elements", "0", "imageUrl"});
  const std::string prefix = "http://velto-media.localhost/pptx/" + id + "/";
  ASSERT_EQ(file.rfind(prefix, 0), 0u) << file;
  EXPECT_EQ(text_at(snapshot, {"cues", "liveScene", "backgroundColor"}), "#102030");
  EXPECT_EQ(text_at(snapshot, {"cues", "liveScene", "fontScale"}), "1.3333333333333333");

  auto served =
      h.shell().request("velto-media://localhost/pptx/" + id + "/" + file.substr(prefix.size()));
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  std::string body = served->body;
  if (served->reader) {
    body.clear();
    std::vector<char> buffer(65536);
    for (;;) {
      auto n = served->reader(buffer.data(), buffer.size());
      ASSERT_TRUE(n);
      if (*n == 0) break;
      body.append(buffer.data(), *n);
    }
  }
  EXPECT_EQ(body, kPng);
}

TEST_F(PptxCommandsTest, ACancelledDialogOrAFailedImportAnswersItsText) {
  EXPECT_EQ(error(import_with(velto::unexpected(std::string(shell::kDialogCancelled)))),
            "import cancelled");
  EXPECT_EQ(error(import_with(std::vector<fs::path>{})), "import cancelled");
  test_support::write_file(sources_.path() / "broken.pptx", "no archive");
  EXPECT_EQ(error(import_with(std::vector<fs::path>{sources_.path() / "broken.pptx"})),
            "invalid pptx archive: Not a zip archive");
  auto songs = db::list_songs(state->db, state->workspace_id);
  ASSERT_TRUE(songs);
  for (const db::SongRow& s : *songs) EXPECT_NE(s.artist, "PowerPoint");
}

}  // namespace
}  // namespace velto::app
