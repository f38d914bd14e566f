// The stage theme commands and custom slide decks through the whole back end: normalised styles,
// the repository's texts, deck songs with one stored scene per slide, and scene replacement as one
// unit.
#include "velto/app/commands/custom_slide_commands.hpp"
#include "velto/app/commands/stage_theme_commands.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "library_commands_test_support.hpp"
#include "velto/app/presentation/custom_slides.hpp"
#include "velto/app/protocol/slide_scene.hpp"
#include "velto/db/repo/song_looks.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/statement.hpp"

namespace velto::app {
namespace {

using test_support::CommandTest;
using test_support::parse_json;
using test_support::text_at;

// --- Stage themes ---

class StageThemeCommandsTest : public CommandTest {
 protected:
  // The default text style as the console sends it, with `changes` applied.
  json::Value style(std::initializer_list<std::pair<const char*, json::Value>> changes = {}) {
    // The defaults come from a newly created song, so the tests do not repeat them. Each call
    // therefore adds a song to the store.
    const std::string song = create_song("Style source", "s");
    json::Value v = ok(call("library_get_song_text_style", R"({"songId":")" + song + R"("})"));
    // Replaces single keys and leaves the rest of the default style alone, so a test states just
    // the values it cares about.
    for (const auto& [key, value] : changes) v.set(key, value);
    return v;
  }
  // The name is escaped through to_compact, so any text may be given. The background is pasted in
  // as raw JSON and must already be a valid object.
  std::string create_request(
      const std::string& name, const json::Value& text_style,
      const std::string& background =
          R"({"kind":"preset","ref":"void","dim":0,"blur":0,"fit":"cover"})") {
    return R"({"name":)" + json::to_compact(name) + R"(,"background":)" + background +
           R"(,"textStyle":)" + json::write_compact(text_style) + "}";
  }
};

// Out-of-range style values are corrected, while the background is kept as sent. Size 12.0 becomes
// 8.0, weight 550 becomes 600 and outline 20 becomes 12, but dim 200 and blur 90 come back
// unchanged.
TEST_F(StageThemeCommandsTest, ACreatedThemeIsStoredWithItsStyleNormalisedAndItsBackgroundAsSent) {
  json::Value sent = style({{"sizeRem", json::Value(12.0)},
                            {"weight", json::Value(std::uint64_t{550})},
                            {"outlineWidthPx", json::Value(std::uint64_t{20})}});
  json::Value theme = ok(call(
      "stage_theme_create",
      create_request("  Warm  ", sent,
                     R"({"kind":"color","ref":"#102030","dim":200,"blur":90,"fit":"contain"})")));
  EXPECT_EQ(text_at(theme, {"name"}), "Warm");
  EXPECT_EQ(text_at(theme, {"textStyle", "sizeRem"}), "8.0");
  EXPECT_EQ(text_at(theme, {"textStyle", "weight"}), "600");
  EXPECT_EQ(text_at(theme, {"textStyle", "outlineWidthPx"}), "12");
  EXPECT_EQ(text_at(theme, {"background", "dim"}), "200");
  EXPECT_EQ(text_at(theme, {"background", "blur"}), "90");
  json::Value list = ok(call0("stage_themes_list"));
  ASSERT_EQ(list.as_array().size(), 1u);
  // Comparing whole values shows that the reply to create already holds the corrected style that
  // was stored, not the one that was sent.
  EXPECT_EQ(list.as_array()[0], theme);
  EXPECT_TRUE(event_names().empty());
}

TEST_F(StageThemeCommandsTest, TheTextCaseAndTheUppercaseFlagDecideEachOther) {
  std::string no_case = json::write_compact(style({{"uppercase", json::Value(true)}}));
  // The key is cut out of the written JSON together with its leading comma, which keeps the object
  // valid. The search relies on compact output and on textCase not being the first key.
  const std::size_t at = no_case.find(R"(,"textCase":"as_typed")");
  // Without a match, erase would be called with npos and throw; stopping here prints the JSON
  // instead.
  ASSERT_NE(at, std::string::npos) << no_case;
  no_case.erase(at, std::string_view(R"(,"textCase":"as_typed")").size());
  // With no textCase, the flag decides: uppercase true yields the text case uppercase.
  json::Value a = ok(call("stage_theme_create", create_request("A", parse_json(no_case))));
  EXPECT_EQ(text_at(a, {"textStyle", "textCase"}), "uppercase");
  EXPECT_EQ(text_at(a, {"textStyle", "uppercase"}), "true");
  // With both present and in conflict, textCase wins: title is kept and the uppercase flag is
  // turned off to agree with it.
  json::Value b =
      ok(call("stage_theme_create",
              create_request("B", style({{"uppercase", json::Value(true)},
                                         {"textCase", json::Value(std::string("title"))}}))));
  EXPECT_EQ(text_at(b, {"textStyle", "textCase"}), "title");
  EXPECT_EQ(text_at(b, {"textStyle", "uppercase"}), "false");
}

TEST_F(StageThemeCommandsTest, NamesAreCheckedAndKeptUniqueAmongLiveThemes) {
  const json::Value s = style();
  // One character over the limit of 80. The four spaces in the next request fail with the same
  // text, because the name is trimmed before its length is checked.
  EXPECT_EQ(error(call("stage_theme_create", create_request(std::string(81, 'a'), s))),
            "theme name must be 1 to 80 characters");
  EXPECT_EQ(error(call("stage_theme_create", create_request("    ", s))),
            "theme name must be 1 to 80 characters");
  const std::string id =
      text_at(ok(call("stage_theme_create", create_request("Night", s))), {"id"});
  EXPECT_EQ(error(call("stage_theme_create", create_request("Night", s))),
            R"(a theme named "Night" already exists)");
  // The refused duplicate must not have added a second row.
  EXPECT_EQ(ok(call0("stage_themes_list")).as_array().size(), 1u);

  EXPECT_EQ(call("stage_theme_delete", R"({"id":")" + id + R"("})").json, "null");
  EXPECT_EQ(call0("stage_themes_list").json, "[]");
  EXPECT_TRUE(ok(call("stage_theme_create", create_request("Night", s))).is_object())
      << "a deleted theme's name is free again";
}

// Rename trims the name as create does, " Dawn " becoming "Dawn", and applies the same length
// rule. The style and background are compared as whole objects, so a change to any field of either
// would show.
TEST_F(StageThemeCommandsTest, RenameKeepsTheLookAndNamesAMissingThemeByItsId) {
  const json::Value s = style({{"weight", json::Value(std::uint64_t{700})}});
  json::Value created = ok(call("stage_theme_create", create_request("Day", s)));
  const std::string id = text_at(created, {"id"});
  json::Value renamed = ok(call("stage_theme_rename", R"({"id":")" + id + R"(","name":" Dawn "})"));
  EXPECT_EQ(text_at(renamed, {"name"}), "Dawn");
  EXPECT_EQ(*renamed.find("textStyle"), *created.find("textStyle"));
  EXPECT_EQ(*renamed.find("background"), *created.find("background"));
  EXPECT_EQ(error(call("stage_theme_rename", R"({"id":"ghost","name":"X"})")),
            "theme ghost not found");
  EXPECT_EQ(error(call("stage_theme_rename", R"({"id":")" + id + R"(","name":""})")),
            "theme name must be 1 to 80 characters");
}

// Deleting twice gives the same kind of error as an id that never existed, so a caller cannot tell
// the two cases apart by the text.
TEST_F(StageThemeCommandsTest, DeletingAMissingOrDeletedThemeNamesItsId) {
  const std::string id =
      text_at(ok(call("stage_theme_create", create_request("Once", style()))), {"id"});
  EXPECT_EQ(call("stage_theme_delete", R"({"id":")" + id + R"("})").json, "null");
  EXPECT_EQ(error(call("stage_theme_delete", R"({"id":")" + id + R"("})")),
            "theme " + id + " not found");
  EXPECT_EQ(error(call("stage_theme_delete", R"({"id":"ghost"})")), "theme ghost not found");
  EXPECT_TRUE(event_names().empty());
}

TEST_F(StageThemeCommandsTest, OtherLibraryErrorsKeepTheirPrefix) {
  const json::Value s = style();
  {
    // Renaming the table makes the theme statements fail inside SQLite. The braces release the
    // connection guard before the commands below use the same database.
    auto guard = db::lock_connection(state->db);
    ASSERT_TRUE(
        db::execute_batch(guard.connection(), "ALTER TABLE stage_themes RENAME TO themes_gone;"));
  }
  // A result of 0 from rfind with position 0 means the text starts with the prefix; what SQLite
  // says after it is not pinned.
  EXPECT_EQ(error(call0("stage_themes_list")).rfind("sqlite: ", 0), 0u);
  EXPECT_EQ(error(call("stage_theme_create", create_request("X", s))).rfind("sqlite: ", 0), 0u);
  EXPECT_EQ(error(call("stage_theme_delete", R"({"id":"x"})")).rfind("sqlite: ", 0), 0u);
}

// The creation order differs from the alphabetical one: sorting by name would put Alpha first and
// Zeta last, so Zeta at index 0 shows that age decides.
TEST_F(StageThemeCommandsTest, ListIsOldestFirst) {
  const json::Value s = style();
  for (const char* name : {"Zeta", "Alpha", "Mid"})
    ok(call("stage_theme_create", create_request(name, s)));
  json::Value list = ok(call0("stage_themes_list"));
  ASSERT_EQ(list.as_array().size(), 3u);
  EXPECT_EQ(text_at(list, {"0", "name"}), "Zeta");
  EXPECT_EQ(text_at(list, {"2", "name"}), "Mid");
}

// --- Custom slide decks ---

// Appends `items` to `out`, comma-separated. (Appended, not `(i ? "," : "") + item`: GCC 12 at -O3
// reports that form as a -Wrestrict overlap that cannot happen.)
void append_joined(std::string& out, const std::vector<std::string>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += items[i];
  }
}

// Builds one run from plain text. Escaping through to_compact lets tests pass quotes, line feeds
// and carriage returns, as the slide text rules below require.
std::string run(const std::string& text) {
  return R"({"text":)" + json::to_compact(text) +
         R"(,"fontSizePt":null,"fontFamily":null,"bold":false,"italic":false,"color":null,"highlightColor":null})";
}
// Takes plain texts and turns each into a run, whereas text_element and scene expect pieces that
// are already JSON.
std::string paragraph(const std::vector<std::string>& runs) {
  std::string out = R"({"align":"left","bullet":null,"runs":[)";
  std::vector<std::string> runs_json;
  for (const std::string& r : runs) runs_json.push_back(run(r));
  append_joined(out, runs_json);
  return out + "]}";
}
std::string text_element(const std::vector<std::string>& paragraphs) {
  std::string out =
      R"({"kind":"text","xPct":5.0,"yPct":5.0,"wPct":90.0,"hPct":20.0,"fillColor":null,"imageUrl":null,"verticalAlign":null,"paragraphs":[)";
  append_joined(out, paragraphs);
  return out + "]}";
}
// The paragraph list is empty, so an image contributes nothing to the slide's text.
std::string image_element(const std::string& url) {
  return R"({"kind":"image","xPct":0.0,"yPct":0.0,"wPct":100.0,"hPct":100.0,"fillColor":null,"imageUrl":)" +
         json::to_compact(url) + R"(,"verticalAlign":null,"paragraphs":[]})";
}
// The font scale is raw JSON text, so a test can send null, the default, or a number such as 2.0.
std::string scene(const std::vector<std::string>& elements,
                  const std::string& font_scale = "null") {
  std::string out = R"({"backgroundColor":"#000000","backgroundImageUrl":null,"fontScale":)" +
                    font_scale + R"(,"elements":[)";
  append_joined(out, elements);
  return out + "]}";
}
std::string text_scene(const std::string& text) {
  return scene({text_element({paragraph({text})})});
}
// The id is raw JSON: null asks for a new song, and an existing id must be passed with its quotes,
// which to_compact adds. The title is plain text and is escaped here.
std::string deck_request(const std::string& id_json, const std::string& title,
                         const std::vector<std::string>& scenes) {
  std::string out =
      R"({"id":)" + id_json + R"(,"title":)" + json::to_compact(title) + R"(,"slides":[)";
  append_joined(out, scenes);
  return out + "]}";
}

class CustomDeckCommandsTest : public CommandTest {
 protected:
  json::Value save(const std::string& request) { return ok(call("custom_slide_save", request)); }
  std::string lyrics_of(const std::string& id) {
    return text_at(ok(call("library_get_song", R"({"id":")" + id + R"("})")), {"lyrics"});
  }
  // Reads the stored scenes straight from the database, keyed by slide index from 0, so tests see
  // what was written rather than what a view makes of it. A failed read is recorded as a test
  // failure and gives an empty map.
  std::map<std::uint64_t, std::string> scenes_of(const std::string& id) {
    auto stored = db::list_slide_scenes(state->db, id);
    EXPECT_TRUE(stored);
    return stored ? *stored : std::map<std::uint64_t, std::string>{};
  }
  // Compared before and after a refused save to show that no song was left behind.
  std::size_t song_count() { return db::list_songs(state->db, state->workspace_id)->size(); }
  // The guard is released on return, so a following command can use the connection. The function
  // returns void because ASSERT_TRUE needs that.
  void exec(const std::string& sql) {
    auto guard = db::lock_connection(state->db);
    ASSERT_TRUE(db::execute_batch(guard.connection(), sql));
  }
};

TEST_F(CustomDeckCommandsTest, ADeckBecomesACustomSongWithOneLabelledSectionAndOneSceneASlide) {
  json::Value song = save(deck_request(
      "null", "  Welcome  ", {text_scene("Hello"), text_scene("Notices"), text_scene("Bye")}));
  const std::string id = text_at(song, {"id"});
  EXPECT_EQ(test_support::text_at(song, {"title"}), "Welcome");
  EXPECT_EQ(text_at(song, {"artist"}), "Custom");
  // Each slide becomes a labelled section, with a blank line between sections. The labels count
  // from 1 while the scenes are indexed from 0, so Slide 2 matches scenes.at(1), checked below as
  // "Notices".
  EXPECT_EQ(lyrics_of(id), "[Slide 1]\nHello\n\n[Slide 2]\nNotices\n\n[Slide 3]\nBye");
  json::Value detail = ok(call("library_get_song", R"({"id":")" + id + R"("})"));
  EXPECT_EQ(text_at(detail, {"linesPerSlide"}), "12");
  const auto scenes = scenes_of(id);
  ASSERT_EQ(scenes.size(), 3u);
  EXPECT_EQ(
      text_at(parse_json(scenes.at(1)), {"elements", "0", "paragraphs", "0", "runs", "0", "text"}),
      "Notices");
  // text_scene sends fontScale as null, so the value seen here was filled in on saving.
  EXPECT_EQ(text_at(parse_json(scenes.at(0)), {"fontScale"}), "1.3333")
      << "a missing font scale is filled";
  // The presentation is built from the lyrics and must yield as many slides as there are scenes;
  // otherwise scenes and slides would no longer pair up by index.
  json::Value shown = ok(call("library_song_presentation", R"({"songId":")" + id + R"("})"));
  EXPECT_EQ(shown.find("flatSlides")->as_array().size(), 3u);
  EXPECT_TRUE(event_names().empty());
}

TEST_F(CustomDeckCommandsTest, SlideTextsFollowTheParagraphRules) {
  const std::string image_only = scene({image_element("https://example.com/a.png")});
  // Runs within a paragraph join with nothing between them, giving "Hello big world". The second
  // paragraph is only spaces and is dropped, so no separator follows.
  const std::string joined_runs =
      scene({text_element({paragraph({"Hello ", "big world"}), paragraph({"   "})})});
  // Text from separate elements joins with a spaced middle dot. The line feed run becomes a space,
  // so the second element reads "line one line two" and cannot break the section into more lines.
  const std::string two_elements =
      scene({text_element({paragraph({"First"})}),
             text_element({paragraph({"line one", "\n", "line two"})})});
  // The carriage return and the line feed are each replaced by a space, which is why the expected
  // text has two spaces between a and b.
  const std::string crlf = scene({text_element({paragraph({"a\r\nb"})})});
  json::Value song =
      save(deck_request("null", "Rules", {image_only, joined_runs, two_elements, crlf}));
  const std::string id = text_at(song, {"id"});
  // The image-only slide is held open by a zero-width space. Without some text under its label the
  // section would be empty, and the slide count checked below depends on it being there.
  EXPECT_EQ(lyrics_of(id),
            "[Slide 1]\n\u200B\n\n[Slide 2]\nHello big world\n\n[Slide 3]\nFirst \u00B7 line one "
            "line two\n\n"
            "[Slide 4]\na  b");
  json::Value shown = ok(call("library_song_presentation", R"({"songId":")" + id + R"("})"));
  EXPECT_EQ(shown.find("flatSlides")->as_array().size(), 4u)
      << "an image-only slide still yields its slide";
}

TEST_F(CustomDeckCommandsTest, TheTitleIsCheckedBeforeTheSlidesAndNothingIsStoredOnEitherError) {
  const std::size_t songs = song_count();
  // Both the title and the slide list are bad here, and the title's error comes back, which fixes
  // the order of the two checks.
  EXPECT_EQ(error(call("custom_slide_save", deck_request("null", "   ", {}))),
            "Custom slide deck title cannot be empty.");
  EXPECT_EQ(error(call("custom_slide_save", deck_request("null", "", {text_scene("x")}))),
            "Custom slide deck title cannot be empty.");
  EXPECT_EQ(error(call("custom_slide_save", deck_request("null", "Deck", {}))),
            "Custom slide deck must contain at least one slide.");
  EXPECT_EQ(song_count(), songs);
}

// These errors come from storing the song, not from the deck's own checks, so they carry a prefix
// such as "validation: " or "not found: ". The last case shows that an unknown id is refused
// rather than used to create a song.
TEST_F(CustomDeckCommandsTest, TheSongStoresRefusalsKeepTheirPrefixAndStoreNothing) {
  const std::size_t songs = song_count();
  EXPECT_EQ(error(call("custom_slide_save",
                       deck_request("null", "Long", {text_scene(std::string(20001, 'w'))}))),
            "validation: lyrics too long");
  EXPECT_EQ(error(call("custom_slide_save",
                       deck_request("null", std::string(201, 't'), {text_scene("x")}))),
            "validation: validation failed: title must be at most 200 characters");
  EXPECT_EQ(error(call("custom_slide_save", deck_request(R"("ghost")", "Deck", {text_scene("x")}))),
            "not found: song");
  EXPECT_EQ(song_count(), songs);
}

// The deck goes from three slides to five and then to two under the same id. Growing must fill
// indexes 0 to 4 without gaps, and shrinking must remove the rows for 2, 3 and 4; merely
// overwriting matching indexes would leave those behind.
TEST_F(CustomDeckCommandsTest, SavingOverADeckReplacesItsScenesExactly) {
  const std::string id = text_at(
      save(deck_request("null", "Deck", {text_scene("1"), text_scene("2"), text_scene("3")})),
      {"id"});
  json::Value five = save(deck_request(
      json::to_compact(id), "Deck v2",
      {text_scene("a"), text_scene("b"), text_scene("c"), text_scene("d"), text_scene("e")}));
  EXPECT_EQ(text_at(five, {"id"}), id);
  EXPECT_EQ(text_at(five, {"title"}), "Deck v2");
  auto scenes = scenes_of(id);
  ASSERT_EQ(scenes.size(), 5u);
  EXPECT_EQ(scenes.begin()->first, 0u);
  EXPECT_EQ(scenes.rbegin()->first, 4u);
  save(deck_request(json::to_compact(id), "Deck v3", {text_scene("x"), text_scene("y")}));
  scenes = scenes_of(id);
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(
      text_at(parse_json(scenes.at(1)), {"elements", "0", "paragraphs", "0", "runs", "0", "text"}),
      "y");
}

// An id of spaces counts as no id, unlike "ghost" above, which is looked up and refused. The equal
// titles do not matter: the second save makes its own song and leaves the first in place.
TEST_F(CustomDeckCommandsTest, AnIdOfSpacesCreatesANewSong) {
  const std::string first = text_at(save(deck_request("null", "Deck", {text_scene("1")})), {"id"});
  const std::string second =
      text_at(save(deck_request(R"("   ")", "Deck", {text_scene("1")})), {"id"});
  EXPECT_NE(first, second);
  EXPECT_TRUE(db::get_song(state->db, first));
}

// Addresses on the local media host are stored in short form, media: for a plain item and pptx:
// for a path under pptx, while an outside address is stored untouched. The first scene also shows
// that a font scale sent as 2.0 is kept rather than replaced by the default.
TEST_F(CustomDeckCommandsTest, MediaAddressesAreStoredAsReferences) {
  const std::string deck =
      deck_request("null", "Pictures",
                   {scene({image_element("http://velto-media.localhost/abc")}, "2.0"),
                    scene({image_element("http://velto-media.localhost/pptx/song-1/img.png")}),
                    scene({image_element("https://example.com/x.png")})});
  const std::string id = text_at(save(deck), {"id"});
  const auto scenes = scenes_of(id);
  ASSERT_EQ(scenes.size(), 3u);
  EXPECT_EQ(text_at(parse_json(scenes.at(0)), {"elements", "0", "imageUrl"}), "media:abc");
  EXPECT_EQ(text_at(parse_json(scenes.at(0)), {"fontScale"}), "2.0");
  EXPECT_EQ(text_at(parse_json(scenes.at(1)), {"elements", "0", "imageUrl"}),
            "pptx:song-1/img.png");
  EXPECT_EQ(text_at(parse_json(scenes.at(2)), {"elements", "0", "imageUrl"}),
            "https://example.com/x.png");
  // The conversion is undone on reading, so a page receives the address it sent and never has to
  // know the stored form.
  json::Value shown = ok(call("library_song_presentation", R"({"songId":")" + id + R"("})"));
  EXPECT_EQ(text_at(shown, {"flatSlides", "0", "scene", "elements", "0", "imageUrl"}),
            "http://velto-media.localhost/abc")
      << "views hand the address back";
}

// A scene write that fails part-way must not leave the deck with a mix of old and new scenes, nor
// with none: the scenes are replaced in one transaction.
TEST_F(CustomDeckCommandsTest, AFailedSceneWriteKeepsTheDecksPreviousScenes) {
  const std::string id = text_at(
      save(deck_request("null", "Deck", {text_scene("old 1"), text_scene("old 2")})), {"id"});
  // Fires on the insert for index 2, the third slide. In SQLite, ABORT undoes just the failing
  // statement, so rows changed earlier in the save would stay unless the whole transaction is
  // rolled back.
  exec(
      "CREATE TRIGGER refuse_third_scene BEFORE INSERT ON slide_scenes WHEN NEW.slide_index = 2 "
      "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END;");
  const std::string failure =
      error(call("custom_slide_save",
                 deck_request(json::to_compact(id), "Deck",
                              {text_scene("new 1"), text_scene("new 2"), text_scene("new 3")})));
  EXPECT_EQ(failure.rfind("sqlite: ", 0), 0u) << failure;
  // Both the count and the texts matter: two rows reading "new 1" and "new 2" would also pass a
  // check on the count alone.
  const auto scenes = scenes_of(id);
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(
      text_at(parse_json(scenes.at(0)), {"elements", "0", "paragraphs", "0", "runs", "0", "text"}),
      "old 1");
  EXPECT_EQ(
      text_at(parse_json(scenes.at(1)), {"elements", "0", "paragraphs", "0", "runs", "0", "text"}),
      "old 2");

  // With the trigger gone the same request succeeds, so the failed save left no open transaction
  // or half-written rows in its way.
  exec("DROP TRIGGER refuse_third_scene;");
  save(deck_request(json::to_compact(id), "Deck",
                    {text_scene("new 1"), text_scene("new 2"), text_scene("new 3")}));
  EXPECT_EQ(scenes_of(id).size(), 3u) << "saving again repairs the deck";
}

// Calls the text functions directly, without a store. The outer spaces of " one " are trimmed, and
// two paragraphs of one element join with the same middle dot as separate elements do.
TEST(CustomSlideText, AnEmptySceneIsTheZeroWidthSpace) {
  EXPECT_EQ(custom_slide_text(protocol::PptxSlideScene{}), "\u200B");
  protocol::PptxSlideScene two;
  two.elements.resize(1);
  two.elements[0].paragraphs.resize(2);
  two.elements[0].paragraphs[0].runs.push_back(
      protocol::PptxRun{" one ", {}, {}, false, false, {}, {}});
  two.elements[0].paragraphs[1].runs.push_back(
      protocol::PptxRun{"two", {}, {}, false, false, {}, {}});
  // The empty scene still gets its own label and a zero-width space, so the result has one entry
  // per scene, in order.
  EXPECT_EQ(label_custom_slides({two, protocol::PptxSlideScene{}}),
            (std::vector<std::string>{"[Slide 1]\none \u00B7 two", "[Slide 2]\n\u200B"}));
}

}  // namespace
}  // namespace velto::app
