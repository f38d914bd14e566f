/*
 * Checks the pure steps of a lyrics lookup against tables of inputs and exact results, with no
 * network involved: judging a query, building the search address, cutting text, turning records
 * into hits, and mapping transport errors to what the user reads. The record tests start from JSON
 * text, which a helper parses before the conversion runs, so they cover reader and conversion
 * together. Lengths are measured in two ways: the title limit counts characters, while truncation
 * counts bytes.
 */
#include "velto/app/online/lrclib.hpp"

#include <gtest/gtest.h>

#include "velto/app/net/http_client.hpp"
#include "velto/app/online/lyrics_search.hpp"
#include "velto/json/json.hpp"

namespace velto::app {
namespace {

TEST(ValidateLyricsQuery, TitleAndArtistBounds) {
  // Each é takes two bytes, so this is 200 characters in 400 bytes. It must pass as a title and
  // one more é must fail, which shows that the limit counts characters.
  std::string e_acute_200;
  for (int i = 0; i < 200; ++i) e_acute_200 += "\xC3\xA9";
  const std::string title_error = "Title must be 1 to 200 characters";
  const std::string artist_error = "Artist must be at most 200 characters";
  struct Case {
    std::string title;
    std::optional<std::string> artist;
    std::optional<std::string> expected;
  };
  // Blanks around the title are not counted: 200 letters with two spaces on each side pass. The
  // last row breaks both limits and expects the title error, so the title is checked first.
  const Case cases[] = {
      {"Amazing Grace", std::nullopt, std::nullopt},
      {"", std::nullopt, title_error},
      {" \t\n", std::nullopt, title_error},
      {std::string(201, 'a'), std::nullopt, title_error},
      {std::string(200, 'a'), std::nullopt, std::nullopt},
      {"  " + std::string(200, 'a') + "  ", std::nullopt, std::nullopt},
      {e_acute_200, std::nullopt, std::nullopt},
      {e_acute_200 + "\xC3\xA9", std::nullopt, title_error},
      {"T", std::string(200, 'b'), std::nullopt},
      {"T", std::string(201, 'b'), artist_error},
      {"T", "   ", std::nullopt},
      {"", std::string(201, 'b'), title_error},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(validate_lyrics_query({c.title, c.artist}), c.expected)
        << c.title.size() << " / " << c.artist.value_or("<none>").size();
  }
}

TEST(BuildLrclibQuery, EncodesTheTrimmedQueryBehindOneSlash) {
  struct Case {
    std::string base;
    std::string title;
    std::optional<std::string> artist;
    std::string expected;
  };
  // The artist chooses the form of the query. With none, or one that is blank after trimming, the
  // title goes into q; otherwise track_name and artist_name are sent separately. Values are
  // percent-encoded byte by byte, so é becomes %C3%A9, while ~ - . _ stay as they are.
  const Case cases[] = {
      {"https://lrclib.net", "Amazing Grace", std::nullopt,
       "https://lrclib.net/api/search?q=Amazing%20Grace"},
      {"https://lrclib.net/", " Rock & Roll ", "  ",
       "https://lrclib.net/api/search?q=Rock%20%26%20Roll"},
      {"https://lrclib.net//", "a", std::nullopt, "https://lrclib.net/api/search?q=a"},
      {"https://lrclib.net", " Holy ", " John Newton ",
       "https://lrclib.net/api/search?track_name=Holy&artist_name=John%20Newton"},
      {"https://lrclib.net", "Caf\xC3\xA9 ~-._", std::nullopt,
       "https://lrclib.net/api/search?q=Caf%C3%A9%20~-._"},
      {"https://lrclib.net", "a/b?c=d#e+f%", std::nullopt,
       "https://lrclib.net/api/search?q=a%2Fb%3Fc%3Dd%23e%2Bf%25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_lrclib_query(c.base, {c.title, c.artist}), c.expected) << c.title;
  }
}

TEST(TruncateText, TrimsAndCutsNeverInsideACharacter) {
  const std::string e_acute = "\xC3\xA9";       // 2 bytes
  const std::string note = "\xF0\x9F\x8E\xB5";  // 4 bytes
  struct Case {
    std::string name;
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  // A character that would straddle the byte limit is dropped whole. With 199 letters and é, byte
  // 200 is only the first half of é, so 199 bytes remain; with 198 letters, é ends exactly at 200
  // and stays. Trimming comes first, or leading blanks would use up part of the limit.
  const Case cases[] = {
      {"short", "  Grace \n", 200, "Grace"},
      {"exactly the limit", std::string(200, 'a'), 200, std::string(200, 'a')},
      {"25,000 bytes of lyrics", std::string(25'000, 'l'), 20'000, std::string(20'000, 'l')},
      {"limit inside a 2-byte character", std::string(199, 'a') + e_acute, 200,
       std::string(199, 'a')},
      {"limit after a 2-byte character", std::string(198, 'a') + e_acute + "b", 200,
       std::string(198, 'a') + e_acute},
      {"limit inside a 4-byte character", std::string(198, 'a') + note, 200, std::string(198, 'a')},
      {"trimmed before cutting", "   " + std::string(200, 'a') + "   ", 200, std::string(200, 'a')},
      {"blank", " \t ", 10, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(truncate_text(c.text, c.limit), c.expected) << c.name;
}

std::vector<LrclibRecord> records(std::string_view text) {
  auto r = json::from_text<std::vector<LrclibRecord>>(text);
  // A non-fatal check, since the ASSERT macros need a function returning void. After a failure the
  // caller gets an empty list.
  EXPECT_TRUE(r.has_value()) << text << ": " << (r ? "" : r.error().to_string());
  return r ? std::move(*r) : std::vector<LrclibRecord>{};
}

std::string usable(int id) {
  return R"({"id":)" + std::to_string(id) + R"(,"trackName":"T)" + std::to_string(id) +
         R"(","artistName":"A","plainLyrics":"L"})";
}

TEST(LrclibRecordToHit, SkipsUnusableRecordsAndStopsAtTheCount) {
  // Four records that cannot become hits come first: no id, blank lyrics, null artist, blank
  // title. Ids 1 to 8 follow. A limit of 5 must give ids 1 to 5, so skipped records do not count
  // towards it.
  const std::string text =
      "[" + std::string(R"({"trackName":"no id","artistName":"A","plainLyrics":"L"},)") +
      R"({"id":90,"trackName":"T","artistName":"A","plainLyrics":"   "},)" +
      R"({"id":91,"trackName":"T","artistName":null,"plainLyrics":"L"},)" +
      R"({"id":92,"trackName":" ","artistName":"A","plainLyrics":"L"},)" + usable(1) + "," +
      usable(2) + "," + usable(3) + "," + usable(4) + "," + usable(5) + "," + usable(6) + "," +
      usable(7) + "," + usable(8) + "]";
  auto hits = lrclib_record_to_hit(records(text), 5);
  ASSERT_EQ(hits.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(hits[i].id, i + 1);
  EXPECT_TRUE(lrclib_record_to_hit(records(text), 0).empty());
  EXPECT_EQ(lrclib_record_to_hit(records(text), 255).size(), 8u);
}

TEST(LrclibRecordToHit, BuildsEachHitFromTrimmedCutTexts) {
  const std::string long_lyrics(25'000, 'x');
  // The first record exercises the text rules: 250 letters of artist are cut to 200, the blank
  // album becomes absent, and 25,000 bytes of lyrics are cut to 20,000. A negative id is kept as
  // it is.
  const std::string text =
      R"([{"id":-7,"trackName":"  Grace  ","artistName":")" + std::string(250, 'n') +
      R"(","albumName":"  ","plainLyrics":")" + long_lyrics +
      R"(","syncedLyrics":"[00:01] x","duration":201.5,"instrumental":false},)" +
      R"({"id":8,"trackName":"T","artistName":"A","albumName":" Hymns ","plainLyrics":"L"}])";
  auto hits = lrclib_record_to_hit(records(text), 5);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].id, -7);
  EXPECT_EQ(hits[0].title, "Grace");
  EXPECT_EQ(hits[0].artist, std::string(200, 'n'));
  EXPECT_EQ(hits[0].album, std::nullopt);
  EXPECT_EQ(hits[0].lyrics, std::string(20'000, 'x'));
  EXPECT_EQ(hits[1].album, std::optional<std::string>("Hymns"));
  EXPECT_EQ(json::to_compact(hits[1]),
            R"({"id":8,"title":"T","artist":"A","album":"Hymns","lyrics":"L"})");
}

TEST(LrclibRecord, AnswerWithAWrongValueIsUnreadableAsAWhole) {
  // One bad value fails the whole list instead of dropping its record. 9223372036854775808 is one
  // more than a signed 64-bit integer holds. A repeated key, an object in place of the list and
  // text after the list are refused too.
  const char* unreadable[] = {
      R"([{"id":1.5}])",      R"([{"id":"1"}])",      R"([{"id":9223372036854775808}])",
      R"([{"trackName":5}])", R"([{"id":1,"id":2}])", R"({"id":1})",
      R"([{"id":1}] x)",
  };
  for (const char* text : unreadable) {
    EXPECT_FALSE(json::from_text<std::vector<LrclibRecord>>(text).has_value()) << text;
  }
  // Null, absent and unknown fields still parse; records without the needed values are left out
  // later, when hits are built.
  EXPECT_TRUE(json::from_text<std::vector<LrclibRecord>>(
                  R"([{"id":null,"trackName":null,"other":{"deep":[1]}},{}])")
                  .has_value());
}

TEST(LrclibErrorOf, ConnectionFailuresAndEarlyTimeoutsAreOffline) {
  using K = net::HttpErrorKind;
  struct Case {
    K kind;
    std::optional<int> status;
    LrclibError expected;
  };
  // A timeout is judged by whether a status had arrived. Without one it counts as offline, like a
  // failed connection; with one the service did answer, so 200 gives unavailable and 429 gives
  // busy.
  const Case cases[] = {
      {K::kConnect, std::nullopt, LrclibError::kOffline},
      {K::kTimeout, std::nullopt, LrclibError::kOffline},
      {K::kTimeout, 200, LrclibError::kUnavailable},
      {K::kTimeout, 429, LrclibError::kBusy},
      {K::kTooLarge, 200, LrclibError::kUnavailable},
      {K::kTransfer, std::nullopt, LrclibError::kUnavailable},
      {K::kTransfer, 500, LrclibError::kUnavailable},
      {K::kRefused, std::nullopt, LrclibError::kUnavailable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lrclib_error_of({c.kind, c.status, "m"}), c.expected)
        << static_cast<int>(c.kind) << " " << c.status.value_or(0);
  }
}

TEST(LyricsFailureMessage, EachOutcomeHasItsCodeAndText) {
  using C = LyricsSearchFailureCode;
  EXPECT_EQ(lyrics_failure_message(LrclibError::kInvalid),
            (LyricsSearchFailure{C::kValidation, "Invalid search"}));
  EXPECT_EQ(lyrics_failure_message(LrclibError::kOffline),
            (LyricsSearchFailure{
                C::kOffline, "You are offline. Connect to the internet or paste lyrics manually"}));
  EXPECT_EQ(lyrics_failure_message(LrclibError::kBusy),
            (LyricsSearchFailure{C::kBusy, "Lyrics search is busy. Try again in a minute"}));
  EXPECT_EQ(lyrics_failure_message(LrclibError::kNoResults),
            (LyricsSearchFailure{C::kNoResults, "No lyrics found for this search"}));
  EXPECT_EQ(lyrics_failure_message(LrclibError::kUnavailable),
            (LyricsSearchFailure{C::kUnavailable, "Lyrics search is unavailable right now"}));
}

}  // namespace
}  // namespace velto::app
