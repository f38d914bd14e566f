// The Bible translations built into the executable (`BuiltinTranslation`).
//
// Each row names a translation and carries its whole text in the translation
// JSON format of the Bible repository, stored brotli-compressed in the
// executable's read-only data. The seeder walks the table in order and
// decompresses a text only when it imports it.
//
// Only the King James Version is built in: it is converted from Debian's
// public-domain KJV by scripts/convert-kjv.py (data/bible/kjv.json).
//
// Thread-safety: the table is immutable; `bundled_translation_json` is a pure
// function and may run on any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "velto/db/error.hpp"

namespace velto::db {

struct BuiltinTranslation {
  std::string_view abbr;
  std::string_view label;
  std::string_view language;
  std::string_view credits;                        // one-line attribution
  std::string_view licence;                        // short licence label
  std::span<const unsigned char> compressed_json;  // brotli stream of the JSON text
};

// The built-in translations in seeding order.
std::span<const BuiltinTranslation> builtin_translations();

// The translation's JSON text, decompressed.
// Errors: "internal: built-in bible <abbr> does not decompress" when the
// embedded stream is damaged.
DbResult<std::string> bundled_translation_json(const BuiltinTranslation& translation);

}  // namespace velto::db
