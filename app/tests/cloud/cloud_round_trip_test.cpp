// The whole road of a cloud backup with the real program packages: one library is saved to the
// loopback backend, another data folder restores it, and the restored library holds the same
// songs and stage themes (content fingerprints with identifiers set aside).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "cloud/cloud_stand_in.hpp"
#include "package_fingerprints.hpp"
#include "velto/app/commands/glue.hpp"
#include "velto/app/media/media_import.hpp"
#include "velto/app/net/curl_connector.hpp"
#include "velto/app/packages/package_export.hpp"
#include "velto/app/packages/package_format.hpp"
#include "velto/app/packages/package_import_records.hpp"
#include "velto/app/packages/package_zip.hpp"
#include "velto/app/protocol/service_views.hpp"
#include "velto/app/testing/harness.hpp"
#include "velto/db/look_json.hpp"
#include "velto/db/repo/media.hpp"

namespace velto::app {
namespace {

namespace fs = std::filesystem;
using testing::CloudBackendStandIn;
using testing::Harness;
using testing::HarnessOptions;

// The whole library of the harness's workspace as a package, and its fingerprints.
std::map<std::string, std::string> library_fingerprints(Harness& h, const fs::path& file) {
  // The package is written straight from the database and media folder, not fetched from the
  // cloud, so the same measure can be taken of the library before the save and after the restore.
  auto state = managed_app_state(h.app());
  packages::PackageExportRequest request;
  request.workspace_id = state->workspace_id;
  request.program_id = state->current_program().value();
  // A fixed value, so the packages of both libraries are written with the same version.
  request.app_version = "0.1.6";
  request.whole_library = true;
  request.include_videos = true;
  auto written = packages::write_program_package(state->db, state->media_root(), request, file);
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return
  // a map. After a failed write the test goes on and reads whatever is at the path.
  EXPECT_TRUE(written.has_value()) << (written ? "" : written.error().message);
  return test_support::content_fingerprints(test_support::read_package(file));
}

// Gives each test one backend and as many apps as it asks for. Every harness() call boots an app
// and signs it in to the same account, so what one app saves the next one can list. The apps are
// locals of the test bodies and are gone before server_ and backend_ are destroyed.
class CloudRoundTripTest : public ::testing::Test {
 protected:
  CloudRoundTripTest() {
    server_.set_handler(
        [this](const net::testing::StandInRequest& r) { return backend_.handle(r); });
    // The account is made once here, since each harness() signs in with the password grant, which
    // never creates a user.
    backend_.issue("ann@example.org", "pw");
  }

  // Returns an app that has finished booting and is signed in, ready for backup commands. Failures
  // are recorded with EXPECT, as a function with a return value cannot use ASSERT; the harness is
  // returned even then, and the test stops at its own first ASSERT.
  std::unique_ptr<Harness> harness() {
    HarnessOptions options;
    options.env = {{"VELTO_SUPABASE_URL", server_.origin()}, {"VELTO_SUPABASE_ANON_KEY", "anon"}};
    // Held by value in the lambda, which the harness runs later with its own runtime.
    const std::string ca = server_.ca_pem();
    options.http = [ca](shell::Runtime& runtime) {
      return net::make_curl_connector(runtime, {ca, true});
    };
    auto h = std::make_unique<Harness>(std::move(options));
    EXPECT_TRUE(h->wait_ready(std::chrono::seconds(60))) << h->boot_error();
    auto in = h->invoke("operator", "cloud_sign_in",
                        R"({"request":{"email":"ann@example.org","password":"pw"}})");
    EXPECT_TRUE(in.ok) << in.json;
    return h;
  }

  // Answers 404 until the constructor installs the real handler, because backend_ is declared
  // after it and is not built yet.
  net::testing::HttpsStandIn server_{
      [](const net::testing::StandInRequest&) { return net::testing::json_reply("", 404); }};
  CloudBackendStandIn backend_;
  // The process id keeps test processes that run side by side apart. Tests within one process
  // share the folder, so each creates it at its start and removes it at its end.
  fs::path scratch_ =
      fs::temp_directory_path() / ("velto-cloud-round-trip-" + std::to_string(::getpid()));
};

TEST_F(CloudRoundTripTest, ALibrarySavedToTheCloudComesBackInAFreshDataFolder) {
  fs::create_directories(scratch_);
  std::map<std::string, std::string> before;
  fs::path first_data;
  {
    // The inner scope closes the first app before the second one boots, so the library can reach
    // the second only through the backend. What is needed later, the data folder's path and the
    // fingerprints, is copied out first.
    auto a = harness();
    first_data = a->data_dir();
    before = library_fingerprints(*a, scratch_ / "a.velto");
    auto saved = a->invoke(
        "operator", "cloud_save_backup",
        R"({"request":{"name":"Whole library","backupKind":"workspace","includeVideos":true}})");
    ASSERT_TRUE(saved.ok) << saved.json;
  }
  // Two empty maps would compare equal at the end, so an empty library has to fail here.
  ASSERT_FALSE(before.empty());
  // The backend files a resumable upload under its path only when the last byte has arrived, so
  // one object means one complete upload.
  ASSERT_EQ(backend_.objects().size(), 1u);

  auto b = harness();
  // Shows that the second app did not simply open the first one's folder, where the library would
  // already be.
  ASSERT_NE(b->data_dir(), first_data);
  auto listed = b->invoke("operator", "cloud_list_backups", "{}");
  ASSERT_TRUE(listed.ok) << listed.json;
  auto rows = json::from_text<std::vector<protocol::CloudBackupView>>(listed.json);
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 1u);
  const auto& row = rows->front();
  auto restored =
      b->invoke("operator", "cloud_restore_backup",
                R"({"request":{"storagePath":")" + row.storagePath + R"(","expectedSha256":")" +
                    row.sha256 + R"(","catalogSizeBytes":)" + std::to_string(row.sizeBytes) + "}}");
  ASSERT_TRUE(restored.ok) << restored.json;
  auto imported = json::from_text<protocol::ProgramImportedView>(restored.json);
  ASSERT_TRUE(imported.has_value());
  auto state = managed_app_state(b->app());
  EXPECT_EQ(state->current_program(), imported->programId);
  // The export starts from the second app's current program, which the check above has just shown
  // to be the imported one.
  EXPECT_EQ(library_fingerprints(*b, scratch_ / "b.velto"), before);
  // With an error code remove_all does not throw, so a failed cleanup cannot fail the test.
  std::error_code ec;
  fs::remove_all(scratch_, ec);
}

// A backup without videos still carries the library's audio: the track comes back as an audio
// item with its bytes, in a fresh data folder.
TEST_F(CloudRoundTripTest, AudioComesBackFromABackupWithoutVideos) {
  fs::create_directories(scratch_);
  std::string mp3 = "ID3\x04";
  // Fills up to exactly 30000 bytes: the 4 above and 29996 that run 0 to 250 and start again. A
  // period of 251 does not line up with block sizes that are powers of two, so a lost or swapped
  // block would change the content.
  for (int i = 0; mp3.size() < 30000; ++i) mp3 += static_cast<char>(i % 251);
  { std::ofstream(scratch_ / "hymn.mp3", std::ios::binary) << mp3; }
  // Declared outside the scope because the first app, and its database with it, is closed before
  // the value is compared.
  std::string sha;
  {
    auto a = harness();
    auto state = managed_app_state(a->app());
    // The track goes directly into the library, and no step here ties it to a song or a program.
    // It must therefore travel because the backup covers the whole workspace.
    auto item = import_media_file(state->db, state->workspace_id, state->media_root(),
                                  scratch_ / "hymn.mp3");
    ASSERT_TRUE(item.has_value()) << (item ? "" : item.error());
    sha = item->sha256;
    auto saved = a->invoke(
        "operator", "cloud_save_backup",
        R"({"request":{"name":"Songs only","backupKind":"workspace","includeVideos":false}})");
    ASSERT_TRUE(saved.ok) << saved.json;
  }
  auto b = harness();
  auto listed = b->invoke("operator", "cloud_list_backups", "{}");
  auto rows = json::from_text<std::vector<protocol::CloudBackupView>>(listed.json);
  // Both conditions stand in one ASSERT, and && stops at the first that fails, so rows is not
  // dereferenced when parsing failed.
  ASSERT_TRUE(rows.has_value() && rows->size() == 1u) << listed.json;
  const auto& row = rows->front();
  auto restored =
      b->invoke("operator", "cloud_restore_backup",
                R"({"request":{"storagePath":")" + row.storagePath + R"(","expectedSha256":")" +
                    row.sha256 + R"(","catalogSizeBytes":)" + std::to_string(row.sizeBytes) + "}}");
  ASSERT_TRUE(restored.ok) << restored.json;
  auto state = managed_app_state(b->app());
  auto items = db::list_media_items(state->db, state->workspace_id);
  ASSERT_TRUE(items.has_value());
  // Exactly one: the restore brings the track once, and the fresh library has no other media that
  // could be mistaken for it.
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ(items->front().kind, "audio");
  EXPECT_EQ(items->front().mime, "audio/mpeg");
  EXPECT_EQ(items->front().sha256, sha);
  // rel_path is relative to the media root of the second app, so this reads the restored copy and
  // not the file in the scratch folder. The database hash alone would not show that the bytes were
  // written.
  std::ifstream in(state->media_root() / items->front().rel_path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), mp3);
  std::error_code ec;
  fs::remove_all(scratch_, ec);
}

}  // namespace
}  // namespace velto::app
