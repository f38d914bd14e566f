// The program commands through the whole back end: the open program, the setting
// `current_program_id` and the live engine kept in step; entry edits re-fitting the live program;
// their error texts; and that none of them emits an event.
#include "velto/app/commands/program_commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "library_commands_test_support.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/db/statement.hpp"

namespace velto::app {
namespace {

using test_support::CommandTest;
using test_support::text_at;

class ProgramCommandsTest : public CommandTest {
 protected:
  std::string setting_program() {
    auto v = db::get_setting(state->db, db::kSettingCurrentProgramId);
    return v && v->is_string() ? v->as_string() : "<none>";
  }
  std::vector<std::string> entry_ids(const json::Value& view) {
    std::vector<std::string> out;
    // The ids come in the order of the view, so comparing two of these lists compares the running
    // order too. The view must have an "entries" array.
    for (const json::Value& e : view.find("entries")->as_array()) out.push_back(text_at(e, {"id"}));
    return out;
  }
  // The open program given three songs of 2, 1 and 3 slides, loaded live again; its entry ids.
  std::vector<std::string> fill_open_program() {
    // The seeded program starts with the sample song; take it out so the three are alone.
    json::Value view = ok(call0("program_get_current"));
    // The ids are collected before the first removal, so the loop does not depend on the program
    // it is changing.
    for (const std::string& id : entry_ids(view))
      ok(call("program_remove_entry", R"({"entryId":")" + id + R"("})"));
    // A blank line in the lyrics starts a new slide, so "a1\n\na2" makes two, "b1" one and
    // "c1\n\nc2\n\nc3" three. The differing counts let a test tell the entries apart.
    const std::pair<const char*, const char*> songs[] = {{"Song A", "[Verse 1]\na1\n\na2"},
                                                         {"Song B", "[Verse 1]\nb1"},
                                                         {"Song C", "[Verse 1]\nc1\n\nc2\n\nc3"}};
    for (const auto& [title, lyrics] : songs) {
      const std::string song = create_song(title, lyrics);
      // Each reply is a view of the whole program, so the one kept after the last round lists all
      // three entries.
      view = ok(call("program_add_entry", R"({"songId":")" + song + R"("})"));
    }
    // Entries reach the live engine with this refresh; until then go_to() could not rely on them.
    // The events are cleared afterwards, so a test sees just what its own commands send.
    ok(call0("live_refresh_after_program_change"));
    h.clear_events();
    return entry_ids(view);
  }
  // Both numbers count from 0: go_to(2, 1) is the second slide of Song C. It also clears the
  // events, so that moving the live position does not disturb a later check for silence.
  void go_to(int entry, int slide) {
    ok(call("live_command", R"({"command":{"type":"go_to","entry_index":)" + std::to_string(entry) +
                                R"(,"slide_index":)" + std::to_string(slide) + "}}"));
    h.clear_events();
  }
  // Lets the clock move on between two writes. With equal update times, the order the tests expect
  // would not be determined.
  void pause_a_moment() { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }
};

TEST_F(ProgramCommandsTest, GetCurrentAnswersTheSeededProgramWithItsEntries) {
  json::Value view = ok(call0("program_get_current"));
  EXPECT_EQ(text_at(view, {"programId"}), current_program_id());
  EXPECT_EQ(text_at(view, {"title"}), "Sunday Service");
  EXPECT_EQ(text_at(view, {"entries", "0", "songTitle"}), "Amazing Grace");
  EXPECT_EQ(text_at(view, {"entries", "0", "position"}), "0");
  // Any number but 0 will do, because the exact count depends on the sample song's text and on how
  // it is cut.
  EXPECT_NE(text_at(view, {"entries", "0", "slideCount"}), "0");
  EXPECT_TRUE(event_names().empty());
}

TEST_F(ProgramCommandsTest, CommandsOnTheOpenProgramFailWithNoProgramWhenNoneIsOpen) {
  // The ids below are made up, yet each command answers "no program": the check for an open
  // program comes before any id is looked up. That holds for program_delete too, although it names
  // its program.
  state->set_current_program(std::nullopt);
  EXPECT_EQ(error(call0("program_get_current")), "no program");
  EXPECT_EQ(error(call0("program_save")), "no program");
  EXPECT_EQ(error(call("program_add_entry", R"({"songId":"x"})")), "no program");
  EXPECT_EQ(error(call("program_remove_entry", R"({"entryId":"x"})")), "no program");
  EXPECT_EQ(error(call("program_reorder_entries", R"({"entryIds":[]})")), "no program");
  EXPECT_EQ(error(call("program_delete", R"({"programId":"x"})")), "no program");
}

TEST_F(ProgramCommandsTest, CreateOpensTheNewProgramEverywhereAndLoadsItLive) {
  const std::uint64_t seq_before = live_state().seq;
  json::Value view = ok(call("program_create", R"({"title":"  Evening  "})"));
  const std::string id = text_at(view, {"programId"});
  // The spaces around the title are trimmed before it is stored.
  EXPECT_EQ(text_at(view, {"title"}), "Evening");
  EXPECT_TRUE(view.find("entries")->as_array().empty());
  // Three places have to agree on the open program: the running state, the stored setting and the
  // live engine. The commands that switch programs are checked against all three.
  EXPECT_EQ(current_program_id(), id);
  EXPECT_EQ(setting_program(), id);
  EXPECT_EQ(live_program(), id);
  EXPECT_EQ(live_state().seq, seq_before + 1) << "switching the live program raises seq";
  EXPECT_TRUE(event_names().empty());
}

TEST_F(ProgramCommandsTest, CreateRefusesABlankOrTakenTitle) {
  const std::string open = current_program_id();
  // The length is measured after trimming, so three spaces count as no characters. The last of
  // these titles has 81, one over the limit. Titles are compared without regard to case, so
  // "sunday service" clashes with the seeded "Sunday Service".
  EXPECT_EQ(error(call("program_create", R"({"title":"   "})")),
            "program title must be 1 to 80 characters");
  EXPECT_EQ(error(call("program_create", R"({"title":"sunday service"})")),
            "a program with this name already exists");
  EXPECT_EQ(error(call("program_create", R"({"title":")" + std::string(81, 'x') + R"("})")),
            "program title must be 1 to 80 characters");
  EXPECT_EQ(current_program_id(), open);
  // A missing field is refused while the arguments are read, so the text names the command and the
  // field instead of a title rule.
  EXPECT_EQ(error(call("program_create", R"({})")),
            "invalid args `request` for command `program_create`: missing field `title`");
}

TEST_F(ProgramCommandsTest, OpenSwitchesTheProgramAndAnUnknownIdChangesNothing) {
  const std::string first = current_program_id();
  // Creating a program opens it, so "Second" is current when the unknown id is tried.
  const std::string second =
      text_at(ok(call("program_create", R"({"title":"Second"})")), {"programId"});
  // The text is just the kind of thing that was not found, with no prefix.
  EXPECT_EQ(error(call("program_open", R"({"programId":"nope"})")), "program");
  EXPECT_EQ(current_program_id(), second);
  EXPECT_EQ(live_program(), second);

  json::Value view = ok(call("program_open", R"({"programId":")" + first + R"("})"));
  EXPECT_EQ(text_at(view, {"title"}), "Sunday Service");
  EXPECT_EQ(current_program_id(), first);
  EXPECT_EQ(setting_program(), first);
  EXPECT_EQ(live_program(), first);
  EXPECT_TRUE(event_names().empty());
}

TEST_F(ProgramCommandsTest, ARenamedProgramKeepsItsEntriesAndItsLivePosition) {
  const std::vector<std::string> entries = fill_open_program();
  go_to(2, 1);
  const core::LiveState before = live_state();

  json::Value view = ok(call(
      "program_rename", R"({"programId":")" + current_program_id() + R"(","title":"Renamed"})"));
  EXPECT_EQ(text_at(view, {"title"}), "Renamed");
  EXPECT_EQ(entry_ids(view), entries);
  // The whole state is compared, including seq: a new title must not look like a change of what is
  // on air.
  EXPECT_EQ(live_state(), before);
  json::Value snapshot = ok(call0("live_snapshot"));
  EXPECT_EQ(text_at(snapshot, {"state", "entryIndex"}), "2");
  EXPECT_EQ(text_at(snapshot, {"state", "slideIndex"}), "1");
  EXPECT_EQ(text_at(ok(call0("program_get_current")), {"title"}), "Renamed");
}

TEST_F(ProgramCommandsTest, RenameErrorsAreTheLibrarysTexts) {
  const std::string open = current_program_id();
  // This opens "Other", so the renames below address a program that is not open; the command goes
  // by the id it is given.
  ok(call("program_create", R"({"title":"Other"})"));
  // "OTHER" clashes with "Other", as a rename compares titles without regard to case, just as
  // creation does.
  EXPECT_EQ(error(call("program_rename", R"({"programId":")" + open + R"(","title":"OTHER"})")),
            "a program with this name already exists");
  EXPECT_EQ(error(call("program_rename", R"({"programId":")" + open + R"(","title":""})")),
            "program title must be 1 to 80 characters");
  EXPECT_EQ(error(call("program_rename", R"({"programId":"nope","title":"Fine"})")), "program");
}

TEST_F(ProgramCommandsTest, DuplicateOpensTheCopyWithTheSameSongs) {
  const std::vector<std::string> entries = fill_open_program();
  json::Value copy =
      ok(call("program_duplicate", R"({"programId":")" + current_program_id() + R"("})"));
  const std::string copy_id = text_at(copy, {"programId"});
  EXPECT_EQ(text_at(copy, {"title"}), "Sunday Service (copy)");
  ASSERT_EQ(copy.find("entries")->as_array().size(), 3u);
  // The copy has entries of its own for the same songs, so removing an entry from one program
  // cannot be mistaken for the other's.
  EXPECT_NE(text_at(copy, {"entries", "0", "id"}), entries[0]);
  EXPECT_EQ(text_at(copy, {"entries", "2", "slideCount"}), "3");
  EXPECT_EQ(current_program_id(), copy_id);
  EXPECT_EQ(setting_program(), copy_id);
  EXPECT_EQ(live_program(), copy_id);
  EXPECT_EQ(error(call("program_duplicate", R"({"programId":"nope"})")), "program");
}

TEST_F(ProgramCommandsTest, DeletingTheOnlyProgramIsRefusedAndChangesNothing) {
  const std::string open = current_program_id();
  EXPECT_EQ(error(call("program_delete", R"({"programId":")" + open + R"("})")),
            "cannot delete the only saved program");
  // The refusal must come before anything is removed: the row, the open program and the live one
  // are all still in place.
  EXPECT_TRUE(db::get_program(state->db, open));
  EXPECT_EQ(current_program_id(), open);
  EXPECT_EQ(live_program(), open);
}

TEST_F(ProgramCommandsTest, DeletingAnotherProgramKeepsTheOpenOneAndTheLiveEngineUntouched) {
  const std::string open = current_program_id();
  const std::string other =
      text_at(ok(call("program_create", R"({"title":"Other"})")), {"programId"});
  // Creating "Other" opened it, so the first program has to be opened again for this to be the
  // deletion of a program that is not open. The state to compare with is taken after that switch.
  ok(call("program_open", R"({"programId":")" + open + R"("})"));
  const core::LiveState before = live_state();

  json::Value view = ok(call("program_delete", R"({"programId":")" + other + R"("})"));
  EXPECT_EQ(text_at(view, {"programId"}), open);
  EXPECT_EQ(current_program_id(), open);
  EXPECT_EQ(live_state(), before);
  EXPECT_FALSE(db::get_program(state->db, other));
  // One program is left now and the id is no longer known, yet the answer is about the only
  // program: that rule is checked before the id is looked up.
  EXPECT_EQ(error(call("program_delete", R"({"programId":")" + other + R"("})")),
            "cannot delete the only saved program");
}

TEST_F(ProgramCommandsTest, DeletingTheOpenProgramOpensTheMostRecentlyUpdatedOneAndLoadsItLive) {
  const std::string seeded = current_program_id();
  const std::string older =
      text_at(ok(call("program_create", R"({"title":"Older"})")), {"programId"});
  // The two pauses keep the creation of Older, the creation of Newer and the save of Older apart
  // in time, so their order by update time is certain.
  pause_a_moment();
  const std::string newer =
      text_at(ok(call("program_create", R"({"title":"Newer"})")), {"programId"});
  ok(call("program_open", R"({"programId":")" + older + R"("})"));
  pause_a_moment();
  ok(call0("program_save"));  // Older is now the most recently updated
  // Newer must be the open program when it is deleted, as that is the case in which another one
  // has to take its place.
  ok(call("program_open", R"({"programId":")" + newer + R"("})"));

  json::Value view = ok(call("program_delete", R"({"programId":")" + newer + R"("})"));
  EXPECT_EQ(text_at(view, {"programId"}), older);
  EXPECT_EQ(current_program_id(), older);
  EXPECT_EQ(setting_program(), older);
  EXPECT_EQ(live_program(), older);
  // Rules out a fallback to the first program in the library.
  EXPECT_NE(older, seeded);
  EXPECT_TRUE(event_names().empty());
}

TEST_F(ProgramCommandsTest, ListIsNewestFirstWithEntryCounts) {
  // The seeded program was written just before; the pause makes "Later" the newer one beyond
  // doubt.
  pause_a_moment();
  ok(call("program_create", R"({"title":"Later"})"));
  json::Value list = ok(call0("program_list"));
  ASSERT_EQ(list.as_array().size(), 2u);
  EXPECT_EQ(text_at(list, {"0", "title"}), "Later");
  EXPECT_EQ(text_at(list, {"0", "entryCount"}), "0");
  EXPECT_EQ(text_at(list, {"1", "title"}), "Sunday Service");
  EXPECT_EQ(text_at(list, {"1", "entryCount"}), "1");
}

TEST_F(ProgramCommandsTest, AnAddedEntryWaitsForTheRefreshBeforeTheLiveEngineCountsIt) {
  fill_open_program();
  const std::string song = create_song("Fourth", "f");
  json::Value view = ok(call("program_add_entry", R"({"songId":")" + song + R"("})"));
  ASSERT_EQ(view.find("entries")->as_array().size(), 4u);
  EXPECT_EQ(text_at(view, {"entries", "3", "songTitle"}), "Fourth");
  // The stored program has four entries, but the engine still counts the three it loaded last; the
  // refresh below brings it up to date.
  EXPECT_EQ(live_state().entry_count, 3u);
  EXPECT_TRUE(event_names().empty());
  ok(call0("live_refresh_after_program_change"));
  EXPECT_EQ(live_state().entry_count, 4u);
  EXPECT_EQ(error(call("program_add_entry", R"({"songId":"nope"})")), "song");
}

TEST_F(ProgramCommandsTest, RemovingAnEntryBeforeTheLiveOneRefitsTheLiveProgram) {
  const std::vector<std::string> entries = fill_open_program();
  // The last slide of Song C. Removing entry 0 moves that song from index 2 to 1, and its slide
  // index stays 2.
  go_to(2, 2);
  const std::uint64_t seq = live_state().seq;
  json::Value view = ok(call("program_remove_entry", R"({"entryId":")" + entries[0] + R"("})"));
  EXPECT_EQ(entry_ids(view), (std::vector<std::string>{entries[1], entries[2]}));
  const core::LiveState live = live_state();
  EXPECT_EQ(live.entry_count, 2u);
  EXPECT_EQ(live.entry_index, 1u);
  EXPECT_EQ(live.slide_index, 2u);
  // The same slide stays on air, so seq must not rise, unlike when the live program is switched.
  EXPECT_EQ(live.seq, seq);
  EXPECT_TRUE(event_names().empty());
  // The entry is gone after the first removal, so the same id now fails.
  EXPECT_EQ(error(call("program_remove_entry", R"({"entryId":")" + entries[0] + R"("})")),
            "program entry");
}

TEST_F(ProgramCommandsTest, RemovingAnEntryOfAnotherProgramDoesNotMoveTheLiveSlide) {
  fill_open_program();
  go_to(2, 1);
  const std::string song = create_song("Elsewhere", "e");
  // Made directly in the database, because program_create would open the new program and put it
  // live.
  auto other = db::create_program(state->db, state->workspace_id, "Other");
  ASSERT_TRUE(other);
  auto foreign =
      db::add_program_entry(state->db, other->id, state->workspace_id, song, std::nullopt);
  ASSERT_TRUE(foreign);
  const core::LiveState before = live_state();

  // The command finds the entry by its id alone, whichever program it belongs to, and answers with
  // the open program, which still has its three. The removed entry stood at position 0; counted
  // against the open program, that would have pulled the live index from 2 to 1.
  json::Value view = ok(call("program_remove_entry", R"({"entryId":")" + foreign->id + R"("})"));
  EXPECT_EQ(view.find("entries")->as_array().size(), 3u);
  EXPECT_TRUE(db::load_program(state->db, other->id)->entries.empty());
  const core::LiveState after = live_state();
  EXPECT_EQ(after.entry_index, before.entry_index)
      << "position 0 of the other program is no entry of this one";
  EXPECT_EQ(after.slide_index, before.slide_index);
  EXPECT_EQ(after.entry_count, 3u);
}

TEST_F(ProgramCommandsTest, ReorderingKeepsTheLiveEntryOnAirAtItsNewPosition) {
  const std::vector<std::string> e = fill_open_program();
  // Song A's second slide is live. Reversing the order moves that entry from index 0 to 2, and the
  // live position follows the entry instead of staying at its old number.
  go_to(0, 1);
  json::Value view = ok(call("program_reorder_entries", R"({"entryIds":[")" + e[2] + R"(",")" +
                                                            e[1] + R"(",")" + e[0] + R"("]})"));
  EXPECT_EQ(entry_ids(view), (std::vector<std::string>{e[2], e[1], e[0]}));
  // Positions are numbered again from 0 in the new order.
  EXPECT_EQ(text_at(view, {"entries", "0", "position"}), "0");
  const core::LiveState live = live_state();
  EXPECT_EQ(live.entry_index, 2u);
  EXPECT_EQ(live.slide_index, 1u);
  EXPECT_TRUE(event_names().empty());
}

TEST_F(ProgramCommandsTest, AReorderNamingAnUnknownEntryMovesNothing) {
  const std::vector<std::string> e = fill_open_program();
  go_to(1, 0);
  const core::LiveState before = live_state();
  // This list has the right length but one unknown id, while the second one has known ids but
  // leaves an entry out. Each gets its own text, and after both the stored order is unchanged, so
  // no partial move was kept.
  EXPECT_EQ(error(call("program_reorder_entries",
                       R"({"entryIds":[")" + e[2] + R"(","nope",")" + e[0] + R"("]})")),
            "program entry");
  EXPECT_EQ(entry_ids(ok(call0("program_get_current"))), e);
  EXPECT_EQ(live_state(), before);
  EXPECT_EQ(error(call("program_reorder_entries",
                       R"({"entryIds":[")" + e[2] + R"(",")" + e[0] + R"("]})")),
            "entry order must list each entry of the program once");
  EXPECT_EQ(entry_ids(ok(call0("program_get_current"))), e);
  EXPECT_TRUE(event_names().empty());
}

TEST_F(ProgramCommandsTest, OtherLibraryErrorsKeepTheirPrefix) {
  {
    // The inner block releases the connection before the commands below need it. Renaming the
    // table makes their queries on it fail inside SQLite, without closing the database.
    auto guard = db::lock_connection(state->db);
    ASSERT_TRUE(
        db::execute_batch(guard.connection(), "ALTER TABLE programs RENAME TO programs_gone;"));
  }
  // rfind with position 0 tests for a prefix; the rest is SQLite's own message and is left open.
  EXPECT_EQ(error(call0("program_list")).rfind("sqlite: ", 0), 0u);
  EXPECT_EQ(error(call0("program_get_current")).rfind("sqlite: ", 0), 0u);
  EXPECT_EQ(error(call("program_create", R"({"title":"New"})")).rfind("sqlite: ", 0), 0u);
  EXPECT_EQ(error(call0("program_save")).rfind("sqlite: ", 0), 0u);
  EXPECT_TRUE(event_names().empty());
}

TEST_F(ProgramCommandsTest, SaveAnswersTheNewUpdateTimeAndKeepsThePrefixOfItsErrors) {
  const std::int64_t before = db::get_program_updated_at(state->db, current_program_id()).value();
  pause_a_moment();
  json::Value saved = ok(call0("program_save"));
  const std::int64_t at = std::stoll(text_at(saved, {"updatedAt"}));
  EXPECT_GT(at, before);
  // Reading the program again shows that the time in the reply is the one that was stored.
  EXPECT_EQ(text_at(ok(call0("program_get_current")), {"updatedAt"}), std::to_string(at));
  EXPECT_TRUE(event_names().empty());

  // The open program deleted behind the console's back.
  const std::string seeded = current_program_id();
  // A second program is needed so that the seeded one is not the only one left when it is deleted.
  // Creating it also opens it, hence the switch back.
  ok(call("program_create", R"({"title":"Spare"})"));
  ok(call("program_open", R"({"programId":")" + seeded + R"("})"));
  // Deleting through the database goes past the command, which would have opened another program;
  // the state therefore still names the deleted one.
  ASSERT_TRUE(db::delete_program(state->db, state->workspace_id, seeded));
  // Saving puts "not found: " before the text, whereas opening or renaming an unknown program
  // answers just "program".
  EXPECT_EQ(error(call0("program_save")), "not found: program");
}

}  // namespace
}  // namespace velto::app
