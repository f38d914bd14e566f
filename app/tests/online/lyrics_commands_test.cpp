// The lyrics commands through the dispatcher: lyrics_search's failure record and argument errors,
// the start-up fetch of the desktop configuration, and a fresh cache that sends no request.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "online/online_test_support.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/online/desktop_config.hpp"
#include "velto/app/online/lyrics_cache.hpp"
#include "velto/app/online/online_endpoints.hpp"
#include "velto/app/testing/harness.hpp"

namespace velto::app {
namespace {

using net::testing::json_reply;
using net::testing::StandInRequest;
using testing::kLrclibTwoRecords;

// This text is pasted unescaped into the expected JSON below, so it must not contain quotes or
// backslashes.
constexpr const char* kOffline =
    "You are offline. Connect to the internet or paste lyrics manually";

TEST(LyricsCommands, SearchAnswersItsFailureAsARecord) {
  // The harness's connector is offline: the start-up refresh and the search fail at once.
  testing::Harness h;
  ASSERT_TRUE(h.wait_ready(std::chrono::seconds(30)));
  auto r = h.invoke("operator", "lyrics_search", R"({"request":{"title":"Amazing Grace"}})");
  EXPECT_FALSE(r.ok);
  // The whole string is compared, so the order of the keys counts too.
  EXPECT_EQ(r.json, std::string(R"({"code":"offline","message":")") + kOffline + R"("})");

  // A single space is trimmed to length 0, below the minimum of 1. The connector is still offline,
  // so getting "validation" instead of "offline" shows that the title is checked before any
  // request is tried.
  auto invalid = h.invoke("operator", "lyrics_search", R"({"request":{"title":" "}})");
  EXPECT_FALSE(invalid.ok);
  EXPECT_EQ(invalid.json, R"({"code":"validation","message":"Title must be 1 to 200 characters"})");

  // A request that cannot be read fails before the body, with the argument error's text.
  auto unreadable = h.invoke("operator", "lyrics_search", R"({"request":{"artist":"A"}})");
  // This error is a bare JSON string, not a record with code and message, so callers have to cope
  // with both shapes.
  EXPECT_FALSE(unreadable.ok);
  EXPECT_EQ(unreadable.json,
            R"("invalid args `request` for command `lyrics_search`: missing field `title`")");

  // Other windows may not search.
  h.open_window("audience-1");
  auto refused = h.invoke("audience-1", "lyrics_search", R"({"request":{"title":"a"}})");
  EXPECT_FALSE(refused.ok);
}

TEST(LyricsCommands, StartUpFetchesTheConfigurationOnceInTheBackground) {
  // The server is declared before the harness and so is destroyed after it, which keeps it
  // available to the background fetch for as long as the harness lives.
  net::testing::HttpsStandIn server([](const StandInRequest& req) {
    if (req.target != "/api/desktop/config") return json_reply("", 404);
    return json_reply(R"({"version":1,"lyrics":{"enabled":false,"provider":"lrclib",)"
                      R"("maxResults":3},"supabase":{"url":"https://abc.supabase.co",)"
                      R"("anonKey":"sb_publishable_abc"}})");
  });
  testing::HarnessOptions options;
  options.env = {{kEnvDesktopConfigUrl, server.url("/api/desktop/config")}};
  const std::string& ca = server.ca_pem();
  // Capturing ca copies the certificate text into the function, although ca is a reference here.
  // The connector needs it to accept the test server's certificate.
  options.http = [ca](shell::Runtime& runtime) {
    return net::make_curl_connector(runtime, {ca, true});
  };
  testing::Harness h(options);
  ASSERT_TRUE(h.wait_ready(std::chrono::seconds(30)));
  bool ready_sent = false;
  for (const auto& e : h.events()) ready_sent = ready_sent || e.name == "velto://ready";
  EXPECT_TRUE(ready_sent);

  auto state = h.app().states.get<AppState>();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Being ready does not mean the configuration has arrived, so the loop pumps the harness until
  // fetched_at is set. The deadline turns a fetch that never finishes into a failure at the
  // assertion below instead of a hang.
  while (!state->lyrics.get().fetched_at && std::chrono::steady_clock::now() < deadline) {
    h.pump(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(state->lyrics.get().fetched_at.has_value());
  auto config = h.invoke("operator", "lyrics_config_get", "{}");
  EXPECT_TRUE(config.ok);
  EXPECT_EQ(config.json, R"({"enabled":false,"provider":"lrclib","maxResults":3})");
  // The "supabase" part is not in the lyrics_config_get answer; it is read back from the database.
  EXPECT_EQ(supabase_config(state->db),
            (SupabasePublicConfig{"https://abc.supabase.co", "sb_publishable_abc"}));
  auto seen = server.requests();
  // The requests are counted after lyrics_config_get, so a single entry also shows that the
  // command answered without fetching again.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("user-agent"), online_user_agent());
}

TEST(LyricsCommands, FreshCacheMeansNoRequestAtStartUpOrSearch) {
  net::testing::HttpsStandIn server(
      [](const StandInRequest&) { return json_reply(kLrclibTwoRecords); });
  testing::HarnessOptions options;
  options.env = {{kEnvDesktopConfigUrl, server.url("/api/desktop/config")}};
  // The cached configuration is stamped with the current time, so it counts as fresh when the
  // harness starts. Its baseUrl sends the search to the test server, and maxResults limits the
  // answer to one record.
  options.settings = {{kSettingLyricsConfigCached,
                       R"({"enabled":true,"provider":"lrclib","maxResults":1,"baseUrl":")" +
                           server.origin() + R"("})"},
                      {kSettingLyricsConfigFetchedAt, std::to_string(unix_millis_now())}};
  const std::string& ca = server.ca_pem();
  options.http = [ca](shell::Runtime& runtime) {
    return net::make_curl_connector(runtime, {ca, true});
  };
  testing::Harness h(options);
  ASSERT_TRUE(h.wait_ready(std::chrono::seconds(30)));
  // A null artist is accepted and adds nothing to the query, which is just "q=Grace" in the count
  // below.
  auto r = h.invoke("operator", "lyrics_search", R"({"request":{"title":"Grace","artist":null}})");
  EXPECT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, R"([{"id":11,"title":"Amazing Grace","artist":"John Newton","album":null,)"
                    R"("lyrics":"Amazing grace\nhow sweet the sound"}])");
  // Counting after the search covers both start-up and the search itself.
  EXPECT_EQ(server.count("/api/desktop/config"), 0u);
  EXPECT_EQ(server.count("/api/search?q=Grace"), 1u);
}

}  // namespace
}  // namespace velto::app
