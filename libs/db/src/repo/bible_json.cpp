/*
 * Reads a whole translation through the generic JSON reader, driven by the field table given here
 * for the book record, and writes an alias list element by element with the JSON writer.
 */
#include "repo/bible_json.hpp"

#include "velto/json/json.hpp"

namespace velto::json {

// This specialization has to stand before `read_bible_translation_json`, whose call instantiates
// the reader for the record; C++ does not allow a specialization after its first implicit use.
template <>
struct Describe<db::RawBibleBook> {
  static const RecordTable<db::RawBibleBook>& table() {
    using R = db::RawBibleBook;
    static const RecordTable<R> t{"RawBibleBook",
                                  {
                                      field<&R::abbrev>("abbrev"),
                                      field<&R::name>("name"),
                                      field<&R::chapters>("chapters"),
                                  }};
    return t;
  }
};

}  // namespace velto::json

namespace velto::db {

Result<std::vector<RawBibleBook>, std::string> read_bible_translation_json(std::string_view text) {
  auto books = json::from_text<std::vector<RawBibleBook>>(text);
  if (!books) return unexpected(books.error().to_string());
  return std::move(*books);
}

std::string write_book_names_json(std::span<const std::string_view> aliases) {
  std::string out;
  json::Writer w(out, json::Layout::compact);
  w.begin_array();
  for (std::string_view alias : aliases) {
    w.element();
    w.string(alias);
  }
  w.end_array();
  return out;
}

}  // namespace velto::db
