/*
 * Checks the built-in Bible table and its decompression. The good path compares the unpacked JSON
 * byte for byte with the text file in the source tree. Two further tests alter a copy of the table
 * entry, by swapping or halving its compressed bytes, and expect one fixed internal error.
 */
#include "velto/db/bundled_bibles.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace velto::db {
namespace {

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(BundledBibles, TableHoldsKjvOnly) {
  auto table = builtin_translations();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].abbr, "KJV");
  EXPECT_EQ(table[0].label, "King James Version");
  EXPECT_EQ(table[0].language, "en");
  EXPECT_FALSE(table[0].credits.empty());
  EXPECT_EQ(table[0].licence, "Public Domain");
  EXPECT_GT(table[0].compressed_json.size(), 100000u);
}

TEST(BundledBibles, KjvDecompressesToTheCommittedText) {
  auto json = bundled_translation_json(builtin_translations()[0]);
  ASSERT_TRUE(json) << json.error().to_string();
  std::string committed = read_file(VELTO_SOURCE_DIR "/data/bible/kjv.json");
  // read_file returns an empty string when the file cannot be opened, so a wrong source path stops
  // here.
  ASSERT_FALSE(committed.empty());
  EXPECT_EQ(json->size(), committed.size());
  EXPECT_TRUE(*json == committed);
  EXPECT_EQ(
      json->rfind("[{\"abbrev\":\"gn\",\"name\":\"Genesis\",\"chapters\":[[\"In the beginning", 0),
      0u);
}

TEST(BundledBibles, DamagedStreamIsAnInternalError) {
  static const unsigned char kGarbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x12};
  BuiltinTranslation broken = builtin_translations()[0];
  // Only the local copy is redirected; the table itself keeps its bytes for the other tests.
  broken.compressed_json = kGarbage;
  auto json = bundled_translation_json(broken);
  ASSERT_FALSE(json);
  EXPECT_EQ(json.error().to_string(), "internal: built-in bible KJV does not decompress");
}

TEST(BundledBibles, TruncatedStreamIsAnInternalError) {
  BuiltinTranslation truncated = builtin_translations()[0];
  // The first half is still a valid beginning, so the error must come from the missing end.
  truncated.compressed_json = truncated.compressed_json.first(truncated.compressed_json.size() / 2);
  auto json = bundled_translation_json(truncated);
  ASSERT_FALSE(json);
  EXPECT_EQ(json.error().to_string(), "internal: built-in bible KJV does not decompress");
}

}  // namespace
}  // namespace velto::db
