// The lyrics configuration start-up takes from the settings table: the cached copy and its fetch
// time, or the built-in default.
#include "velto/app/online/lyrics_cache.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "test_home.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/json/json.hpp"

namespace velto::app {
namespace {

using testing::TempHome;

// Each test gets its own fixture object, which opens a library database under its home directory.
// db_ is declared after home_, so it is destroyed first.
class LyricsCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = db::open_library_database(home_.root() / "velto.db");
    ASSERT_TRUE(opened.has_value());
    db_ = std::move(*opened);
  }
  // Parses the text first, so a test can only store valid JSON. A failed ASSERT here leaves just
  // this helper, not the calling test.
  void store(std::string_view key, const std::string& json_text) {
    auto v = json::parse_value(json_text);
    ASSERT_TRUE(v.has_value());
    ASSERT_TRUE(db::set_setting(db_, key, *v).has_value());
  }
  TempHome home_;
  db::Database db_;
};

TEST_F(LyricsCacheTest, NothingStoredGivesTheDefaultWithoutTime) {
  auto cached = read_cached_lyrics_config(db_);
  ASSERT_FALSE(cached.has_value());
  EXPECT_EQ(cached.error(), "no cache");
  // Reading reports the missing copy as an error; loading replaces it with the built-in default.
  LyricsState s = load_cached_lyrics_config(db_);
  EXPECT_EQ(s.config, (LyricsConfigSnapshot{true, "lrclib", 5, "https://lrclib.net"}));
  EXPECT_EQ(s.fetched_at, std::nullopt);
}

TEST_F(LyricsCacheTest, CachedConfigurationAndFetchTimeAreTaken) {
  store(
      kSettingLyricsConfigCached,
      R"({"enabled":false,"provider":"lrclib","maxResults":12,"baseUrl":"https://example.test"})");
  store(kSettingLyricsConfigFetchedAt, "1765000000000");
  LyricsState s = load_cached_lyrics_config(db_);
  EXPECT_EQ(s.config, (LyricsConfigSnapshot{false, "lrclib", 12, "https://example.test"}));
  EXPECT_EQ(s.fetched_at, std::optional<std::int64_t>(1765000000000));
}

TEST_F(LyricsCacheTest, UnreadableCacheAndTimeFallBack) {
  store(kSettingLyricsConfigCached,
        R"({"enabled":true,"provider":"lrclib","maxResults":300,"baseUrl":"x"})");
  // Valid JSON, but not a whole number, so it gives no fetch time.
  store(kSettingLyricsConfigFetchedAt, "12.5");
  auto cached = read_cached_lyrics_config(db_);
  ASSERT_FALSE(cached.has_value());
  // rfind limited to position 0 tests for the prefix alone and leaves the rest of the wording
  // open.
  EXPECT_EQ(cached.error().rfind("cache parse: ", 0), 0u) << cached.error();
  LyricsState s = load_cached_lyrics_config(db_);
  EXPECT_EQ(s.config, default_lyrics_config());
  EXPECT_EQ(s.fetched_at, std::nullopt);

  // This is 2^64 - 1, too large for a signed 64-bit time, so it must read as absent and not wrap
  // to -1.
  store(kSettingLyricsConfigFetchedAt, "18446744073709551615");
  EXPECT_EQ(load_cached_lyrics_config(db_).fetched_at, std::nullopt);
}

}  // namespace
}  // namespace velto::app
