// An operator's road through a service, by commands only, as the console sends them: write a
// song, put it into a new program, open the program, go live, step to the end, put John 3:16
// (KJV) on air over it, take it off again and save the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library_commands_test_support.hpp"

namespace velto::app {
namespace {

using test_support::CommandTest;
using test_support::text_at;

class UserRoadTest : public CommandTest {
 protected:
  bool emitted(const std::string& name) {
    const std::vector<std::string> names = event_names();
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  std::uint64_t seq_of(const json::Value& snapshot) {
    return std::stoull(text_at(snapshot, {"state", "seq"}));
  }
};

TEST_F(UserRoadTest, ASongThroughAProgramLiveToTheEndWithScriptureOverItAndTheProgramSaved) {
  // A song of three slides (two lines each).
  json::Value song = ok(call(
      "library_create_song",
      R"({"title":"Road Hymn","artist":"Us","lyrics":"[Verse 1]\nv1\nv2\n\nv3\nv4\n\n[Chorus]\nc1\nc2"})"));
  const std::string song_id = text_at(song, {"id"});
  ASSERT_FALSE(song_id.empty());

  // A new program holding it.
  json::Value program = ok(call("program_create", R"({"title":"Road Service"})"));
  const std::string program_id = text_at(program, {"programId"});
  json::Value with_song = ok(call("program_add_entry", R"({"songId":")" + song_id + R"("})"));
  ASSERT_EQ(with_song.find("entries")->as_array().size(), 1u);
  EXPECT_EQ(text_at(with_song, {"entries", "0", "slideCount"}), "3");
  EXPECT_TRUE(event_names().empty()) << "library and program commands emit nothing";

  // Open it (from the program list) and go live.
  json::Value list = ok(call0("program_list"));
  EXPECT_EQ(text_at(list, {"0", "programId"}), program_id) << "newest first";
  json::Value opened = ok(call("program_open", R"({"programId":")" + program_id + R"("})"));
  EXPECT_EQ(text_at(opened, {"title"}), "Road Service");
  json::Value live = ok(call0("live_refresh_after_program_change"));
  EXPECT_EQ(text_at(live, {"programId"}), program_id);
  live =
      ok(call("live_command", R"({"command":{"type":"go_to","entry_index":0,"slide_index":0}})"));
  EXPECT_EQ(text_at(live, {"cues", "liveText"}), "v1\nv2");
  EXPECT_EQ(text_at(live, {"cues", "nextText"}), "v3\nv4");
  EXPECT_TRUE(emitted("live://state"));

  // Step to the end; one more step keeps the last slide while seq still rises.
  live = ok(call("live_command", R"({"command":{"type":"next"}})"));
  live = ok(call("live_command", R"({"command":{"type":"next"}})"));
  EXPECT_EQ(text_at(live, {"cues", "liveText"}), "c1\nc2");
  EXPECT_EQ(text_at(live, {"state", "slideIndex"}), "2");
  const std::uint64_t at_end = seq_of(live);
  live = ok(call("live_command", R"({"command":{"type":"next"}})"));
  EXPECT_EQ(text_at(live, {"state", "slideIndex"}), "2");
  EXPECT_EQ(seq_of(live), at_end + 1);
  h.clear_events();

  // John 3:16 as the operator types it, resolved to the book table's slug, then sent live.
  json::Value ref = ok(call("bible_parse_ref", R"({"input":"John 3:16"})"));
  const std::string slug = text_at(ref, {"bookSlug"});
  EXPECT_EQ(slug, "jo");
  json::Value translations = ok(call0("bible_list_translations"));
  EXPECT_EQ(text_at(translations, {"0", "abbr"}), "KJV");
  json::Value scripture =
      ok(call("bible_send_live",
              R"({"translation":"KJV","bookSlug":")" + slug + R"(","chapter":)" +
                  text_at(ref, {"chapter"}) + R"(,"verses":[)" + text_at(ref, {"verseStart"}) +
                  R"(],"splitMode":"one_per_slide","referencePosition":"bottom","fontSize":"l"})"));
  const std::string verse = text_at(scripture, {"cues", "liveText"});
  EXPECT_EQ(verse.rfind("For God so loved the world", 0), 0u) << verse;
  EXPECT_NE(verse.find("John 3:16 (KJV)"), std::string::npos) << verse;
  EXPECT_EQ(seq_of(scripture), at_end + 2);
  EXPECT_TRUE(emitted("live://state"));
  h.clear_events();

  // Clear it: the song's last slide is back on air.
  json::Value cleared = ok(call0("bible_clear_live"));
  EXPECT_EQ(text_at(cleared, {"cues", "liveText"}), "c1\nc2");
  EXPECT_EQ(seq_of(cleared), at_end + 3);
  EXPECT_TRUE(emitted("live://state"));
  h.clear_events();

  // Save the program.
  json::Value saved = ok(call0("program_save"));
  json::Value current = ok(call0("program_get_current"));
  EXPECT_EQ(text_at(current, {"updatedAt"}), text_at(saved, {"updatedAt"}));
  EXPECT_EQ(text_at(current, {"programId"}), program_id);
  EXPECT_EQ(text_at(current, {"entries", "0", "songTitle"}), "Road Hymn");
  EXPECT_TRUE(event_names().empty());
  EXPECT_EQ(text_at(ok(call0("live_snapshot")), {"state", "slideIndex"}), "2")
      << "saving leaves the live position";
}

}  // namespace
}  // namespace velto::app
