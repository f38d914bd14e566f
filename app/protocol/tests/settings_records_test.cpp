/*
 * Pins down the exact error text and the written form of the lyrics, Supabase, session and
 * window-bounds records. Most reading cases go through tree_error, which gives an empty string
 * when the text reads and the message otherwise, so one comparison covers both outcomes. The
 * cached lyrics reader and json::from_text are called directly and return a result whose has_value
 * must be asserted before its error or value is taken. Writing is checked through json::to_sorted.
 * The tests share no state, so their order does not matter.
 */
#include "velto/app/protocol/settings_records.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support.hpp"

namespace velto::app::protocol {
namespace {

using testing::tree_error;
using testing::tree_read;
using testing::value;

TEST(LyricsConfigSnapshot, ReadsOrFailsWithExactText) {
  // maxResults must be a whole number from 0 to 255: 0 reads, 300 and -1 are out of range, and 5.0
  // is refused by type although its value is whole. Unknown keys such as `own` are skipped in an
  // object, while the array form takes exactly four items, so both 3 and 5 fail.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"enabled":true,"provider":"lrclib","maxResults":5,"baseUrl":"https://lrclib.net","own":[1]})",
       ""},
      {R"({"enabled":true,"provider":"lrclib","maxResults":5})", "missing field `baseUrl`"},
      {R"({"enabled":true,"provider":"lrclib","maxResults":300,"baseUrl":"u"})",
       "invalid value: integer `300`, expected u8"},
      {R"({"enabled":true,"provider":"lrclib","maxResults":-1,"baseUrl":"u"})",
       "invalid value: integer `-1`, expected u8"},
      {R"({"enabled":true,"provider":"lrclib","maxResults":5.0,"baseUrl":"u"})",
       "invalid type: floating point `5.0`, expected u8"},
      {R"({"enabled":true,"provider":"lrclib","maxResults":0,"baseUrl":"u"})", ""},
      {R"({"maxResults":5,"baseUrl":"u"})", "missing field `enabled`"},
      {R"({"enabled":null,"provider":"lrclib","maxResults":5,"baseUrl":"u"})",
       "invalid type: null, expected a boolean"},
      {R"([true,"lrclib",5,"https://lrclib.net"])", ""},
      {R"([true,"lrclib",5])",
       "invalid length 3, expected struct LyricsConfigSnapshot with 4 elements"},
      {R"([true,"lrclib",5,"u",1])", "invalid length 5, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct LyricsConfigSnapshot"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(tree_error<LyricsConfigSnapshot>(text), expected) << text;
}

TEST(LyricsConfigSnapshot, CachedReaderReportsNothingStoredAndParseFailures) {
  // A default-built value stands for nothing stored, and its error is kept apart from a failed
  // parse, which carries the prefix `cache parse: `.
  auto none = read_cached_lyrics_config(json::Value());
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), "no cache");
  auto bad = read_cached_lyrics_config(value(R"({"enabled":true})"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "cache parse: missing field `provider`");
  auto good = read_cached_lyrics_config(
      value(R"({"enabled":true,"provider":"lrclib","maxResults":5,"baseUrl":"u"})"));
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(*good, (LyricsConfigSnapshot{true, "lrclib", 5, "u"}));
}

TEST(StoredSettingsRecords, AreWrittenWithSortedKeys) {
  EXPECT_EQ(
      json::to_sorted(LyricsConfigSnapshot{true, "lrclib", 5, "https://lrclib.net"}),
      R"({"baseUrl":"https://lrclib.net","enabled":true,"maxResults":5,"provider":"lrclib"})");
  EXPECT_EQ(json::to_sorted(SupabasePublicConfig{"https://x.supabase.co", "anon"}),
            R"({"anonKey":"anon","url":"https://x.supabase.co"})");
  EXPECT_EQ(
      json::to_sorted(StoredSession{"a", "r", 1700000000, "u", "e@x"}),
      R"({"accessToken":"a","email":"e@x","expiresAt":1700000000,"refreshToken":"r","userId":"u"})");
  // Whole numbers passed in come out with a decimal point, as the bounds are written as floating
  // point.
  EXPECT_EQ(json::to_sorted(stage_look_window_bounds(-8, -8, 1120, 720)),
            R"({"height":720.0,"width":1120.0,"x":-8.0,"y":-8.0})");
}

TEST(SupabasePublicConfig, ExtraKeysAreIgnoredAndBothKeysRequired) {
  EXPECT_EQ(tree_error<SupabasePublicConfig>(R"({"url":"u","anonKey":"k","x":1})"), "");
  EXPECT_EQ(tree_error<SupabasePublicConfig>(R"({"url":"u"})"), "missing field `anonKey`");
  EXPECT_EQ(tree_read<SupabasePublicConfig>(R"({"url":"   ","anonKey":"k"})").url, "   ");
  EXPECT_EQ(tree_error<SupabasePublicConfig>(R"(["u"])"),
            "invalid length 1, expected struct SupabasePublicConfig with 2 elements");
}

TEST(StoredSession, ReadsOrFailsWithExactText) {
  const std::string base = R"("accessToken":"a","refreshToken":"r","userId":"u","email":"e")";
  EXPECT_EQ(tree_error<StoredSession>("{" + base + R"(,"expiresAt":100})"), "");
  EXPECT_EQ(tree_error<StoredSession>("{" + base + R"(,"expiresAt":100.0})"),
            "invalid type: floating point `100.0`, expected i64");
  // One above the largest signed 64-bit value, 9223372036854775807, so the type is right but the
  // range is not.
  EXPECT_EQ(tree_error<StoredSession>("{" + base + R"(,"expiresAt":9223372036854775808})"),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(tree_error<StoredSession>("{" + base + "}"), "missing field `expiresAt`");
  EXPECT_EQ(tree_error<StoredSession>(R"(["a","r",1,"u"])"),
            "invalid length 4, expected struct StoredSession with 5 elements");
  // Read straight from text, where the second accessToken is still seen. The missing refreshToken
  // and the other fields are not reported, since the repeat ends the read first.
  auto dup = json::from_text<StoredSession>(R"({"accessToken":"a","accessToken":"b"})");
  ASSERT_FALSE(dup.has_value());
  EXPECT_EQ(dup.error().message, "duplicate field `accessToken`");
}

}  // namespace
}  // namespace velto::app::protocol
