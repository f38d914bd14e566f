/*
 * Holds a fixed table of Bible books and finds a book from text a person might type. The text is
 * first reduced to a key of lower-case ASCII letters and digits. One pass over the table looks for
 * a name, slug or alias equal to that key; only when the whole pass fails does a second one accept
 * the key as the beginning of a name. Both stop at the first hit, so table order settles ties. The
 * table is constant, and the normalized names are built once and then only read.
 */
#include "velto/core/bible_books.hpp"

#include <array>

namespace velto::core {
namespace {

// Accepted abbreviations of each book, in their stored order.
constexpr std::string_view kAliases1[] = {"gen", "ge", "gn"};
// Aliases are compared with a normalized key but are not normalized themselves, so each must be
// written in lower-case ASCII letters and digits, without spaces or dots. An entry such as "1 sam"
// could never equal a key.
constexpr std::string_view kAliases2[] = {"exo", "exod", "ex"};
constexpr std::string_view kAliases3[] = {"lev", "le", "lv"};
constexpr std::string_view kAliases4[] = {"num", "nu", "nm", "nb"};
constexpr std::string_view kAliases5[] = {"deut", "deu", "dt"};
constexpr std::string_view kAliases6[] = {"josh", "jos", "jsh", "js"};
// "jud" is also listed for Jude. This book comes earlier in the table, so "jud" gives Judges,
// while "jude" gives Jude.
constexpr std::string_view kAliases7[] = {"judg", "jdg", "jg", "jdgs", "jud"};
constexpr std::string_view kAliases8[] = {"rth", "ru", "rt"};
// Spaces are gone from the key, so "1 Sam" arrives as "1sam" and "I Sam" as "isam". Roman numerals
// are not converted anywhere; such a form matches only where it is listed.
constexpr std::string_view kAliases9[] = {"1sam", "1sa", "1sm", "isam", "1samuel"};
constexpr std::string_view kAliases10[] = {"2sam", "2sa", "2sm", "iisam", "2samuel"};
constexpr std::string_view kAliases11[] = {"1ki", "1kgs", "1kg", "ikgs", "1kings"};
constexpr std::string_view kAliases12[] = {"2ki", "2kgs", "2kg", "iikgs", "2kings"};
constexpr std::string_view kAliases13[] = {"1chr", "1ch", "1chron", "1chronicles"};
constexpr std::string_view kAliases14[] = {"2chr", "2ch", "2chron", "2chronicles"};
constexpr std::string_view kAliases15[] = {"ezr", "ezra"};
constexpr std::string_view kAliases16[] = {"neh", "ne"};
constexpr std::string_view kAliases17[] = {"est", "esth", "et"};
constexpr std::string_view kAliases18[] = {"job", "jb"};
constexpr std::string_view kAliases19[] = {"ps", "psa", "psm", "psalm", "psalms"};
constexpr std::string_view kAliases20[] = {"pro", "prov", "prv", "pr"};
constexpr std::string_view kAliases21[] = {"ecc", "eccl", "eccles", "ec", "qoh"};
// Titles that differ from the display name need an entry: "songofsongs" and "canticles" are not
// beginnings of "songofsolomon", so the prefix pass would not find them.
constexpr std::string_view kAliases22[] = {"sos",         "song",          "so",
                                           "songofsongs", "songofsolomon", "canticles"};
constexpr std::string_view kAliases23[] = {"isa", "is"};
constexpr std::string_view kAliases24[] = {"jer", "je", "jr"};
constexpr std::string_view kAliases25[] = {"lam", "la", "lm"};
constexpr std::string_view kAliases26[] = {"eze", "ezek", "ezk", "ez"};
constexpr std::string_view kAliases27[] = {"dan", "da", "dn"};
constexpr std::string_view kAliases28[] = {"hos", "ho"};
constexpr std::string_view kAliases29[] = {"joel", "joe", "jl"};
constexpr std::string_view kAliases30[] = {"amos", "amo", "am"};
constexpr std::string_view kAliases31[] = {"obad", "oba", "ob"};
constexpr std::string_view kAliases32[] = {"jon", "jnh", "jonah"};
constexpr std::string_view kAliases33[] = {"mic", "mi"};
constexpr std::string_view kAliases34[] = {"nah", "na"};
constexpr std::string_view kAliases35[] = {"hab", "hk"};
constexpr std::string_view kAliases36[] = {"zep", "zeph", "zp"};
constexpr std::string_view kAliases37[] = {"hag", "hg"};
constexpr std::string_view kAliases38[] = {"zec", "zech", "zc"};
constexpr std::string_view kAliases39[] = {"mal", "ml"};
constexpr std::string_view kAliases40[] = {"mat", "matt", "mt"};
constexpr std::string_view kAliases41[] = {"mar", "mrk", "mk", "mr"};
constexpr std::string_view kAliases42[] = {"luk", "lk"};
// Listing "jo" matters: in the prefix pass it would reach Joshua first. Forms that skip letters,
// such as "jhn", are not prefixes of any name and also depend on this list.
constexpr std::string_view kAliases43[] = {"joh", "jhn", "jn", "jo", "john"};
constexpr std::string_view kAliases44[] = {"act", "ac", "acts"};
constexpr std::string_view kAliases45[] = {"rom", "ro", "rm"};
// "1 Co" gives "1co" and matches here, but "1 C" gives "1c", which goes to the prefix pass and
// finds 1 Chronicles first.
constexpr std::string_view kAliases46[] = {"1cor", "1co", "1corinthians", "icor"};
constexpr std::string_view kAliases47[] = {"2cor", "2co", "2corinthians", "iicor"};
constexpr std::string_view kAliases48[] = {"gal", "ga", "gl"};
constexpr std::string_view kAliases49[] = {"eph", "ephes"};
// "phil" begins both Philippians and Philemon; the entry here decides for Philippians. "phile" is
// listed with Philemon.
constexpr std::string_view kAliases50[] = {"phi", "phil", "php", "ph"};
constexpr std::string_view kAliases51[] = {"col", "cl"};
constexpr std::string_view kAliases52[] = {"1th", "1thes", "1thess", "1ts", "1thessalonians"};
constexpr std::string_view kAliases53[] = {"2th", "2thes", "2thess", "2ts", "2thessalonians"};
constexpr std::string_view kAliases54[] = {"1ti", "1tim", "1tm", "1timothy"};
constexpr std::string_view kAliases55[] = {"2ti", "2tim", "2tm", "2timothy"};
constexpr std::string_view kAliases56[] = {"tit", "ti", "tt"};
constexpr std::string_view kAliases57[] = {"phm", "phlm", "phile"};
constexpr std::string_view kAliases58[] = {"heb", "hb"};
constexpr std::string_view kAliases59[] = {"jas", "jam", "jm"};
constexpr std::string_view kAliases60[] = {"1pe", "1pet", "1pt", "1peter"};
constexpr std::string_view kAliases61[] = {"2pe", "2pet", "2pt", "2peter"};
constexpr std::string_view kAliases62[] = {"1jn", "1jo", "1jhn", "1john"};
constexpr std::string_view kAliases63[] = {"2jn", "2jo", "2jhn", "2john"};
constexpr std::string_view kAliases64[] = {"3jn", "3jo", "3jhn", "3john"};
constexpr std::string_view kAliases65[] = {"jude", "jud", "jd"};
constexpr std::string_view kAliases66[] = {"rev", "re", "revelation"};

// Row order affects lookups, because both passes of find_bible_book take the first hit. The fourth
// value is the row's index plus one: Genesis at index 0 has 1 and Revelation at index 65 has 66.
// Moving a row therefore means renumbering and can change which book a short key finds.
constexpr BibleBook kBooks[] = {
    {"gn", "Genesis", kAliases1, 1, 50, BibleCategory::law},
    {"ex", "Exodus", kAliases2, 2, 40, BibleCategory::law},
    {"lv", "Leviticus", kAliases3, 3, 27, BibleCategory::law},
    {"nm", "Numbers", kAliases4, 4, 36, BibleCategory::law},
    {"dt", "Deuteronomy", kAliases5, 5, 34, BibleCategory::law},
    {"js", "Joshua", kAliases6, 6, 24, BibleCategory::history},
    {"jud", "Judges", kAliases7, 7, 21, BibleCategory::history},
    {"rt", "Ruth", kAliases8, 8, 4, BibleCategory::history},
    {"1sm", "1 Samuel", kAliases9, 9, 31, BibleCategory::history},
    {"2sm", "2 Samuel", kAliases10, 10, 24, BibleCategory::history},
    {"1kgs", "1 Kings", kAliases11, 11, 22, BibleCategory::history},
    {"2kgs", "2 Kings", kAliases12, 12, 25, BibleCategory::history},
    {"1ch", "1 Chronicles", kAliases13, 13, 29, BibleCategory::history},
    {"2ch", "2 Chronicles", kAliases14, 14, 36, BibleCategory::history},
    {"ezr", "Ezra", kAliases15, 15, 10, BibleCategory::history},
    {"ne", "Nehemiah", kAliases16, 16, 13, BibleCategory::history},
    {"et", "Esther", kAliases17, 17, 10, BibleCategory::history},
    {"job", "Job", kAliases18, 18, 42, BibleCategory::poetry},
    {"ps", "Psalms", kAliases19, 19, 150, BibleCategory::poetry},
    {"prv", "Proverbs", kAliases20, 20, 31, BibleCategory::poetry},
    {"ec", "Ecclesiastes", kAliases21, 21, 12, BibleCategory::poetry},
    {"so", "Song of Solomon", kAliases22, 22, 8, BibleCategory::poetry},
    {"is", "Isaiah", kAliases23, 23, 66, BibleCategory::major_prophets},
    {"jr", "Jeremiah", kAliases24, 24, 52, BibleCategory::major_prophets},
    {"lm", "Lamentations", kAliases25, 25, 5, BibleCategory::major_prophets},
    {"ez", "Ezekiel", kAliases26, 26, 48, BibleCategory::major_prophets},
    {"dn", "Daniel", kAliases27, 27, 12, BibleCategory::major_prophets},
    {"ho", "Hosea", kAliases28, 28, 14, BibleCategory::minor_prophets},
    {"jl", "Joel", kAliases29, 29, 3, BibleCategory::minor_prophets},
    {"am", "Amos", kAliases30, 30, 9, BibleCategory::minor_prophets},
    {"ob", "Obadiah", kAliases31, 31, 1, BibleCategory::minor_prophets},
    {"jon", "Jonah", kAliases32, 32, 4, BibleCategory::minor_prophets},
    {"mi", "Micah", kAliases33, 33, 7, BibleCategory::minor_prophets},
    {"na", "Nahum", kAliases34, 34, 3, BibleCategory::minor_prophets},
    {"hk", "Habakkuk", kAliases35, 35, 3, BibleCategory::minor_prophets},
    {"zp", "Zephaniah", kAliases36, 36, 3, BibleCategory::minor_prophets},
    {"hg", "Haggai", kAliases37, 37, 2, BibleCategory::minor_prophets},
    {"zc", "Zechariah", kAliases38, 38, 14, BibleCategory::minor_prophets},
    {"ml", "Malachi", kAliases39, 39, 4, BibleCategory::minor_prophets},
    {"mt", "Matthew", kAliases40, 40, 28, BibleCategory::gospels},
    {"mk", "Mark", kAliases41, 41, 16, BibleCategory::gospels},
    {"lk", "Luke", kAliases42, 42, 24, BibleCategory::gospels},
    {"jo", "John", kAliases43, 43, 21, BibleCategory::gospels},
    {"act", "Acts", kAliases44, 44, 28, BibleCategory::acts},
    {"rm", "Romans", kAliases45, 45, 16, BibleCategory::epistles},
    {"1co", "1 Corinthians", kAliases46, 46, 16, BibleCategory::epistles},
    {"2co", "2 Corinthians", kAliases47, 47, 13, BibleCategory::epistles},
    {"gl", "Galatians", kAliases48, 48, 6, BibleCategory::epistles},
    {"eph", "Ephesians", kAliases49, 49, 6, BibleCategory::epistles},
    {"ph", "Philippians", kAliases50, 50, 4, BibleCategory::epistles},
    {"cl", "Colossians", kAliases51, 51, 4, BibleCategory::epistles},
    {"1ts", "1 Thessalonians", kAliases52, 52, 5, BibleCategory::epistles},
    {"2ts", "2 Thessalonians", kAliases53, 53, 3, BibleCategory::epistles},
    {"1tm", "1 Timothy", kAliases54, 54, 6, BibleCategory::epistles},
    {"2tm", "2 Timothy", kAliases55, 55, 4, BibleCategory::epistles},
    {"tt", "Titus", kAliases56, 56, 3, BibleCategory::epistles},
    {"phm", "Philemon", kAliases57, 57, 1, BibleCategory::epistles},
    {"hb", "Hebrews", kAliases58, 58, 13, BibleCategory::epistles},
    {"jm", "James", kAliases59, 59, 5, BibleCategory::epistles},
    {"1pe", "1 Peter", kAliases60, 60, 5, BibleCategory::epistles},
    {"2pe", "2 Peter", kAliases61, 61, 3, BibleCategory::epistles},
    {"1jo", "1 John", kAliases62, 62, 5, BibleCategory::epistles},
    {"2jo", "2 John", kAliases63, 63, 1, BibleCategory::epistles},
    {"3jo", "3 John", kAliases64, 64, 1, BibleCategory::epistles},
    {"jd", "Jude", kAliases65, 65, 1, BibleCategory::epistles},
    {"re", "Revelation", kAliases66, 66, 22, BibleCategory::revelation},
};

// The loops here run to kBibleBookCount and index kBooks directly, so a row added or removed
// without changing the count stops the build instead of leaving a book out or reading past the
// end.
static_assert(std::size(kBooks) == kBibleBookCount);

// These tests use fixed ASCII ranges, so the result does not depend on the locale, and bytes of
// multi-byte UTF-8 characters fail all three.
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }

// Display names passed through normalize_book_key, built once.
const std::array<std::string, kBibleBookCount>& normalized_names() {
  // Built on the first lookup that has a non-empty key. C++ runs the initialization of a local
  // static once even when several threads arrive together, and the returned reference stays valid
  // for later calls. Index i here belongs to kBooks[i].
  static const std::array<std::string, kBibleBookCount> names = [] {
    std::array<std::string, kBibleBookCount> out;
    for (std::size_t i = 0; i < kBibleBookCount; ++i) out[i] = normalize_book_key(kBooks[i].name);
    return out;
  }();
  return names;
}

}  // namespace

std::string_view to_string(BibleCategory category) {
  switch (category) {
    case BibleCategory::law: return "law";
    case BibleCategory::history: return "history";
    case BibleCategory::poetry: return "poetry";
    case BibleCategory::major_prophets: return "major_prophets";
    case BibleCategory::minor_prophets: return "minor_prophets";
    case BibleCategory::gospels: return "gospels";
    case BibleCategory::acts: return "acts";
    case BibleCategory::epistles: return "epistles";
    case BibleCategory::revelation: return "revelation";
  }
  // Reached only by a value that no case above names; it then reads as "law" so that the function
  // always returns text.
  return "law";
}

// The span views the static table, so callers may keep it without copying.
std::span<const BibleBook> bible_books() { return kBooks; }

// "1 Sam." and "1SAM" both become "1sam". Characters outside ASCII letters and digits are dropped,
// not transliterated, so text made up only of those gives an empty key. Normalizing a key again
// leaves it unchanged.
std::string normalize_book_key(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (const char c : text) {
    if (is_ascii_upper(c)) {
      key.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (is_ascii_lower(c) || is_ascii_digit(c)) {
      key.push_back(c);
    }
  }
  return key;
}

std::optional<BibleBook> find_bible_book(std::string_view text) {
  const std::string key = normalize_book_key(text);
  // This check has to come before the searches: every string starts with the empty string, so
  // blank input would otherwise find Genesis in the prefix pass.
  if (key.empty()) return std::nullopt;
  const auto& names = normalized_names();

  // Exact matches are tried across all books before any prefix. "ez" is the slug of Ezekiel and
  // gives that book, although "ezra" also begins with "ez" and stands earlier in the table.
  for (std::size_t i = 0; i < kBibleBookCount; ++i) {
    const BibleBook& book = kBooks[i];
    if (names[i] == key || book.slug == key) return book;
    for (const std::string_view alias : book.aliases) {
      if (alias == key) return book;
    }
  }
  // Only display names are tried here, and the key must be the beginning of the name, not the
  // reverse. "ma" gives Malachi, which stands before Matthew and Mark, and "genesis1" gives
  // nothing.
  for (std::size_t i = 0; i < kBibleBookCount; ++i) {
    if (names[i].starts_with(key)) return kBooks[i];
  }
  return std::nullopt;
}

}  // namespace velto::core
