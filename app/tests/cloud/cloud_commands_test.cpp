// The cloud commands as the console calls them: through the dispatcher of the whole back end,
// against the loopback backend. A restore makes the imported program current, loads it live and
// tells the windows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cloud/cloud_test_support.hpp"
#include "velto/app/commands/cloud_commands.hpp"
#include "velto/app/commands/glue.hpp"
#include "velto/app/net/curl_connector.hpp"
#include "velto/app/testing/harness.hpp"

namespace velto::app {
namespace {

using testing::CloudBackendStandIn;
using testing::FakePackages;
using testing::Harness;
using testing::HarnessOptions;

// Drives the cloud commands through a running app: call() sends a command as the operator window,
// the app talks HTTPS to server_, and server_ passes the requests on to backend_. Program packages
// are replaced by a fake, so the test looks at the commands, the session and the events and not at
// package contents. The constructor's order counts: the handler and the server's origin come
// first, since the Harness is configured from them. The single test is one long session in which
// each stage builds on the state left by the one before, from signed out back to signed out.
class CloudCommandsTest : public ::testing::Test {
 protected:
  CloudCommandsTest() {
    server_.set_handler(
        [this](const net::testing::StandInRequest& r) { return backend_.handle(r); });
    HarnessOptions options;
    options.env = {{"VELTO_SUPABASE_URL", server_.origin()},
                   {"VELTO_SUPABASE_ANON_KEY", "anon-key-commands"}};
    // Copied into the lambda by value, because the harness calls it with its own runtime after
    // this constructor's locals have gone out of reach.
    const std::string ca = server_.ca_pem();
    options.http = [ca](shell::Runtime& runtime) {
      return net::make_curl_connector(runtime, {ca, true});
    };
    harness_ = std::make_unique<Harness>(std::move(options));
    packages_ = std::make_shared<FakePackages>();
    commands::set_backup_packages_for_tests(packages_);
  }
  // The fake is set through a free function and not through the harness, so it would outlast this
  // fixture. Clearing it here keeps it from reaching a later test in the same process.
  void TearDown() override { commands::set_backup_packages_for_tests(nullptr); }

  testing::Reply call(std::string_view command, std::string_view args) {
    return harness_->invoke("operator", command, args);
  }

  // Starts with a handler that answers 404, as backend_ is declared later and does not exist yet;
  // the constructor then swaps in the real one. Members are destroyed in reverse, so the app in
  // harness_ goes before the backend it talks to.
  net::testing::HttpsStandIn server_{
      [](const net::testing::StandInRequest&) { return net::testing::json_reply("", 404); }};
  CloudBackendStandIn backend_;
  std::unique_ptr<Harness> harness_;
  std::shared_ptr<FakePackages> packages_;
};

TEST_F(CloudCommandsTest, SignInSaveListAndRestoreShowTheProgramLive) {
  ASSERT_TRUE(harness_->wait_ready(std::chrono::seconds(30))) << harness_->boot_error();
  auto state = managed_app_state(harness_->app());
  ASSERT_NE(state, nullptr);
  const std::string program = state->current_program().value();
  // The fake reports the program that is already current as the imported one. The identifier is
  // therefore the same before and after the restore, and the event count further down is what
  // shows the live reload.
  packages_->imported_program_id = program;

  auto status = call("cloud_auth_status", "{}");
  ASSERT_TRUE(status.ok) << status.json;
  EXPECT_EQ(status.json, R"({"signedIn":false,"email":null,"userId":null,"supabaseUrl":")" +
                             server_.origin() + R"("})");
  // Creates the account. The password grant only accepts an email and password the backend already
  // knows, so without this the sign-in below would be refused.
  backend_.issue("ann@example.org", "pw");
  auto signed_in =
      call("cloud_sign_in", R"({"request":{"email":"ann@example.org","password":"pw"}})");
  ASSERT_TRUE(signed_in.ok) << signed_in.json;
  EXPECT_NE(signed_in.json.find(R"("signedIn":true,"email":"ann@example.org")"), std::string::npos);

  auto saved =
      call("cloud_save_backup",
           R"({"request":{"name":"Sunday","backupKind":"program","includeVideos":false}})");
  ASSERT_TRUE(saved.ok) << saved.json;
  auto listed = call("cloud_list_backups", "{}");
  ASSERT_TRUE(listed.ok) << listed.json;
  auto rows = json::from_text<std::vector<protocol::CloudBackupView>>(listed.json);
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 1u);
  const auto& row = rows->front();
  EXPECT_EQ(row.name, "Sunday");
  EXPECT_EQ(packages_->exports.back().program_id, program);

  // Drops the events of boot, sign-in and save, so that the count below covers the restore alone.
  harness_->clear_events();
  auto restored =
      call("cloud_restore_backup",
           R"({"request":{"storagePath":")" + row.storagePath + R"(","expectedSha256":")" +
               row.sha256 + R"(","catalogSizeBytes":)" + std::to_string(row.sizeBytes) + "}}");
  ASSERT_TRUE(restored.ok) << restored.json;
  EXPECT_EQ(restored.json, R"({"programId":")" + program + R"(","title":"Restored service"})");
  EXPECT_EQ(state->current_program(), program);
  harness_->pump();
  // Counts only the copy addressed to the operator window; the same event sent to another window
  // does not add to it.
  int live_states = 0;
  for (const auto& e : harness_->events()) {
    if (e.name == "live://state" && e.window_label == "operator") ++live_states;
  }
  EXPECT_EQ(live_states, 1);

  // A corrupted download: nothing imported, no event.
  backend_.set_faults(
      testing::CloudBackendStandIn::faults([&](auto& f) { f.corrupt_download = true; }));
  harness_->clear_events();
  // The fault flips one bit and leaves the length alone, so the hash is what must catch it. No
  // catalogSizeBytes is sent this time, which the command accepts.
  auto refused = call("cloud_restore_backup", R"({"request":{"storagePath":")" + row.storagePath +
                                                  R"(","expectedSha256":")" + row.sha256 + "\"}}");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, R"("backup SHA-256 checksum mismatch")");
  // Still 1 from the first restore: the hash is checked before the package reaches the importer.
  EXPECT_EQ(packages_->imports, 1);
  harness_->pump();
  for (const auto& e : harness_->events()) EXPECT_NE(e.name, "live://state");

  // The backend has no sign-out route, so success here does not depend on a good answer from it.
  auto out = call("cloud_sign_out", "{}");
  ASSERT_TRUE(out.ok) << out.json;
  EXPECT_EQ(out.json, "null");
  // Signed out, the command still succeeds and gives the configured URL and key; only the user and
  // the token become null.
  auto realtime = call("cloud_realtime_session", "{}");
  EXPECT_EQ(realtime.json, R"({"signedIn":false,"userId":null,"supabaseUrl":")" + server_.origin() +
                               R"(","supabaseAnonKey":"anon-key-commands","accessToken":null})");
  auto listed_out = call("cloud_list_backups", R"({"request":null})");
  EXPECT_FALSE(listed_out.ok);
  EXPECT_EQ(listed_out.json, R"("Not signed in")");
}

}  // namespace
}  // namespace velto::app
