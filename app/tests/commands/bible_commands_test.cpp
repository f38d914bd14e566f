// The Bible commands through the whole back end over the built-in KJV: browsing, searching,
// parsing references, sending a passage live and clearing it (with their events), and saving a
// passage as a song of scripture scenes.
#include "velto/app/commands/bible_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library_commands_test_support.hpp"
#include "velto/app/protocol/slide_scene.hpp"
#include "velto/db/repo/song_looks.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/statement.hpp"

namespace velto::app {
namespace {

using test_support::CommandTest;
using test_support::text_at;

// Compared through rfind(text, 0), which can match only at position 0, so it works as a prefix
// test; the rest of the verse is left unchecked.
constexpr std::string_view kJohn316Start = "For God so loved the world";

// A BibleSendRequest over John 3 (slug "jo").
std::string send_request(const std::string& verses, const std::string& split = "one_per_slide",
                         const std::string& reference = "bottom", const std::string& font = "l",
                         const std::string& slug = "jo", int chapter = 3) {
  // `verses` goes in as raw JSON, so callers pass an array as text, such as "[16,17]". The other
  // strings are quoted but not escaped: a quote or backslash in one would break the request.
  return R"({"translation":"KJV","bookSlug":")" + slug + R"(","chapter":)" +
         std::to_string(chapter) + R"(,"verses":)" + verses + R"(,"splitMode":")" + split +
         R"(","referencePosition":")" + reference + R"(","fontSize":")" + font + R"("})";
}

// Reads a saved passage back by two routes: the lyrics through the library command, the scenes
// straight from the database, so a test can check what was stored as well as what is served.
class BibleCommandsTest : public CommandTest {
 protected:
  // Saves the passage as a song; its summary.
  json::Value save(const std::string& request) {
    // The command takes the same request shape as bible_send_live, so send_request() serves both.
    return ok(call("bible_add_to_playlist", request));
  }
  std::string lyrics_of(const std::string& song_id) {
    return text_at(ok(call("library_get_song", R"({"id":")" + song_id + R"("})")), {"lyrics"});
  }
  // A failed read or an unreadable scene is recorded as a test failure but still returns, with
  // fewer scenes. Callers therefore assert the size before they index the result.
  std::vector<protocol::PptxSlideScene> scenes_of(const std::string& song_id) {
    std::vector<protocol::PptxSlideScene> out;
    auto stored = db::list_slide_scenes(state->db, song_id);
    EXPECT_TRUE(stored);
    // EXPECT_TRUE does not stop the function, and the ASSERT macros cannot be used in one that
    // returns a value, so this return keeps a failed result from being dereferenced below.
    if (!stored) return out;
    for (const auto& [index, text] : *stored) {
      auto scene = protocol::parse_pptx_slide_scene_json(text);
      EXPECT_TRUE(scene) << text;
      if (scene) out.push_back(*scene);
    }
    return out;
  }
};

TEST_F(BibleCommandsTest, TranslationsListTheBuiltInKjvWithoutItsFlags) {
  json::Value list = ok(call0("bible_list_translations"));
  ASSERT_EQ(list.as_array().size(), 1u);
  EXPECT_EQ(text_at(list, {"0", "abbr"}), "KJV");
  EXPECT_EQ(text_at(list, {"0", "label"}), "King James Version");
  EXPECT_EQ(text_at(list, {"0", "language"}), "en");
  // Counting the keys makes an extra field, such as an internal flag, fail the test even though no
  // check names it.
  EXPECT_EQ(list.as_array()[0].as_object().size(), 5u) << "abbr, label, language, credits, licence";
}

TEST_F(BibleCommandsTest, BooksAreTheSixtySixInCanonicalOrder) {
  const testing::Reply r = call0("bible_list_books");
  json::Value books = ok(r);
  ASSERT_EQ(books.as_array().size(), 66u);
  // Matching the raw reply text also fixes the order of the keys and that the numbers are
  // unquoted, which the parsed value would not show.
  EXPECT_EQ(
      r.json.rfind(R"([{"slug":"gn","ord":1,"category":"law","name":"Genesis","chapters":50},)", 0),
      0u);
  // The index is zero-based: 39 Old Testament books and three gospels come before John, so he
  // stands at 42.
  EXPECT_EQ(text_at(books, {"42", "slug"}), "jo");
  EXPECT_EQ(text_at(books, {"42", "name"}), "John");
}

TEST_F(BibleCommandsTest, ChapterVersesReadByBookSlugAndAnUnknownChapterIsEmpty) {
  json::Value verses =
      ok(call("bible_chapter_verses", R"({"translation":"KJV","bookSlug":"jo","chapter":3})"));
  ASSERT_EQ(verses.as_array().size(), 36u);
  // Verses count from 1 and the array from 0, so verse 16 is at index 15. text_at gives numbers as
  // text too, hence the quoted "16".
  EXPECT_EQ(text_at(verses, {"15", "verse"}), "16");
  EXPECT_EQ(text_at(verses, {"15", "bookName"}), "John");
  EXPECT_EQ(text_at(verses, {"15", "book"}), "jo");
  EXPECT_EQ(text_at(verses, {"15", "translation"}), "KJV");
  EXPECT_EQ(text_at(verses, {"15", "text"}).rfind(kJohn316Start, 0), 0u);
  // A chapter that does not exist gives an empty list, not an error.
  EXPECT_EQ(
      call("bible_chapter_verses", R"({"translation":"KJV","bookSlug":"jo","chapter":99})").json,
      "[]");
  EXPECT_EQ(
      call("bible_chapter_verses", R"({"translation":"KJV","bookSlug":"john","chapter":3})").json,
      "[]")
      << "chapters are read by slug; a typed name goes through bible_parse_ref first";
  EXPECT_TRUE(event_names().empty());
}

TEST_F(BibleCommandsTest, SearchReturnsAtMostFiftyHitsWithoutALimitAndKeepsTheLimitWithinOneTo200) {
  // "lord" has to match more than 200 verses for these counts to show the limit and not the number
  // of hits. A missing or null limit gives 50, 7 stays 7, 0 and -5 are raised to 1, and 1000 is
  // cut to 200.
  EXPECT_EQ(ok(call("bible_search", R"({"translation":"KJV","query":"lord"})")).as_array().size(),
            50u);
  EXPECT_EQ(ok(call("bible_search", R"({"translation":"KJV","query":"lord","limit":null})"))
                .as_array()
                .size(),
            50u);
  EXPECT_EQ(ok(call("bible_search", R"({"translation":"KJV","query":"lord","limit":7})"))
                .as_array()
                .size(),
            7u);
  EXPECT_EQ(ok(call("bible_search", R"({"translation":"KJV","query":"lord","limit":0})"))
                .as_array()
                .size(),
            1u);
  EXPECT_EQ(ok(call("bible_search", R"({"translation":"KJV","query":"lord","limit":-5})"))
                .as_array()
                .size(),
            1u);
  EXPECT_EQ(ok(call("bible_search", R"({"translation":"KJV","query":"lord","limit":1000})"))
                .as_array()
                .size(),
            200u);
  // A query of punctuation alone has no word to look for and is answered with an empty list.
  EXPECT_EQ(call("bible_search", R"({"translation":"KJV","query":"?!"})").json, "[]");
  json::Value hit = ok(
      call("bible_search", R"({"translation":"KJV","query":"begotten son whosoever believeth"})"));
  ASSERT_FALSE(hit.as_array().empty());
  EXPECT_EQ(text_at(hit, {"0", "book"}), "jo");
}

TEST_F(BibleCommandsTest, ParseRefResolvesTypedNamesToSlugsAndAnswersNullForNoReference) {
  // A single verse leaves verseEnd null instead of repeating verseStart; the range below fills
  // both, 4 and 7.
  EXPECT_EQ(call("bible_parse_ref", R"({"input":"John 3:16"})").json,
            R"({"bookSlug":"jo","bookName":"John","chapter":3,"verseStart":16,"verseEnd":null})");
  EXPECT_EQ(
      call("bible_parse_ref", R"({"input":"1 Cor. 13:4-7"})").json,
      R"({"bookSlug":"1co","bookName":"1 Corinthians","chapter":13,"verseStart":4,"verseEnd":7})");
  EXPECT_EQ(text_at(ok(call("bible_parse_ref", R"({"input":"jn 3"})")), {"bookSlug"}), "jo");
  // Text that is no reference, or only blanks, is answered with null, so a caller can tell it from
  // a match without handling an error.
  EXPECT_EQ(call("bible_parse_ref", R"({"input":"hello there"})").json, "null");
  EXPECT_EQ(call("bible_parse_ref", R"({"input":"  "})").json, "null");
}

// A plain TEST with its own harness, because the application has to be left unstarted here.
TEST(BibleParseRefDuringStartUp, AnswersBeforeTheApplicationStateExists) {
  testing::HarnessOptions options;
  options.start = false;
  testing::Harness h(options);
  // invoke() takes the full argument object, so the "request" wrapper is written out; the
  // fixture's call() is given only what goes inside it.
  const testing::Reply ref =
      h.invoke("operator", "bible_parse_ref", R"({"request":{"input":"Ps 23"}})");
  EXPECT_TRUE(ref.ok);
  EXPECT_EQ(test_support::text_at(test_support::parse_json(ref.json), {"bookSlug"}), "ps");
  // This command needs the application state, so before start-up it is refused, while parsing a
  // reference works without it.
  const testing::Reply books = h.invoke("operator", "bible_list_books", "{}");
  EXPECT_FALSE(books.ok);
  // The error reply is itself a JSON string, so the outer escaped quotes belong to the expected
  // text.
  EXPECT_EQ(books.json,
            "\"state not managed for field `state` on command `bible_list_books`. You must call "
            "`.manage()` "
            "before using this command\"");
}

TEST_F(BibleCommandsTest, SendLivePutsThePassageOnAirEmitsAndRaisesSeq) {
  // Read first so that the check is relative: the send must raise the number by exactly one,
  // whatever start-up left it at.
  const std::uint64_t seq = live_state().seq;
  json::Value snapshot = ok(call("bible_send_live", send_request("[16,17]")));
  EXPECT_EQ(text_at(snapshot, {"state", "seq"}), std::to_string(seq + 1));
  const std::string live_text = text_at(snapshot, {"cues", "liveText"});
  EXPECT_EQ(live_text.rfind(kJohn316Start, 0), 0u) << live_text;
  EXPECT_NE(live_text.find("John 3:16 (KJV)"), std::string::npos) << live_text;
  // With the reference at the bottom, element 0 holds the verse and element 1 the reference.
  EXPECT_EQ(text_at(snapshot,
                    {"cues", "liveScene", "elements", "1", "paragraphs", "0", "runs", "0", "text"}),
            "John 3:16 (KJV)");
  const core::LiveState live = live_state();
  ASSERT_TRUE(live.scripture);
  EXPECT_EQ(live.scripture->slides.size(), 2u) << "one verse per slide";
  EXPECT_TRUE(live.scripture->reference_at_bottom);
  // send_request() asks for size "l" by default, which is class 2.
  EXPECT_EQ(live.scripture->font_size, 2);
  const std::vector<std::string> events = event_names();
  EXPECT_NE(std::find(events.begin(), events.end(), "live://state"), events.end());
}

TEST_F(BibleCommandsTest, SendLiveMapsTheRequestWordsByTheirExactBytes) {
  struct Case {
    const char* split;
    const char* reference;
    const char* font;
    std::size_t slides;
    bool at_bottom;
    std::uint8_t font_class;
  };
  // Words match only byte for byte. "TOP" is not "top", so the reference goes to the bottom, as it
  // does for an empty word; "XL" and an empty size fall back to class 2, the class of "l". The
  // known sizes s, m, l, xl and xxl give 0 to 4.
  const Case cases[] = {
      {"one_per_slide", "top", "s", 3, false, 0},  {"one_per_slide", "TOP", "m", 3, true, 1},
      {"combined", "", "xl", 1, true, 3},          {"one-per-slide", "bottom", "xxl", 1, true, 4},
      {"one_per_slide", "top", "XL", 3, false, 2}, {"one_per_slide", "top", "", 3, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.split) + "/" + c.reference + "/" + c.font);
    // Nothing is cleared between the cases: each send replaces the passage that the one before
    // left on air.
    ok(call("bible_send_live", send_request("[16,17,18]", c.split, c.reference, c.font)));
    const core::LiveState live = live_state();
    ASSERT_TRUE(live.scripture);
    // The string_view makes this compare characters and not pointers. The hyphenated word is not
    // the known "one_per_slide", so the verses are packed, and the case is checked only for fewer
    // than three slides.
    if (std::string_view(c.split) == "one-per-slide") {
      EXPECT_LT(live.scripture->slides.size(), 3u) << "packed, not one verse per slide";
    } else {
      EXPECT_EQ(live.scripture->slides.size(), c.slides);
    }
    EXPECT_EQ(live.scripture->reference_at_bottom, c.at_bottom);
    EXPECT_EQ(live.scripture->font_size, c.font_class);
  }
}

TEST_F(BibleCommandsTest, APassageThatSelectsNothingFailsAndEmitsNothing) {
  const std::uint64_t seq = live_state().seq;
  EXPECT_EQ(error(call("bible_send_live", send_request("[99,100]"))), "no matching verses found");
  // An empty verse list stands for the whole chapter, so here it is the unknown book "zz" that
  // leaves nothing to select.
  EXPECT_EQ(error(call("bible_send_live", send_request("[]", "combined", "top", "l", "zz"))),
            "no matching verses found");
  EXPECT_EQ(error(call("bible_send_live", send_request("[1]", "combined", "top", "l", "jo", 40))),
            "no matching verses found");
  EXPECT_EQ(error(call("bible_add_to_playlist", send_request("[99]"))), "no matching verses found");
  // An unchanged number together with no events shows that a failed passage leaves the live state
  // alone.
  EXPECT_EQ(live_state().seq, seq);
  EXPECT_TRUE(event_names().empty());
}

TEST_F(BibleCommandsTest, LibraryErrorsKeepTheirPrefixAndUnreadableRequestsAreFramed) {
  EXPECT_EQ(error(call("bible_send_live", R"({"translation":"KJV","bookSlug":"jo","chapter":3})")),
            "invalid args `request` for command `bible_send_live`: missing field `verses`");
  // Only the frame is compared, since the text after it describes the wrong type; the missing
  // field above is matched in full.
  EXPECT_EQ(
      error(call("bible_chapter_verses", R"({"translation":"KJV","bookSlug":"jo","chapter":"3"})"))
          .rfind("invalid args `request` for command `bible_chapter_verses`: ", 0),
      0u);
  {
    // The inner scope releases the connection before the commands below need the same database.
    auto guard = db::lock_connection(state->db);
    // With the table renamed, each query for verses fails inside SQLite, which tells a database
    // error apart from a passage that matches nothing.
    ASSERT_TRUE(
        db::execute_batch(guard.connection(), "ALTER TABLE bible_verses RENAME TO verses_gone;"));
  }
  EXPECT_EQ(
      error(call("bible_chapter_verses", R"({"translation":"KJV","bookSlug":"jo","chapter":3})"))
          .rfind("sqlite: ", 0),
      0u);
  EXPECT_EQ(error(call("bible_send_live", send_request("[16]"))).rfind("sqlite: ", 0), 0u);
  EXPECT_EQ(error(call("bible_add_to_playlist", send_request("[16]"))).rfind("sqlite: ", 0), 0u);
  EXPECT_TRUE(event_names().empty());
}

TEST_F(BibleCommandsTest, SendAndClearWithNoProgramLoadedFailAndEmitNothing) {
  // Start-up always loads a program; a state beside it whose engine never did.
  AppState unloaded(state->workspace_id, state->db, state->lan_state,
                    state->current_program().value_or(""));
  // Verse 16 exists, so the error can come only from the missing program and not from an empty
  // selection.
  const protocol::BibleSendRequest request{"KJV", "jo", 3, {16}, "one_per_slide", "bottom", "l"};
  EXPECT_EQ(commands::bible_send_live(h.app(), unloaded, request).error(), "no program loaded");
  EXPECT_EQ(commands::bible_clear_live(h.app(), unloaded).error(), "no program loaded");
  h.pump();
  EXPECT_TRUE(event_names().empty());
}

TEST_F(BibleCommandsTest, ClearTakesTheRunOffAndStillRaisesSeqWhenNoneIsOn) {
  ok(call("bible_send_live", send_request("[16]")));
  h.clear_events();
  const std::uint64_t seq = live_state().seq;
  json::Value cleared = ok(call0("bible_clear_live"));
  EXPECT_EQ(text_at(cleared, {"state", "seq"}), std::to_string(seq + 1));
  EXPECT_FALSE(live_state().scripture);
  EXPECT_EQ(text_at(cleared, {"cues", "liveText"}).find("John 3:16"), std::string::npos);
  std::vector<std::string> events = event_names();
  EXPECT_NE(std::find(events.begin(), events.end(), "live://state"), events.end());

  h.clear_events();
  json::Value again = ok(call0("bible_clear_live"));
  // The number was read after the send: the first clear adds one, and the second adds another
  // although no passage is on air.
  EXPECT_EQ(text_at(again, {"state", "seq"}), std::to_string(seq + 2));
  events = event_names();
  EXPECT_NE(std::find(events.begin(), events.end(), "live://state"), events.end());
}

TEST_F(BibleCommandsTest, ASingleVersePassageIsSavedUnderASingleVerseTitle) {
  // Kept as raw text, so that any change to the program by the save would show in the comparison
  // below.
  const std::string program_before = call0("program_get_current").json;
  json::Value song = save(send_request("[16]"));
  EXPECT_EQ(text_at(song, {"title"}), "John 3:16 (KJV)");
  EXPECT_EQ(text_at(song, {"artist"}), "Custom");
  const std::string lyrics = lyrics_of(text_at(song, {"id"}));
  EXPECT_EQ(lyrics.rfind(std::string("[Slide 1]\n") + std::string(kJohn316Start), 0), 0u) << lyrics;
  // In the lyrics a middle dot joins the verse and its reference on one line; with the reference
  // on top the two swap places around it.
  EXPECT_NE(lyrics.find(" \u00B7 John 3:16 (KJV)"), std::string::npos) << lyrics;
  EXPECT_EQ(call0("program_get_current").json, program_before) << "no program entry is added";
  EXPECT_FALSE(live_state().scripture);
  EXPECT_TRUE(event_names().empty());
}

TEST_F(BibleCommandsTest, ASavedRangeIsTitledFirstToLastInChapterOrderWithOneSceneASlide) {
  // The list is out of order and names 18 twice. It is saved as 16 and then 18, giving two slides,
  // and the title runs from first to last, "16-18", although 17 is left out.
  json::Value song = save(send_request("[18,16,18]"));
  EXPECT_EQ(text_at(song, {"title"}), "John 3:16-18 (KJV)");
  const std::string id = text_at(song, {"id"});
  const std::string lyrics = lyrics_of(id);
  EXPECT_LT(lyrics.find("John 3:16 (KJV)"), lyrics.find("John 3:18 (KJV)"));
  EXPECT_EQ(lyrics.find("John 3:17 (KJV)"), std::string::npos);
  const std::vector<protocol::PptxSlideScene> scenes = scenes_of(id);
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0].backgroundColor, std::optional<std::string>("#0f172a"));
  // EXPECT_EQ compares doubles exactly, so the stored scale has to be the four-decimal 1.3333 and
  // not 4/3.
  EXPECT_EQ(scenes[0].fontScale, std::optional<double>(1.3333));
  // Reference at the bottom: the verse element first, at 10 % from the top, class 2 sizes.
  EXPECT_EQ(scenes[0].elements[0].yPct, 10.0);
  EXPECT_EQ(scenes[0].elements[0].paragraphs[0].runs[0].fontSizePt, std::optional<double>(38));
  EXPECT_EQ(scenes[0].elements[1].paragraphs[0].runs[0].fontSizePt, std::optional<double>(22));
  json::Value shown = ok(call("library_song_presentation", R"({"songId":")" + id + R"("})"));
  EXPECT_EQ(shown.find("flatSlides")->as_array().size(), 2u);
}

TEST_F(BibleCommandsTest, APassageSavedWithTheReferenceOnTopPutsTheReferenceFirst) {
  json::Value song = save(send_request("[16]", "one_per_slide", "top", "xxl"));
  const std::string lyrics = lyrics_of(text_at(song, {"id"}));
  EXPECT_EQ(lyrics.rfind("[Slide 1]\nJohn 3:16 (KJV) \u00B7 For God", 0), 0u) << lyrics;
  const std::vector<protocol::PptxSlideScene> scenes = scenes_of(text_at(song, {"id"}));
  ASSERT_EQ(scenes.size(), 1u);
  // On top, the reference becomes element 0 and starts at 7 % instead of the verse at 10 %. Size
  // "xxl" gives 26 pt for the reference and 54 pt for the verse, against 22 and 38 for "l".
  EXPECT_EQ(scenes[0].elements[0].yPct, 7.0);
  EXPECT_EQ(scenes[0].elements[0].paragraphs[0].runs[0].fontSizePt, std::optional<double>(26));
  EXPECT_EQ(scenes[0].elements[1].paragraphs[0].runs[0].fontSizePt, std::optional<double>(54));
}

TEST_F(BibleCommandsTest, AnEmptyVerseListSavesTheWholeChapter) {
  json::Value song = save(send_request("[]", "one_per_slide", "bottom", "l", "ps", 23));
  // The request names no verses, so the 1-6 in the title comes from the verses found: Psalm 23 has
  // six, and one per slide makes six scenes.
  EXPECT_EQ(text_at(song, {"title"}), "Psalms 23:1-6 (KJV)");
  EXPECT_EQ(scenes_of(text_at(song, {"id"})).size(), 6u);
}

}  // namespace
}  // namespace velto::app
