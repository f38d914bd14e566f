/*
 * Checks the repository calls for programs, the ordered lists of song entries, against a real
 * database. Tests build programs, songs and entries through the fixture's helpers, call the
 * function under test, then compare both its result and the stored rows, often with direct SQL.
 * Three rules recur: deletion is soft, a change to a program's entries through the program calls
 * moves its updated_at, and a refused call writes nothing. To make a touch visible, a test first
 * sets updated_at to a small number and then expects a larger one. Error texts are compared in
 * full, so rewording a message breaks tests here.
 */
#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "velto/db/repo/arrangements.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/db/repo/songs.hpp"

namespace velto::db {
namespace {

using testing::LibraryTest;

// The helpers record a failure with EXPECT_TRUE and return an empty row, because a function that
// returns a value cannot use ASSERT macros. A broken setup step can therefore cause further
// failures later in the same test.
class ProgramsTest : public LibraryTest {
 protected:
  ProgramRow program(const std::string& title, const std::string& workspace = "w") {
    auto p = create_program(db_, workspace, title);
    EXPECT_TRUE(p.has_value()) << (p ? "" : p.error().to_string());
    return p ? *p : ProgramRow{};
  }
  // The default lyrics give three slides at two lines each: a and b, then c, then d, since a new
  // section starts a new slide.
  SongRow song(const std::string& title,
               const std::string& lyrics = "[Verse]\na\nb\nc\n[Chorus]\nd") {
    auto s = create_song(db_, "w", title, std::nullopt, lyrics, 2, std::nullopt);
    EXPECT_TRUE(s.has_value()) << (s ? "" : s.error().to_string());
    return s ? *s : SongRow{};
  }
  // Leaving out the arrangement stores none, and the entry then follows the song's default.
  ProgramEntryRow add(const ProgramRow& p, const SongRow& s,
                      std::optional<std::string> arrangement = {}) {
    auto e = add_program_entry(db_, p.id, "w", s.id, arrangement);
    EXPECT_TRUE(e.has_value()) << (e ? "" : e.error().to_string());
    return e ? *e : ProgramEntryRow{};
  }
  // Reads the ids through load_program, so they come in the order a caller sees and leave out
  // hidden entries.
  std::vector<std::string> entry_ids(const std::string& program_id) {
    std::vector<std::string> ids;
    auto loaded = load_program(db_, program_id);
    EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error().to_string());
    if (loaded) {
      for (const auto& e : loaded->entries) ids.push_back(e.id);
    }
    return ids;
  }
  // Reads the stored position, which may differ from the entry's index in the loaded list once
  // there are gaps or hidden entries.
  std::int64_t position(const std::string& entry_id) {
    return integer("SELECT position FROM program_entries WHERE id = '" + entry_id + "'");
  }
  // Writes the time directly, so a later touch shows up without waiting for the clock to move on.
  void set_updated_at(const std::string& program_id, std::int64_t at) {
    exec("UPDATE programs SET updated_at = " + std::to_string(at) + " WHERE id = '" + program_id +
         "'");
  }
  // The result is dereferenced unchecked, so the song needs a live arrangement. An edit replaces
  // the arrangement, so call this again after update_song rather than keeping the old id.
  std::string arrangement_of(const SongRow& s) {
    return *text("SELECT id FROM arrangements WHERE deleted_at IS NULL AND song_id = '" + s.id +
                 "'");
  }
};

TEST_F(ProgramsTest, CreateTrimsAndChecksTheTitleLength) {
  EXPECT_EQ(program("  Morning  ").title, "Morning");
  // Each ü takes two bytes in UTF-8, so 80 of them are 160 bytes. Accepting them shows that the
  // limit counts characters, and one more makes 81 and is refused.
  std::string two_byte_80;
  for (int i = 0; i < 80; ++i) two_byte_80 += "ü";
  EXPECT_EQ(program(two_byte_80).title, two_byte_80);
  for (const std::string& bad : {std::string("   "), two_byte_80 + "ü", std::string()}) {
    auto p = create_program(db_, "w", bad);
    ASSERT_FALSE(p.has_value());
    EXPECT_EQ(p.error().to_string(), "validation: program title must be 1 to 80 characters");
  }
  // Only the two accepted titles have rows; the three refused ones left none.
  EXPECT_EQ(integer("SELECT count(*) FROM programs"), 2);
  EXPECT_EQ(integer("SELECT count(*) FROM programs WHERE created_at = updated_at"), 2);
}

TEST_F(ProgramsTest, TitlesAreUniquePerWorkspaceWithAsciiCaseFolded) {
  program("Sunday Service");
  auto clash = create_program(db_, "w", "sunday service");
  ASSERT_FALSE(clash.has_value());
  EXPECT_EQ(clash.error().to_string(), "validation: a program with this name already exists");
  EXPECT_TRUE(create_program(db_, "w2", "sunday service").has_value());
  // Folding covers ASCII letters only, so É and é are different titles and may stand side by side.
  program("É");
  EXPECT_TRUE(create_program(db_, "w", "é").has_value());
  EXPECT_TRUE(*program_title_taken(db_, "w", "SUNDAY SERVICE", std::nullopt));
  EXPECT_FALSE(*program_title_taken(db_, "w", "Other", std::nullopt));
}

TEST_F(ProgramsTest, DeletedProgramFreesItsTitle) {
  const ProgramRow p = program("Service");
  // A second program is needed because the last one in a workspace cannot be deleted.
  program("Keep");
  ASSERT_TRUE(delete_program(db_, "w", p.id).has_value());
  EXPECT_TRUE(create_program(db_, "w", "Service").has_value());
}

TEST_F(ProgramsTest, GetProgramAndUpdatedAt) {
  const ProgramRow p = program("P");
  EXPECT_EQ(*get_program(db_, p.id), p);
  EXPECT_EQ(*get_program_updated_at(db_, p.id), integer("SELECT updated_at FROM programs"));
  EXPECT_EQ(get_program(db_, "nope").error().to_string(), "not found: program");
  EXPECT_EQ(get_program_updated_at(db_, "nope").error().to_string(), "not found: program");
}

TEST_F(ProgramsTest, RenameAllowsOwnTitleInOtherCaseAndRefusesClashes) {
  const ProgramRow p = program("Service");
  const ProgramRow q = program("Other");
  set_updated_at(p.id, 1);
  // The clash check must leave out the program being renamed, or changing only the case of its own
  // title would be refused.
  auto renamed = rename_program(db_, p.id, "  SERVICE ");
  ASSERT_TRUE(renamed.has_value()) << renamed.error().to_string();
  EXPECT_EQ(renamed->title, "SERVICE");
  EXPECT_GT(*get_program_updated_at(db_, p.id), 1);
  EXPECT_EQ(rename_program(db_, q.id, "service").error().to_string(),
            "validation: a program with this name already exists");
  EXPECT_EQ(rename_program(db_, q.id, " ").error().to_string(),
            "validation: program title must be 1 to 80 characters");
  EXPECT_EQ(rename_program(db_, "nope", "X").error().to_string(), "not found: program");
}

TEST_F(ProgramsTest, ListOrdersByUpdateThenTitleWithoutCase) {
  const ProgramRow gamma = program("gamma");
  const ProgramRow beta = program("Beta");
  const ProgramRow alpha = program("alpha");
  const ProgramRow newest = program("Newest");
  program("Elsewhere", "w2");
  // The three equal times leave the title to decide. They were created in the reverse of the
  // expected order, and a plain byte comparison would put Beta before alpha, so neither of those
  // orders passes.
  for (const auto& p : {gamma, beta, alpha}) set_updated_at(p.id, 100);
  set_updated_at(newest.id, 200);
  auto list = list_programs(db_, "w");
  ASSERT_TRUE(list.has_value());
  std::vector<std::string> titles;
  for (const auto& p : *list) titles.push_back(p.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Newest", "alpha", "Beta", "gamma"}));
  EXPECT_EQ(list->front().updated_at, 200);
  EXPECT_EQ(list->front().entry_count, 0);
  // The first program is the head of the same ordering, so the two queries have to sort alike.
  EXPECT_EQ(first_program(db_, "w")->id, newest.id);
}

TEST_F(ProgramsTest, FirstProgramOfEmptyWorkspaceIsRefused) {
  EXPECT_EQ(first_program(db_, "w").error().to_string(), "validation: no program available");
}

TEST_F(ProgramsTest, DeleteKeepsAtLeastOneProgramAndLeavesEntries) {
  const ProgramRow only = program("Only");
  // The count is checked before the id: with one program left even an unknown id gets this
  // message. Once a second program exists, the same id gives "not found" below.
  EXPECT_EQ(delete_program(db_, "w", "nope").error().to_string(),
            "validation: cannot delete the only saved program");
  EXPECT_EQ(delete_program(db_, "w", only.id).error().to_string(),
            "validation: cannot delete the only saved program");
  const ProgramRow second = program("Second");
  const SongRow s = song("S");
  const ProgramEntryRow e = add(second, s);
  EXPECT_EQ(delete_program(db_, "w", "nope").error().to_string(), "not found: program");
  ASSERT_TRUE(delete_program(db_, "w", second.id).has_value());
  // Deleting a program marks only its own row. The entry stays undeleted and is out of reach
  // because the program no longer loads.
  EXPECT_EQ(integer("SELECT deleted_at IS NULL FROM program_entries WHERE id = '" + e.id + "'"), 1);
  EXPECT_EQ(integer("SELECT deleted_at = updated_at FROM programs WHERE id = '" + second.id + "'"),
            1);
  EXPECT_EQ(list_programs(db_, "w")->size(), 1u);
  EXPECT_EQ(get_program(db_, second.id).error().to_string(), "not found: program");
  EXPECT_EQ(load_program(db_, second.id).error().to_string(), "not found: program");
}

TEST_F(ProgramsTest, AddedEntriesGetNextPositionAndSlideCounts) {
  const ProgramRow p = program("P");
  const SongRow s = song("S");
  set_updated_at(p.id, 1);
  const ProgramEntryRow first = add(p, s);
  EXPECT_EQ(first.position, 0);
  EXPECT_EQ(first.song_id, s.id);
  EXPECT_EQ(first.song_title, "S");
  EXPECT_FALSE(first.arrangement_id.has_value());
  // This count comes from the song's default arrangement, as the entry names none.
  EXPECT_EQ(first.slide_count, 3u);  // a b | c | d
  EXPECT_GT(*get_program_updated_at(db_, p.id), 1);
  const ProgramEntryRow second = add(p, s);
  const ProgramEntryRow third = add(p, s);
  EXPECT_EQ(second.position, 1);
  EXPECT_EQ(third.position, 2);
  // Removing the last frees its position; removing a middle one does not.
  EXPECT_EQ(*remove_program_entry(db_, third.id), 2u);
  EXPECT_EQ(add(p, s).position, 2);
  EXPECT_EQ(*remove_program_entry(db_, second.id), 1u);
  EXPECT_EQ(add(p, s).position, 3);
  auto loaded = load_program(db_, p.id);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->program, p);
  ASSERT_EQ(loaded->entries.size(), 3u);
  EXPECT_EQ(loaded->entries[0], first);
}

TEST_F(ProgramsTest, AddChecksSongProgramAndArrangementBeforeWriting) {
  const ProgramRow p = program("P");
  const ProgramRow gone = program("Gone");
  ASSERT_TRUE(delete_program(db_, "w", gone.id).has_value());
  const SongRow s = song("S");
  const SongRow other = song("Other");
  // A live arrangement, but of another song: existing is not enough, it must belong to the song
  // being added.
  const std::string other_arrangement = arrangement_of(other);

  EXPECT_EQ(add_program_entry(db_, p.id, "w", "nope", std::nullopt).error().to_string(),
            "not found: song");
  EXPECT_EQ(add_program_entry(db_, gone.id, "w", s.id, std::nullopt).error().to_string(),
            "not found: program");
  EXPECT_EQ(add_program_entry(db_, "nope", "w", s.id, std::nullopt).error().to_string(),
            "not found: program");
  EXPECT_EQ(add_program_entry(db_, p.id, "w", s.id, other_arrangement).error().to_string(),
            "not found: arrangement");
  EXPECT_EQ(add_program_entry(db_, p.id, "w", s.id, std::string("no-such")).error().to_string(),
            "not found: arrangement");
  // Taken before the edit on purpose. Saving the song soft-deletes this arrangement, so the id
  // still has a row but no longer counts as found.
  const std::string stale = arrangement_of(s);
  ASSERT_TRUE(update_song(db_, s.id, "S", std::nullopt, "x", 2, std::nullopt).has_value());
  EXPECT_EQ(add_program_entry(db_, p.id, "w", s.id, stale).error().to_string(),
            "not found: arrangement");
  EXPECT_EQ(integer("SELECT count(*) FROM program_entries"), 0);

  const ProgramEntryRow with_arrangement = add(p, s, arrangement_of(s));
  // The helper is called again and gives the arrangement made by the edit. Its lyrics are the
  // single line x, hence one slide.
  EXPECT_EQ(with_arrangement.arrangement_id, arrangement_of(s));
  EXPECT_EQ(with_arrangement.slide_count, 1u);
}

TEST_F(ProgramsTest, ProgramStillLoadsAfterASongEditAndCountsFollow) {
  const ProgramRow p = program("P");
  const SongRow s = song("S", "[Verse]\na\nb\nc\nd");
  const SongRow t = song("T", "x");
  add(p, s, arrangement_of(s));  // names the arrangement of this save
  add(p, t);
  // Four lines at two per slide make 2, and the one-line song makes 1.
  EXPECT_EQ(*program_slide_counts(db_, p.id), (std::vector<std::size_t>{2, 1}));

  // The edit soft-deletes the arrangement the entry names.
  ASSERT_TRUE(update_song(db_, s.id, "S", std::nullopt, "[Verse]\na\nb\nc\nd\ne\nf\n[Chorus]\ng", 2,
                          std::nullopt)
                  .has_value());
  auto loaded = load_program(db_, p.id);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().to_string();
  ASSERT_EQ(loaded->entries.size(), 2u);
  EXPECT_FALSE(loaded->entries[0].arrangement_id.has_value());  // follows the default now
  // The verse now has six lines and gives three slides, and the chorus adds one.
  EXPECT_EQ(loaded->entries[0].slide_count, 4u);
  EXPECT_EQ(*program_slide_counts(db_, p.id), (std::vector<std::size_t>{4, 1}));
  // The stored row is not rewritten by loading.
  EXPECT_EQ(integer("SELECT count(*) FROM program_entries WHERE arrangement_id IS NOT NULL"), 1);

  // A changed lines-per-slide setting changes the counts at once.
  ASSERT_TRUE(set_setting(db_, "max_lines_per_slide", json::Value(1)).has_value());
  // At one line per slide the seven lines of the first song give seven slides, although neither
  // song was saved again.
  EXPECT_EQ(*program_slide_counts(db_, p.id), (std::vector<std::size_t>{7, 1}));
}

TEST_F(ProgramsTest, EntriesOfDeletedSongsAreHiddenButCounted) {
  const ProgramRow p = program("P");
  const SongRow s = song("S");
  const SongRow t = song("T");
  add(p, s);
  const ProgramEntryRow hidden = add(p, t);
  add(p, s);
  // Marks only the song row, so the entry itself stays live and is hidden solely because its song
  // is gone.
  exec("UPDATE songs SET deleted_at = 5 WHERE id = '" + t.id + "'");
  EXPECT_EQ(load_program(db_, p.id)->entries.size(), 2u);
  // The list counts stored entries, so the hidden one is included and the number is higher than
  // what load_program returns.
  EXPECT_EQ(list_programs(db_, "w")->front().entry_count, 3);
  EXPECT_EQ(program_entry_index(db_, hidden.id).error().to_string(), "not found: program entry");
  EXPECT_EQ(remove_program_entry(db_, hidden.id).error().to_string(), "not found: program entry");
  // Indexes count visible entries: the two of this song are stored at positions 0 and 2, yet are
  // reported as 0 and 1.
  EXPECT_EQ(*program_entries_of_song(db_, p.id, s.id), (std::vector<std::size_t>{0, 1}));
}

TEST_F(ProgramsTest, EntryIndexAndRemoval) {
  const ProgramRow p = program("P");
  const SongRow s = song("S");
  const SongRow t = song("T");
  add(p, s);
  add(p, t);
  const ProgramEntryRow third = add(p, s);
  EXPECT_EQ(*program_entry_index(db_, third.id), 2u);
  EXPECT_EQ(*program_entries_of_song(db_, p.id, s.id), (std::vector<std::size_t>{0, 2}));
  // A song that is not in the program gives an empty list, while an unknown program is an error.
  EXPECT_TRUE(program_entries_of_song(db_, p.id, "nope")->empty());
  EXPECT_EQ(program_entries_of_song(db_, "nope", s.id).error().to_string(), "not found: program");
  set_updated_at(p.id, 1);
  EXPECT_EQ(*remove_program_entry(db_, third.id), 2u);
  EXPECT_GT(*get_program_updated_at(db_, p.id), 1);
  // The row is kept and stamped once for both columns. A second removal finds no live entry and is
  // refused.
  EXPECT_EQ(
      integer("SELECT deleted_at = updated_at FROM program_entries WHERE id = '" + third.id + "'"),
      1);
  EXPECT_EQ(remove_program_entry(db_, third.id).error().to_string(), "not found: program entry");
  EXPECT_EQ(program_entry_index(db_, "nope").error().to_string(), "not found: program entry");
}

TEST_F(ProgramsTest, ReorderGivesPositionsInListOrder) {
  const ProgramRow p = program("P");
  const SongRow s = song("S");
  const std::string e1 = add(p, s).id;
  const std::string e2 = add(p, s).id;
  const std::string e3 = add(p, s).id;
  set_updated_at(p.id, 1);
  // Moves the last entry to the front, so all three positions change at once.
  ASSERT_TRUE(reorder_program_entries(db_, p.id, {e3, e1, e2}).has_value());
  EXPECT_EQ(position(e3), 0);
  EXPECT_EQ(position(e1), 1);
  EXPECT_EQ(position(e2), 2);
  EXPECT_EQ(entry_ids(p.id), (std::vector<std::string>{e3, e1, e2}));
  EXPECT_GT(*get_program_updated_at(db_, p.id), 1);
}

TEST_F(ProgramsTest, ReorderRequiresAPermutationAndChangesNothingOtherwise) {
  const ProgramRow p = program("P");
  const ProgramRow q = program("Q");
  const SongRow s = song("S");
  const std::string e1 = add(p, s).id;
  const std::string e2 = add(p, s).id;
  const std::string e3 = add(p, s).id;
  const std::string foreign = add(q, s).id;
  set_updated_at(p.id, 1);
  const std::string kNotPermutation =
      "validation: entry order must list each entry of the program once";
  // The four refused orders are too short, of the right length with a repeat, too long with a
  // repeat, and empty for a program that has entries.
  EXPECT_EQ(reorder_program_entries(db_, p.id, {e3}).error().to_string(), kNotPermutation);
  EXPECT_EQ(reorder_program_entries(db_, p.id, {e3, e3, e1}).error().to_string(), kNotPermutation);
  EXPECT_EQ(reorder_program_entries(db_, p.id, {e3, e1, e2, e1}).error().to_string(),
            kNotPermutation);
  EXPECT_EQ(reorder_program_entries(db_, p.id, {}).error().to_string(), kNotPermutation);
  // Three distinct ids are given here, so the length is right and the unknown one is named as the
  // reason. An entry of another program is treated the same way.
  EXPECT_EQ(reorder_program_entries(db_, p.id, {e3, e1, "nope"}).error().to_string(),
            "not found: program entry");
  EXPECT_EQ(reorder_program_entries(db_, p.id, {e3, e1, foreign}).error().to_string(),
            "not found: program entry");
  EXPECT_EQ(reorder_program_entries(db_, "nope", {}).error().to_string(), "not found: program");
  // None of the refused orders moved an entry or touched the program.
  EXPECT_EQ(position(e1), 0);
  EXPECT_EQ(position(e2), 1);
  EXPECT_EQ(position(e3), 2);
  EXPECT_EQ(*get_program_updated_at(db_, p.id), 1);
  // A removed entry may no longer be listed. The two left have positions 0 and 2, and the accepted
  // reorder numbers them from 0 again, closing the gap.
  ASSERT_TRUE(remove_program_entry(db_, e2).has_value());
  EXPECT_EQ(reorder_program_entries(db_, p.id, {e3, e1, e2}).error().to_string(),
            "not found: program entry");
  EXPECT_TRUE(reorder_program_entries(db_, p.id, {e3, e1}).has_value());
  EXPECT_EQ(position(e3), 0);
  EXPECT_EQ(position(e1), 1);
}

TEST_F(ProgramsTest, ReorderOfEmptyProgramWithEmptyListOnlyTouches) {
  const ProgramRow p = program("P");
  set_updated_at(p.id, 1);
  // An empty list is a complete order for a program without entries, so it succeeds and still
  // moves updated_at.
  ASSERT_TRUE(reorder_program_entries(db_, p.id, {}).has_value());
  EXPECT_GT(*get_program_updated_at(db_, p.id), 1);
}

TEST_F(ProgramsTest, DuplicateCopiesEntriesUnderTheNextFreeCopyTitle) {
  const ProgramRow p = program("Service");
  program("Service (copy)");
  // Taken titles are compared without case, so this one blocks "Service (copy 2)" and the copy
  // gets number 3.
  program("service (COPY 2)");
  const SongRow s = song("S");
  const SongRow t = song("T");
  add(p, t);
  add(p, s, arrangement_of(s));
  auto copy = duplicate_program(db_, "w", p.id);
  ASSERT_TRUE(copy.has_value()) << copy.error().to_string();
  EXPECT_EQ(copy->title, "Service (copy 3)");
  auto source = load_program(db_, p.id);
  auto copied = load_program(db_, copy->id);
  ASSERT_EQ(copied->entries.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // The copied entries are new rows with their own ids; song, arrangement and order match the
    // source.
    EXPECT_NE(copied->entries[i].id, source->entries[i].id);
    EXPECT_EQ(copied->entries[i].song_id, source->entries[i].song_id);
    EXPECT_EQ(copied->entries[i].arrangement_id, source->entries[i].arrangement_id);
    EXPECT_EQ(copied->entries[i].position, static_cast<std::int32_t>(i));
  }
  EXPECT_EQ(duplicate_program(db_, "w", "nope").error().to_string(), "not found: program");
}

TEST_F(ProgramsTest, DuplicateCopiesAStaleArrangementAsFollowingTheDefault) {
  const ProgramRow p = program("Service");
  const SongRow s = song("S");
  add(p, s, arrangement_of(s));
  // This save retires the arrangement the entry names. The copy must then store none, where the
  // source row keeps the old id.
  ASSERT_TRUE(update_song(db_, s.id, "S", std::nullopt, "a\nb", 2, std::nullopt).has_value());
  auto copy = duplicate_program(db_, "w", p.id);
  ASSERT_TRUE(copy.has_value()) << copy.error().to_string();
  EXPECT_EQ(integer("SELECT count(*) FROM program_entries WHERE program_id = '" + copy->id +
                    "' AND arrangement_id IS NULL"),
            1);
  EXPECT_EQ(*program_slide_counts(db_, copy->id), (std::vector<std::size_t>{1}));
}

TEST_F(ProgramsTest, DuplicateOfLongTitleFailsOnTheLength) {
  // The suffix " (copy)" adds 7 characters, so 74 becomes 81, one over the limit. The title is not
  // shortened to fit.
  const ProgramRow p = program(std::string(74, 'x'));
  EXPECT_EQ(duplicate_program(db_, "w", p.id).error().to_string(),
            "validation: program title must be 1 to 80 characters");
  EXPECT_EQ(integer("SELECT count(*) FROM programs"), 1);
}

TEST_F(ProgramsTest, FailedDuplicateLeavesNothingBehind) {
  const ProgramRow p = program("Service");
  const SongRow s = song("S");
  add(p, s);
  add(p, s);
  // Created after both entries are added, since the trigger would refuse the second of them too.
  // It lets position 0 through and aborts at 1, so the copy can fail partway, and the counts below
  // show that the new program and its entries are rolled back together.
  exec(
      "CREATE TRIGGER refuse_second BEFORE INSERT ON program_entries WHEN NEW.position = 1 "
      "BEGIN SELECT RAISE(ABORT, 'entry refused'); END;");
  auto copy = duplicate_program(db_, "w", p.id);
  ASSERT_FALSE(copy.has_value());
  EXPECT_EQ(copy.error().to_string(), "sqlite: entry refused");
  EXPECT_EQ(integer("SELECT count(*) FROM programs"), 1);
  EXPECT_EQ(integer("SELECT count(*) FROM program_entries"), 2);
}

TEST_F(ProgramsTest, SetCurrentProgramStoresTheIdOfALiveProgram) {
  const ProgramRow p = program("P");
  ASSERT_TRUE(set_current_program(db_, p.id).has_value());
  // The setting is stored as JSON, so the raw column holds the id in quotes, while get_setting
  // returns it decoded.
  EXPECT_EQ(text("SELECT value_json FROM settings WHERE key = 'current_program_id'"),
            "\"" + p.id + "\"");
  EXPECT_EQ(set_current_program(db_, "nope").error().to_string(), "not found: program");
  EXPECT_EQ(get_setting(db_, "current_program_id")->as_string(), p.id);
}

TEST_F(ProgramsTest, CreateAndMakeCurrent) {
  auto p = create_program_and_make_current(db_, "w", "New");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(get_setting(db_, "current_program_id")->as_string(), p->id);
}

TEST_F(ProgramsTest, EnsureCurrentProgramReturnsTheStoredProgram) {
  const ProgramRow p = program("Mine");
  ASSERT_TRUE(set_current_program(db_, p.id).has_value());
  // An old time on the setting reveals any rewrite: a usable stored id must be returned without
  // saving it again.
  exec("UPDATE settings SET updated_at = 1");
  EXPECT_EQ(*ensure_current_program(db_, "w", "Sunday Service"), p);
  EXPECT_EQ(integer("SELECT updated_at FROM settings"), 1);
  EXPECT_EQ(integer("SELECT count(*) FROM programs"), 1);
}

TEST_F(ProgramsTest, EnsureCurrentProgramCreatesWhenTheSettingIsUnusable) {
  // Covers a setting that is absent, one that is not a string, and one whose id matches no
  // program.
  for (const char* stored : {"", "42", "\"deleted\""}) {
    // Soft-deletes the program made in the round before. Otherwise it would be adopted by its
    // title and nothing would be created.
    exec("DELETE FROM settings; DELETE FROM program_entries; UPDATE programs SET deleted_at = 1;");
    exec("INSERT INTO workspace VALUES ('deleted-ws', 'x', 1, 1) ON CONFLICT DO NOTHING;");
    if (*stored) {
      exec(std::string("INSERT INTO settings VALUES ('current_program_id', '") + stored + "', 1)");
    }
    auto p = ensure_current_program(db_, "w", "Sunday Service");
    ASSERT_TRUE(p.has_value()) << stored << ": " << p.error().to_string();
    EXPECT_EQ(p->title, "Sunday Service");
    EXPECT_EQ(get_setting(db_, "current_program_id")->as_string(), p->id);
  }
}

TEST_F(ProgramsTest, EnsureCurrentProgramAdoptsAnExistingProgramWithTheFallbackTitle) {
  // Differs from the fallback title only in case. Creating the fallback would be refused as a
  // duplicate, so the existing program is adopted and its id replaces the dead one in the setting.
  const ProgramRow existing = program("sunday SERVICE");
  program("Other");
  exec("INSERT INTO settings VALUES ('current_program_id', '\"gone\"', 1)");
  auto p = ensure_current_program(db_, "w", "Sunday Service");
  ASSERT_TRUE(p.has_value()) << p.error().to_string();
  EXPECT_EQ(*p, existing);
  EXPECT_EQ(get_setting(db_, "current_program_id")->as_string(), existing.id);
  EXPECT_EQ(integer("SELECT count(*) FROM programs"), 2);
}

TEST_F(ProgramsTest, DeleteProgramEntriesOfSongLeavesProgramsUntouched) {
  const ProgramRow p = program("P");
  const SongRow s = song("S");
  add(p, s);
  set_updated_at(p.id, 1);
  ASSERT_TRUE(delete_program_entries_of_song(db_, s.id).has_value());
  EXPECT_EQ(integer("SELECT count(*) FROM program_entries WHERE deleted_at IS NULL"), 0);
  // Unlike remove_program_entry, this call leaves the program's updated_at alone, so the program
  // keeps its place in the list.
  EXPECT_EQ(*get_program_updated_at(db_, p.id), 1);
}

}  // namespace
}  // namespace velto::db
