/*
 * Tests the Bible store: seeding the bundled translation, importing translations from JSON,
 * reading chapters, listing translations and full-text search. The fixture opens a fresh library
 * database in its own temporary directory for each test, so row counts start from zero. Data
 * enters through seed_bundled_bibles or the import helper, and is checked through the repository
 * calls and through direct SQL on the verse, index, book and translation tables. An import is
 * expected to be all or nothing, and to keep the verses and the search index in step. Search text
 * is first turned into quoted prefix terms, which one test checks without a database.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "velto/db/database.hpp"
#include "velto/db/repo/bible.hpp"
#include "velto/db/statement.hpp"

namespace velto::db {
namespace {

namespace fs = std::filesystem;

class BibleRepoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // Two random numbers in the name keep parallel or repeated runs from sharing a directory.
    dir_ = fs::temp_directory_path() /
           ("velto-bible-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
    auto opened = open_library_database(dir_ / "velto.db");
    ASSERT_TRUE(opened) << opened.error().to_string();
    db_ = *opened;
  }
  void TearDown() override {
    // Drops the fixture's database handle before the directory is deleted, since an open file may
    // not be removable on some platforms. The error_code overload keeps a failed cleanup from
    // throwing.
    db_ = Database();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Returns the first column of the first row, so it also serves for single values such as the
  // enabled flag. The statement is declared after the guard and is thus destroyed while the lock
  // is still held. The query must yield a row.
  std::int64_t count(std::string_view sql) {
    auto guard = lock_connection(db_);
    auto stmt = Statement::prepare(guard.connection(), sql);
    EXPECT_TRUE(stmt);
    auto has_row = stmt->step();
    EXPECT_TRUE(has_row && *has_row);
    return stmt->column_int64(0).value();
  }

  std::string text(std::string_view sql) {
    auto guard = lock_connection(db_);
    auto stmt = Statement::prepare(guard.connection(), sql);
    EXPECT_TRUE(stmt);
    auto has_row = stmt->step();
    EXPECT_TRUE(has_row && *has_row);
    return stmt->column_text(0).value();
  }

  // A failed assertion here returns from this helper only; the test body goes on with the failure
  // recorded.
  void exec(std::string_view sql) {
    auto guard = lock_connection(db_);
    auto r = execute_batch(guard.connection(), sql);
    ASSERT_TRUE(r) << r.error().to_string();
  }

  // Imports as a bundled translation with credits, the label being "Test " plus the abbreviation.
  // Tests that need other metadata call import_bible_translation directly.
  DbResult<void> import(std::string_view abbr, std::string_view json) {
    return import_bible_translation(db_, abbr, "Test " + std::string(abbr), "en",
                                    std::string("credits"), "Test Licence", true, json);
  }

  fs::path dir_;
  Database db_;
};

// A translation of `books` books of one chapter holding one verse each, except
// the first, whose text is `first_verse`.
std::string small_translation(int books, std::string_view first_verse = "In the beginning") {
  // The verse text is inserted without escaping, so it must not contain quotes or backslashes. For
  // two books the abbreviations are b1 and b2 and the second verse reads "verse of book 2"; these
  // abbreviations differ from the slugs in the book table, which lets tests see which of the two
  // gets stored.
  std::string json = "[";
  for (int i = 0; i < books; ++i) {
    if (i > 0) json += ",";
    json += "{\"abbrev\":\"b" + std::to_string(i + 1) + "\",\"name\":\"Book\",\"chapters\":[[\"";
    json += i == 0 ? std::string(first_verse) : "verse of book " + std::to_string(i + 1);
    json += "\"]]}";
  }
  return json + "]";
}

TEST_F(BibleRepoTest, FirstSeedStoresEveryKjvVerseAndTheBookTable) {
  auto seeded = seed_bundled_bibles(db_);
  ASSERT_TRUE(seeded) << seeded.error().to_string();

  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses WHERE translation = 'KJV'"), 31102);
  // The index must hold one row per verse, so both counts have to agree.
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_fts WHERE translation = 'KJV'"), 31102);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT book) FROM bible_verses"), 66);
  // The subquery is needed because COUNT(DISTINCT ...) takes a single column in SQLite, and a
  // chapter number identifies a chapter only together with its book.
  EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT DISTINCT book, chapter FROM bible_verses)"), 1189);
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_books"), 66);
  // The alias lists are compared as whole JSON text, so the order of the names counts too. The
  // slug itself is among them.
  EXPECT_EQ(text("SELECT names_json FROM bible_books WHERE slug = 'gn'"), R"(["gen","ge","gn"])");
  EXPECT_EQ(text("SELECT names_json FROM bible_books WHERE slug = 'so'"),
            R"(["sos","song","so","songofsongs","songofsolomon","canticles"])");
  EXPECT_EQ(text("SELECT category FROM bible_books WHERE slug = 'mi'"), "minor_prophets");

  auto books = list_bible_books(db_);
  ASSERT_TRUE(books);
  ASSERT_EQ(books->size(), 66u);
  // The fields are slug, position, category, name and number of chapters, here 50 for Genesis and
  // 22 for Revelation.
  EXPECT_EQ(books->front(), (BibleBookRow{"gn", 1, "law", "Genesis", 50}));
  EXPECT_EQ(books->back(), (BibleBookRow{"re", 66, "revelation", "Revelation", 22}));

  auto translations = list_bible_translations(db_);
  ASSERT_TRUE(translations);
  ASSERT_EQ(translations->size(), 1u);
  const BibleTranslationRow& kjv = translations->front();
  EXPECT_EQ(kjv.abbr, "KJV");
  EXPECT_EQ(kjv.label, "King James Version");
  EXPECT_EQ(kjv.language, "en");
  EXPECT_TRUE(kjv.credits.has_value());
  EXPECT_EQ(kjv.licence, "Public Domain");
  EXPECT_TRUE(kjv.bundled);
  EXPECT_TRUE(kjv.enabled);
}

TEST_F(BibleRepoTest, SecondSeedLeavesASeededTranslationAlone) {
  ASSERT_TRUE(seed_bundled_bibles(db_));
  // Leaves two marks that a new import would wipe out: a changed label and one missing verse.
  // Since verses remain, the second seed must skip the translation, leaving 31102 - 1 = 31101.
  exec(
      "UPDATE bible_translations SET label = 'Renamed' WHERE abbr = 'KJV';"
      "DELETE FROM bible_verses WHERE translation = 'KJV' AND book = 'gn' AND chapter = 1 AND "
      "verse = 1;");
  auto again = seed_bundled_bibles(db_);
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(text("SELECT label FROM bible_translations WHERE abbr = 'KJV'"), "Renamed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses WHERE translation = 'KJV'"), 31101);
}

TEST_F(BibleRepoTest, TranslationWithoutVersesIsSeededAgain) {
  ASSERT_TRUE(seed_bundled_bibles(db_));
  // Having no verses is what makes the seed import again, even though the translation row still
  // exists. The new import restores the label but must not touch the enabled flag.
  exec(
      "UPDATE bible_translations SET label = 'Renamed', enabled = 0 WHERE abbr = 'KJV';"
      "DELETE FROM bible_verses WHERE translation = 'KJV';");
  ASSERT_TRUE(seed_bundled_bibles(db_));
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses WHERE translation = 'KJV'"), 31102);
  // The index must end at one row per verse as well; entries left over from the first seed would
  // show up here as a higher count.
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_fts WHERE translation = 'KJV'"), 31102);
  EXPECT_EQ(text("SELECT label FROM bible_translations WHERE abbr = 'KJV'"), "King James Version");
  // A disabled translation stays disabled through a re-import.
  EXPECT_EQ(count("SELECT enabled FROM bible_translations WHERE abbr = 'KJV'"), 0);
  // The listing leaves out disabled translations, and this is the only one in the database.
  EXPECT_TRUE(list_bible_translations(db_)->empty());
}

TEST_F(BibleRepoTest, JohnThreeHasThirtySixVersesWithVerseSixteen) {
  ASSERT_TRUE(seed_bundled_bibles(db_));
  auto verses = get_bible_chapter(db_, "KJV", "jo", 3);
  ASSERT_TRUE(verses) << verses.error().to_string();
  ASSERT_EQ(verses->size(), 36u);
  // Verses come back in order from 1 without gaps, so verse 16 sits at index 15. The loop below
  // checks that numbering for the whole chapter.
  const BibleVerseRow& v16 = (*verses)[15];
  EXPECT_EQ(v16.translation, "KJV");
  EXPECT_EQ(v16.book, "jo");
  EXPECT_EQ(v16.book_name, "John");
  EXPECT_EQ(v16.chapter, 3);
  EXPECT_EQ(v16.verse, 16);
  EXPECT_EQ(v16.text.rfind("For God so loved the world", 0), 0u);
  for (std::size_t i = 0; i < verses->size(); ++i)
    EXPECT_EQ((*verses)[i].verse, static_cast<std::int64_t>(i + 1));
}

TEST_F(BibleRepoTest, ChapterReadsTakeBookSlugsNotAliases) {
  ASSERT_TRUE(seed_bundled_bibles(db_));
  // John is stored under its slug "jo"; "jn" is an alias, resolved by the
  // reference parser before a chapter is read.
  EXPECT_TRUE(get_bible_chapter(db_, "KJV", "jn", 3)->empty());
  // John has 21 chapters. A missing chapter or an unknown translation gives a successful, empty
  // result instead of an error.
  EXPECT_TRUE(get_bible_chapter(db_, "KJV", "jo", 22)->empty());
  EXPECT_TRUE(get_bible_chapter(db_, "XYZ", "jo", 3)->empty());
  EXPECT_EQ(get_bible_chapter(db_, "KJV", "ps", 119)->size(), 176u);
}

TEST_F(BibleRepoTest, SearchFindsJohnThreeSixteenForLoveWorld) {
  ASSERT_TRUE(seed_bundled_bibles(db_));
  // Terms match as prefixes and need not be adjacent: "love" finds "loved" and "world" finds
  // itself in "For God so loved the world". With a limit of 10 the verse must also be among the
  // first ten hits.
  auto hits = search_bible(db_, "KJV", "love world", 10);
  ASSERT_TRUE(hits) << hits.error().to_string();
  ASSERT_FALSE(hits->empty());
  bool found = false;
  for (const auto& hit : *hits) {
    EXPECT_EQ(hit.translation, "KJV");
    if (hit.book == "jo" && hit.chapter == 3 && hit.verse == 16) {
      found = true;
      EXPECT_EQ(hit.book_name, "John");
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(BibleRepoTest, SearchMatchesWordPrefixesAndIgnoresOtherTranslations) {
  ASSERT_TRUE(seed_bundled_bibles(db_));
  auto hits = search_bible(db_, "KJV", "begott", 200);  // prefix of begotten
  ASSERT_TRUE(hits);
  EXPECT_FALSE(hits->empty());
  for (const auto& hit : *hits) EXPECT_NE(hit.text.find("begott"), std::string::npos) << hit.text;
  // Nothing is stored under this abbreviation, so a hit here would mean that the search leaked in
  // verses of the KJV.
  EXPECT_TRUE(search_bible(db_, "NIV", "love", 10)->empty());
}

TEST_F(BibleRepoTest, SearchLimitIsClampedToOneAndTwoHundred) {
  ASSERT_TRUE(seed_bundled_bibles(db_));
  struct Case {
    std::int64_t limit;
    std::size_t hits;
  };
  // Far more than 200 verses contain "the", so the number of hits equals the clamped limit: 0 and
  // -5 become 1, while 1000 and the largest 64-bit value become 200.
  for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{7, 7}, Case{200, 200},
                        Case{1000, 200}, Case{std::numeric_limits<std::int64_t>::max(), 200}}) {
    auto hits = search_bible(db_, "KJV", "the", c.limit);
    ASSERT_TRUE(hits) << c.limit;
    EXPECT_EQ(hits->size(), c.hits) << "limit " << c.limit;
  }
}

TEST_F(BibleRepoTest, SearchOperatorWordsAreSearchedAsWords) {
  ASSERT_TRUE(seed_bundled_bibles(db_));
  // Each of these is either an FTS5 operator or uses its punctuation. They must all run without an
  // error; the last one has no letters or digits and so leaves no term to search for.
  for (std::string_view query :
       {"love AND", "AND", "OR", "NOT", "NEAR", "NEAR(love world)", "love OR hate", "not NOT",
        "\"unbalanced", "love*", "^love", "text:love", "+ - ( )"}) {
    auto hits = search_bible(db_, "KJV", query, 5);
    EXPECT_TRUE(hits) << query << ": " << hits.error().to_string();
  }
  // "not" is a word of the text: searching for it finds verses holding it.
  auto hits = search_bible(db_, "KJV", "NOT", 5);
  ASSERT_TRUE(hits);
  EXPECT_EQ(hits->size(), 5u);
  // "love OR hate" looks for verses holding all three words, not either one.
  auto all = search_bible(db_, "KJV", "love OR hate", 200);
  ASSERT_TRUE(all);
  ASSERT_FALSE(all->empty());
  for (const auto& hit : *all) {
    std::string lower = hit.text;
    // The cast to unsigned char matters because std::tolower is undefined for negative values,
    // which bytes of non-ASCII text can have.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(lower.find("love"), std::string::npos) << hit.text;
    EXPECT_NE(lower.find("hate"), std::string::npos) << hit.text;
    // The leading space requires a word that starts with "or"; terms are prefixes, so a longer
    // word such as "order" satisfies it too.
    EXPECT_NE(lower.find(" or"), std::string::npos) << hit.text;
  }
}

TEST_F(BibleRepoTest, UnquotedOperatorWordWouldBreakTheMatchExpression) {
  // The fault the quoting avoids: a bare prefix term AND* is FTS5 syntax.
  ASSERT_TRUE(seed_bundled_bibles(db_));
  auto guard = lock_connection(db_);
  auto stmt = prepare(guard.connection(), "SELECT COUNT(*) FROM bible_fts WHERE bible_fts MATCH ?1",
                      "love* AND*");
  ASSERT_TRUE(stmt);
  // Preparing succeeds because the match expression is a bound value; FTS5 parses it when the
  // statement is stepped, so that is where the error appears.
  auto step = stmt->step();
  ASSERT_FALSE(step);
  EXPECT_NE(step.error().message.find("syntax error"), std::string::npos) << step.error().message;
}

TEST_F(BibleRepoTest, QueriesWithoutLettersOrDigitsNeverTakeTheLock) {
  // Another holder keeps the connection locked; these searches must still end.
  std::optional<ConnectionGuard> guard(lock_connection(db_));
  // Both flags are written by the searcher thread while the main thread may read them, hence the
  // atomics.
  std::atomic<bool> done{false};
  std::atomic<bool> all_empty{true};
  std::thread searcher([&] {
    for (std::string_view query :
         {"", "   ", "\t\n", "?!.,;:", "'\"()*", " - ... - ", "\u3000\u00a0"}) {
      auto hits = search_bible(db_, "KJV", query, 10);
      if (!hits || !hits->empty()) all_empty = false;
    }
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Waits at most five seconds, so a search that does block makes the test fail instead of hang.
  while (!done && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The result is captured before the guard is released, because a blocked searcher would finish
  // after that and look fine. Releasing before join is needed too, or a blocked thread could never
  // end. The checks come after join so that the thread is joined on each path.
  const bool finished_while_locked = done;
  guard.reset();
  searcher.join();
  EXPECT_TRUE(finished_while_locked);
  EXPECT_TRUE(all_empty);
}

TEST(BibleSearchTerms, EachWordBecomesAQuotedPrefixTerm) {
  struct Case {
    std::string_view query;
    std::string_view terms;
  };
  // Words are split at whitespace first, then stripped of anything that is not a letter or number.
  // So 3:16 becomes the one term 316 and "NEAR(a b)" becomes NEARa and b, and a lone dash
  // disappears. Quoting makes operator words ordinary text, and letter case is kept.
  const Case cases[] = {
      {"love the world", R"("love"* "the"* "world"*)"},
      {"  love \t\n world  ", R"("love"* "world"*)"},
      {"3:16", R"("316"*)"},
      {"God's love", R"("Gods"* "love"*)"},
      {"AND OR NOT NEAR", R"("AND"* "OR"* "NOT"* "NEAR"*)"},
      {"NEAR(a b)", R"("NEARa"* "b"*)"},
      {"\"quoted\" words", R"("quoted"* "words"*)"},
      {"- love -", R"("love"*)"},
      {"café Ἰησοῦς", "\"café\"* \"Ἰησοῦς\"*"},
      {"a\u3000b", R"("a"* "b"*)"},  // ideographic space separates words
      {"½ Ⅻ", "\"½\"* \"Ⅻ\"*"},      // other and letter numbers are kept
      {"", ""},
      {"   ", ""},
      {"?!.,", ""},
      {"\xff\xfe", ""},  // ill-formed UTF-8 keeps nothing
  };
  for (const Case& c : cases) EXPECT_EQ(bible_search_terms(c.query), c.terms) << c.query;
}

TEST_F(BibleRepoTest, LeadingByteOrderMarksAreIgnored) {
  // Two marks in a row, so stripping a single one would not be enough for the JSON to parse.
  auto r = import("BOM", "\xEF\xBB\xBF\xEF\xBB\xBF" + small_translation(2));
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses WHERE translation = 'BOM'"), 2);
}

TEST_F(BibleRepoTest, EmptyArrayWritesTheTranslationAndBooksButNoVerse) {
  // Whitespace inside and around the array is accepted. Even without verses the import succeeds
  // and fills the table of 66 books.
  ASSERT_TRUE(import("EMP", "  [ ]\n"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_translations WHERE abbr = 'EMP'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_books"), 66);
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses"), 0);
}

TEST_F(BibleRepoTest, FewerBooksStoreOnlyTheirVersesUnderTableSlugs) {
  ASSERT_TRUE(import("FEW", small_translation(3)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_books"), 66);
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses WHERE translation = 'FEW'"), 3);
  // The third book is stored as Leviticus because of its position; its own abbreviation b3 is not
  // used.
  auto lev = get_bible_chapter(db_, "FEW", "lv", 1);
  ASSERT_TRUE(lev);
  ASSERT_EQ(lev->size(), 1u);
  EXPECT_EQ((*lev)[0].book_name, "Leviticus");
  EXPECT_EQ((*lev)[0].text, "verse of book 3");
}

TEST_F(BibleRepoTest, BookPastTheSixtySixthKeepsItsOwnAbbrev) {
  std::string json = small_translation(66);
  // Removes the closing bracket so that a 67th book can be appended; the added text closes the
  // array again.
  json.pop_back();
  json += R"(,{"abbrev":"xtra","name":"Extra","chapters":[[],["extraordinary words"]]}])";
  ASSERT_TRUE(import("EXT", json));
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_books"), 66);
  auto chapter2 = get_bible_chapter(db_, "EXT", "xtra", 2);
  ASSERT_TRUE(chapter2);
  ASSERT_EQ(chapter2->size(), 1u);
  // The slug stands in for the name, as the book table has no row for this book.
  EXPECT_EQ((*chapter2)[0].book_name, "xtra");
  EXPECT_EQ((*chapter2)[0].chapter, 2);  // the empty first chapter still takes its number
  auto hits = search_bible(db_, "EXT", "extraord", 10);
  ASSERT_TRUE(hits);
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ((*hits)[0].book, "xtra");
  EXPECT_EQ((*hits)[0].book_name, "xtra");
}

TEST_F(BibleRepoTest, ClashingSlugRollsTheWholeImportBack) {
  ASSERT_TRUE(import("CLS", small_translation(1, "first text")));
  std::string json = small_translation(66, "second text");
  json.pop_back();
  // Book 1 is stored under the slug gn by position, and book 67 brings gn as its own abbreviation,
  // so both claim chapter 1, verse 1. The clash comes at the very end, after the old verse was due
  // to be replaced, which makes it a test of the rollback.
  json += R"(,{"abbrev":"gn","name":"Again","chapters":[["clash"]]}])";
  auto r = import("CLS", json);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, DbError::Kind::Sqlite);
  EXPECT_EQ(r.error().to_string().rfind("sqlite: ", 0), 0u) << r.error().to_string();
  // The earlier import is untouched.
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses WHERE translation = 'CLS'"), 1);
  EXPECT_EQ(text("SELECT text FROM bible_verses WHERE translation = 'CLS'"), "first text");
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_fts WHERE translation = 'CLS'"), 1);
}

TEST_F(BibleRepoTest, ClashOnAFreshTranslationLeavesNoRow) {
  std::string json = small_translation(66);
  json.pop_back();
  // Here the clash is with the 66th book, whose slug is re. As nothing was imported before, even
  // the book table must be empty again afterwards.
  json += R"(,{"abbrev":"re","name":"Again","chapters":[["clash"]]}])";
  ASSERT_FALSE(import("NEW", json));
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_translations"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_books"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_fts"), 0);
}

TEST_F(BibleRepoTest, ExtraKeysAndTheArrayFormImport) {
  // The first book is an object with its keys in another order and an unknown nested key, which is
  // skipped. The second is an array read by position as abbreviation, name and chapters. Two
  // verses plus one, with an empty second chapter, make 3.
  ASSERT_TRUE(import("XK",
                     R"([{"chapters":[["a","b"]],"note":{"x":[1,[2,{}]]},"name":"N","abbrev":"q"},)"
                     R"(["ex","Exodus",[["c"],[]]]])"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses WHERE translation = 'XK'"), 3);
  EXPECT_EQ(get_bible_chapter(db_, "XK", "ex", 1)->at(0).text, "c");
}

TEST_F(BibleRepoTest, EmptyVersesAreStoredAndNeverFound) {
  // Empty strings still take a verse number, so "word" is verse 2 of 3. An empty book name is
  // accepted as well.
  ASSERT_TRUE(import("EV", R"([{"abbrev":"1","name":"","chapters":[["","word",""]]}])"));
  auto verses = get_bible_chapter(db_, "EV", "gn", 1);
  ASSERT_TRUE(verses);
  ASSERT_EQ(verses->size(), 3u);
  EXPECT_EQ((*verses)[0].text, "");
  auto hits = search_bible(db_, "EV", "word", 10);
  ASSERT_TRUE(hits);
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ((*hits)[0].verse, 2);
}

TEST_F(BibleRepoTest, MalformedTranslationsAreRefusedWithoutWriting) {
  struct Case {
    std::string_view json;
    std::string_view message;
  };
  // Messages are compared in full, so wording and position are both fixed. Columns count from 1
  // and point to where reading stopped: in [["gn","G"]] the inner closing bracket is character 11,
  // and in the four-element array the extra 4 is character 15. A wrong type at the very start is
  // reported at column 0.
  const Case cases[] = {
      {R"([{"abbrev":"gn","chapters":[]}])",
       "invalid bible json: missing field `name` at line 1 column 30"},
      {R"([{"abbrev":"gn","name":null,"chapters":[]}])",
       "invalid bible json: invalid type: null, expected a string at line 1 column 27"},
      {R"([{"abbrev":"gn","name":"G","chapters":"x"}])",
       "invalid bible json: invalid type: string \"x\", expected a sequence at line 1 column 41"},
      {R"([{"abbrev":"gn","name":"G","chapters":[["a",5]]}])",
       "invalid bible json: invalid type: integer `5`, expected a string at line 1 column 45"},
      {R"([{"abbrev":"gn","name":"G","chapters":[{}]}])",
       "invalid bible json: invalid type: map, expected a sequence at line 1 column 39"},
      {R"([{"abbrev":"gn","abbrev":"gn","name":"G","chapters":[]}])",
       "invalid bible json: duplicate field `abbrev` at line 1 column 24"},
      {R"([1])",
       "invalid bible json: invalid type: integer `1`, expected struct RawBibleBook at line 1 "
       "column 2"},
      {R"(["gn","G"])",
       "invalid bible json: invalid type: string \"gn\", expected struct RawBibleBook at line 1 "
       "column 5"},
      {R"([["gn","G"]])",
       "invalid bible json: invalid length 2, expected struct RawBibleBook with 3 elements at line "
       "1 column 11"},
      {R"([["gn","G",[],4]])", "invalid bible json: trailing characters at line 1 column 15"},
      {R"({"abbrev":"gn"})",
       "invalid bible json: invalid type: map, expected a sequence at line 1 column 0"},
      {R"([] x)", "invalid bible json: trailing characters at line 1 column 4"},
      {R"([)", "invalid bible json: EOF while parsing a list at line 1 column 1"},
      {"", "invalid bible json: EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    auto r = import("BAD", c.json);
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().kind, DbError::Kind::Validation) << c.json;
    EXPECT_EQ(r.error().message, c.message) << c.json;
  }
  // Even an import of an empty array would write a translation and the book table, so zero rows
  // show that a refused file wrote nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_translations"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_books"), 0);
}

TEST_F(BibleRepoTest, TranslationsAreListedNivKjvThenBundledByAbbreviation) {
  // Imported in mixed order, so the listing cannot pass by returning insertion order. Empty arrays
  // are enough because the listing does not need verses.
  for (std::string_view abbr : {"CEB", "ILO", "KJV", "ADB", "NIV"}) ASSERT_TRUE(import(abbr, "[]"));
  // Not bundled, so it is listed last although its abbreviation sorts first.
  ASSERT_TRUE(import_bible_translation(db_, "AAA", "Mine", "en", std::nullopt, "x", false, "[]"));
  auto rows = list_bible_translations(db_);
  ASSERT_TRUE(rows);
  std::vector<std::string> order;
  for (const auto& row : *rows) order.push_back(row.abbr);
  EXPECT_EQ(order, (std::vector<std::string>{"NIV", "KJV", "ADB", "CEB", "ILO", "AAA"}));
  EXPECT_FALSE(rows->back().credits.has_value());
  EXPECT_FALSE(rows->back().bundled);
}

TEST_F(BibleRepoTest, ReimportReplacesVersesAndKeepsEnabled) {
  ASSERT_TRUE(import("RE", small_translation(2, "old words")));
  exec("UPDATE bible_translations SET enabled = 0 WHERE abbr = 'RE'");
  // The second import has one book instead of two, so a leftover verse of book 2 would raise the
  // counts to 2.
  ASSERT_TRUE(import("RE", small_translation(1, "new words")));
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_verses WHERE translation = 'RE'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM bible_fts WHERE translation = 'RE'"), 1);
  EXPECT_TRUE(search_bible(db_, "RE", "old", 10)->empty());
  // The translation is disabled at this point and still searchable: the flag affects the listing,
  // not the search.
  EXPECT_EQ(search_bible(db_, "RE", "new", 10)->size(), 1u);
  EXPECT_EQ(count("SELECT enabled FROM bible_translations WHERE abbr = 'RE'"), 0);
}

}  // namespace
}  // namespace velto::db
