/*
 * Exercises the life of a song in the library: creating it with its slide groups, default
 * arrangement and scenes, then listing, searching, updating and soft-deleting it. Tests act
 * through the repository functions and then look at the tables with direct queries, because much
 * of the effect lies in rows that the returned song does not show. Triggers and input that breaks
 * the schema make a write fail partway, to prove that each operation leaves all of its changes or
 * none. Most counts have no WHERE clause and rely on each test starting with an empty library.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "db_test_support.hpp"
#include "velto/db/repo/arrangements.hpp"
#include "velto/db/repo/songs.hpp"

namespace velto::db {
namespace {

using testing::LibraryTest;

class SongsTest : public LibraryTest {
 protected:
  // Creates a song laid out at two lines per slide and without a value of its own. On failure it
  // marks the test as failed and returns an empty row, since GoogleTest's fatal assertions cannot
  // be used in a function that returns a value.
  SongRow create(const std::string& title, const std::string& lyrics,
                 std::optional<std::string> artist = {}, const std::string& workspace = "w") {
    auto song = create_song(db_, workspace, title, artist, lyrics, 2, std::nullopt);
    EXPECT_TRUE(song.has_value()) << (song ? "" : song.error().to_string());
    return song ? *song : SongRow{};
  }
  // Reduces a result to its titles, keeping their order. An error also yields an empty list, but
  // the failed expectation keeps it from passing as a search without hits.
  static std::vector<std::string> titles(const DbResult<std::vector<SongRow>>& songs) {
    std::vector<std::string> out;
    EXPECT_TRUE(songs.has_value()) << (songs ? "" : songs.error().to_string());
    if (songs) {
      for (const auto& s : *songs) out.push_back(s.title);
    }
    return out;
  }
};

TEST_F(SongsTest, CreateStoresTrimmedTitleAndUntouchedArtistAndLyrics) {
  // Only the title loses its outer spaces. Artist and lyrics keep theirs, including the final line
  // break.
  const SongRow song = create("  Hymn  ", "  la la\n", std::string("  The Band  "));
  EXPECT_EQ(song.title, "Hymn");
  EXPECT_EQ(song.artist, "  The Band  ");
  EXPECT_EQ(song.lyrics, "  la la\n");
  EXPECT_FALSE(song.lines_per_slide.has_value());
  // 36 characters is the length of a UUID in its hyphenated text form.
  EXPECT_EQ(song.id.size(), 36u);
  // Reading the song back must give the very row that create returned, so the returned value
  // cannot differ from what was stored.
  EXPECT_EQ(*get_song(db_, song.id), song);
  EXPECT_EQ(integer("SELECT created_at = updated_at FROM songs"), 1);
  EXPECT_EQ(integer("SELECT lines_per_slide IS NULL FROM songs"), 1);
}

TEST_F(SongsTest, CreateWithoutArtistStoresNull) {
  const SongRow song = create("A", "x");
  EXPECT_FALSE(song.artist.has_value());
  EXPECT_EQ(integer("SELECT artist IS NULL FROM songs"), 1);
}

TEST_F(SongsTest, CreateWritesGroupsAndDefaultArrangement) {
  // The label in brackets becomes the group's name as written, while its kind is stored in lower
  // case and decides the colour.
  const SongRow song = create("Song", "[Chorus]\nA\nB\nC");
  EXPECT_EQ(integer("SELECT count(*) FROM slide_groups"), 1);
  EXPECT_EQ(text("SELECT kind FROM slide_groups"), "chorus");
  EXPECT_EQ(text("SELECT name FROM slide_groups"), "Chorus");
  EXPECT_EQ(text("SELECT color FROM slide_groups"), "#FF5C93");
  EXPECT_EQ(integer("SELECT position FROM slide_groups"), 0);
  EXPECT_EQ(integer("SELECT slide_count FROM slide_groups"), 2);  // 3 lines at 2 per slide
  EXPECT_EQ(integer("SELECT start_slide FROM slide_groups"), 0);
  // The id is generated, so the expected JSON list has to be built from the stored one.
  const std::string group_id = *text("SELECT id FROM slide_groups");
  EXPECT_EQ(text("SELECT group_ids_json FROM arrangements"), "[\"" + group_id + "\"]");
  EXPECT_EQ(text("SELECT name FROM arrangements"), "Default");
  EXPECT_EQ(integer("SELECT is_default FROM arrangements"), 1);
  EXPECT_EQ(text("SELECT song_id FROM arrangements"), song.id);
  EXPECT_EQ(text("SELECT workspace_id FROM arrangements"), "w");
}

TEST_F(SongsTest, GroupWithoutKindIsStoredAsNull) {
  // This label maps to no known kind. The group is still stored, with null in place of a kind.
  create("Song", "[Interlude]\nhmm");
  EXPECT_EQ(integer("SELECT kind IS NULL FROM slide_groups"), 1);
}

TEST_F(SongsTest, OwnLinesPerSlideIsStoredAndRead) {
  // The sixth argument sets how many lines go on a slide when the groups are laid out. The seventh
  // is the song's own value, the one stored in the column; other tests pass nothing there and find
  // null.
  auto song = create_song(db_, "w", "S", std::nullopt, "a\nb\nc", 3, 3);
  ASSERT_TRUE(song.has_value());
  EXPECT_EQ(song->lines_per_slide, 3);
  // A stored value outside 1..12 (impossible through the schema) reads as absent.
  exec(
      "PRAGMA ignore_check_constraints = ON; UPDATE songs SET lines_per_slide = 40; "
      "PRAGMA ignore_check_constraints = OFF;");
  EXPECT_FALSE(get_song(db_, song->id)->lines_per_slide.has_value());
}

TEST_F(SongsTest, FieldChecksGiveTheirMessages) {
  struct Case {
    std::string title;
    std::optional<std::string> artist;
    std::string lyrics;
    const char* error;
  };
  // 200 of these characters take 400 bytes, so accepting them shows that the limit counts
  // characters and not bytes.
  std::string two_byte_200;
  for (int i = 0; i < 200; ++i) two_byte_200 += "é";
  // Each case breaks one field and keeps the others valid, so the message can come only from that
  // field. The lengths 201 and 20001 are meant to lie just past what is allowed. Messages are
  // compared whole, so a change of wording fails the test.
  const Case cases[] = {
      {"   ", std::nullopt, "x", "validation: validation failed: title must not be empty"},
      {std::string(201, 't'), std::nullopt, "x",
       "validation: validation failed: title must be at most 200 characters"},
      {"T", std::string(201, 'a'), "x", "validation: artist too long"},
      {"T", std::nullopt, std::string(20001, 'l'), "validation: lyrics too long"},
      {"T", std::nullopt, " \n\t ", "validation: validation failed: lyrics must not be empty"},
  };
  for (const auto& c : cases) {
    auto song = create_song(db_, "w", c.title, c.artist, c.lyrics, 2, std::nullopt);
    ASSERT_FALSE(song.has_value()) << c.error;
    EXPECT_EQ(song.error().to_string(), c.error);
  }
  // None of the refused calls may have left a row.
  EXPECT_EQ(integer("SELECT count(*) FROM songs"), 0);
  // Accepted edges: a blank artist of any length, 200 two-byte characters.
  EXPECT_TRUE(create_song(db_, "w", "T", std::string(250, ' '), "x", 2, std::nullopt).has_value());
  // The artist is measured in characters as well. The blank artist above passes with 250 spaces
  // although 201 letters are refused, so surrounding spaces do not count towards its length.
  EXPECT_TRUE(create_song(db_, "w", two_byte_200, two_byte_200, "x", 2, std::nullopt).has_value());
  EXPECT_EQ(text("SELECT artist FROM songs WHERE title = 'T'"), std::string(250, ' '));
}

TEST_F(SongsTest, SchemaViolationRollsBackTheWholeCreate) {
  // A group label longer than the schema allows (41 characters).
  std::string lyrics = "[";
  // The song itself is valid and only its group row breaks a CHECK, so the failure comes from a
  // table other than songs.
  lyrics.append(41, 'g');
  lyrics += "]\nline";
  auto song = create_song(db_, "w", "T", std::nullopt, lyrics, 2, std::nullopt);
  ASSERT_FALSE(song.has_value());
  EXPECT_EQ(song.error().kind, DbError::Kind::Sqlite);
  EXPECT_EQ(song.error().to_string().rfind("sqlite: CHECK constraint failed", 0), 0u)
      << song.error().to_string();
  // The song row must be gone along with the group, which needs both inserts in one transaction.
  EXPECT_EQ(integer("SELECT count(*) FROM songs"), 0);
  EXPECT_EQ(integer("SELECT count(*) FROM slide_groups"), 0);

  // An unknown workspace is not checked beforehand; the foreign key refuses it, and the message is
  // SQLite's own.
  auto orphan = create_song(db_, "no-such-workspace", "T", std::nullopt, "x", 2, std::nullopt);
  ASSERT_FALSE(orphan.has_value());
  EXPECT_EQ(orphan.error().to_string(), "sqlite: FOREIGN KEY constraint failed");
  EXPECT_EQ(integer("SELECT count(*) FROM songs"), 0);
}

TEST_F(SongsTest, CreateWithScenesStoresSongAndScenesTogetherOrNothing) {
  const std::string id = "0190f0c2-0000-7000-8000-000000000001";
  // The caller supplies the id here. Two labelled sections give two groups, and slide 1 gets two
  // scenes, of which the later one must win.
  auto song = create_song_with_scenes(db_, id, "w", "Deck", std::string("PowerPoint"),
                                      "[Slide 1]\nA\n\n[Slide 2]\nB", 12, std::nullopt,
                                      {{0, R"({"elements":[]})"}, {1, "first"}, {1, "second"}});
  ASSERT_TRUE(song.has_value()) << song.error().to_string();
  EXPECT_EQ(song->id, id);
  EXPECT_EQ(integer("SELECT count(*) FROM slide_groups WHERE song_id = '" + id + "'"), 2);
  EXPECT_EQ(text("SELECT scene_json FROM slide_scenes WHERE slide_index = 1"), "second");
  // Three scenes were passed but two share an index, so two rows remain.
  EXPECT_EQ(integer("SELECT count(*) FROM slide_scenes"), 2);

  // A scene that cannot be stored takes the whole song with it.
  exec(
      "CREATE TRIGGER refuse_scene BEFORE INSERT ON slide_scenes WHEN NEW.slide_index = 7 "
      "BEGIN SELECT RAISE(ABORT, 'scene refused'); END");
  auto refused = create_song_with_scenes(db_, "0190f0c2-0000-7000-8000-000000000002", "w", "Deck",
                                         std::nullopt, "x", 12, std::nullopt, {{0, "a"}, {7, "b"}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().to_string(), "sqlite: scene refused");
  // These counts are those of the first song alone: one song, two groups, one arrangement and two
  // scenes. Nothing of the refused deck may remain, not even its acceptable scene at index 0.
  EXPECT_EQ(integer("SELECT count(*) FROM songs"), 1);
  EXPECT_EQ(integer("SELECT count(*) FROM slide_groups"), 2);
  EXPECT_EQ(integer("SELECT count(*) FROM arrangements"), 1);
  EXPECT_EQ(integer("SELECT count(*) FROM slide_scenes"), 2);

  // The id is taken as given: a second song under it is refused.
  auto again =
      create_song_with_scenes(db_, id, "w", "Again", std::nullopt, "x", 12, std::nullopt, {});
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().kind, DbError::Kind::Sqlite);
}

TEST_F(SongsTest, GetSongFindsAnyWorkspaceButNotDeletedSongs) {
  // The lookup goes by id alone, so a song of the second workspace is found without naming that
  // workspace.
  const SongRow other = create("Elsewhere", "x", std::nullopt, "w2");
  EXPECT_TRUE(get_song(db_, other.id).has_value());
  auto missing = get_song(db_, "nope");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(), "not found: song");
  ASSERT_TRUE(delete_song(db_, other.id).has_value());
  // A soft-deleted song gives the same error as an id that never existed, although its row is
  // still in the table.
  EXPECT_EQ(get_song(db_, other.id).error().to_string(), "not found: song");
}

TEST_F(SongsTest, ListIsScopedSortedWithoutCaseAndSkipsDeleted) {
  // Mixed case shows the sort rule: comparing bytes would put beta after Gamma, because capitals
  // come before small letters.
  create("beta", "x");
  create("Alpha", "x");
  create("Gamma", "x");
  // Would sort before Alpha if the workspace filter were missing, as i comes before p.
  create("alien", "x", std::nullopt, "w2");
  const SongRow gone = create("Deleted", "x");
  ASSERT_TRUE(delete_song(db_, gone.id).has_value());
  EXPECT_EQ(titles(list_songs(db_, "w")), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
}

// Walks through the cases that must not count, a song elsewhere and then a deleted one, before
// adding one that does.
TEST_F(SongsTest, HasLiveSongsLooksAtTheWorkspacesLiveSongsOnly) {
  EXPECT_FALSE(has_live_songs(db_, "w").value());
  create("Elsewhere", "x", std::nullopt, "w2");
  EXPECT_FALSE(has_live_songs(db_, "w").value());
  const SongRow gone = create("Deleted", "x");
  ASSERT_TRUE(delete_song(db_, gone.id).has_value());
  EXPECT_FALSE(has_live_songs(db_, "w").value());
  create("Kept", "x");
  EXPECT_TRUE(has_live_songs(db_, "w").value());
}

TEST_F(SongsTest, SearchFindsTitleArtistAndLyricsWithPrefix) {
  // Each query below matches in one field only: amaz in the title, newt in the artist and foreta
  // in the lyrics. Each is just the beginning of a word.
  create("Amazing Grace", "How sweet the sound", std::string("John Newton"));
  create("Blessed Assurance", "Jesus is mine\nO what a foretaste", std::string("Fanny Crosby"));
  create("Other", "nothing here");
  EXPECT_EQ(titles(search_songs(db_, "w", "amaz")), (std::vector<std::string>{"Amazing Grace"}));
  EXPECT_EQ(titles(search_songs(db_, "w", "newt")), (std::vector<std::string>{"Amazing Grace"}));
  EXPECT_EQ(titles(search_songs(db_, "w", "foreta")),
            (std::vector<std::string>{"Blessed Assurance"}));
  // Outer spaces and letter case make no difference, and the last word may be complete.
  EXPECT_EQ(titles(search_songs(db_, "w", "  JESUS is  ")),
            (std::vector<std::string>{"Blessed Assurance"}));
  EXPECT_TRUE(titles(search_songs(db_, "w", "zzz")).empty());
}

TEST_F(SongsTest, SearchTreatsTheQueryAsOnePhraseInOrder) {
  create("Hymn", "Amazing grace how sweet");
  // The last word is a prefix, so gr stands for grace. The words before it have to match in full.
  EXPECT_EQ(titles(search_songs(db_, "w", "amazing gr")), (std::vector<std::string>{"Hymn"}));
  // Both words occur in the lyrics but not in this order, so the phrase does not match.
  EXPECT_TRUE(titles(search_songs(db_, "w", "grace amazing")).empty());
}

TEST_F(SongsTest, SearchSkipsDeletedSongsAndOtherWorkspaces) {
  // All three titles start with the searched word, so only the deletion and workspace filters can
  // reduce the hits to one.
  const SongRow gone = create("Shine Jesus", "x");
  create("Shine Elsewhere", "x", std::nullopt, "w2");
  create("Shine On", "x");
  ASSERT_TRUE(delete_song(db_, gone.id).has_value());
  EXPECT_EQ(titles(search_songs(db_, "w", "shine")), (std::vector<std::string>{"Shine On"}));
}

TEST_F(SongsTest, BlankSearchIsTheList) {
  create("b", "x");
  create("A", "x");
  // A query of nothing but spaces holds no word to match, so the search falls back to the plain
  // list with its title order.
  EXPECT_EQ(titles(search_songs(db_, "w", "   ")), titles(list_songs(db_, "w")));
}

TEST_F(SongsTest, SearchInputWithQuerySyntaxNeverFails) {
  create("Holy Holy Holy", "Lord God Almighty\n\"quoted\" words (here) and - stuff");
  // Quotes, stars, brackets, column filters and words such as AND, NOT and NEAR all have a meaning
  // in FTS5 queries, and several of these would be syntax errors there. They must be taken as
  // plain text. Some contain no letter at all, so the loop asks only for success and not for hits.
  const char* queries[] = {"\"",           "\"\"",       "holy\"",     "AND",    "holy AND lord",
                           "OR",           "NOT holy",   "*",          "holy*",  "-",
                           "-holy",        "(",          ")",          "(holy)", "NEAR(",
                           "holy:",        "title:holy", "^holy",      "+",      "'",
                           "holy'; DROP",  "\"quoted\"", "{title}: x", "\\",     "%",
                           "\u00e9\u00e8", "a\"b\"c",    "holy -lord"};
  for (const char* q : queries) {
    auto found = search_songs(db_, "w", q);
    EXPECT_TRUE(found.has_value()) << q << " -> " << (found ? "" : found.error().to_string());
  }
  // Punctuation around a word does not take part in the match, so the quoted or bracketed form
  // finds the word itself.
  EXPECT_EQ(titles(search_songs(db_, "w", "\"quoted\"")),
            (std::vector<std::string>{"Holy Holy Holy"}));
  EXPECT_EQ(titles(search_songs(db_, "w", "(here)")), (std::vector<std::string>{"Holy Holy Holy"}));
  EXPECT_EQ(titles(search_songs(db_, "w", "lord god")),
            (std::vector<std::string>{"Holy Holy Holy"}));
}

TEST_F(SongsTest, SearchRanksBetterMatchesFirst) {
  // The first song has the word six times in a short text, counting the title, and the second has
  // it once among many others. bm25 favours frequent terms and short texts.
  create("Love", "love love love love love");
  create("Rare", "once there was love among many other words that dilute the match a lot more");
  EXPECT_EQ(titles(search_songs(db_, "w", "love")), (std::vector<std::string>{"Love", "Rare"}));
}

TEST_F(SongsTest, UpdateReplacesGroupsAndArrangementsEvenWithSameLyrics) {
  // Two sections give two groups, which is where the counts of two further down come from.
  const SongRow song = create("S", "[Verse]\na\n[Chorus]\nb");
  // Adds a second arrangement that is not the default and lists no groups. It shows that an update
  // retires every arrangement of the song and not just the default one.
  exec(
      "INSERT INTO arrangements (id, workspace_id, song_id, name, is_default, group_ids_json, "
      "created_at, "
      "updated_at) VALUES ('imported', 'w', '" +
      song.id + "', 'Live', 0, '[]', 1, 1)");
  // Noted before the update, because the old default row stays in the table and has to be told
  // apart from its successor.
  const std::string old_default = *text("SELECT id FROM arrangements WHERE is_default = 1");
  auto updated =
      update_song(db_, song.id, "S2", std::nullopt, "[Verse]\na\n[Chorus]\nb", 2, std::nullopt);
  ASSERT_TRUE(updated.has_value()) << updated.error().to_string();
  EXPECT_EQ(updated->title, "S2");
  // Two new groups are live and the two old ones are kept with a deletion time. The lyrics passed
  // are the same as before, so the groups are rebuilt without comparing the texts.
  EXPECT_EQ(integer("SELECT count(*) FROM slide_groups WHERE deleted_at IS NULL"), 2);
  EXPECT_EQ(integer("SELECT count(*) FROM slide_groups WHERE deleted_at IS NOT NULL"), 2);
  EXPECT_EQ(integer("SELECT count(*) FROM arrangements WHERE deleted_at IS NULL"), 1);
  EXPECT_EQ(integer("SELECT deleted_at IS NOT NULL FROM arrangements WHERE id = 'imported'"), 1);
  EXPECT_EQ(
      integer("SELECT deleted_at IS NOT NULL FROM arrangements WHERE id = '" + old_default + "'"),
      1);
  // The new default is a new row with its own id; the old row is not revived.
  EXPECT_NE(text("SELECT id FROM arrangements WHERE deleted_at IS NULL"), old_default);
  auto arrangements = list_arrangements(db_, song.id);
  ASSERT_EQ(arrangements->size(), 1u);
  // The new arrangement refers to both new groups, in contrast to the imported one with its empty
  // list.
  EXPECT_EQ(arrangements->front().group_ids.size(), 2u);
}

TEST_F(SongsTest, UpdateWithoutOwnLinesPerSlideKeepsTheStoredValue) {
  auto song = create_song(db_, "w", "S", std::nullopt, "x", 4, 4);
  ASSERT_TRUE(song.has_value());
  // Passing no value of its own means leave it alone, not clear it. The song keeps 4 although this
  // update lays the slides out at 2.
  auto kept = update_song(db_, song->id, "S", std::nullopt, "y", 2, std::nullopt);
  EXPECT_EQ(kept->lines_per_slide, 4);
  // A value that is given replaces the stored one, so 4 becomes 6.
  auto changed = update_song(db_, song->id, "S", std::nullopt, "y", 6, 6);
  EXPECT_EQ(changed->lines_per_slide, 6);
}

TEST_F(SongsTest, UpdateOfMissingSongFailsFirst) {
  // Title and lyrics are empty and would fail the field checks too. The not-found message shows
  // that the song is looked up before its fields are checked.
  auto missing = update_song(db_, "nope", "", std::nullopt, "", 2, std::nullopt);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(), "not found: song");
}

TEST_F(SongsTest, FailedUpdateLeavesTheSongAsItWas) {
  const SongRow song = create("S", "[Verse]\na");
  // The new title is valid, but the 41-character label breaks the group table's CHECK, so the
  // update fails in the database and not in the field checks.
  auto bad = update_song(db_, song.id, "New", std::nullopt, "[" + std::string(41, 'g') + "]\nline",
                         2, std::nullopt);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, DbError::Kind::Sqlite);
  // The whole row is compared, so neither the new title nor a new update time may have stayed.
  EXPECT_EQ(*get_song(db_, song.id), song);
  // The old group must be live again, or still live, which means that retiring the old rows
  // belongs to the same transaction as writing the new ones.
  EXPECT_EQ(integer("SELECT count(*) FROM slide_groups WHERE deleted_at IS NULL"), 1);
  EXPECT_EQ(integer("SELECT count(*) FROM arrangements WHERE deleted_at IS NULL"), 1);
}

TEST_F(SongsTest, UpdateReindexesForSearch) {
  const SongRow song = create("Morning", "x");
  // The search index has to follow the update both ways: it must forget the old title and learn
  // the new one.
  ASSERT_TRUE(update_song(db_, song.id, "Evening", std::nullopt, "x", 2, std::nullopt).has_value());
  EXPECT_TRUE(titles(search_songs(db_, "w", "morning")).empty());
  EXPECT_EQ(titles(search_songs(db_, "w", "evening")), (std::vector<std::string>{"Evening"}));
}

TEST_F(SongsTest, DeleteSoftDeletesSongAndItsProgramEntriesTogether) {
  const SongRow song = create("S", "x");
  const SongRow other = create("O", "x");
  // Entries e1 and e2 use the song to be deleted, in programs of different workspaces, while e3
  // shares a program with e1 but uses another song.
  exec(
      "INSERT INTO programs (id, workspace_id, title, created_at, updated_at) VALUES ('p', 'w', "
      "'P', 1, 1);"
      "INSERT INTO programs (id, workspace_id, title, created_at, updated_at) VALUES ('q', 'w2', "
      "'Q', 1, 1);"
      "INSERT INTO program_entries (id, workspace_id, program_id, position, song_id, created_at, "
      "updated_at) "
      "VALUES ('e1', 'w', 'p', 0, '" +
      song.id + "', 1, 1), ('e2', 'w2', 'q', 0, '" + song.id +
      "', 1, 1),"
      "('e3', 'w', 'p', 1, '" +
      other.id + "', 1, 1)");
  ASSERT_TRUE(delete_song(db_, song.id).has_value());
  // Both entries are retired, the one in the second workspace included, so the deletion follows
  // the song id and not the workspace. Equal columns show that one time was used for both.
  EXPECT_EQ(integer("SELECT count(*) FROM program_entries WHERE deleted_at IS NOT NULL AND "
                    "deleted_at = updated_at"),
            2);
  EXPECT_EQ(integer("SELECT deleted_at IS NULL FROM program_entries WHERE id = 'e3'"), 1);
  // The program keeps its time of 1, so losing an entry does not count as a change to the program
  // itself.
  EXPECT_EQ(integer("SELECT updated_at FROM programs WHERE id = 'p'"), 1);
  EXPECT_EQ(integer("SELECT deleted_at = updated_at FROM songs WHERE id = '" + song.id + "'"), 1);
  // Groups and arrangements are left alone.
  EXPECT_EQ(integer("SELECT count(*) FROM slide_groups WHERE deleted_at IS NOT NULL"), 0);
}

TEST_F(SongsTest, DeleteOfMissingSongChangesNothing) {
  const SongRow song = create("S", "x");
  exec(
      "INSERT INTO programs (id, workspace_id, title, created_at, updated_at) VALUES ('p', 'w', "
      "'P', 1, 1);"
      "INSERT INTO program_entries (id, workspace_id, program_id, position, song_id, created_at, "
      "updated_at) "
      "VALUES ('e1', 'w', 'p', 0, '" +
      song.id + "', 1, 1)");
  // An unknown id is reported as an error and not treated as a deletion that had nothing to do.
  auto missing = delete_song(db_, "nope");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(), "not found: song");
  ASSERT_TRUE(delete_song(db_, song.id).has_value());
  // The second call fails because a soft-deleted song counts as missing, so deleting is not
  // repeatable.
  EXPECT_EQ(delete_song(db_, song.id).error().to_string(), "not found: song");
}

TEST_F(SongsTest, DeleteRollsBackEntriesWhenTheSongUpdateFails) {
  const SongRow song = create("S", "x");
  // The trigger fires when the song's deletion time is set, and only then. The entry itself can be
  // updated freely, which leaves the song as the one step that fails.
  exec(
      "INSERT INTO programs (id, workspace_id, title, created_at, updated_at) VALUES ('p', 'w', "
      "'P', 1, 1);"
      "INSERT INTO program_entries (id, workspace_id, program_id, position, song_id, created_at, "
      "updated_at) "
      "VALUES ('e1', 'w', 'p', 0, '" +
      song.id +
      "', 1, 1);"
      "CREATE TRIGGER refuse_song_delete BEFORE UPDATE OF deleted_at ON songs "
      "BEGIN SELECT RAISE(ABORT, 'song delete refused'); END;");
  auto failed = delete_song(db_, song.id);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().to_string(), "sqlite: song delete refused");
  // The entry must still be live after the failure, so the updates of entries and song have to
  // share one transaction. Otherwise a program would lose an entry whose song still exists.
  EXPECT_EQ(integer("SELECT deleted_at IS NULL FROM program_entries WHERE id = 'e1'"), 1);
  EXPECT_TRUE(get_song(db_, song.id).has_value());
}

}  // namespace
}  // namespace velto::db
