/*
 * Imports Bible translations, lists them with their books, reads chapters and searches the text.
 * Each verse is stored twice, in a plain table that serves chapters and in a full-text index that
 * serves search, and an import rewrites both inside one transaction. Seeding runs the same import
 * for each bundled translation that has no verses yet. What the user types is turned into quoted
 * prefix terms before it reaches the index, so it is not read as query syntax. The public
 * functions that touch the database take the connection lock themselves.
 */
#include "velto/db/repo/bible.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "repo/bible_json.hpp"
#include "velto/core/bible_books.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/db/bundled_bibles.hpp"
#include "velto/db/statement.hpp"

namespace velto::db {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Whether the translation has any verse: 0 or 1. Asked through EXISTS so the
// answer is one primary-key probe, not a count over all of its verses.
constexpr std::string_view kHasVersesSql =
    "SELECT EXISTS (SELECT 1 FROM bible_verses WHERE translation = ?1)";

// A new translation starts enabled. The update part leaves `enabled` out, so importing again
// refreshes the description without turning a disabled translation back on.
constexpr std::string_view kUpsertTranslationSql =
    "INSERT INTO bible_translations (abbr, label, language, credits, licence, bundled, enabled) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1) "
    "ON CONFLICT(abbr) DO UPDATE SET label = excluded.label, language = excluded.language, "
    "credits = excluded.credits, licence = excluded.licence, bundled = excluded.bundled";

// Books are keyed by slug and shared by all translations; no translation column exists here.
constexpr std::string_view kUpsertBookSql =
    "INSERT INTO bible_books (slug, ord, category, name, chapters, names_json) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
    "ON CONFLICT(slug) DO UPDATE SET ord = excluded.ord, category = excluded.category, "
    "name = excluded.name, chapters = excluded.chapters, names_json = excluded.names_json";

constexpr std::string_view kInsertVerseSql =
    "INSERT INTO bible_verses (translation, book, chapter, verse, text) VALUES (?1, ?2, ?3, ?4, "
    "?5)";

// The text comes first here but last in kInsertVerseSql, so the two bind calls in
// write_translation differ in order as well.
constexpr std::string_view kInsertFtsSql =
    "INSERT INTO bible_fts (text, translation, book, chapter, verse) VALUES (?1, ?2, ?3, ?4, ?5)";

// Two fixed abbreviations lead the list, then bundled translations come before others, and the
// abbreviation settles the rest. Disabled translations are not returned.
constexpr std::string_view kListTranslationsSql =
    "SELECT abbr, label, language, credits, licence, bundled, enabled FROM bible_translations "
    "WHERE enabled = 1 "
    "ORDER BY CASE abbr WHEN 'NIV' THEN 0 WHEN 'KJV' THEN 1 ELSE 2 END, bundled DESC, abbr ASC";

constexpr std::string_view kListBooksSql =
    "SELECT slug, ord, category, name, chapters FROM bible_books ORDER BY ord ASC";

constexpr std::string_view kBookNameSql = "SELECT name FROM bible_books WHERE slug = ?1";

constexpr std::string_view kChapterSql =
    "SELECT translation, book, chapter, verse, text FROM bible_verses "
    "WHERE translation = ?1 AND book = ?2 AND chapter = ?3 ORDER BY verse ASC";

// The LEFT JOIN keeps hits whose book has no row in bible_books and shows the slug as their name.
// FTS5's bm25 gives better matches smaller values, so ascending order puts the best first, and the
// limit cuts off the weakest.
constexpr std::string_view kSearchSql =
    "SELECT f.translation, f.book, COALESCE(b.name, f.book), f.chapter, f.verse, f.text "
    "FROM bible_fts f LEFT JOIN bible_books b ON b.slug = f.book "
    "WHERE bible_fts MATCH ?1 AND f.translation = ?2 "
    "ORDER BY bm25(bible_fts) LIMIT ?3";

// Removes every leading mark and not just the first: two marks in front cost six bytes. The result
// is a view into the caller's text.
std::string_view strip_byte_order_marks(std::string_view text) {
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// Rows 4 to 8 of the import, under the caller's lock and transaction.
DbResult<void> write_translation(sqlite3* c, std::string_view abbr, std::string_view label,
                                 std::string_view language,
                                 const std::optional<std::string>& credits,
                                 std::string_view licence, bool bundled,
                                 const std::vector<RawBibleBook>& books) {
  // The steps share the caller's transaction, so a failure part way must not be committed by the
  // caller. Description and books are updated in place, while verses are deleted and written anew.
  VELTO_TRY_VOID(execute(c, kUpsertTranslationSql, abbr, label, language, credits, licence,
                         static_cast<std::int64_t>(bundled ? 1 : 0)));

  // Comes from the built-in book table and not from the imported file, so every import brings the
  // stored names and aliases up to that table.
  for (const core::BibleBook& book : core::bible_books()) {
    VELTO_TRY_VOID(execute(c, kUpsertBookSql, book.slug, static_cast<std::int64_t>(book.ord),
                           core::to_string(book.category), book.name,
                           static_cast<std::int64_t>(book.chapters),
                           write_book_names_json(book.aliases)));
  }

  // Both tables are emptied for this translation before anything is inserted. Otherwise verses
  // absent from the new text would remain, and the search index would list the others twice.
  VELTO_TRY_VOID(execute(c, "DELETE FROM bible_verses WHERE translation = ?1", abbr));
  VELTO_TRY_VOID(execute(c, "DELETE FROM bible_fts WHERE translation = ?1", abbr));

  VELTO_TRY(Statement insert_verse, Statement::prepare(c, kInsertVerseSql));
  VELTO_TRY(Statement insert_fts, Statement::prepare(c, kInsertFtsSql));
  const auto table = core::bible_books();
  for (std::size_t i = 0; i < books.size(); ++i) {
    // Books are matched by position, not by name: the file's first book gets the first slug of the
    // table, whatever the file calls it. Only books beyond the end of the table use the file's own
    // abbreviation.
    const std::string_view slug =
        i < table.size() ? table[i].slug : std::string_view(books[i].abbrev);
    const auto& chapters = books[i].chapters;
    for (std::size_t ch = 0; ch < chapters.size(); ++ch) {
      // Chapter and verse numbers are positions counted from one: the text at chapters[2][15] is
      // stored as chapter 3, verse 16. An empty text is stored too, so the numbers have no gaps.
      const auto chapter = static_cast<std::int64_t>(ch + 1);
      for (std::size_t v = 0; v < chapters[ch].size(); ++v) {
        const auto verse = static_cast<std::int64_t>(v + 1);
        const std::string& text = chapters[ch][v];
        // Both statements are prepared once and reused for each verse; the reset is needed before
        // new values can be bound.
        insert_verse.reset();
        VELTO_TRY_VOID(insert_verse.bind_all(abbr, slug, chapter, verse, text));
        VELTO_TRY_VOID(insert_verse.run());
        insert_fts.reset();
        VELTO_TRY_VOID(insert_fts.bind_all(text, abbr, slug, chapter, verse));
        VELTO_TRY_VOID(insert_fts.run());
      }
    }
  }
  return {};
}

// Decides what may stand in a search word: alphabetic characters of any script, and numbers
// including forms such as ½. Quotation marks, punctuation and symbols are rejected, which the
// quoting in bible_search_terms depends on.
bool keeps_char(UChar32 c) {
  if (c < 0) return false;  // ill-formed UTF-8
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = static_cast<UCharCategory>(u_charType(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

// Builds an FTS5 expression in which each word is a quoted prefix term, and terms side by side
// must all match. Only white space separates words; other rejected characters vanish from within
// them. The query `love OR 3:16` gives `"love"* "OR"* "316"*`. A query without letters or digits
// gives an empty string.
std::string bible_search_terms(std::string_view query) {
  const std::string_view trimmed = core::trim_white_space(query);
  std::string terms;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    if (!terms.empty()) terms += ' ';
    // A quoted string is always a plain term to FTS5: AND, OR, NOT and NEAR
    // typed by the user stay words. `word` holds letters and digits only, so
    // it never contains a quotation mark.
    terms += '"';
    terms += word;
    // The star stands outside the closing quote, where FTS5 reads it as a prefix mark: "lov"* also
    // finds "love".
    terms += "\"*";
    word.clear();
  };
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(trimmed.data());
  const auto length = static_cast<std::int32_t>(trimmed.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    // Advances i past one character and makes c negative for ill-formed bytes, so start to i is
    // the character's byte range. Ill-formed bytes are dropped and do not end the word.
    U8_NEXT(bytes, i, length, c);
    if (c >= 0 && core::is_white_space(static_cast<char32_t>(c))) {
      flush();
    } else if (keeps_char(c)) {
      word.append(
          trimmed.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  // The trimmed text does not end in white space, so the last word is still pending here.
  flush();
  return terms;
}

DbResult<void> import_bible_translation(const Database& db, std::string_view abbr,
                                        std::string_view label, std::string_view language,
                                        const std::optional<std::string>& credits,
                                        std::string_view licence, bool bundled,
                                        std::string_view json) {
  // Parsing comes before the lock and the transaction: invalid JSON leaves the database untouched,
  // and other users of the connection do not wait for the parse.
  auto books = read_bible_translation_json(strip_byte_order_marks(json));
  if (!books) return unexpected(DbError::validation("invalid bible json: " + books.error()));

  auto guard = lock_connection(db);
  sqlite3* c = guard.connection();
  VELTO_TRY(Transaction tx, Transaction::begin(c, Transaction::Mode::Deferred));
  VELTO_TRY_VOID(write_translation(c, abbr, label, language, credits, licence, bundled, *books));
  // Reached only when every write succeeded; an earlier failure returns without committing.
  return tx.commit();
}

// Can be run repeatedly, since translations that already have a verse are skipped, whoever
// imported them. The first failure ends the run. Translations imported before it stay, as each has
// its own transaction, and a later run continues with the rest.
DbResult<void> seed_bundled_bibles(const Database& db) {
  for (const BuiltinTranslation& builtin : builtin_translations()) {
    std::int64_t count = 0;
    {
      // The lock is confined to this block because import_bible_translation takes it for itself.
      auto guard = lock_connection(db);
      VELTO_TRY(Statement stmt, prepare(guard.connection(), kHasVersesSql, builtin.abbr));
      VELTO_TRY(bool has_row, stmt.step());
      if (has_row) {
        VELTO_TRY(count, stmt.column_int64(0));
      }
    }
    if (count != 0) continue;
    // Loaded only after the check, so a database that is already filled does not pay for reading
    // the bundled texts.
    VELTO_TRY(std::string json, bundled_translation_json(builtin));
    VELTO_TRY_VOID(import_bible_translation(db, builtin.abbr, builtin.label, builtin.language,
                                            std::string(builtin.credits), builtin.licence, true,
                                            json));
  }
  return {};
}

DbResult<std::vector<BibleTranslationRow>> list_bible_translations(const Database& db) {
  auto guard = lock_connection(db);
  VELTO_TRY(Statement stmt, Statement::prepare(guard.connection(), kListTranslationsSql));
  std::vector<BibleTranslationRow> rows;
  while (true) {
    VELTO_TRY(bool has_row, stmt.step());
    if (!has_row) break;
    BibleTranslationRow row;
    VELTO_TRY(row.abbr, stmt.column_text(0));
    VELTO_TRY(row.label, stmt.column_text(1));
    VELTO_TRY(row.language, stmt.column_text(2));
    VELTO_TRY(row.credits, stmt.column_optional_text(3));
    VELTO_TRY(row.licence, stmt.column_text(4));
    VELTO_TRY(std::int64_t bundled, stmt.column_int64(5));
    VELTO_TRY(std::int64_t enabled, stmt.column_int64(6));
    row.bundled = bundled != 0;
    row.enabled = enabled != 0;
    rows.push_back(std::move(row));
  }
  return rows;
}

DbResult<std::vector<BibleBookRow>> list_bible_books(const Database& db) {
  auto guard = lock_connection(db);
  VELTO_TRY(Statement stmt, Statement::prepare(guard.connection(), kListBooksSql));
  std::vector<BibleBookRow> rows;
  while (true) {
    VELTO_TRY(bool has_row, stmt.step());
    if (!has_row) break;
    BibleBookRow row;
    VELTO_TRY(row.slug, stmt.column_text(0));
    VELTO_TRY(row.ord, stmt.column_int64(1));
    VELTO_TRY(row.category, stmt.column_text(2));
    VELTO_TRY(row.name, stmt.column_text(3));
    VELTO_TRY(row.chapters, stmt.column_int64(4));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Returns the verses in order. An unknown translation, book or chapter gives an empty list and not
// an error. The book name is looked up once and copied into each row.
DbResult<std::vector<BibleVerseRow>> get_bible_chapter(const Database& db,
                                                       std::string_view translation,
                                                       std::string_view book_slug,
                                                       std::int64_t chapter) {
  auto guard = lock_connection(db);
  sqlite3* c = guard.connection();

  // The display name falls back to the slug whenever the lookup gives none.
  std::string book_name(book_slug);
  // Failures of this lookup are swallowed on purpose, in contrast to the verse query below, whose
  // errors are returned.
  if (auto lookup = prepare(c, kBookNameSql, book_slug)) {
    auto has_row = lookup->step();
    if (has_row && *has_row) {
      if (auto name = lookup->column_text(0)) book_name = std::move(*name);
    }
  }

  VELTO_TRY(Statement stmt, prepare(c, kChapterSql, translation, book_slug, chapter));
  std::vector<BibleVerseRow> rows;
  while (true) {
    VELTO_TRY(bool has_row, stmt.step());
    if (!has_row) break;
    BibleVerseRow row;
    VELTO_TRY(row.translation, stmt.column_text(0));
    VELTO_TRY(row.book, stmt.column_text(1));
    row.book_name = book_name;
    VELTO_TRY(row.chapter, stmt.column_int64(2));
    VELTO_TRY(row.verse, stmt.column_int64(3));
    VELTO_TRY(row.text, stmt.column_text(4));
    rows.push_back(std::move(row));
  }
  return rows;
}

DbResult<std::vector<BibleSearchHit>> search_bible(const Database& db, std::string_view translation,
                                                   std::string_view query, std::int64_t limit) {
  const std::string terms = bible_search_terms(query);
  // A query with nothing to search for is answered with no hits, before the lock is taken.
  if (terms.empty()) return std::vector<BibleSearchHit>{};
  // Keeps the limit between 1 and the maximum: 0 and -1 both become 1. SQLite would read a
  // negative LIMIT as no limit at all.
  const std::int64_t clamped = std::clamp<std::int64_t>(limit, 1, kMaxBibleSearchLimit);

  auto guard = lock_connection(db);
  VELTO_TRY(Statement stmt, prepare(guard.connection(), kSearchSql, terms, translation, clamped));
  std::vector<BibleSearchHit> hits;
  while (true) {
    VELTO_TRY(bool has_row, stmt.step());
    if (!has_row) break;
    BibleSearchHit hit;
    VELTO_TRY(hit.translation, stmt.column_text(0));
    VELTO_TRY(hit.book, stmt.column_text(1));
    VELTO_TRY(hit.book_name, stmt.column_text(2));
    VELTO_TRY(hit.chapter, stmt.column_int64(3));
    VELTO_TRY(hit.verse, stmt.column_int64(4));
    VELTO_TRY(hit.text, stmt.column_text(5));
    hits.push_back(std::move(hit));
  }
  return hits;
}

}  // namespace velto::db
