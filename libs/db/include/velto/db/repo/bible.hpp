// Bible repository: whole translations stored in the library database for
// browsing books and chapters, searching verse text and sending verses live.
//
// Tables: `bible_translations`, `bible_books` (one row per canonical book,
// shared by all translations), `bible_verses` and the full-text table
// `bible_fts` (one row per verse). A translation is imported from its JSON
// text: an array of book records {"abbrev", "name", "chapters"} in canonical
// order; book i (from 0) is stored under the slug of the book table's entry i,
// books past the 66th under their own "abbrev".
//
// Thread-safety: every operation takes the connection lock of the `Database`
// for its own statements and releases it before it returns; an import holds
// it for its whole transaction. Safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/db/database.hpp"
#include "velto/db/error.hpp"

namespace velto::db {

struct BibleTranslationRow {
  std::string abbr;
  std::string label;
  std::string language;
  std::optional<std::string> credits;
  std::string licence;
  bool bundled = false;
  bool enabled = false;

  friend bool operator==(const BibleTranslationRow&, const BibleTranslationRow&) = default;
};

struct BibleBookRow {
  std::string slug;
  std::int64_t ord = 0;
  std::string category;
  std::string name;
  std::int64_t chapters = 0;

  friend bool operator==(const BibleBookRow&, const BibleBookRow&) = default;
};

struct BibleVerseRow {
  std::string translation;
  std::string book;  // the book's slug
  std::string book_name;
  std::int64_t chapter = 0;
  std::int64_t verse = 0;
  std::string text;

  friend bool operator==(const BibleVerseRow&, const BibleVerseRow&) = default;
};

struct BibleSearchHit {
  std::string translation;
  std::string book;
  std::string book_name;
  std::int64_t chapter = 0;
  std::int64_t verse = 0;
  std::string text;

  friend bool operator==(const BibleSearchHit&, const BibleSearchHit&) = default;
};

// Largest number of hits `search_bible` returns.
inline constexpr std::int64_t kMaxBibleSearchLimit = 200;

// Imports every built-in translation that has no verse yet, in table order.
// The first failure ends the seeding and is returned; translations imported
// before it stay.
DbResult<void> seed_bundled_bibles(const Database& db);

// Replaces the translation `abbr` with the books of `json`, all or nothing.
// Leading U+FEFF characters are ignored. An existing translation row keeps its
// `enabled` value. The 66 `bible_books` rows are rewritten from the book table.
// Errors: "validation: invalid bible json: <reader message>" (nothing
// written); "sqlite: …" (the transaction is rolled back).
DbResult<void> import_bible_translation(const Database& db, std::string_view abbr,
                                        std::string_view label, std::string_view language,
                                        const std::optional<std::string>& credits,
                                        std::string_view licence, bool bundled,
                                        std::string_view json);

// Enabled translations: NIV, then KJV, then bundled before imported, then by
// abbreviation.
DbResult<std::vector<BibleTranslationRow>> list_bible_translations(const Database& db);

// The book rows in canonical order.
DbResult<std::vector<BibleBookRow>> list_bible_books(const Database& db);

// The verses of one chapter in verse order; `book_name` is the book's name, or
// the slug when the book has no row. An unknown chapter gives an empty list.
DbResult<std::vector<BibleVerseRow>> get_bible_chapter(const Database& db,
                                                       std::string_view translation,
                                                       std::string_view book_slug,
                                                       std::int64_t chapter);

// Best-matching verses of `translation` for the words of `query`, at most
// `limit` of them (clamped to 1..200). Each word is reduced to its letters and
// digits and searched as a quoted prefix term, so words such as AND, OR, NOT or
// NEAR are searched as words, never read as search operators. A query with no
// letter or digit gives an empty list without touching the database.
DbResult<std::vector<BibleSearchHit>> search_bible(const Database& db, std::string_view translation,
                                                   std::string_view query, std::int64_t limit);

// The FTS5 match expression `search_bible` runs for `query`: one quoted prefix
// term ("word"*) per word that keeps a letter or digit, joined by blanks; empty
// when no term is left.
std::string bible_search_terms(std::string_view query);

}  // namespace velto::db
