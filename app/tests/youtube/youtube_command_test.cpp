// The command `media_import_youtube` through the page-call entry, with a stand-in downloader.
#include <gtest/gtest.h>

#include "velto/app/testing/harness.hpp"
#include "youtube/youtube_test_support.hpp"

namespace velto::app {
namespace {

using namespace test_support;

TEST(MediaImportYoutubeCommand, AnswersTheItemAndTitleAndSendsProgressToEveryWindow) {
  TempDir tools;
  // The size and the MP4 head come back in the reply as "bytes":3000 and "video/mp4".
  write_file(tools.path() / "clip.mp4", patterned(kMp4Head, 3000));
  // The script prints a title line and a progress line, copies the clip into the output folder and
  // names the finished file. The shell's printf turns %% into a single %.
  write_fake_downloader(tools.path() / "yt-dlp", tools.path() / "args",
                        "printf 'VELTO_TITLE:Hymn\\n[download] 50.0%%\\n'\n"
                        "cp '" +
                            (tools.path() / "clip.mp4").string() +
                            "' \"$OUT/video.mp4\"\n"
                            "printf 'VELTO_FILE:%s\\n' \"$OUT/video.mp4\"");
  testing::HarnessOptions options;
  options.env = {{"PATH", tools.path().string()}};
  testing::Harness h(options);
  ASSERT_TRUE(h.wait_ready(std::chrono::seconds(30)));
  // Startup events are dropped before the import begins.
  h.clear_events();

  auto reply = h.invoke("operator", "media_import_youtube",
                        R"({"request":{"url":"https://www.youtube.com/watch?v=abc"}})");
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_NE(reply.json.find(R"("kind":"video","mime":"video/mp4","bytes":3000)"), std::string::npos)
      << reply.json;
  EXPECT_TRUE(reply.json.ends_with(R"(,"title":"Hymn"})")) << reply.json;
  h.pump();
  std::vector<std::string> sent;
  for (const testing::Event& e : h.events()) {
    if (e.name != "media://youtube-progress") continue;
    // An empty label marks an event sent to every window instead of a single one.
    EXPECT_EQ(e.window_label, "");
    sent.push_back(e.payload_json);
  }
  // The first report precedes any output, the title line gives the second, and "50.0%" gives 50.0
  // with "(50%)" in the text. That entry needs the j delimiter because its text contains )", which
  // would end a plain raw string.
  EXPECT_EQ(sent,
            (std::vector<std::string>{
                R"({"stage":"downloading","percent":0.0,"message":"Fetching YouTube stream..."})",
                R"({"stage":"downloading","percent":0.0,"message":"Downloading: Hymn"})",
                R"j({"stage":"downloading","percent":50.0,"message":"Downloading Hymn (50%)"})j",
                R"({"stage":"importing","percent":100.0,)"
                R"("message":"Importing video into Velto library..."})",
            }));
  // The imported video must also be in the library, not just in the reply.
  auto listed = h.invoke("operator", "media_list", "{}");
  ASSERT_TRUE(listed.ok);
  EXPECT_NE(listed.json.find(R"("kind":"video")"), std::string::npos);

  // Errors reach the page as their text.
  reply = h.invoke("operator", "media_import_youtube", R"({"request":{"url":" "}})");
  EXPECT_FALSE(reply.ok);
  // A blank address is refused with a JSON string, hence the inner quotes.
  EXPECT_EQ(reply.json, R"("Please paste a YouTube URL.")");
}

}  // namespace
}  // namespace velto::app
