#include "velto/app/online/lyrics_search.hpp"

#include <gtest/gtest.h>

#include "online/online_test_support.hpp"
#include "velto/app/online/online_endpoints.hpp"

namespace velto::app {
namespace {

using net::testing::closed_loopback_port;
using net::testing::json_reply;
using net::testing::StandInReply;
using net::testing::StandInRequest;
using testing::kLrclibTwoRecords;
using testing::OnlineFixture;
using Behaviour = StandInReply::Behaviour;
using C = LyricsSearchFailureCode;
using SearchResult = velto::Result<std::vector<LyricsSearchHitView>, LyricsSearchFailure>;

constexpr const char* kOffline =
    "You are offline. Connect to the internet or paste lyrics manually";
constexpr const char* kUnavailable = "Lyrics search is unavailable right now";

// The configuration in force points the search at the stand-in and was fetched just now, so a
// search sends no configuration request unless a test makes it stale.
class LyricsSearchTest : public OnlineFixture {
 protected:
  // The base class is built first, so server_ already has an origin to point at.
  LyricsSearchTest() { use({true, "lrclib", 5, server_.origin()}); }

  // Replaces the configuration held in memory and leaves the settings table alone. Omitting the
  // time marks it as just fetched, nullopt gives it no fetch time, and an old time makes the next
  // search renew it.
  void use(LyricsConfigSnapshot config,
           std::optional<std::int64_t> fetched_at = unix_millis_now()) {
    lyrics_.set(LyricsState{std::move(config), fetched_at});
  }
  void serve(StandInReply reply) {
    server_.set_handler([reply](const StandInRequest&) { return reply; });
  }
  SearchResult search(std::string title, std::optional<std::string> artist = std::nullopt) {
    return testing::run_task(runtime_, lyrics_search(db_, lyrics_, connector_.get(),
                                                     LyricsSearchRequest{title, artist}));
  }
  std::size_t searches() const { return server_.count("/api/search"); }
};

TEST_F(LyricsSearchTest, HitsComeBackInTheServiceOrderFromOneRequest) {
  serve(json_reply(kLrclibTwoRecords));
  auto r = search(" Amazing Grace & Co ", " John Newton ");
  ASSERT_TRUE(r.has_value()) << r.error().message;
  ASSERT_EQ(r->size(), 2u);
  // Comparing the compact JSON fixes the field order as well as the values, and shows that an
  // absent album is written as null.
  EXPECT_EQ(json::to_compact(*r),
            R"([{"id":11,"title":"Amazing Grace","artist":"John Newton","album":null,)"
            R"("lyrics":"Amazing grace\nhow sweet the sound"},)"
            R"js({"id":12,"title":"Amazing Grace (live)","artist":"Choir","album":"Live",)js"
            R"("lyrics":"Amazing grace"}])");

  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target,
            "/api/search?track_name=Amazing%20Grace%20%26%20Co&artist_name=John%20Newton");
  EXPECT_EQ(seen[0].header("accept"), "application/json");
  EXPECT_EQ(seen[0].header("user-agent"), online_user_agent());
  auto asked = connector_->asked();
  ASSERT_EQ(asked.size(), 1u);
  // The connector records the limits passed with a request, so they can be checked without waiting
  // ten seconds or sending a huge body.
  EXPECT_EQ(asked[0].timeout, std::chrono::seconds(10));
  EXPECT_EQ(asked[0].max_response_bytes, kLyricsSearchMaxBytes);
}

TEST_F(LyricsSearchTest, BlankArtistSearchesByTitleAlone) {
  serve(json_reply(kLrclibTwoRecords));
  ASSERT_TRUE(search("Amazing Grace", "   ").has_value());
  EXPECT_EQ(server_.requests().at(0).target, "/api/search?q=Amazing%20Grace");
}

TEST_F(LyricsSearchTest, EveryFailureIsTypedAndWorded) {
  // A loopback port with no listener refuses the connection, which stands for being offline.
  const std::string closed = "https://127.0.0.1:" + std::to_string(closed_loopback_port());
  auto with = [](Behaviour b, StandInReply r) {
    r.behaviour = b;
    return r;
  };
  struct Case {
    std::string name;
    LyricsConfigSnapshot config;
    std::string title;
    StandInReply reply;
    LyricsSearchFailure expected;
    // Whether a search request must arrive at the server. This is also true where the request
    // arrives but is left unanswered.
    bool reaches_service;
  };
  const LyricsConfigSnapshot here{true, "lrclib", 5, server_.origin()};
  // The first three rows fix the order of the checks: each has a blank title, yet disabled wins,
  // then the provider, and only then the title. The provider name is matched exactly, so a capital
  // L is refused. The oversized body is an empty list padded with kLyricsSearchMaxBytes blanks,
  // two bytes over the cap; without the cap it would give no results instead of unavailable. The
  // plain http row uses the live port, so its zero count shows that the address is refused before
  // anything is sent.
  const Case cases[] = {
      {"disabled wins over an empty title",
       {false, "lrclib", 5, server_.origin()},
       "",
       json_reply(kLrclibTwoRecords),
       {C::kDisabled, "Online lyrics search is disabled"},
       false},
      {"another provider",
       {true, "Lrclib", 5, server_.origin()},
       "",
       json_reply(kLrclibTwoRecords),
       {C::kUnavailable, "Lyrics provider is not available"},
       false},
      {"blank title",
       here,
       "  ",
       json_reply(kLrclibTwoRecords),
       {C::kValidation, "Title must be 1 to 200 characters"},
       false},
      {"nothing listening",
       {true, "lrclib", 5, closed},
       "Grace",
       json_reply(kLrclibTwoRecords),
       {C::kOffline, kOffline},
       false},
      {"no reply in time",
       here,
       "Grace",
       with(Behaviour::kStallBeforeHeaders, {}),
       {C::kOffline, kOffline},
       true},
      {"status 429",
       here,
       "Grace",
       json_reply("{}", 429),
       {C::kBusy, "Lyrics search is busy. Try again in a minute"},
       true},
      {"status 429 with a stalled body",
       here,
       "Grace",
       with(Behaviour::kStallInBody, json_reply(kLrclibTwoRecords, 429)),
       {C::kBusy, "Lyrics search is busy. Try again in a minute"},
       true},
      {"status 404", here, "Grace", json_reply("{}", 404), {C::kUnavailable, kUnavailable}, true},
      {"status 500", here, "Grace", json_reply("{}", 500), {C::kUnavailable, kUnavailable}, true},
      {"an object, not a list",
       here,
       "Grace",
       json_reply(R"({"id":1})"),
       {C::kUnavailable, kUnavailable},
       true},
      {"a record with a fractional id",
       here,
       "Grace",
       json_reply(R"([{"id":1.5}])"),
       {C::kUnavailable, kUnavailable},
       true},
      {"body stalls after the headers",
       here,
       "Grace",
       with(Behaviour::kStallInBody, json_reply(kLrclibTwoRecords)),
       {C::kUnavailable, kUnavailable},
       true},
      {"connection dropped",
       here,
       "Grace",
       with(Behaviour::kHangUp, {}),
       {C::kUnavailable, kUnavailable},
       true},
      {"body over the cap",
       here,
       "Grace",
       json_reply("[" + std::string(kLyricsSearchMaxBytes, ' ') + "]"),
       {C::kUnavailable, kUnavailable},
       true},
      {"empty list",
       here,
       "Grace",
       json_reply("[]"),
       {C::kNoResults, "No lyrics found for this search"},
       true},
      {"no usable record",
       here,
       "Grace",
       json_reply(R"([{"id":1,"trackName":"T","artistName":"A","plainLyrics":" "}])"),
       {C::kNoResults, "No lyrics found for this search"},
       true},
      {"plain http address",
       {true, "lrclib", 5, "http://127.0.0.1:" + std::to_string(server_.port())},
       "Grace",
       json_reply(kLrclibTwoRecords),
       {C::kUnavailable, kUnavailable},
       false},
  };
  for (const Case& c : cases) {
    // Only a stalled reply waits out the time limit, so only those get a short one: a large
    // reply on a slow build must not race it.
    const bool stalls = c.reply.behaviour == Behaviour::kStallBeforeHeaders ||
                        c.reply.behaviour == Behaviour::kStallInBody;
    connector_->shorten_timeout(stalls ? std::chrono::milliseconds(400)
                                       : std::chrono::milliseconds(30'000));
    use(c.config);
    serve(c.reply);
    // The server's count runs on through the loop, so each row is judged by the difference.
    const std::size_t before = searches();
    auto r = search(c.title);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error(), c.expected) << c.name << ": " << r.error().message;
    EXPECT_EQ(searches() - before, c.reaches_service ? 1u : 0u) << c.name;
  }
  // Each row's configuration was given a current fetch time by use, so none of the searches may
  // ask for a new one.
  EXPECT_EQ(server_.count("/api/desktop/config"), 0u);
}

TEST_F(LyricsSearchTest, ClientCheckRefusesAnInvalidQueryWithoutARequest) {
  // lyrics_search would stop at the empty title itself, so search_lrclib is called directly to
  // reach its own check.
  auto r =
      testing::run_task(runtime_, search_lrclib(connector_.get(), current_lyrics_config(lyrics_),
                                                LyricsSearchRequest{"", std::nullopt}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), LrclibError::kInvalid);
  // The title is valid here, which leaves the null connector as the cause; it must give an error
  // result and not be dereferenced.
  auto none = testing::run_task(runtime_, search_lrclib(nullptr, current_lyrics_config(lyrics_),
                                                        LyricsSearchRequest{"a", std::nullopt}));
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), LrclibError::kUnavailable);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(LyricsSearchTest, AtMostTheConfiguredNumberOfHits) {
  // Eight usable records are more than either limit used below, so the configured number alone
  // decides the size.
  std::string eight = "[";
  for (int i = 1; i <= 8; ++i) {
    if (i > 1) eight += ",";
    eight += R"({"id":)" + std::to_string(i) + R"(,"trackName":"T","artistName":"A",)" +
             R"("plainLyrics":"L"})";
  }
  serve(json_reply(eight + "]"));
  auto five = search("T");
  ASSERT_TRUE(five.has_value());
  ASSERT_EQ(five->size(), 5u);
  EXPECT_EQ(five->back().id, 5);
  use({true, "lrclib", 2, server_.origin()});
  EXPECT_EQ(search("T")->size(), 2u);
}

TEST_F(LyricsSearchTest, StaleConfigurationIsFetchedBeforeTheSearchAndDecidesIt) {
  server_.set_handler([](const StandInRequest& req) {
    if (req.target == "/api/desktop/config") {
      return json_reply(R"({"version":1,"lyrics":{"enabled":false,"provider":"lrclib",)"
                        R"("maxResults":5}})");
    }
    return json_reply(kLrclibTwoRecords);
  });
  // One millisecond past the maximum age makes the configuration stale. This one is enabled and
  // the fetched one is disabled, so the kDisabled answer can only come from the fetched one.
  use({true, "lrclib", 5, server_.origin()}, unix_millis_now() - kDesktopConfigMaxAgeMs - 1);
  auto r = search("Grace");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, C::kDisabled);
  EXPECT_EQ(server_.count("/api/desktop/config"), 1u);
  EXPECT_EQ(searches(), 0u);
}

TEST_F(LyricsSearchTest, SearchesRightAfterAFetchSendNoConfigurationRequest) {
  // The fetched document cannot point the search at the stand-in, so the cached configuration
  // the search then uses is put in place after the fetch, keeping its fetch time.
  server_.set_handler([](const StandInRequest& req) {
    if (req.target == "/api/desktop/config") {
      return json_reply(R"({"version":1,"lyrics":{"enabled":true,"provider":"lrclib",)"
                        R"("maxResults":5}})");
    }
    return json_reply(kLrclibTwoRecords);
  });
  // Starts without a fetch time, so the time read back below must come from the fetch.
  use({true, "lrclib", 5, server_.origin()}, std::nullopt);
  fetch();
  ASSERT_EQ(server_.count("/api/desktop/config"), 1u);
  const std::optional<std::int64_t> fetched_at = lyrics_.get().fetched_at;
  ASSERT_TRUE(fetched_at.has_value());
  // The stored time is passed on purpose: the default argument would put in the current time, and
  // the searches would find the configuration fresh whatever the fetch had recorded.
  use({true, "lrclib", 5, server_.origin()}, fetched_at);
  EXPECT_TRUE(search("Grace").has_value());
  EXPECT_TRUE(search("Grace").has_value());
  EXPECT_EQ(server_.count("/api/desktop/config"), 1u);
  EXPECT_EQ(searches(), 2u);
}

TEST_F(LyricsSearchTest, NoNetworkAtAllFallsBackSilentlyThenAnswersOffline) {
  const std::string closed = "https://127.0.0.1:" + std::to_string(closed_loopback_port());
  // Sends the configuration request to the dead port as well; the variable has to be set before
  // the search starts its fetch.
  testing::ScopedEnv nowhere(kEnvDesktopConfigUrl, closed + "/api/desktop/config");
  // Eight hours, or 28,800,000 ms, is old enough to be stale, as the two requests counted at the
  // end show.
  const std::int64_t stored_at = unix_millis_now() - 8 * 3'600'000LL;
  store(kSettingLyricsConfigCached,
        R"({"baseUrl":")" + closed + R"(","enabled":true,"maxResults":5,"provider":"lrclib"})");
  store(kSettingLyricsConfigFetchedAt, std::to_string(stored_at));
  reload_lyrics();
  auto r = search("Amazing Grace");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), (LyricsSearchFailure{C::kOffline, kOffline}));
  // The failed fetch must leave the old time in place. A new one would mark the old copy as fresh
  // and hold back the next attempt to renew it.
  EXPECT_EQ(lyrics_.get().fetched_at, std::optional<std::int64_t>(stored_at));
  EXPECT_EQ(connector_->asked().size(), 2u);  // the configuration, then the search
}

}  // namespace
}  // namespace velto::app
