// Song search order against SQLite's own bm25 `rank`, on a library built to
// produce many equal and nearly equal scores.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>

#include "db_test_support.hpp"
#include "repo/song_rank.hpp"
#include "velto/db/repo/songs.hpp"

namespace velto::db {
namespace {

using testing::LibraryTest;

// Holds the generated library, the expected order as SQLite itself computes it, and the search
// texts shared by the two tests that compare against rank.
class SongRankTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // Few words, short and long songs: many hits share instance counts and
    // lengths, so ties and one-ulp differences both occur.
    static const char* kWords[] = {"grace", "great", "grand", "glory", "lord",
                                   "love",  "low",   "light", "the",   "a"};
    // The fixed seed repeats the same number sequence on each run. How the distributions map it to
    // words may differ between standard libraries, so no test relies on particular songs.
    std::mt19937 rng(11);
    auto pick = [&](int n) {
      std::string out;
      for (int i = 0; i < n; ++i) {
        if (i) out += ' ';
        out += kWords[std::uniform_int_distribution<int>(0, 9)(rng)];
      }
      return out;
    };
    // Every ninth song goes to the other workspace and every eleventh is deleted, so rows that a
    // search must leave out lie among the hits. Songs 0, 99 and 198 are both.
    for (int i = 0; i < 240; ++i) {
      std::string lyrics;
      // Every seventh song may run to 30 lines, the others to 4, which spreads the document
      // lengths that bm25 takes into account.
      const int lines = std::uniform_int_distribution<int>(1, i % 7 == 0 ? 30 : 4)(rng);
      for (int l = 0; l < lines; ++l)
        lyrics += pick(std::uniform_int_distribution<int>(1, 6)(rng)) + "\n";
      const std::string workspace = i % 9 == 0 ? "w2" : "w";
      const std::optional<std::string> artist =
          i % 3 == 0 ? std::optional<std::string>(pick(2)) : std::nullopt;
      auto song = create_song(db_, workspace, pick(1 + i % 4), artist, lyrics, 2, std::nullopt);
      ASSERT_TRUE(song.has_value()) << song.error().to_string();
      if (i % 11 == 0) {
        ASSERT_TRUE(delete_song(db_, song->id).has_value());
      }
    }
  }

  // Applies the workspace and deletion filters in plain SQL. SQLite's rank is smaller for better
  // matches, so ascending order puts the best first, and equal ranks fall back to the rowid.
  std::vector<std::string> reference_ids(const std::string& expr) {
    std::vector<std::string> ids;
    // Declared before the statement, so the statement is destroyed while the guard still exists.
    auto guard = lock_connection(db_);
    auto stmt =
        prepare(guard.connection(),
                "SELECT s.id FROM songs_fts JOIN songs AS s ON s.rowid = songs_fts.rowid "
                "WHERE songs_fts MATCH ?1 AND s.workspace_id = 'w' AND s.deleted_at IS NULL "
                "ORDER BY songs_fts.rank, songs_fts.rowid",
                expr);
    EXPECT_TRUE(stmt.has_value());
    while (stmt && stmt->step().value_or(false)) ids.push_back(*stmt->column_text(0));
    return ids;
  }

  std::vector<std::string> queries() {
    return {"g",   "gr",    "gra",       "grace",         "great",
            "l",   "lo",    "lov",       "love",          "the",
            "a",   "t",     "grace g",   "the l",         "lord lo",
            "a a", "glory", "light the", "great grand gl"};
  }
};

// The quotes make the words one phrase and the star makes the last word a prefix, so "grace g"
// also finds "grace great". Quotes inside the query are not escaped, and the texts above contain
// none.
std::string phrase(const std::string& query) { return "\"" + query + "\"*"; }

TEST_F(SongRankTest, SearchOrderIsThatOfRank) {
  for (const std::string& query : queries()) {
    auto found = search_songs(db_, "w", query);
    ASSERT_TRUE(found.has_value()) << found.error().to_string();
    std::vector<std::string> ids;
    for (const SongRow& song : *found) ids.push_back(song.id);
    EXPECT_EQ(ids, reference_ids(phrase(query))) << query;
  }
}

TEST_F(SongRankTest, FinishedScoresEqualRankBitForBit) {
  for (const std::string& query : queries()) {
    // Filled by the SQL function while rows are stepped, so each query needs a new one, and scores
    // can be finished only after the last row.
    SongRankTotals totals;
    std::vector<std::pair<double, double>> pairs;  // (factor, rank)
    auto guard = lock_connection(db_);
    auto stmt =
        prepare(guard.connection(),
                "SELECT velto_song_rank(songs_fts, d.sz, ?2), songs_fts.rank FROM songs_fts "
                "JOIN songs_fts_docsize AS d ON d.id = songs_fts.rowid WHERE songs_fts MATCH ?1",
                phrase(query));
    ASSERT_TRUE(stmt.has_value());
    // SQLite hands the pointer over only if the function asks for the same type string. No
    // destructor is given, because totals lives on the stack and outlasts the statement.
    ASSERT_EQ(sqlite3_bind_pointer(stmt->raw(), 2, &totals, kSongRankTotalsType, nullptr),
              SQLITE_OK);
    while (stmt->step().value_or(false)) {
      pairs.emplace_back(sqlite3_column_double(stmt->raw(), 0),
                         sqlite3_column_double(stmt->raw(), 1));
    }
    ASSERT_FALSE(pairs.empty()) << query;
    for (const auto& [factor, rank] : pairs) {
      // The count covers all matching rows, without a workspace or deletion filter, because bm25
      // weighs a phrase by its hits in the whole index.
      const double ours = finish_song_rank(factor, totals, static_cast<std::int64_t>(pairs.size()));
      // Bits are compared because a difference in the last place could already swap two nearly
      // equal hits.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(ours), std::bit_cast<std::uint64_t>(rank))
          << query << ": " << ours << " vs " << rank;
    }
  }
}

TEST_F(SongRankTest, MissingIndexSizesOfAnotherWorkspaceOrADeletedSongDoNotMatter) {
  // Takes away the sizes of songs that the search filters out, so it can succeed only if it never
  // needs them.
  exec(
      "DELETE FROM songs_fts_docsize WHERE id IN (SELECT rowid FROM songs WHERE workspace_id = "
      "'w2' "
      "OR deleted_at IS NOT NULL)");
  auto found = search_songs(db_, "w", "gr");
  ASSERT_TRUE(found.has_value()) << found.error().to_string();
  std::vector<std::string> ids;
  for (const SongRow& song : *found) ids.push_back(song.id);
  EXPECT_EQ(ids, reference_ids(phrase("gr")));
}

TEST_F(SongRankTest, MissingIndexSizesFailTheSearchInsteadOfDroppingHits) {
  // Removes the size of exactly one live song that must match. Joining on the sizes alone would
  // silently lose this hit; the search has to report an error.
  exec(
      "DELETE FROM songs_fts_docsize WHERE id = (SELECT min(rowid) FROM songs WHERE workspace_id = "
      "'w' "
      "AND deleted_at IS NULL AND lyrics LIKE '%grace%')");
  auto found = search_songs(db_, "w", "grace");
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error().kind, DbError::Kind::Sqlite);
}

}  // namespace
}  // namespace velto::db
