#include "velto/app/online/desktop_config.hpp"

#include <gtest/gtest.h>

#include "log_capture.hpp"
#include "online/online_test_support.hpp"
#include "velto/app/net/url.hpp"
#include "velto/app/online/online_endpoints.hpp"
#include "velto/db/statement.hpp"

namespace velto::app {
namespace {

using net::testing::json_reply;
using net::testing::StandInReply;
using net::testing::StandInRequest;
using testing::LogCapture;
using testing::OnlineFixture;
using testing::ScopedEnv;

// The LRCLIB host of this build ("lrclib.net").
std::string lrclib_host() { return net::parse_absolute_url(builtin_endpoints().lrclib_root)->host; }

// `text` with every "{host}" replaced by the LRCLIB host.
std::string with_host(std::string text) {
  // Each search starts again from the beginning, which ends because the host put in does not
  // itself contain "{host}". The 6 is the length of that marker.
  for (std::size_t at; (at = text.find("{host}")) != std::string::npos;) {
    text.replace(at, 6, lrclib_host());
  }
  return text;
}

// `rest` is pasted straight after the lyrics value, so it must be empty or begin with its own
// comma, as in `,"supabase":null`.
std::string document(const std::string& lyrics, const std::string& rest = "") {
  return R"({"version":1,"lyrics":)" + lyrics + rest + "}";
}

// ---- reading the document ----

TEST(ParseRemoteDesktopConfig, MapsTheLyricsSection) {
  const std::string root = default_lyrics_config().baseUrl;
  struct Case {
    std::string name;
    std::string lyrics;  // the `lyrics` section
    LyricsConfigSnapshot expected;
  };
  // maxResults is brought into 1 to 10. A provider that is not exactly "lrclib" discards the
  // section's other values except `enabled`: with "genius" and 3 results the outcome is "lrclib"
  // and the default 5. The row in capitals also gives an address, to show that it is dropped along
  // with the rest.
  const Case cases[] = {
      {"all given",
       R"({"enabled":false,"provider":"lrclib","maxResults":7,"baseUrl":null})",
       {false, "lrclib", 7, root}},
      {"0 results become 1",
       R"({"enabled":true,"provider":"lrclib","maxResults":0})",
       {true, "lrclib", 1, root}},
      {"10 stays",
       R"({"enabled":true,"provider":"lrclib","maxResults":10})",
       {true, "lrclib", 10, root}},
      {"11 becomes 10",
       R"({"enabled":true,"provider":"lrclib","maxResults":11})",
       {true, "lrclib", 10, root}},
      {"255 becomes 10",
       R"({"enabled":true,"provider":"lrclib","maxResults":255})",
       {true, "lrclib", 10, root}},
      {"provider in capitals is another",
       R"({"enabled":false,"provider":"LRCLIB","maxResults":3,"baseUrl":"https://{host}:8443"})",
       {false, "lrclib", 5, root}},
      {"provider with blanks is another",
       R"({"enabled":true,"provider":" lrclib","maxResults":3})",
       {true, "lrclib", 5, root}},
      {"another provider",
       R"({"enabled":true,"provider":"genius","maxResults":3})",
       {true, "lrclib", 5, root}},
      {"unknown keys are ignored",
       R"({"enabled":true,"provider":"lrclib","maxResults":2,"extra":{"a":[1,{"b":null}]}})",
       {true, "lrclib", 2, root}},
  };
  for (const Case& c : cases) {
    auto got = parse_remote_desktop_config(with_host(document(c.lyrics)));
    ASSERT_TRUE(got.has_value()) << c.name;
    EXPECT_EQ(*got, c.expected) << c.name;
  }
}

TEST(ParseRemoteDesktopConfig, KeepsOnlyHttpsAddressesOnTheServiceHost) {
  const std::string root = default_lyrics_config().baseUrl;
  const std::pair<std::string, std::string> cases[] = {
      {R"("https://{host}")", "https://{host}"},
      {R"("https://{host}/api/search?q=x#top")", "https://{host}"},
      {R"("  https://{host}/  ")", "https://{host}"},
      {R"("HTTPS://{host}")", "https://{host}"},
      {R"("https://www.{host}:8443/path")", "https://www.{host}:8443"},
      {R"("https://{host}:443")", "https://{host}"},
      {R"("https://user:secret@{host}/")", "https://{host}"},
      {R"("http://{host}")", root},
      {R"("https://evil.example")", root},
      {R"("https://{host}.evil.example")", root},
      {R"("https://api.{host}")", root},
      {R"("https://127.0.0.1:8443")", root},
      {R"("not a url")", root},
      {R"("")", root},
      {"null", root},
  };
  // An unacceptable address does not make the document invalid: every row must still parse, and
  // only baseUrl falls back.
  for (const auto& [given, expected] : cases) {
    const std::string text = with_host(
        document(R"({"enabled":true,"provider":"lrclib","maxResults":5,"baseUrl":)" + given + "}"));
    auto got = parse_remote_desktop_config(text);
    ASSERT_TRUE(got.has_value()) << given;
    EXPECT_EQ(got->baseUrl, with_host(expected)) << given;
  }
}

TEST(ParseRemoteDesktopConfig, RefusesInvalidDocuments) {
  // This section is valid by itself, so the rows that reuse it are refused for what surrounds it.
  const std::string lyrics = R"({"enabled":true,"provider":"lrclib","maxResults":5})";
  // The version must be the integer 1, so 1.0 and "1" are refused as well as 2. 256 results are
  // refused although 255 is accepted and lowered to 10: the number has to fit 0 to 255 before it
  // is limited. Duplicate keys, text after the document and a backend section without its key each
  // refuse the whole document, even where the lyrics part is good.
  const std::string cases[] = {
      R"({"version":2,"lyrics":)" + lyrics + "}",
      R"({"version":0,"lyrics":)" + lyrics + "}",
      R"({"version":-1,"lyrics":)" + lyrics + "}",
      R"({"version":1.0,"lyrics":)" + lyrics + "}",
      R"({"version":"1","lyrics":)" + lyrics + "}",
      R"({"lyrics":)" + lyrics + "}",
      R"({"version":1})",
      R"({"version":1,"lyrics":null})",
      R"({"version":1,"version":1,"lyrics":)" + lyrics + "}",
      document(R"({"enabled":true,"enabled":true,"provider":"lrclib","maxResults":5})"),
      document(R"({"enabled":true,"provider":"lrclib","maxResults":256})"),
      document(R"({"enabled":true,"provider":"lrclib","maxResults":-1})"),
      document(R"({"enabled":true,"provider":"lrclib","maxResults":5.5})"),
      document(R"({"enabled":"yes","provider":"lrclib","maxResults":5})"),
      document(R"({"provider":"lrclib","maxResults":5})"),
      document(R"({"enabled":true,"provider":"lrclib","maxResults":5,"baseUrl":7})"),
      document(lyrics, R"(,"supabase":"https://x.supabase.co")"),
      document(lyrics, R"(,"supabase":{"url":"https://x.supabase.co"})"),
      document(lyrics) + " x",
      document(lyrics) + "{}",
      "",
      "not json",
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(parse_remote_desktop_config(text).has_value()) << text;
  }
  // White space after the document and an absent or null backend section are fine.
  EXPECT_TRUE(parse_remote_desktop_config(document(lyrics) + " \n\t").has_value());
  EXPECT_TRUE(parse_remote_desktop_config(document(lyrics, R"(,"supabase":null)")).has_value());
}

TEST(RemoteSupabaseSettings, TakesAUsableHttpsSectionAsReceived) {
  const std::string lyrics = R"({"enabled":true,"provider":"lrclib","maxResults":5})";
  // Places the given backend section in an otherwise valid document, so that the section alone
  // decides the result.
  auto settings = [&](const std::string& section) {
    return remote_supabase_settings(document(lyrics, R"(,"supabase":)" + section));
  };
  EXPECT_EQ(settings(R"({"url":"https://abc.supabase.co","anonKey":"sb_publishable_k","x":1})"),
            (SupabasePublicConfig{"https://abc.supabase.co", "sb_publishable_k"}));
  // Blanks around the values do not make the section unusable, and they are kept as received.
  EXPECT_EQ(settings(R"({"url":" https://abc.supabase.co ","anonKey":" k "})"),
            (SupabasePublicConfig{" https://abc.supabase.co ", " k "}));
  // These sections are well formed but have a blank value or an address that is not https, and
  // they give no settings at all. A null section counts the same as an absent one.
  for (const char* unusable :
       {R"({"url":"https://abc.supabase.co","anonKey":"  "})", R"({"url":"","anonKey":"k"})",
        R"({"url":"http://abc.supabase.co","anonKey":"k"})",
        R"({"url":"abc.supabase.co","anonKey":"k"})", "null"}) {
    EXPECT_EQ(settings(unusable), std::nullopt) << unusable;
  }
  EXPECT_EQ(remote_supabase_settings(document(lyrics)), std::nullopt);
}

// ---- backend settings in force ----

class SupabaseConfigTest : public ::testing::Test {
 protected:
  // The failure check is non-fatal because GoogleTest's fatal assertions cannot be used in a
  // constructor. home_ is declared before db_, so the database object is destroyed before the
  // directory object its file lies in.
  SupabaseConfigTest() {
    auto opened = db::open_library_database(home_.root() / "velto.db");
    EXPECT_TRUE(opened.has_value());
    db_ = std::move(*opened);
  }
  testing::TempHome home_;
  db::Database db_;
};

TEST_F(SupabaseConfigTest, EnvironmentThenCacheThenBuiltInHalves) {
  const OnlineEndpoints& built_in = builtin_endpoints();
  const std::string complete = R"({"url":"https://cached.supabase.co","anonKey":"ck","more":1})";
  const SupabasePublicConfig cached{"https://cached.supabase.co", "ck"};
  struct Case {
    std::string name;
    std::optional<std::string> url, key, cache;
    SupabasePublicConfig expected;
  };
  const Case cases[] = {
      {"both set win over the cache",
       " https://env.example ",
       "ek ",
       complete,
       {" https://env.example ", "ek "}},
      {"a blank one leaves it to the cache", "https://env.example", "  ", complete, cached},
      {"one set: a complete cache decides", "https://env.example", std::nullopt, complete, cached},
      {"one set, no cache: paired with the built-in key",
       "https://env.example",
       std::nullopt,
       std::nullopt,
       {"https://env.example", built_in.supabase_anon_key}},
      {"key set alone, no cache", std::nullopt, "ek", std::nullopt, {built_in.supabase_url, "ek"}},
      {"blank ones still count as set for the halves", "", "", std::nullopt, {"", ""}},
      {"nothing at all",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       {built_in.supabase_url, built_in.supabase_anon_key}},
      {"cache without anonKey",
       std::nullopt,
       std::nullopt,
       R"({"url":"https://c"})",
       {built_in.supabase_url, built_in.supabase_anon_key}},
      {"cache with a blank url",
       std::nullopt,
       std::nullopt,
       R"({"url":" ","anonKey":"ck"})",
       {built_in.supabase_url, built_in.supabase_anon_key}},
      {"cache of another type",
       std::nullopt,
       std::nullopt,
       R"("https://c")",
       {built_in.supabase_url, built_in.supabase_anon_key}},
  };
  for (const Case& c : cases) {
    // Both variables are set or unset for every row, so neither an earlier row nor the shell
    // running the tests decides the result.
    ScopedEnv url(kEnvSupabaseUrl, c.url);
    ScopedEnv key(kEnvSupabaseAnonKey, c.key);
    // A row without a cache stores JSON null, which overwrites the value left by the row before.
    auto value = json::parse_value(c.cache.value_or("null"));
    ASSERT_TRUE(value.has_value());
    ASSERT_TRUE(db::set_setting(db_, kSettingSupabaseConfigCached, *value).has_value());
    EXPECT_EQ(supabase_config(db_), c.expected) << c.name;
  }
}

TEST(DesktopConfigUrl, EnvironmentOverridesTheBuiltInAddress) {
  {
    // Unset explicitly, because the variable may be present in the environment the tests run in.
    ScopedEnv unset(kEnvDesktopConfigUrl, std::nullopt);
    EXPECT_EQ(desktop_config_url(), builtin_endpoints().desktop_config_url);
  }
  // The override is returned as given, though its host is one the lyrics address would not be
  // allowed to have.
  ScopedEnv set(kEnvDesktopConfigUrl, "https://127.0.0.1:9/api/desktop/config");
  EXPECT_EQ(desktop_config_url(), "https://127.0.0.1:9/api/desktop/config");
}

TEST(OnlineEndpoints, BuiltInValuesAreHttpsAddresses) {
  const OnlineEndpoints& e = builtin_endpoints();
  for (const std::string& url :
       {e.website_url, e.desktop_config_url, e.lrclib_root, e.supabase_url}) {
    // Parsing comes first, so a malformed build setting fails with its address shown and not at
    // the scheme comparison.
    auto parsed = net::parse_absolute_url(url);
    ASSERT_TRUE(parsed.has_value()) << url;
    EXPECT_EQ(parsed->scheme, "https") << url;
  }
  EXPECT_EQ(online_user_agent(), "Velto (" + e.website_url + ")");
  EXPECT_EQ(default_lyrics_config(), (LyricsConfigSnapshot{true, "lrclib", 5, e.lrclib_root}));
}

// ---- the refresh against the stand-in web service ----

constexpr const char* kGoodDocument =
    R"({"version":1,"lyrics":{"enabled":false,"provider":"lrclib","maxResults":12,"baseUrl":null},)"
    R"("supabase":{"url":"https://abc.supabase.co","anonKey":"sb_publishable_abc"}})";

// Adds a fixed reply and a request counter to the shared online fixture. Tests call serve() before
// fetch(), then look at the slot, the stored settings and the requests seen.
class DesktopConfigFetchTest : public OnlineFixture {
 protected:
  void serve(StandInReply reply) {
    // The reply is captured by copy because the handler runs after serve() has returned. It
    // answers every path alike, so a test that cares about the path must check it separately.
    server_.set_handler([reply](const StandInRequest&) { return reply; });
  }
  std::size_t config_requests() const { return server_.count("/api/desktop/config"); }
};

TEST_F(DesktopConfigFetchTest, SuccessAppliesTheLyricsPartAndCachesBothParts) {
  serve(json_reply(kGoodDocument));
  LogCapture logs({"velto_lib::lyrics::config"});
  // The refresh reads the real clock, so the recorded time can only be bracketed between two
  // readings.
  const std::int64_t before = unix_millis_now();
  fetch();
  const std::int64_t after = unix_millis_now();

  const LyricsState s = lyrics_.get();
  // The document asks for 12 results and gives no address; the slot holds the limited 10 and the
  // default address.
  EXPECT_EQ(s.config, (LyricsConfigSnapshot{false, "lrclib", 10, default_lyrics_config().baseUrl}));
  ASSERT_TRUE(s.fetched_at.has_value());
  EXPECT_GE(*s.fetched_at, before);
  EXPECT_LE(*s.fetched_at, after);
  // The cache holds the values after mapping, not the received text: 10 instead of 12 and a full
  // address instead of null. The comparison is on text, so it also fixes the key order.
  EXPECT_EQ(stored(kSettingLyricsConfigCached),
            R"({"baseUrl":")" + default_lyrics_config().baseUrl +
                R"(","enabled":false,"maxResults":10,"provider":"lrclib"})");
  EXPECT_EQ(stored(kSettingLyricsConfigFetchedAt), std::to_string(*s.fetched_at));
  EXPECT_EQ(stored(kSettingSupabaseConfigCached),
            R"({"anonKey":"sb_publishable_abc","url":"https://abc.supabase.co"})");
  EXPECT_EQ(supabase_config(db_),
            (SupabasePublicConfig{"https://abc.supabase.co", "sb_publishable_abc"}));
  EXPECT_TRUE(logs.contains("velto_lib::lyrics::config|info|desktop config fetched"));

  // One GET with the User-Agent, a 10-second timeout on the whole request, nothing else asked.
  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/api/desktop/config");
  EXPECT_EQ(seen[0].header("user-agent"), online_user_agent());
  EXPECT_FALSE(seen[0].has_header("authorization"));
  EXPECT_FALSE(seen[0].has_header("apikey"));
  auto asked = connector_->asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].timeout, std::chrono::seconds(10));
  // With no redirects allowed, the configuration can come only from the address that was asked.
  EXPECT_EQ(asked[0].max_redirects, 0);

  // A new start reads the same configuration back.
  EXPECT_EQ(load_cached_lyrics_config(db_), s);
}

TEST_F(DesktopConfigFetchTest, RefreshGateLetsAFetchThroughOnlyAfterSixHours) {
  serve(json_reply(kGoodDocument));
  const std::int64_t now = unix_millis_now();
  struct Case {
    std::string name;
    std::optional<std::int64_t> fetched_at;
    bool fetches;
  };
  // The limit is inclusive: an age of exactly six hours fetches. The row a minute short leaves
  // 60,000 ms for the test itself to run before it would cross the limit. A time in the future
  // does not fetch. Subtracting the smallest 64-bit time from now does not fit in 64 bits, so that
  // row also requires the age check to cope with the extremes.
  const Case cases[] = {
      {"no time known", std::nullopt, true},
      {"six hours ago", now - kDesktopConfigMaxAgeMs, true},
      {"a day ago", now - 24 * 3'600'000LL, true},
      {"the earliest time there is", std::numeric_limits<std::int64_t>::min(), true},
      {"a minute short of six hours", now - kDesktopConfigMaxAgeMs + 60'000, false},
      {"just now", now, false},
      {"an hour in the future", now + 3'600'000, false},
      {"the latest time there is", std::numeric_limits<std::int64_t>::max(), false},
  };
  for (const Case& c : cases) {
    // Reset for each row, because a fetch that went through has just put the current time in the
    // slot.
    lyrics_.set(LyricsState{default_lyrics_config(), c.fetched_at});
    // The server's count grows over the whole test, so each row compares the difference.
    const std::size_t before = config_requests();
    fetch();
    EXPECT_EQ(config_requests() - before, c.fetches ? 1u : 0u) << c.name;
    // A skipped refresh must leave the time as it was, even an odd one in the future.
    if (!c.fetches) {
      EXPECT_EQ(lyrics_.get().fetched_at, c.fetched_at) << c.name;
    }
  }
}

TEST_F(DesktopConfigFetchTest, FailedAttemptKeepsTheCachedConfigurationAndItsTime) {
  const std::string cached =
      R"({"baseUrl":"https://cached.example","enabled":true,"maxResults":3,"provider":"lrclib"})";
  // Seven hours is past the six-hour limit, so every row really makes an attempt; a fresher time
  // would let the test pass without one.
  const std::int64_t stored_at = unix_millis_now() - 7 * 3'600'000LL;
  const std::string backend = R"({"anonKey":"old","url":"https://old.supabase.co"})";
  StandInReply stall = json_reply(kGoodDocument);
  stall.behaviour = StandInReply::Behaviour::kStallBeforeHeaders;
  StandInReply stall_in_body = json_reply(kGoodDocument);
  stall_in_body.behaviour = StandInReply::Behaviour::kStallInBody;
  struct Case {
    std::string name;
    StandInReply reply;
    std::optional<std::string> url = std::nullopt;  // another configuration address
  };
  // Where possible a row serves the good document, so that only the status, the stall or the
  // address can be the cause of the failure. The plain http row points at the port of the running
  // server, so its scheme is what sets it apart from a working address.
  const Case cases[] = {
      {"version 2", json_reply(R"({"version":2,"lyrics":{"enabled":false,"provider":"lrclib",)"
                               R"("maxResults":1}})")},
      {"status 500", json_reply(kGoodDocument, 500)},
      {"status 404", json_reply(kGoodDocument, 404)},
      {"not JSON", json_reply("<html>maintenance</html>")},
      {"timeout before the reply", stall},
      {"timeout inside the body", stall_in_body},
      {"a body over the cap", json_reply(std::string(kDesktopConfigMaxBytes + 1, ' ') + "{}")},
      {"nothing listening", json_reply(kGoodDocument),
       "https://127.0.0.1:" + std::to_string(net::testing::closed_loopback_port()) + "/c"},
      {"plain http", json_reply(kGoodDocument),
       "http://127.0.0.1:" + std::to_string(server_.port()) + "/api/desktop/config"},
  };
  // Keeps the two stalling rows short; the normal timeout is 10 seconds.
  connector_->shorten_timeout(std::chrono::milliseconds(400));
  for (const Case& c : cases) {
    // All three settings are written again and the slot reloaded, so that a row which wrongly
    // changed something cannot affect the next.
    store(kSettingLyricsConfigCached, cached);
    store(kSettingLyricsConfigFetchedAt, std::to_string(stored_at));
    store(kSettingSupabaseConfigCached, backend);
    reload_lyrics();
    serve(c.reply);
    // Optional, so that the address is overridden only for rows that give one, and only until the
    // end of this pass.
    std::optional<ScopedEnv> other_url;
    if (c.url) other_url.emplace(kEnvDesktopConfigUrl, *c.url);
    LogCapture logs({"velto_lib::lyrics::config"});

    fetch();
    // The time is checked as well as the configuration: moving it forward after a failure would
    // hold back the next attempt for six hours.
    EXPECT_EQ(lyrics_.get(),
              (LyricsState{{true, "lrclib", 3, "https://cached.example"}, stored_at}))
        << c.name;
    EXPECT_EQ(stored(kSettingLyricsConfigCached), cached) << c.name;
    EXPECT_EQ(stored(kSettingLyricsConfigFetchedAt), std::to_string(stored_at)) << c.name;
    EXPECT_EQ(stored(kSettingSupabaseConfigCached), backend) << c.name;
    // A failed fetch is silent under this log target, unlike a failed cache write, which gives a
    // warning.
    EXPECT_TRUE(logs.lines().empty()) << c.name;
  }
}

TEST_F(DesktopConfigFetchTest, FailedAttemptWithNothingCachedLeavesDefaultsAndTriesAgain) {
  serve(json_reply("{}", 503));
  fetch();
  EXPECT_EQ(lyrics_.get(), (LyricsState{default_lyrics_config(), std::nullopt}));
  // stored() gives "null" for a setting that was never written, so this shows that the defaults
  // were not saved as if they had been fetched.
  EXPECT_EQ(stored(kSettingLyricsConfigCached), "null");
  EXPECT_EQ(stored(kSettingLyricsConfigFetchedAt), "null");
  // No fetch time was recorded, so the second call is not held back and the server sees two
  // requests.
  fetch();
  EXPECT_EQ(config_requests(), 2u);
}

TEST_F(DesktopConfigFetchTest, UnusableBackendSectionLeavesTheCachedBackendAlone) {
  const std::string backend = R"({"anonKey":"old","url":"https://old.supabase.co"})";
  // Each section is acceptable to the parser but unusable as a backend. The lyrics part must still
  // be applied, and the older backend pair kept.
  for (const char* section : {R"({"url":"https://new.supabase.co","anonKey":"   "})",
                              R"({"url":"http://new.supabase.co","anonKey":"k"})", "null"}) {
    store(kSettingSupabaseConfigCached, backend);
    // Clearing the time lets every pass fetch, since the pass before recorded a fresh one. The
    // defaults are enabled with 5 results, so finding disabled and 2 afterwards proves that the
    // new document was applied.
    lyrics_.set(LyricsState{default_lyrics_config(), std::nullopt});
    serve(json_reply(R"({"version":1,"lyrics":{"enabled":false,"provider":"lrclib",)"
                     R"("maxResults":2},"supabase":)" +
                     std::string(section) + "}"));
    fetch();
    EXPECT_EQ(stored(kSettingSupabaseConfigCached), backend) << section;
    EXPECT_EQ(lyrics_.get().config.maxResults, 2) << section;
    EXPECT_FALSE(lyrics_.get().config.enabled) << section;
  }
}

TEST_F(DesktopConfigFetchTest, FailedCacheWriteIsLoggedAndTheStateStillChanges) {
  serve(json_reply(kGoodDocument));
  {
    // The lock is held only while the table is dropped; the inner scope releases it before fetch()
    // uses the same database.
    auto guard = db::lock_connection(db_);
    ASSERT_TRUE(db::execute_batch(guard.connection(), "DROP TABLE settings").has_value());
  }
  LogCapture logs({"velto_lib::lyrics::config"});
  fetch();
  // The new configuration takes effect in memory although nothing could be stored, so the running
  // program does not depend on the cache write.
  EXPECT_FALSE(lyrics_.get().config.enabled);
  EXPECT_TRUE(lyrics_.get().fetched_at.has_value());
  // Only the fixed start of the message is compared, because what follows is SQLite's own wording.
  // The captured lines are printed if the count is wrong.
  EXPECT_EQ(logs.count_starting(
                "velto_lib::lyrics::config|warning|lyrics config cache write failed: sqlite: "),
            1u)
      << ::testing::PrintToString(logs.lines());
}

TEST_F(DesktopConfigFetchTest, CurrentConfigurationIsACopyOfTheSlot) {
  // Every field differs from the defaults, so a fallback in any of them would show. The provider
  // "other" comes back unchanged: reading the slot does no mapping, and refusing an unknown
  // provider is left to lyrics_search.
  const LyricsConfigSnapshot c{false, "other", 9, "https://x"};
  lyrics_.set(LyricsState{c, 5});
  EXPECT_EQ(current_lyrics_config(lyrics_), c);
}

}  // namespace
}  // namespace velto::app
