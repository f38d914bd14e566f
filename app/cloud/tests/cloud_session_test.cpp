// The cloud session and the account commands against the loopback backend: sign-in and sign-up
// storing a protected session, the refresh before expiry (one in flight for many callers), a
// rejected refresh signing out, and no secret in the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "cloud/cloud_test_support.hpp"
#include "log_capture.hpp"
#include "velto/app/cloud/account.hpp"
#include "velto/app/cloud/workspaces.hpp"

namespace velto::app {
namespace {

using net::testing::json_reply;
using net::testing::StandInReply;
using net::testing::StandInRequest;
using testing::CloudFixture;
using testing::LogCapture;

// The raw stored text is what the tests compare: a sealed string while signed in, "null" when
// there is no session. Comparing it before and after a command shows whether the store was
// touched, without opening the session.
class CloudSessionTest : public CloudFixture {
 protected:
  std::string stored_session() { return stored(protocol::kSupabaseAuthSessionKey); }
};

TEST(CloudClientHelpers, EncodingsStatusTextsAndRefusals) {
  // Letters, digits and the four marks - . _ ~ pass unchanged. Everything else is encoded byte by
  // byte, so a two-byte UTF-8 letter becomes two escapes.
  EXPECT_EQ(cloud::url_encode("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(cloud::url_encode("a b/c&#\xC3\xA4"), "a%20b%2Fc%26%23%C3%A4");
  // The slashes between segments stay, and only leading ones are dropped. Empty segments inside
  // and a slash at the end are kept, since they belong to the object's name.
  EXPECT_EQ(cloud::encode_storage_path("/workspaces/w 1/b.velto"), "workspaces/w%201/b.velto");
  EXPECT_EQ(cloud::encode_storage_path("a//b/"), "a//b/");
  EXPECT_EQ(cloud::encode_storage_path("///"), "");
  EXPECT_EQ(cloud::status_text(429), "429 Too Many Requests");
  EXPECT_EQ(cloud::status_text(599), "599 <unknown status code>");
  // A path is refused when a whole segment is "." or "..". Dots inside a longer segment, as in
  // "..b" or "c.", do no harm.
  for (const char* bad : {"a/../b", "..", "a/.", "./x", "w/./x.velto"}) {
    EXPECT_FALSE(cloud::is_safe_storage_path(bad)) << bad;
  }
  for (const char* good : {"u/x.velto", "a//b/", "/lead", "a/..b/c.", ""}) {
    EXPECT_TRUE(cloud::is_safe_storage_path(good)) << good;
  }
  // A single segment is held to more than a path is: it may not contain a slash at all.
  for (const char* bad : {"a/b", ".", "..", "/"}) EXPECT_FALSE(cloud::is_safe_path_segment(bad));
  EXPECT_TRUE(cloud::is_safe_path_segment("ws 1"));
}

TEST(CloudClientHelpers, RefreshRejectionIsJudgedByStatusThenPhrases) {
  struct Case {
    int status;
    const char* body;
    bool rejected;
  };
  // 400 and 401 are rejections whatever the body says. For other statuses the body has to contain
  // a telling phrase, in any case of letters; "refresh later" shows that the word refresh alone is
  // not enough. The difference matters because a rejection clears the stored session, while any
  // other failure keeps it.
  const Case cases[] = {
      {401, "", true},
      {400, "{}", true},
      {500, "Refresh entry NOT FOUND", true},
      {503, R"({"error":"INVALID_GRANT"})", true},
      {403, R"({"msg":"Token is expired"})", true},
      {403, R"({"msg":"forbidden"})", false},
      {429, "slow down", false},
      {500, "refresh later", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cloud::is_refresh_rejected(c.status, c.body), c.rejected) << c.status << c.body;
  }
  // A body that is not JSON adds nothing to the message, which then gives only the status.
  EXPECT_EQ(cloud::auth_failure_message(429, "not json"),
            "Supabase auth failed (429 Too Many Requests)");
  // error_description wins over msg, although msg stands first in the body.
  EXPECT_EQ(cloud::auth_failure_message(400, R"({"msg":"second","error_description":"first"})"),
            "first");
}

TEST(CloudClientHelpers, FileDigestStreamsAndReportsMissingFiles) {
  testing::TempHome home;
  const auto empty = home.root() / "empty";
  // An empty file is valid input: the size is 0 and the digest is that of no bytes. Only a file
  // that cannot be opened is an error.
  std::ofstream(empty).close();
  auto digest = cloud::sha256_file_hex(empty);
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(digest->first, 0u);
  EXPECT_EQ(digest->second, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  auto missing = cloud::sha256_file_hex(home.root() / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("No such file"), std::string::npos) << missing.error();
}

TEST_F(CloudSessionTest, SignInStoresTheSessionProtectedAndStatusNamesTheAccount) {
  backend_.issue("ann@example.org", "correct horse");  // an existing account
  // The address is trimmed before it is sent, as the request body below shows; the password goes
  // out as typed.
  auto r = run(cloud::cloud_sign_in(cloud(), {"  ann@example.org ", "correct horse"}));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(r->signedIn);
  EXPECT_EQ(r->email, "ann@example.org");
  // The configured address ends in two slashes. The status returns it unchanged, while the request
  // target below has them removed.
  EXPECT_EQ(r->supabaseUrl, server_.origin() + "//");  // as configured

  auto sent = seen("/auth/v1/token");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, "/auth/v1/token?grant_type=password");  // no double slash
  EXPECT_EQ(sent[0].body, R"({"email":"ann@example.org","password":"correct horse"})");
  EXPECT_EQ(sent[0].header("apikey"), kAnonKey);
  // There is no user token yet at sign-in, so the request carries only the public key.
  EXPECT_FALSE(sent[0].has_header("authorization"));

  const std::string at_rest = stored_session();
  // A sealed session is one JSON string and begins with a quote; a session stored in the clear
  // would be an object and begin with a brace.
  EXPECT_EQ(at_rest.front(), '"') << "stored as a sealed box";
  // The backend's tokens contain the word "secret", so its absence shows that neither token can be
  // read in the store.
  EXPECT_EQ(at_rest.find("secret"), std::string::npos) << "no token in the clear";
  auto session = cloud::load_cloud_session(db_, keys_.get());
  ASSERT_TRUE(session.has_value());
  EXPECT_EQ(session->email, "ann@example.org");

  auto status = run(cloud::cloud_auth_status(cloud()));
  EXPECT_TRUE(status.signedIn);
  EXPECT_EQ(status.userId, session->userId);
  auto realtime = run(cloud::cloud_realtime_session(cloud()));
  EXPECT_EQ(realtime.accessToken, session->accessToken);
  EXPECT_EQ(realtime.supabaseAnonKey, kAnonKey);

  // Signing out leaves "null" in the store. The realtime answer then still has the public key,
  // which comes from the settings, but no access token.
  ASSERT_TRUE(cloud::cloud_sign_out(cloud()).has_value());
  EXPECT_EQ(stored_session(), "null");
  auto after = run(cloud::cloud_auth_status(cloud()));
  EXPECT_FALSE(after.signedIn);
  EXPECT_EQ(after.email, std::nullopt);
  auto realtime_out = run(cloud::cloud_realtime_session(cloud()));
  EXPECT_FALSE(realtime_out.signedIn);
  EXPECT_EQ(realtime_out.supabaseAnonKey, kAnonKey);
  EXPECT_EQ(realtime_out.accessToken, std::nullopt);
}

TEST_F(CloudSessionTest, SignInFailuresAreWordedAndStoreNothing) {
  struct Case {
    StandInReply reply;
    std::string error;
  };
  // The checks run in a fixed order: the reply must be an object, then it needs an access token, a
  // refresh token and a user, and the first one missing is named. Blanks count as missing, so "  "
  // is no access token. The fields may also lie inside "session", as in the case without a refresh
  // token.
  const Case cases[] = {
      {json_reply(R"({"error":"invalid_grant","error_description":"Invalid login credentials"})",
                  400),
       "Supabase auth failed (HTTP 400 Bad Request): Invalid login credentials"},
      {json_reply("", 400), "Supabase auth failed (HTTP 400 Bad Request)"},
      {json_reply("<html>", 200), "Supabase auth failed (HTTP 200 OK): invalid auth response"},
      // Only an object is a reply: an empty list is not one with every field left off.
      {json_reply("[]", 200), "Supabase auth failed (HTTP 200 OK): invalid auth response"},
      {json_reply(R"({"session":[]})", 200),
       "Supabase auth failed (HTTP 200 OK): invalid auth response"},
      {json_reply(R"({"access_token":"  ","refresh_token":"r","user":{"id":"u"}})"),
       "Supabase auth failed (HTTP 200 OK): missing access_token in response"},
      {json_reply(R"({"session":{"access_token":"a","user":{"id":"u"}}})"),
       "Supabase auth failed (HTTP 200 OK): missing refresh_token in response"},
      {json_reply(R"({"access_token":"a","refresh_token":"r"})"),
       "Supabase auth failed (HTTP 200 OK): missing user in response"},
  };
  for (const Case& c : cases) {
    server_.set_handler([&c](const StandInRequest&) { return c.reply; });
    auto r = run(cloud::cloud_sign_in(cloud(), {"a@b.c", "pw"}));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
    // Checked after each case, so that no half-read reply leaves a session behind.
    EXPECT_EQ(stored_session(), "null");
  }
}

TEST_F(CloudSessionTest, SignUpReplyThatIsNoObjectIsAnInvalidAuthResponse) {
  // Both bodies come with status 200, so the shape of the reply has to decide. Neither may be
  // taken for an account that waits for confirmation.
  for (const char* body : {"[]", "<html>"}) {
    server_.set_handler([body](const StandInRequest&) { return json_reply(body, 200); });
    auto r = run(cloud::cloud_sign_up(cloud(), {"a@b.c", "pw"}));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "Supabase auth failed (HTTP 200 OK): invalid auth response") << body;
    EXPECT_EQ(stored_session(), "null");
  }
}

TEST_F(CloudSessionTest, SignUpWithoutSessionAsksForConfirmationAndKeepsTheOldSession) {
  // Someone is already signed in, so the test can tell "stores nothing" from "clears the store".
  sign_in_as("old@example.org");
  const std::string before = stored_session();
  backend_.set_faults(
      testing::CloudBackendStandIn::faults([&](auto& f) { f.confirm_sign_up = true; }));
  auto r = run(cloud::cloud_sign_up(cloud(), {"new@example.org", "pw"}));
  // The account exists now, but there is no session to return, so the command ends with an error
  // text that tells the user what to do next.
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Account created. Please check your email to confirm, then sign in.");
  EXPECT_EQ(stored_session(), before);

  backend_.set_faults({});
  // With a session in the reply, the new account replaces the one stored before.
  auto made = run(cloud::cloud_sign_up(cloud(), {"third@example.org", "pw"}));
  ASSERT_TRUE(made.has_value()) << made.error();
  EXPECT_EQ(made->email, "third@example.org");
  EXPECT_EQ(cloud::load_cloud_session(db_, keys_.get())->email, "third@example.org");
}

TEST_F(CloudSessionTest, ASessionValidForMoreThanAMinuteIsUsedWithoutARequest) {
  // A session is refreshed once it has no more than a minute left. The 5 extra seconds keep a slow
  // test run from slipping under that limit.
  auto s = sign_in_as("ann@example.org", 61 + 5);
  auto r = run(cloud::refresh_cloud_session(cloud()));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->accessToken, s.accessToken);
  EXPECT_EQ(backend_.refreshes(), 0);
}

TEST_F(CloudSessionTest, ConcurrentCallersShareOneRefresh) {
  // 30 seconds left is below the limit of a minute, so every caller finds a refresh due.
  auto old = sign_in_as("ann@example.org", 30);
  // The delay holds the first refresh open while the others arrive. Without it they might come
  // after its end and find a valid session, and the test would pass without any sharing.
  backend_.set_faults(testing::CloudBackendStandIn::faults(
      [&](auto& f) { f.refresh_delay = std::chrono::milliseconds(400); }));
  constexpr int kCallers = 6;
  std::vector<std::future<Result<protocol::StoredSession, std::string>>> calls;
  for (int i = 0; i < kCallers; ++i) {
    // The async policy is needed: with the default one a call may wait until get() and the callers
    // would run one after another.
    calls.push_back(std::async(std::launch::async, [this] {
      return testing::run_task(runtime_, cloud::refresh_cloud_session(cloud()));
    }));
  }
  std::vector<std::string> tokens;
  for (auto& f : calls) {
    // Waits for the call to end, so the counts below are read when none is running any more.
    auto r = f.get();
    ASSERT_TRUE(r.has_value()) << r.error();
    tokens.push_back(r->accessToken);
  }
  // A refresh token is good for one use. If a second caller sent the same one, it could be
  // rejected, and that would sign the user out.
  EXPECT_EQ(backend_.refreshes(), 1) << "the refresh token is sent once";
  for (const auto& t : tokens) EXPECT_EQ(t, tokens.front());
  EXPECT_NE(tokens.front(), old.accessToken);
  auto stored = cloud::load_cloud_session(db_, keys_.get());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->accessToken, tokens.front());
  // The reply brings a new refresh token, and it has to be stored along with the access token,
  // because the old one is spent.
  EXPECT_NE(stored->refreshToken, old.refreshToken);
  EXPECT_GT(stored->expiresAt, cloud::unix_seconds_now() + 3000);
  // The next caller finds the new session valid: no further refresh.
  ASSERT_TRUE(run(cloud::refresh_cloud_session(cloud())).has_value());
  EXPECT_EQ(backend_.refreshes(), 1);
}

TEST_F(CloudSessionTest, RejectedRefreshSignsOutAndEndsTheCommand) {
  LogCapture log({cloud::kCloudLogTarget});
  // With 10 seconds left, the command has to refresh before it can send its own request.
  sign_in_as("ann@example.org", 10);
  backend_.set_faults(
      testing::CloudBackendStandIn::faults([&](auto& f) { f.reject_refresh = true; }));
  // Listing workspaces stands for any signed command: it awaits the refresh first and passes its
  // error on.
  auto listed = run(cloud::cloud_list_workspaces(cloud()));
  ASSERT_FALSE(listed.has_value());
  EXPECT_EQ(listed.error(), "Signed out. Please sign in again.");
  EXPECT_EQ(stored_session(), "null");
  EXPECT_TRUE(seen("/rest/").empty()) << "nothing sent for the command";
  // The log gives the backend's reason, while the caller only learns that signing in again is
  // needed.
  EXPECT_TRUE(log.contains(std::string(cloud::kCloudLogTarget) +
                           "|warning|cloud session refresh rejected (session cleared): "
                           "Invalid Refresh Token: Already Used"));
  EXPECT_FALSE(run(cloud::cloud_auth_status(cloud())).signedIn);
}

TEST_F(CloudSessionTest, OtherRefreshFailuresKeepTheSession) {
  auto s = sign_in_as("ann@example.org", 10);
  const std::string before = stored_session();
  // 502 is neither 400 nor 401, and this body has no telling phrase, so the failure counts as
  // passing and the session is kept.
  server_.set_handler([](const StandInRequest&) { return json_reply("upstream down", 502); });
  auto r = run(cloud::refresh_cloud_session(cloud()));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "Supabase auth failed (502 Bad Gateway)");
  EXPECT_EQ(stored_session(), before);
  // A status answer hides the failure; the session stays for the next try.
  EXPECT_FALSE(run(cloud::cloud_auth_status(cloud())).signedIn);
  EXPECT_EQ(cloud::load_cloud_session(db_, keys_.get())->accessToken, s.accessToken);

  // The stored session is still the old one, so another refresh is tried. This reply lies inside
  // "session" and has neither a refresh token nor a user; the refresh takes both from the old
  // session instead of failing as a sign-in would.
  server_.set_handler([](const StandInRequest&) {
    return json_reply(R"({"session":{"access_token":"nested","expires_in":100}})");
  });
  auto nested = run(cloud::refresh_cloud_session(cloud()));
  ASSERT_TRUE(nested.has_value()) << nested.error();
  EXPECT_EQ(nested->accessToken, "nested");
  EXPECT_EQ(nested->refreshToken, s.refreshToken) << "kept when the reply has none";
  EXPECT_EQ(nested->userId, s.userId);
  EXPECT_EQ(nested->email, "ann@example.org");
}

TEST_F(CloudSessionTest, WithoutASessionCommandsSendNothing) {
  auto listed = run(cloud::cloud_list_workspaces(cloud()));
  ASSERT_FALSE(listed.has_value());
  EXPECT_EQ(listed.error(), "Not signed in");
  EXPECT_TRUE(server_.requests().empty());
  auto status = run(cloud::cloud_auth_status(cloud()));
  // Without a session the status is answered locally, so asking for it works offline too.
  EXPECT_FALSE(status.signedIn);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(CloudSessionTest, TokensPasswordsAndKeysNeverReachTheLog) {
  // Captured from the start, so that sign-up, sign-in, refresh and rejection all write into the
  // lines searched below.
  LogCapture log({cloud::kCloudLogTarget, "velto_lib", "velto_lib::lyrics::config"});
  const std::string password = "hunter2-password-secret";
  ASSERT_TRUE(run(cloud::cloud_sign_up(cloud(), {"ann@example.org", password})).has_value());
  ASSERT_TRUE(run(cloud::cloud_sign_in(cloud(), {"ann@example.org", password})).has_value());
  (void)run(cloud::cloud_sign_in(cloud(), {"ann@example.org", "wrong-password-secret"}));
  auto session = sign_in_as("ann@example.org", 10);
  ASSERT_TRUE(run(cloud::refresh_cloud_session(cloud())).has_value());
  // Loaded before the rejection below clears the store; its tokens are needed for the search.
  auto renewed = *cloud::load_cloud_session(db_, keys_.get());
  backend_.set_faults(
      testing::CloudBackendStandIn::faults([&](auto& f) { f.reject_refresh = true; }));
  // The session is stored again with an expiry at second 10 of the Unix epoch, long past, so the
  // next command must refresh and meets the rejection, whose log lines are then searched as well.
  ASSERT_TRUE(
      cloud::store_cloud_session(db_, keys_.get(),
                                 protocol::StoredSession{renewed.accessToken, renewed.refreshToken,
                                                         10, renewed.userId, renewed.email})
          .has_value());
  (void)run(cloud::cloud_list_workspaces(cloud()));

  const auto lines = log.lines();
  // With no lines at all the loop below would pass without checking anything.
  EXPECT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    for (const std::string& secret :
         {password, std::string("wrong-password-secret"), session.accessToken, session.refreshToken,
          renewed.accessToken, renewed.refreshToken, std::string(kAnonKey)}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
    // The prefixes also catch tokens the test never held in a variable, such as those from the
    // sign-up.
    EXPECT_EQ(line.find("access-secret-"), std::string::npos) << line;
    EXPECT_EQ(line.find("refresh-secret-"), std::string::npos) << line;
  }
  // Sign-in does leave a trace, but of the refresh token it gives only the length.
  EXPECT_TRUE(log.any_starting(std::string(cloud::kCloudLogTarget) +
                               "|info|cloud sign-in stored session (refresh_token_len="));
}

}  // namespace
}  // namespace velto::app
