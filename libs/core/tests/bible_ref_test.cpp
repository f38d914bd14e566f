/*
 * Checks the table of Bible books, the search that turns typed text into a book, and the parser
 * that turns text such as "jn 3:16-18" into a book, a chapter and optional verses. The table
 * supplies the slugs, names and aliases that the search matches, and the parser's results carry
 * the slug and full name of the book found. Text that names no book gives an empty result, while
 * chapter and verse numbers that do not fit are adjusted or skipped instead of failing the parse.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <set>
#include <string>

#include "velto/core/bible_books.hpp"
#include "velto/core/bible_ref.hpp"

namespace velto::core {
namespace {

TEST(BibleBooks, TableHoldsSixtySixBooksInCanonicalOrder) {
  const auto books = bible_books();
  ASSERT_EQ(books.size(), 66u);
  std::set<std::string_view> slugs;
  for (std::size_t i = 0; i < books.size(); ++i) {
    // Order numbers start at 1, so the book with number ord sits at index ord - 1.
    EXPECT_EQ(books[i].ord, i + 1) << books[i].name;
    EXPECT_GE(books[i].chapters, 1) << books[i].name;
    EXPECT_FALSE(books[i].aliases.empty()) << books[i].name;
    slugs.insert(books[i].slug);
    // Normalised book keys hold only lower-case letters and digits, so slugs and aliases must be
    // written in that form to compare equal with them.
    for (const char c : books[i].slug)
      EXPECT_TRUE(std::isdigit(c) || std::islower(c)) << books[i].slug;
    for (const auto alias : books[i].aliases) {
      for (const char c : alias) EXPECT_TRUE(std::isdigit(c) || std::islower(c)) << alias;
    }
  }
  // The set drops repeats, so a size of 66 proves that no two books share a slug.
  EXPECT_EQ(slugs.size(), 66u);
}

TEST(BibleBooks, RowsCarryTheirNamesAliasesChaptersAndCategories) {
  const auto books = bible_books();
  struct Row {
    std::size_t ord;
    std::string_view slug;
    std::string_view name;
    std::size_t alias_count;
    std::string_view first_alias;
    std::uint8_t chapters;
    std::string_view category;
  };
  const Row rows[] = {
      {1, "gn", "Genesis", 3, "gen", 50, "law"},
      {7, "jud", "Judges", 5, "judg", 21, "history"},
      {19, "ps", "Psalms", 5, "ps", 150, "poetry"},
      {22, "so", "Song of Solomon", 6, "sos", 8, "poetry"},
      {23, "is", "Isaiah", 2, "isa", 66, "major_prophets"},
      {31, "ob", "Obadiah", 3, "obad", 1, "minor_prophets"},
      {43, "jo", "John", 5, "joh", 21, "gospels"},
      {44, "act", "Acts", 3, "act", 28, "acts"},
      {57, "phm", "Philemon", 3, "phm", 1, "epistles"},
      {65, "jd", "Jude", 3, "jude", 1, "epistles"},
      {66, "re", "Revelation", 3, "rev", 22, "revelation"},
  };
  for (const auto& r : rows) {
    const BibleBook& b = books[r.ord - 1];
    EXPECT_EQ(b.slug, r.slug);
    EXPECT_EQ(b.name, r.name);
    EXPECT_EQ(b.aliases.size(), r.alias_count) << r.name;
    EXPECT_EQ(b.aliases.front(), r.first_alias) << r.name;
    EXPECT_EQ(b.chapters, r.chapters) << r.name;
    EXPECT_EQ(to_string(b.category), r.category) << r.name;
  }
  // Chapters over the whole table: 929 in the Old Testament, 260 in the New.
  unsigned old_testament = 0, new_testament = 0;
  // The conditional yields the counter itself, not a copy, so the chapters are added to the
  // matching total. Books 1 to 39 go to the first counter and 40 to 66 to the second.
  for (const auto& b : books) (b.ord <= 39 ? old_testament : new_testament) += b.chapters;
  EXPECT_EQ(old_testament, 929u);
  EXPECT_EQ(new_testament, 260u);
}

TEST(BibleBooks, NormalizeBookKeyKeepsOnlyAsciiLettersAndDigitsLowerCased) {
  EXPECT_EQ(normalize_book_key("1 Cor."), "1cor");
  EXPECT_EQ(normalize_book_key("Song of Solomon"), "songofsolomon");
  EXPECT_EQ(normalize_book_key("ÉXODUS"), "xodus");  // non-ASCII letters are dropped
  // Punctuation and spaces alone leave an empty key, and such text finds no book.
  EXPECT_EQ(normalize_book_key(" .:- "), "");
}

TEST(BibleBooks, FindBibleBookPrefersExactMatchesInTableOrderThenPrefixes) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> slug;
  };
  // Prefix matching goes one way: the typed text must begin a book's key. "philem" therefore finds
  // Philemon, but "revelations", which is longer than the name, finds nothing.
  const Case cases[] = {
      {"jud", "jud"},  // Judges' slug wins over Jude's alias
      {"Jude", "jd"},
      {"JOHN", "jo"},
      {"1 john", "1jo"},
      {"1Jn", "1jo"},
      {"iisam", "2sm"},
      {"Song of Songs", "so"},
      {"canticles", "so"},
      {"philem", "phm"},  // prefix of Philemon's name
      {"ma", "ml"},       // first name in table order starting with "ma": Malachi
      {"j", "js"},        // Joshua
      {"revelations", std::nullopt},
      {"xyz", std::nullopt},
      {"", std::nullopt},
      {"...", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto book = find_bible_book(c.text);
    // Checked first because the expected slug may be read only when there is one.
    if (!c.slug) {
      EXPECT_FALSE(book.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(book.has_value()) << c.text;
    EXPECT_EQ(book->slug, *c.slug) << c.text;
  }
}

TEST(BibleBooks, EverySlugAndAliasFindsABook) {
  for (const auto& b : bible_books()) {
    ASSERT_TRUE(find_bible_book(b.slug)) << b.slug;
    ASSERT_TRUE(find_bible_book(b.name)) << b.name;
    EXPECT_EQ(find_bible_book(b.name)->slug, b.slug);
    // An alias only has to find some book, not its own: "jud" belongs to Jude as an alias but
    // finds Judges, whose slug it is. Slugs get the same loose check above, while a full name must
    // lead back to its own row.
    for (const auto alias : b.aliases) ASSERT_TRUE(find_bible_book(alias)) << alias;
  }
}

struct RefCase {
  std::string_view text;
  std::optional<BibleReference> expected;
};

// Leaving out both verses means a whole chapter: ref("ps", "Psalms", 23) is what "Ps 23" should
// give.
BibleReference ref(std::string slug, std::string name, std::uint32_t chapter,
                   std::optional<std::uint32_t> start = std::nullopt,
                   std::optional<std::uint32_t> end = std::nullopt) {
  return {std::move(slug), std::move(name), chapter, start, end};
}

TEST(BibleRef, ParsesReferencesIntoBookChapterAndVerseRange) {
  // Numbers are taken in order as chapter, first verse and last verse, whatever separates them. In
  // "John 3:4294967296-7" the second number does not fit in 32 bits and is skipped, so 7 becomes
  // the first verse. In "Philem 4" the 4 is read as a chapter and brought down to 1, not taken as
  // a verse. "John 3:0-5" keeps its end of 5 although it has no start.
  const RefCase cases[] = {
      // Plain references, case and aliases.
      {"John 3:16", ref("jo", "John", 3, 16)},
      {"john 3:16", ref("jo", "John", 3, 16)},
      {"JOHN 3:16", ref("jo", "John", 3, 16)},
      {"jn 3:16-18", ref("jo", "John", 3, 16, 18)},
      {"Jhn 3.16", ref("jo", "John", 3, 16)},
      {"1 Cor. 13:4-7", ref("1co", "1 Corinthians", 13, 4, 7)},
      {"icor 13", ref("1co", "1 Corinthians", 13)},
      {"1Jn3:16", ref("1jo", "1 John", 3, 16)},
      {"1 John 3:16", ref("1jo", "1 John", 3, 16)},
      {"3 jn 1:4", ref("3jo", "3 John", 1, 4)},
      {"Ps23", ref("ps", "Psalms", 23)},
      {"Ps 23", ref("ps", "Psalms", 23)},
      {"psalm 119:105", ref("ps", "Psalms", 119, 105)},
      {"Song of Solomon 2:1", ref("so", "Song of Solomon", 2, 1)},
      {"Jud 1", ref("jud", "Judges", 1)},
      {"Jude 1", ref("jd", "Jude", 1)},
      {"Genesis", ref("gn", "Genesis", 1)},
      {"gen 1 1", ref("gn", "Genesis", 1, 1)},
      {"Rev 22 v 21", ref("re", "Revelation", 22, 21)},
      // Surrounding Unicode white space (no-break space, ideographic space) is trimmed.
      {"\u00a0\u3000John 3:16\u2003\n", ref("jo", "John", 3, 16)},
      // Ranges given backwards end at their start; verse 0 counts as none.
      {"jn 3:18-16", ref("jo", "John", 3, 18, 18)},
      {"John 3:0-5", ref("jo", "John", 3, std::nullopt, 5)},
      {"John 3:5-0", ref("jo", "John", 3, 5)},
      {"John 3:0", ref("jo", "John", 3)},
      {"John 3:16-18-20", ref("jo", "John", 3, 16, 18)},  // further numbers are ignored
      // Chapters out of range are brought into the book; verses are not checked.
      {"Ps 151", ref("ps", "Psalms", 150)},
      {"Ps 0", ref("ps", "Psalms", 1)},
      {"Rev 99:3", ref("re", "Revelation", 22, 3)},
      {"John 3:99", ref("jo", "John", 3, 99)},
      {"John 3:99999999999", ref("jo", "John", 3)},  // too large for 32 bits: skipped
      {"John 4294967295:1", ref("jo", "John", 21, 1)},
      {"John 3:4294967296-7", ref("jo", "John", 3, 7)},
      {"John 3:0000000000016", ref("jo", "John", 3, 16)},
      // Single-chapter books keep chapter 1.
      {"Philem 4", ref("phm", "Philemon", 1)},
      {"Obadiah 1:4", ref("ob", "Obadiah", 1, 4)},
      {"Jude 3", ref("jd", "Jude", 1)},
      {"2 John", ref("2jo", "2 John", 1)},
      // Not references.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\u00a0\t", std::nullopt},
      {"Xyz 1:1", std::nullopt},
      {"3:16", std::nullopt},
      {"22", std::nullopt},
      {"hello world", std::nullopt},
      {"P1", std::nullopt},  // no split before position 2, and "p1" names no book
  };
  for (const auto& c : cases) {
    // The quotes make leading and trailing white space visible when a case fails.
    EXPECT_EQ(parse_bible_reference(c.text), c.expected) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace velto::core
