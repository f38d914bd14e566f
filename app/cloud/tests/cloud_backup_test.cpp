// Backup upload, catalogue and restore against the loopback backend, with the package step's
// stand-in (FakePackages): one request or TUS pieces, automatic uploads replacing their
// predecessor, the faults that must leave no row behind, and restores that import only a
// verified download.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "cloud/cloud_test_support.hpp"
#include "log_capture.hpp"
#include "velto/app/cloud/backups.hpp"

namespace velto::app {
namespace {

namespace fs = std::filesystem;
using net::testing::json_reply;
using net::testing::StandInRequest;
using testing::CloudFixture;
using testing::LogCapture;
using testing::ScopedEnv;

// Hashes through the same function the product uses, which reads files, hence the scratch path.
// The stream is a temporary: it is closed at the end of its statement, so the bytes are on file
// before the hash reads them. An existing scratch file is overwritten.
std::string sha256_of(const std::string& bytes, const fs::path& scratch) {
  std::ofstream(scratch, std::ios::binary | std::ios::trunc) << bytes;
  return cloud::sha256_file_hex(scratch)->second;
}

// Runs the backup commands to their end against the fixture's backend and fake packages. Tests
// steer them by changing packages_, program_ or the backend's faults before a call, then read what
// was exported, sent and stored.
class CloudBackupTest : public CloudFixture {
 protected:
  // Both variables are pinned so that the device name in a row does not depend on the machine
  // running the tests; the manual save expects "choir-laptop".
  CloudBackupTest() : host_("HOSTNAME", "choir-laptop"), computer_("COMPUTERNAME", std::nullopt) {}

  // The defaults describe a plain personal save. program_ is read at the time of the call, so a
  // test can change it between two saves.
  Result<protocol::CloudBackupView, std::string> save(
      std::string name = "Weekly", std::string kind = "workspace", bool videos = false,
      std::optional<std::string> workspace = std::nullopt) {
    return run(cloud::cloud_save_backup(cloud(), packages_, program_,
                                        {std::move(name), std::move(kind), videos, workspace}));
  }
  Result<protocol::CloudBackupView, std::string> autosync(std::optional<std::string> ws = {}) {
    return run(cloud::cloud_autosync_upload(cloud(), packages_, program_, {ws}));
  }
  // No temporary package is left in the temporary directory.
  void expect_no_temp_left() {
    // Only exports that were recorded are checked. The parent is checked too because each package
    // is written into a folder made for it, which has to go along with the file.
    for (const auto& p : packages_.export_paths) {
      EXPECT_FALSE(fs::exists(p)) << p;
      EXPECT_FALSE(fs::exists(p.parent_path())) << p.parent_path();
    }
  }

  ScopedEnv host_;
  ScopedEnv computer_;
  std::optional<std::string> program_ = "program-1";  // the current program
};

TEST_F(CloudBackupTest, AManualSaveStoresOneObjectAndANewRow) {
  auto s = sign_in_as("ann@example.org");
  // The padded name shows the trimming, and the videos flag is set so that its way into the export
  // request can be seen below.
  auto r = save("  Weekly ", "workspace", true);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->name, "Weekly");
  EXPECT_EQ(r->backupKind, "workspace");
  // A personal backup lies in a folder named after the user, with the backup's own id as file
  // name, so two manual saves never share an object.
  EXPECT_EQ(r->storagePath, s.userId + "/" + r->id + ".velto");
  EXPECT_EQ(r->workspaceId, std::nullopt);
  EXPECT_EQ(r->deviceName, "choir-laptop");
  EXPECT_EQ(r->appVersion, "0.1.6");
  // The fake package holds 64 bytes unless a test changes packages_.size.
  EXPECT_EQ(r->sizeBytes, 64);

  ASSERT_EQ(packages_.exports.size(), 1u);
  EXPECT_EQ(packages_.exports[0].program_id, "program-1");
  // The kind "workspace" is what turns into an export of the whole library.
  EXPECT_TRUE(packages_.exports[0].whole_library);
  EXPECT_TRUE(packages_.exports[0].include_videos);
  // The temporary file carries the id of the finished row, so the id has to be chosen before the
  // export starts.
  EXPECT_EQ(packages_.export_paths[0].filename(), "velto-sync-" + r->id + ".velto");
  // The mode comes from the fake's record, since the folder itself no longer exists at this point.
  // 0700 lets only the owner in.
  EXPECT_EQ(packages_.export_dir_modes.at(0), 0700u) << "a private folder";
  expect_no_temp_left();

  auto objects = backend_.objects();
  ASSERT_EQ(objects.count(r->storagePath), 1u);
  // The digest is taken again from the bytes the backend holds, which ties the returned checksum
  // to what was really stored and not just to the local file.
  EXPECT_EQ(sha256_of(objects[r->storagePath].bytes, home_.root() / "o"), r->sha256);
  auto upload = seen("/storage/v1/object/service-backups/").at(0);
  EXPECT_EQ(upload.method, "POST");
  EXPECT_EQ(upload.header("x-upsert"), "true");
  EXPECT_EQ(upload.header("content-type"), "application/octet-stream");
  // The question mark separates lookups, which carry a query, from the insert, which goes to the
  // bare path and is read just below.
  EXPECT_TRUE(seen("/rest/v1/user_backups?").empty()) << "a manual save looks nothing up";
  const std::string row = seen("/rest/v1/user_backups").back().body;
  // A manual save leaves updated_at out of its row; an automatic upload sends it, as a later test
  // shows.
  EXPECT_EQ(row.find("updated_at"), std::string::npos);
  // A find from the end limited to position 0 is a "starts with" test: the row has to open with id
  // and then user_id.
  EXPECT_EQ(row.rfind(R"({"id":")" + r->id + R"(","user_id":")", 0), 0u) << row;
  EXPECT_EQ(seen("/rest/v1/user_backups").back().header("prefer"),
            "return=representation,resolution=merge-duplicates");
}

TEST_F(CloudBackupTest, KindsNamesAndWorkspacesFollowTheirRules) {
  auto s = sign_in_as("ann@example.org");
  // The kind is compared as given: "Workspace " with its capital and trailing space is not
  // "workspace" and falls back to "program", which exports only the current program. A blank name
  // gets the default one, and a blank workspace id counts as none.
  auto program = save("   ", "Workspace ", true, std::string("   "));
  ASSERT_TRUE(program.has_value()) << program.error();
  EXPECT_EQ(program->backupKind, "program");
  EXPECT_EQ(program->name, "Velto Backup");
  EXPECT_EQ(program->workspaceId, std::nullopt);
  EXPECT_FALSE(packages_.exports.back().whole_library);
  EXPECT_TRUE(packages_.exports.back().include_videos);

  // An id that is not blank is kept exactly, outer spaces included. The row and the storage path
  // hold the raw text, and only the request target is encoded, segment by segment, so " ws 1 "
  // becomes %20ws%201%20 between plain slashes.
  auto shared = save("Team", "workspace", false, std::string(" ws 1 "));
  ASSERT_TRUE(shared.has_value()) << shared.error();
  EXPECT_EQ(shared->workspaceId, " ws 1 ");
  EXPECT_EQ(shared->storagePath, "workspaces/ ws 1 /" + shared->id + ".velto");
  EXPECT_EQ(seen("/storage/v1/object/service-backups/workspaces/").back().target,
            "/storage/v1/object/service-backups/workspaces/%20ws%201%20/" + shared->id + ".velto");
}

TEST_F(CloudBackupTest, AutomaticUploadsReplaceTheirPredecessor) {
  sign_in_as("ann@example.org");
  // The path is built from the workspace id and not from the backup's id, so the next upload for W
  // lands on the same object and overwrites it.
  auto first = autosync(std::string("W"));
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(first->storagePath, "workspaces/W/autosync-W.velto");
  EXPECT_EQ(first->name, "Auto-Sync");
  EXPECT_FALSE(packages_.exports.back().include_videos);
  EXPECT_TRUE(packages_.exports.back().whole_library);
  // This time the lookup by storage path finds a row, and its id is sent again. With a fresh id
  // the catalogue would gain a second row for the same object.
  auto second = autosync(std::string("W"));
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(second->id, first->id) << "the row is reused";
  EXPECT_EQ(backend_.backup_rows().size(), 1u);
  // Here the path is a query value, so its slashes are encoded as %2F, whereas in a storage target
  // they stay as separators.
  EXPECT_EQ(seen("/rest/v1/user_backups?storage_path=").back().target,
            "/rest/v1/user_backups?storage_path=eq.workspaces%2FW%2Fautosync-W.velto"
            "&select=id&limit=1");
  const std::string row = seen("/rest/v1/user_backups").back().body;
  const std::size_t at = row.find(R"("updated_at":")");
  ASSERT_NE(at, std::string::npos) << row;
  // Searching from the position of updated_at makes sure that the closing brace follows that very
  // value: it is the last field, and its time is written with a UTC offset.
  EXPECT_NE(row.find("+00:00\"}", at), std::string::npos) << row;
}

TEST_F(CloudBackupTest, LargePackagesGoInTusPiecesToTheBackendOnly) {
  sign_in_as("ann@example.org");
  // One byte over the limit is the smallest size that has to go in pieces.
  packages_.size = cloud::kSingleRequestLimitBytes + 1;
  auto r = save();
  ASSERT_TRUE(r.has_value()) << r.error();
  auto patches = seen("/storage/v1/upload/resumable/");
  // 47,185,921 bytes make seven full pieces of 6,291,456 (44,040,192 together) and a last one of
  // 3,145,729, so eight in all.
  ASSERT_EQ(patches.size(), 8u);
  for (std::size_t i = 0; i < patches.size(); ++i) {
    EXPECT_EQ(patches[i].method, "PATCH");
    // Each offset is the number of bytes already sent: 0, then 6,291,456, then 12,582,912. Under
    // the TUS protocol the server refuses a piece whose offset differs from its own count.
    EXPECT_EQ(patches[i].header("upload-offset"), std::to_string(i * cloud::kResumablePieceBytes));
    EXPECT_EQ(patches[i].header("content-type"), "application/offset+octet-stream");
    EXPECT_FALSE(patches[i].has_header("x-upsert"));
  }
  EXPECT_EQ(patches.back().body.size(), 3'145'729u);
  // Without the trailing slash the request that creates the upload is found as well, and it comes
  // first because the pieces need the location it returns.
  auto create = seen("/storage/v1/upload/resumable").front();
  EXPECT_EQ(create.header("upload-length"), "47185921");
  EXPECT_EQ(create.header("tus-resumable"), "1.0.0");
  EXPECT_EQ(sha256_of(backend_.objects()[r->storagePath].bytes, home_.root() / "o"), r->sha256);
  expect_no_temp_left();
}

TEST_F(CloudBackupTest, TusFaultsLeaveNoRowBehind) {
  sign_in_as("ann@example.org");
  packages_.size = cloud::kSingleRequestLimitBytes + 10;
  // One fault for the backend, the start of the error it must lead to, and how many PATCH requests
  // the backend may count before the upload is given up.
  struct Case {
    testing::CloudBackendStandIn::Faults faults;
    std::string error_prefix;
    int patches;
  };
  // The same port on another loopback address, so only the host tells it apart from the backend.
  const std::string foreign = "https://127.0.0.2:" + std::to_string(server_.port()) + "/x";
  const Case cases[] = {
      {testing::CloudBackendStandIn::faults([&](auto& f) { f.cut_patch_at = 2; }),
       "TUS chunk upload failed: ", 3},
      {testing::CloudBackendStandIn::faults([&](auto& f) { f.wrong_offset = true; }),
       "TUS chunk error: the backend acknowledged offset 6291457", 1},
      {testing::CloudBackendStandIn::faults([&](auto& f) { f.tus_location = foreign; }),
       "TUS upload location is not on the cloud backend", 0},
      {testing::CloudBackendStandIn::faults([&](auto& f) { f.tus_location = "@127.0.0.2/x"; }),
       "TUS upload location is not on the cloud backend", 0},
      {testing::CloudBackendStandIn::faults(
           [&](auto& f) { f.tus_location = std::string("/x\x01"); }),
       "missing TUS upload location", 0},
  };
  for (const Case& c : cases) {
    backend_.set_faults(c.faults);
    // The counter runs on through the cases, so each one is judged by the difference.
    const int before = backend_.patches();
    auto r = save();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().rfind(c.error_prefix, 0), 0u) << r.error();
    EXPECT_EQ(backend_.patches() - before, c.patches) << c.error_prefix;
    // The catalogue row is written only after the upload is complete, so a failed upload does not
    // even send it. The backend is shared by the cases, and a row left by an earlier one would
    // show up here too.
    EXPECT_TRUE(backend_.backup_rows().empty()) << "no half-written catalogue row";
    EXPECT_TRUE(seen("/rest/v1/user_backups").empty());
  }
  expect_no_temp_left();
}

TEST_F(CloudBackupTest, RefusalsBeforeAnythingIsSent) {
  sign_in_as("ann@example.org");
  // The id becomes one segment of the storage path: a slash would add a level, and the dots would
  // point to another folder.
  for (const char* ws : {"a/b", "..", "."}) {
    auto r = save("x", "workspace", false, std::string(ws));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "Invalid workspace id");
  }
  // One byte over the limit still reads as 50.0 MB, because the message rounds to one decimal.
  packages_.size = cloud::kCloudFileLimitBytes + 1;
  EXPECT_EQ(save().error(),
            "Backup is 50.0 MB, which exceeds the 50 MB cloud file limit. Uncheck 'Include video "
            "files' to sync songs, slides, and images, or switch to 'Active Program + Assets'.");
  // The size is put back so that the next refusals come from their own cause and not from the
  // limit.
  packages_.size = 64;
  program_ = std::nullopt;
  EXPECT_EQ(save().error(), "no program");
  program_ = "program-1";
  packages_.export_error = "io: disk full";
  EXPECT_EQ(save().error(), "io: disk full");
  // Covers all the refusals above at once. Sign-in goes to another path and is not counted.
  EXPECT_TRUE(seen("/storage/").empty());
  EXPECT_TRUE(seen("/rest/").empty());
  expect_no_temp_left();
}

TEST_F(CloudBackupTest, TheCatalogueListsAndDeletes) {
  sign_in_as("ann@example.org");
  ASSERT_TRUE(save("one").has_value());
  // The shared backup lies between two personal ones, so the personal list has to leave it out and
  // return two of the three.
  ASSERT_TRUE(save("shared", "workspace", false, std::string("W&1")).has_value());
  ASSERT_TRUE(save("two").has_value());
  auto mine = run(cloud::cloud_list_backups(cloud(), std::nullopt));
  ASSERT_TRUE(mine.has_value()) << mine.error();
  ASSERT_EQ(mine->size(), 2u);
  // The last one saved comes first, as the request orders by updated_at descending.
  EXPECT_EQ((*mine)[0].name, "two");
  EXPECT_NE(seen("/rest/v1/user_backups?select=")
                .back()
                .target.find("&workspace_id=is.null&order=updated_at.desc"),
            std::string::npos);
  auto shared = run(cloud::cloud_list_backups(cloud(), protocol::CloudListBackupsRequest{{"W&1"}}));
  ASSERT_EQ(shared->size(), 1u);
  // The closing & in the expected text shows that the value ends after W%261. Sent raw, "W&1"
  // would have become the filter W and a stray parameter.
  EXPECT_NE(seen("/rest/v1/user_backups?select=").back().target.find("&workspace_id=eq.W%261&"),
            std::string::npos);

  const auto gone = (*mine)[0];
  // The path is passed with a leading slash, which is dropped when the path is encoded, so the
  // object is still found.
  ASSERT_TRUE(
      run(cloud::cloud_delete_backup(cloud(), {gone.id, "/" + gone.storagePath})).has_value());
  EXPECT_EQ(backend_.objects().count(gone.storagePath), 0u);
  EXPECT_EQ(run(cloud::cloud_list_backups(cloud(), std::nullopt))->size(), 1u);
  // The object already gone: the row still goes.
  const auto other = (*run(cloud::cloud_list_backups(cloud(), std::nullopt)))[0];
  (void)run(cloud::cloud_delete_backup(cloud(), {"x", other.storagePath}));
  // The call before used the id "x", which belongs to no row, so it took only the object. This one
  // meets a missing object and must still delete the row, or the entry could never be removed.
  ASSERT_TRUE(run(cloud::cloud_delete_backup(cloud(), {other.id, other.storagePath})).has_value());
  EXPECT_TRUE(run(cloud::cloud_list_backups(cloud(), std::nullopt))->empty());

  // The number of requests is noted first to show that a bad path is refused before anything at
  // all is sent.
  const std::size_t sent = server_.requests().size();
  EXPECT_EQ(run(cloud::cloud_delete_backup(cloud(), {"x", "u/../v/x.velto"})).error(),
            "Invalid backup storage path");
  EXPECT_EQ(server_.requests().size(), sent);

  // From here on each request gets this reply, so it has to stay the last step of the test.
  // size_bytes is the string "12" and not a number, and one such field makes the whole list fail.
  server_.set_handler([](const StandInRequest&) {
    return json_reply(R"([{"id":"1","user_id":"u","name":"n","backup_kind":"k",)"
                      R"("storage_path":"p","size_bytes":"12","sha256":"s",)"
                      R"("created_at":"c","updated_at":"u"}])");
  });
  auto bad = run(cloud::cloud_list_backups(cloud(), std::nullopt));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().rfind("parse backups: ", 0), 0u) << bad.error();
}

TEST_F(CloudBackupTest, RestoreImportsOnlyAVerifiedDownload) {
  sign_in_as("ann@example.org");
  auto saved = save();
  ASSERT_TRUE(saved.has_value()) << saved.error();
  const std::string stored_bytes = backend_.objects()[saved->storagePath].bytes;

  // The checksum may have spaces around it, and the size is wrong by 5 on purpose: the digest
  // alone decides whether the download is accepted.
  auto restored = run(cloud::restore_cloud_backup(
      cloud(), packages_, {saved->storagePath, " " + saved->sha256 + " ", saved->sizeBytes + 5}));
  ASSERT_TRUE(restored.has_value()) << restored.error();
  EXPECT_EQ(restored->programId, "program-restored");
  EXPECT_EQ(packages_.imports, 1);
  // The import must see exactly the bytes the backend stored.
  EXPECT_EQ(packages_.imported_bytes, stored_bytes);
  // The path is known from the fake's record. By now the folder around it has been removed, on
  // success just as after a refusal.
  const fs::path archive = packages_.import_paths.back();
  EXPECT_EQ(archive.filename().string().rfind("velto-restore-", 0), 0u);
  EXPECT_FALSE(fs::exists(archive.parent_path())) << "the private folder is gone";
  auto download = seen("/storage/v1/object/authenticated/").back();
  EXPECT_EQ(download.method, "GET");
  EXPECT_EQ(download.target,
            "/storage/v1/object/authenticated/service-backups/" + saved->storagePath);
}

TEST_F(CloudBackupTest, RestoreRefusalsImportNothing) {
  sign_in_as("ann@example.org");
  auto saved = save();
  ASSERT_TRUE(saved.has_value()) << saved.error();
  // Captured before the first refusal, because the lines of that one are read as well.
  LogCapture log({cloud::kCloudLogTarget});
  const std::string target(cloud::kCloudLogTarget);

  backend_.set_faults(
      testing::CloudBackendStandIn::faults([&](auto& f) { f.corrupt_download = true; }));
  auto mismatch =
      run(cloud::restore_cloud_backup(cloud(), packages_, {saved->storagePath, saved->sha256, {}}));
  ASSERT_FALSE(mismatch.has_value());
  EXPECT_EQ(mismatch.error(), "backup SHA-256 checksum mismatch");
  EXPECT_TRUE(log.any_starting(target + "|warning|cloud backup checksum mismatch storage_path=" +
                               saved->storagePath + " expected=" + saved->sha256 + " actual="));
  // The size reads "unknown" because the request gave none. It is logged next to the 64 bytes
  // received only to help find the cause.
  EXPECT_NE(log.lines().at(0).find(" downloaded_size_bytes=64 catalog_size_bytes=unknown"),
            std::string::npos);
  EXPECT_TRUE(log.contains(
      target + "|warning|cloud restore backup failed: backup SHA-256 checksum mismatch"));
  // The fault is cleared so that the cases below fail for their own reasons and not for a
  // corrupted download.
  backend_.set_faults({});

  struct Case {
    protocol::CloudRestoreBackupRequest request;
    std::string error;
  };
  // Upper-case hex names the same digest but is refused, as only the lower-case form is accepted.
  // The cast to unsigned char is needed because toupper is undefined for negative values.
  const std::string upper = [&] {
    std::string u = saved->sha256;
    for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return u;
  }();
  // An absent and a blank checksum share one message, and one of the wrong form, such as 63 digits
  // instead of 64, gets another. The first five cases end before any download; only the missing
  // object reaches the backend, whose reply is passed on with its status.
  const Case cases[] = {
      {{saved->storagePath, std::nullopt, {}},
       "Backup SHA-256 checksum is required to restore. Reload your backup list and try again."},
      {{saved->storagePath, std::string("   "), {}},
       "Backup SHA-256 checksum is required to restore. Reload your backup list and try again."},
      {{saved->storagePath, upper, {}},
       "This backup has no valid checksum, re-save it from the device that made it"},
      {{saved->storagePath, saved->sha256.substr(1), {}},
       "This backup has no valid checksum, re-save it from the device that made it"},
      {{"u/../" + saved->storagePath, saved->sha256, {}}, "Invalid backup storage path"},
      {{"missing/x.velto", saved->sha256, {}},
       R"(download backup error (404 Not Found): {"statusCode":"404","error":"not_found"})"},
  };
  for (const Case& c : cases) {
    auto r = run(cloud::restore_cloud_backup(cloud(), packages_, c.request));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_EQ(packages_.imports, 0);
  EXPECT_EQ(seen("/storage/v1/object/authenticated/").size(), 2u)
      << "only the mismatched and the missing object were asked for";
  for (const auto& p : packages_.import_paths) EXPECT_FALSE(fs::exists(p.parent_path()));

  // An archive the import refuses: its message, logged, nothing left behind.
  backend_.put_object("ann/garbage.velto", "not a package");
  // The digest and the size of 13 bytes are right for this text, so the download passes its check
  // and the refusal can come only from the import.
  const std::string digest = sha256_of("not a package", home_.root() / "g");
  auto refused =
      run(cloud::restore_cloud_backup(cloud(), packages_, {"ann/garbage.velto", digest, 13}));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "invalid package");
  EXPECT_TRUE(log.contains(target + "|warning|cloud restore backup failed: invalid package"));
}

}  // namespace
}  // namespace velto::app
