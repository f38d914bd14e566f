// The song library commands through the whole back end: their answers, their error texts, that
// they emit nothing, and how deleting a song re-fits the live program.
#include "velto/app/commands/library_commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library_commands_test_support.hpp"
#include "velto/db/repo/arrangements.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/statement.hpp"

namespace velto::app {
namespace {

using test_support::CommandTest;
using test_support::text_at;

// Meant to be pasted between quotes in a JSON request: the doubled backslashes leave the two
// characters \n in the string, and the JSON parser turns them into line breaks. The verse has
// three lines and the chorus two.
constexpr const char* kTwoStanzas = "[Verse 1]\\na\\nb\\nc\\n\\n[Chorus]\\nd\\ne";

// Adds nothing of its own; it gives these tests a suite name, while the harness, the state and the
// calling helpers come from the support header and its fixture.
class LibraryCommandsTest : public CommandTest {};

TEST_F(LibraryCommandsTest, CreatedSongIsSummarisedAndReadBackWithTheSettingAsEffectiveLines) {
  json::Value created =
      ok(call("library_create_song",
              R"({"title":"  Blessed Be  ","artist":"Redman","lyrics":"[Verse 1]\nx\ny\nz"})"));
  const std::string id = text_at(created, {"id"});
  // The title comes back trimmed. linesPerSlide is null because none was sent, and the effective
  // value 2 is filled in from the setting when the song is read.
  EXPECT_EQ(
      h.invoke("operator", "library_get_song", R"({"request":{"id":")" + id + R"("}})").json,
      R"({"id":")" + id +
          R"(","title":"Blessed Be","artist":"Redman","lyrics":"[Verse 1]\nx\ny\nz","linesPerSlide":null,"effectiveLinesPerSlide":2})");
  EXPECT_EQ(text_at(created, {"title"}), "Blessed Be");
  EXPECT_EQ(text_at(created, {"artist"}), "Redman");
  EXPECT_TRUE(event_names().empty());
}

TEST_F(LibraryCommandsTest, CreateStoresLinesPerSlideOnlyWhenGiven) {
  const std::string id = text_at(
      ok(call("library_create_song", R"({"title":"T","lyrics":"a\nb\nc","linesPerSlide":3})")),
      {"id"});
  json::Value detail = ok(call("library_get_song", R"({"id":")" + id + R"("})"));
  // text_at gives numbers as text, hence the quoted 3. With a stored value, the effective one
  // follows it and the setting of 2 plays no part.
  EXPECT_EQ(text_at(detail, {"linesPerSlide"}), "3");
  EXPECT_EQ(text_at(detail, {"effectiveLinesPerSlide"}), "3");
}

TEST_F(LibraryCommandsTest, LinesPerSlideOutsideOneToTwelveIsRefusedWithTheCoreText) {
  for (const char* command : {"library_create_song", "library_preview_lyrics"}) {
    // The nearest values outside the allowed range, one on each side of 1 to 12.
    for (const char* lines : {"0", "13"}) {
      SCOPED_TRACE(std::string(command) + " " + lines);
      // The same body goes to both commands. Other tests call library_preview_lyrics without a
      // title, and here the extra key does not keep it from reaching the range check.
      const std::string request =
          std::string(R"({"title":"T","lyrics":"a","linesPerSlide":)") + lines + "}";
      EXPECT_EQ(error(call(command, request)),
                "validation failed: lines per slide must be 1 to 12");
    }
  }
  EXPECT_EQ(error(call("library_auto_slice_lyrics", R"({"lyrics":"a","linesPerSlide":0})")),
            "validation failed: lines per slide must be 1 to 12");
}

TEST_F(LibraryCommandsTest, CreateRefusesAnUnknownKeyAndAnEmptyTitle) {
  // rfind with position 0 can match only at the very start, so a result of 0 means "starts with".
  // The rest of the message after the unknown field is not pinned.
  EXPECT_EQ(
      error(call("library_create_song", R"({"title":"T","lyrics":"a","tempo":3})"))
          .rfind("invalid args `request` for command `library_create_song`: unknown field `tempo`",
                 0),
      0u);
  // Three spaces count as empty, so the check looks at the title after trimming.
  EXPECT_EQ(error(call("library_create_song", R"({"title":"   ","lyrics":"a"})")),
            "validation failed: title must not be empty");
  EXPECT_EQ(error(call("library_create_song", R"({"title":"T","lyrics":"  "})")),
            "validation failed: lyrics must not be empty");
}

TEST_F(LibraryCommandsTest, ListIsByTitleIgnoringCaseAndNeverCarriesLyrics) {
  create_song("Gamma", "g");
  create_song("alpha", "a");
  create_song("Beta", "b");
  const testing::Reply r = call0("library_list_songs");
  json::Value list = ok(r);
  std::vector<std::string> titles;
  for (const json::Value& song : list.as_array()) titles.push_back(text_at(song, {"title"}));
  // "Amazing Grace" is not created here; a new library already holds it. Comparing bytes would put
  // "alpha" last, after the capitals, while ignoring case puts it first, since l sorts before m.
  EXPECT_EQ(titles, (std::vector<std::string>{"alpha", "Amazing Grace", "Beta", "Gamma"}));
  // Looks through the raw reply text, so the word would be caught in a key of any song and at any
  // depth.
  EXPECT_EQ(r.json.find("lyrics"), std::string::npos);
}

TEST_F(LibraryCommandsTest, SearchFindsByWordPrefixAndABlankQueryListsAll) {
  create_song("Blessed Assurance", "Jesus is mine");
  json::Value hits = ok(call("library_search_songs", R"({"query":"bless"})"));
  ASSERT_EQ(hits.as_array().size(), 1u);
  EXPECT_EQ(text_at(hits, {"0", "title"}), "Blessed Assurance");
  // Two songs: the one created above and the one the library starts with. A query of only spaces
  // is not a search for nothing.
  EXPECT_EQ(ok(call("library_search_songs", R"({"query":"  "})")).as_array().size(), 2u);
  EXPECT_TRUE(
      ok(call("library_search_songs", R"({"query":"nothing like this"})")).as_array().empty());
}

TEST_F(LibraryCommandsTest, UpdateWithoutLinesKeepsTheStoredValueAndSlicesByIt) {
  const std::string id = text_at(
      ok(call("library_create_song", R"({"title":"T","lyrics":"a\nb\nc","linesPerSlide":3})")),
      {"id"});
  // Leaving linesPerSlide out means "keep", not "clear": the stored 3 survives, though title,
  // artist and lyrics are all replaced.
  json::Value updated =
      ok(call("library_update_song",
              R"({"id":")" + id + R"(","title":"T2","artist":"A","lyrics":"a\nb\nc\nd"})"));
  EXPECT_EQ(text_at(updated, {"title"}), "T2");
  json::Value detail = ok(call("library_get_song", R"({"id":")" + id + R"("})"));
  EXPECT_EQ(text_at(detail, {"linesPerSlide"}), "3");
  json::Value shown = ok(call("library_song_presentation", R"({"songId":")" + id + R"("})"));
  // The new lyrics have four lines. Sliced by 3, the first slide takes a, b and c; by the setting
  // of 2 it would have ended after b.
  EXPECT_EQ(text_at(shown, {"flatSlides", "0", "text"}), "a\nb\nc");
  EXPECT_EQ(text_at(shown, {"linesPerSlide"}), "3");
  EXPECT_EQ(text_at(shown, {"storedLinesPerSlide"}), "3");
}

TEST_F(LibraryCommandsTest, UpdateWithLinesStoresThemAndAMissingSongIsJustSong) {
  const std::string id = create_song("T", "a\nb\nc");
  ok(call("library_update_song",
          R"({"id":")" + id + R"(","title":"T","lyrics":"a\nb\nc","linesPerSlide":1})"));
  EXPECT_EQ(text_at(ok(call("library_get_song", R"({"id":")" + id + R"("})")), {"linesPerSlide"}),
            "1");
  // The whole message is one bare word, with no prefix and no id.
  EXPECT_EQ(error(call("library_update_song", R"({"id":"nope","title":"T","lyrics":"a"})")),
            "song");
  EXPECT_EQ(error(call("library_get_song", R"({"id":"nope"})")), "song");
  // The song exists this time, so the refusal comes from the range check alone.
  EXPECT_EQ(error(call("library_update_song",
                       R"({"id":")" + id + R"(","title":"T","lyrics":"a","linesPerSlide":13})")),
            "validation failed: lines per slide must be 1 to 12");
}

TEST_F(LibraryCommandsTest, PreviewGivesGroupsWithEmptyIdsSlicedByTheSettingWhenNoLinesAreGiven) {
  const testing::Reply two =
      call("library_preview_lyrics", std::string(R"({"lyrics":")") + kTwoStanzas + R"("})");
  // With the setting at 2 the three verse lines become "a, b" and "c", and the two chorus lines
  // stay together. The ids are empty because a preview stores nothing that could have one.
  EXPECT_EQ(two.json, R"([{"id":"","name":"Verse 1","color":"#B45309","slideTexts":["a\nb","c"]},)"
                      R"({"id":"","name":"Chorus","color":"#FF5C93","slideTexts":["d\ne"]}])")
      << "colours per kind come from the core table";
  // Written straight to the database. The next preview already follows it, so the setting is read
  // on each call and needs no restart.
  ASSERT_TRUE(
      db::set_setting(state->db, db::kSettingMaxLinesPerSlide, json::Value(std::int64_t{3})));
  json::Value three =
      ok(call("library_preview_lyrics", std::string(R"({"lyrics":")") + kTwoStanzas + R"("})"));
  EXPECT_EQ(text_at(three, {"0", "slideTexts", "0"}), "a\nb\nc");
  json::Value one = ok(call("library_preview_lyrics", std::string(R"({"lyrics":")") + kTwoStanzas +
                                                          R"(","linesPerSlide":1})"));
  // A value in the request wins over the setting, which is 3 by now: one line per slide gives
  // three slides for the verse.
  EXPECT_EQ(one.as_array()[0].find("slideTexts")->as_array().size(), 3u);
  EXPECT_EQ(error(call("library_preview_lyrics", R"({"lyrics":" "})")),
            "validation failed: lyrics must not be empty");
}

TEST_F(LibraryCommandsTest, AutoSliceAnswersTheTextAndWhetherItChanged) {
  // The heading does not count as a line: a and b fill the first slide, so the blank line goes in
  // before c. Counting "Verse 1" would have put it after a.
  EXPECT_EQ(
      call("library_auto_slice_lyrics", R"({"lyrics":"Verse 1\na\nb\nc","linesPerSlide":2})").json,
      R"({"lyrics":"Verse 1\na\nb\n\nc","changed":true})");
  EXPECT_EQ(call("library_auto_slice_lyrics", R"({"lyrics":"a\nb","linesPerSlide":2})").json,
            R"({"lyrics":"a\nb","changed":false})");
  // Here the value is required. Unlike the preview, this command does not fall back to the setting
  // when it is left out.
  EXPECT_EQ(error(call("library_auto_slice_lyrics", R"({"lyrics":"a"})")),
            "invalid args `request` for command `library_auto_slice_lyrics`: missing field "
            "`linesPerSlide`");
}

TEST_F(LibraryCommandsTest, PresentationOfAnotherSongsArrangementFailsWithArrangement) {
  const std::string a = create_song("A", "[Verse 1]\na");
  const std::string b = create_song("B", "[Verse 1]\nb");
  // Passing no arrangement loads the song with one chosen for it, and the result carries that
  // arrangement's id. This is how the test gets an id that is real but belongs to song B.
  auto slides = db::load_song_slides(state->db, b, std::nullopt);
  ASSERT_TRUE(slides);
  // Both ids exist, so looking each up separately would succeed. The call must fail because the
  // arrangement is not one of song A's.
  EXPECT_EQ(
      error(call("library_song_presentation", R"({"songId":")" + a + R"(","arrangementId":")" +
                                                  slides->arrangement_id + R"("})")),
      "arrangement");
  EXPECT_EQ(error(call("library_song_presentation", R"({"songId":"nope"})")), "song");
  const testing::Reply r = call("library_song_presentation", R"({"songId":")" + a + R"("})");
  json::Value shown = ok(r);
  EXPECT_EQ(r.json.rfind(R"({"song":{"id":")" + a + R"(","title":"A","artist":null},"groups":)", 0),
            0u)
      << r.json;
  // The stored value stays null while linesPerSlide shows the 2 used for slicing, so a reader can
  // tell a song's own choice from the inherited one.
  EXPECT_EQ(text_at(shown, {"storedLinesPerSlide"}), "null");
  EXPECT_EQ(text_at(shown, {"linesPerSlide"}), "2");
  EXPECT_EQ(text_at(shown, {"groups", "0", "name"}), "Verse 1");
}

TEST_F(LibraryCommandsTest, BackgroundReadsAsTheVoidPresetUntilSetAndSetAnswersItReadBack) {
  const std::string id = create_song("T", "a");
  const std::string get = R"({"songId":")" + id + R"("})";
  // A song without a background answers with a complete default, not with null or an error, so
  // callers need no special case for it.
  EXPECT_EQ(call("library_get_song_background", get).json,
            R"({"kind":"preset","ref":"void","dim":0,"blur":0,"fit":"cover"})");
  EXPECT_EQ(
      call(
          "library_set_song_background",
          R"({"songId":")" + id +
              R"(","background":{"kind":"color","ref":"#112233","dim":40,"blur":3,"fit":"contain"}})")
          .json,
      R"({"kind":"color","ref":"#112233","dim":40,"blur":3,"fit":"contain"})");
  EXPECT_EQ(call("library_get_song_background", get).json,
            R"({"kind":"color","ref":"#112233","dim":40,"blur":3,"fit":"contain"})");
  EXPECT_TRUE(event_names().empty());
}

TEST_F(LibraryCommandsTest, BackgroundErrorsAreTheLibrarysTexts) {
  const std::string id = create_song("T", "a");
  // The background is pasted in as raw JSON and not as a quoted string, so each case has to pass a
  // complete object.
  auto set = [&](const std::string& background) {
    return call("library_set_song_background",
                R"({"songId":")" + id + R"(","background":)" + background + "}");
  };
  EXPECT_EQ(error(set(R"({"kind":"color","ref":"red","dim":0,"blur":0,"fit":"cover"})")),
            "color must be #rrggbb");
  EXPECT_EQ(error(set(R"({"kind":"preset","ref":"","dim":0,"blur":0,"fit":"cover"})")),
            "invalid preset reference");
  // A dim of 90 is turned down by the database, not by a check with a text of its own as in the
  // two cases above. Only the prefix is pinned.
  EXPECT_EQ(error(set(R"({"kind":"preset","ref":"void","dim":90,"blur":0,"fit":"cover"})"))
                .rfind("sqlite: ", 0),
            0u);
  EXPECT_EQ(error(call("library_get_song_background", R"({"songId":"nope"})")), "song");
  EXPECT_EQ(error(call("library_get_song_text_style", R"({"songId":"nope"})")), "song");
}

TEST_F(LibraryCommandsTest, TextStyleIsNormalisedBeforeItIsStored) {
  const std::string id = create_song("T", "a");
  // Starts from the style as read, so the request carries every key and only the five values
  // changed below differ.
  json::Value style = ok(call("library_get_song_text_style", R"({"songId":")" + id + R"("})"));
  json::Value sent = style;
  sent.set("weight", json::Value(std::uint64_t{500}));
  sent.set("sizeRem", json::Value(10.0));
  sent.set("uppercase", json::Value(false));
  sent.set("textCase", json::Value(std::string("uppercase")));
  sent.set("outlineWidthPx", json::Value(std::uint64_t{40}));
  json::Value stored =
      ok(call("library_set_song_text_style",
              R"({"songId":")" + id + R"(","style":)" + json::write_compact(sent) + "}"));
  // What was sent comes back adjusted: weight 500 becomes 400, size 10.0 is held at 8.0 and
  // outline 40 at 12. The uppercase flag was sent as false but follows textCase, so it is true.
  EXPECT_EQ(text_at(stored, {"weight"}), "400");
  EXPECT_EQ(text_at(stored, {"sizeRem"}), "8.0");
  EXPECT_EQ(text_at(stored, {"uppercase"}), "true");
  EXPECT_EQ(text_at(stored, {"textCase"}), "uppercase");
  EXPECT_EQ(text_at(stored, {"outlineWidthPx"}), "12");
  // The answer to the set call must be what was stored, so a later read has to give an equal
  // value.
  EXPECT_EQ(ok(call("library_get_song_text_style", R"({"songId":")" + id + R"("})")), stored);
}

TEST_F(LibraryCommandsTest, SettingsGetAnswersTheEffectiveLinesPerSlide) {
  EXPECT_EQ(call0("settings_get").json, R"({"maxLinesPerSlide":2})");
  // set_setting takes the 40 as it is; the limit of 12 is applied when the setting is read. The
  // row in the database may therefore hold more than any answer shows.
  ASSERT_TRUE(
      db::set_setting(state->db, db::kSettingMaxLinesPerSlide, json::Value(std::int64_t{40})));
  EXPECT_EQ(call0("settings_get").json, R"({"maxLinesPerSlide":12})");
}

// The open program is live; it holds the song twice (entries 1 and 3 of 4).
TEST_F(LibraryCommandsTest,
       DeletingASongUsedTwiceInTheLiveProgramRefitsTheLiveStateWithBothIndices) {
  const std::string program = current_program_id();
  // The test rests on this: only when the open program is also the live one does the deletion have
  // to re-fit the live position.
  ASSERT_EQ(live_program(), program);
  const std::string doomed = create_song("Doomed", "[Verse 1]\nd1\n\nd2");
  const std::string kept = create_song("Kept", "[Verse 1]\nk1\n\nk2\n\nk3");
  // The program already has one entry at index 0, so these land at 1, 2 and 3: doomed, kept,
  // doomed.
  for (const std::string& song : {doomed, kept, doomed}) {
    ok(call("program_add_entry", R"({"songId":")" + song + R"("})"));
  }
  // Makes the live state count all four entries before go_to aims at index 2.
  ok(call0("live_refresh_after_program_change"));
  // Live on "Kept" (entry 2 of 0..3), its second slide.
  ok(call("live_command", R"({"command":{"type":"go_to","entry_index":2,"slide_index":1}})"));
  // Drops the events of the setup, so the emptiness check at the end speaks only of the deletion.
  h.clear_events();
  const std::uint64_t seq_before = live_state().seq;

  EXPECT_EQ(call("library_delete_song", R"({"id":")" + doomed + R"("})").json, "null");

  json::Value view = ok(call0("program_get_current"));
  // Both uses of the song go at once, leaving the first entry and "Kept": four entries less two.
  ASSERT_EQ(view.find("entries")->as_array().size(), 2u);
  EXPECT_EQ(text_at(view, {"entries", "1", "songTitle"}), "Kept");
  // Of the two removed entries, index 1 lay before the live entry and index 3 after it. Only the
  // first moves the position, so 2 becomes 1; subtracting both would give 0 and show the wrong
  // song.
  const core::LiveState live = live_state();
  EXPECT_EQ(live.entry_count, 2u);
  EXPECT_EQ(live.entry_index, 1u) << "the removed entry before the live one shifts it up";
  EXPECT_EQ(live.slide_index, 1u);
  EXPECT_EQ(live.seq, seq_before) << "a re-fit keeps seq";
  EXPECT_TRUE(event_names().empty());
  EXPECT_EQ(error(call("library_get_song", R"({"id":")" + doomed + R"("})")), "song");
}

TEST_F(LibraryCommandsTest, DeletingASongOnlyInAnotherProgramKeepsTheLivePosition) {
  const std::string open = current_program_id();
  const std::string song = create_song("Elsewhere", "e");
  auto other = db::create_program(state->db, state->workspace_id, "Other");
  ASSERT_TRUE(other);
  // Written through the database layer, so the other program gains an entry without being opened
  // and without touching the live state.
  ASSERT_TRUE(db::add_program_entry(state->db, other->id, state->workspace_id, song, std::nullopt));
  const core::LiveState before = live_state();

  EXPECT_EQ(call("library_delete_song", R"({"id":")" + song + R"("})").json, "null");
  // The song's entries go in every program that uses it, but only the live program's indices
  // matter to the live position.
  EXPECT_TRUE(db::load_program(state->db, other->id)->entries.empty());
  const core::LiveState after = live_state();
  EXPECT_EQ(after.entry_index, before.entry_index);
  EXPECT_EQ(after.entry_count, before.entry_count);
  EXPECT_EQ(after.seq, before.seq);
  EXPECT_EQ(current_program_id(), open);
}

TEST_F(LibraryCommandsTest, DeleteWithNoProgramOpenFailsBeforeDeletingAnything) {
  const std::string song = create_song("Safe", "s");
  state->set_current_program(std::nullopt);
  EXPECT_EQ(error(call("library_delete_song", R"({"id":")" + song + R"("})")), "no program");
  // Finding the song still there proves the order: the open program is looked up before the
  // delete, so a failed call leaves the library as it was.
  EXPECT_TRUE(db::get_song(state->db, song));
}

// Validation and not-found errors reach the console as their bare message; every other library
// error keeps its prefix, and settings_get keeps the prefix of every error.
TEST_F(LibraryCommandsTest, OtherLibraryErrorsKeepTheirPrefix) {
  {
    // The guard holds the connection only for this block. It has to be released before the
    // commands below run, since they need the same database.
    auto guard = db::lock_connection(state->db);
    // Renaming the tables makes any query on songs or settings fail inside SQLite, which gives
    // errors that are neither validation nor not-found.
    ASSERT_TRUE(db::execute_batch(
        guard.connection(),
        "ALTER TABLE songs RENAME TO songs_gone; ALTER TABLE settings RENAME TO settings_gone;"));
  }
  // An empty request stands for a command called without arguments. The preview sends no
  // linesPerSlide, so it has to read the missing settings table; that is how a command that stores
  // nothing gets a database error.
  for (const auto& [command, request] : std::vector<std::pair<std::string, std::string>>{
           {"library_list_songs", ""},
           {"library_search_songs", R"({"query":"x"})"},
           {"library_create_song", R"({"title":"T","lyrics":"a","linesPerSlide":2})"},
           {"library_get_song", R"({"id":"x"})"},
           {"library_preview_lyrics", R"({"lyrics":"a"})"},
           {"settings_get", ""}}) {
    SCOPED_TRACE(command);
    const testing::Reply r = request.empty() ? call0(command) : call(command, request);
    EXPECT_EQ(error(r).rfind("sqlite: ", 0), 0u) << r.json;
  }
  EXPECT_TRUE(event_names().empty());
}

TEST_F(LibraryCommandsTest, DeletingAMissingSongFailsWithSong) {
  // Deleting what is not there is an error and not a quiet null, and it carries the same bare word
  // as reading or updating a missing song.
  EXPECT_EQ(error(call("library_delete_song", R"({"id":"nope"})")), "song");
}

}  // namespace
}  // namespace velto::app
