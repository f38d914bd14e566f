// Cloud backups: a program package (".velto") stored as an object of the bucket
// "service-backups" and described by one row of the table `user_backups`.
//
//  - Upload (cloud_save_backup by hand, cloud_autosync_upload automatically): the package is
//    exported into a private temporary file, hashed and held against the 50 MiB cloud file
//    limit, stored in one request up to 45 MiB or else by the TUS resumable protocol in 6 MiB
//    pieces, and its row upserted. An automatic upload has one fixed object path per workspace
//    (or per user) and reuses the row it finds there.
//  - Catalogue: the rows of the user's personal backups or of one workspace, newest change
//    first; deletion of the object, then of the row.
//  - Restore: the object is streamed into a private temporary file (at most the import's size
//    limit), its SHA-256 checked against the catalogue's, and only then imported. Loading the
//    imported program live and telling the windows is the command's part (app/commands).
//
// The package step itself sits behind BackupPackages, so that the export and import in use can
// be put in place by whoever builds the command (and by tests).
//
// Safety: the bearer token goes only to the configured backend's origin (a TUS upload address on
// another origin is refused); storage paths with "." or ".." segments, and workspace or user ids
// with "/" or such a segment, are refused before any request; each piece's acknowledged
// "Upload-Offset" must be the offset the piece ends at; temporary packages live in a 0700
// folder of their own, created exclusively.
//
// Thread-safety: safe from any task; nothing is shared between calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "velto/app/cloud/cloud_client.hpp"
#include "velto/app/protocol/describe.hpp"
#include "velto/app/protocol/service_requests.hpp"
#include "velto/app/protocol/service_views.hpp"
#include "velto/base/result.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app::cloud {

inline constexpr std::uint64_t kCloudFileLimitBytes = 52'428'800;      // 50 MiB
inline constexpr std::uint64_t kSingleRequestLimitBytes = 47'185'920;  // 45 MiB
inline constexpr std::uint64_t kResumablePieceBytes = 6'291'456;       // 6 MiB
// The largest archive the package import takes; a larger download stops there.
inline constexpr std::uint64_t kRestoreMaxBytes = 2'200'000'000;
inline constexpr const char* kBackupBucket = "service-backups";

// The program package export and import as a backup uses them, on the library they were made
// for.
class BackupPackages {
 public:
  struct Export {
    std::string program_id;  // the current program
    bool whole_library = false;
    bool include_videos = false;
  };
  virtual ~BackupPackages() = default;
  // Writes the package of the library to `output`; the package error's text.
  virtual Result<void, std::string> export_to_file(const Export& request,
                                                   const std::filesystem::path& output) = 0;
  // Imports the archive into the library as the current program (in the settings); the new
  // program's id and title, or the package error's text. Nothing stays behind on failure.
  virtual Result<protocol::ProgramImportedView, std::string> import_from_file(
      const std::filesystem::path& archive) = 0;
};

struct UserBackupRow {
  std::string id;
  std::string user_id;
  std::optional<std::string> workspace_id;
  std::string name;
  std::string backup_kind;
  std::string storage_path;
  std::int64_t size_bytes = 0;
  std::string sha256;
  std::optional<std::string> device_name;
  std::optional<std::string> app_version;
  std::string created_at;
  std::string updated_at;
};

protocol::CloudBackupView backup_view_of(UserBackupRow&& row);

struct UploadParams {
  std::optional<std::string> program_id;  // the current program; none fails with "no program"
  std::string name;
  std::string backup_kind;
  bool include_videos = false;
  std::optional<std::string> workspace_id;
  bool automatic = false;
};

shell::Task<Result<protocol::CloudBackupView, std::string>> upload_cloud_backup(
    CloudServices cloud, BackupPackages& packages, UploadParams params);

// `program_id`: the current program (UploadParams).
shell::Task<Result<protocol::CloudBackupView, std::string>> cloud_save_backup(
    CloudServices cloud, BackupPackages& packages, std::optional<std::string> program_id,
    protocol::CloudSaveBackupRequest request);
// Logs a failure as "cloud autosync upload failed: {text}".
shell::Task<Result<protocol::CloudBackupView, std::string>> cloud_autosync_upload(
    CloudServices cloud, BackupPackages& packages, std::optional<std::string> program_id,
    protocol::CloudAutosyncRequest request);

shell::Task<Result<std::vector<protocol::CloudBackupView>, std::string>> cloud_list_backups(
    CloudServices cloud, std::optional<protocol::CloudListBackupsRequest> request);
shell::Task<Result<void, std::string>> cloud_delete_backup(
    CloudServices cloud, protocol::CloudDeleteBackupRequest request);

// The checksum a restore needs: trimmed, 64 lower-case hexadecimal digits.
Result<std::string, std::string> check_restore_checksum(const std::optional<std::string>& value);
// Compares the file's SHA-256 with `expected`; on a mismatch a warning with both digests and the
// sizes, and "backup SHA-256 checksum mismatch".
Result<void, std::string> verify_backup_checksum(const std::filesystem::path& file,
                                                 const std::string& expected,
                                                 const std::string& storage_path,
                                                 std::optional<std::int64_t> catalog_size);

// Downloads, verifies and imports the backup; the imported program, or the error text (failures
// after the download are logged "cloud restore backup failed: {message}"). The library is
// unchanged unless the import succeeded.
shell::Task<Result<protocol::ProgramImportedView, std::string>> restore_cloud_backup(
    CloudServices cloud, BackupPackages& packages, protocol::CloudRestoreBackupRequest request);

}  // namespace velto::app::cloud

VELTO_DESCRIBE_RECORD(velto::app::cloud::UserBackupRow);
