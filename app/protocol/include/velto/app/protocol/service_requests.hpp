// Request records of the online services (cloud account, workspaces and
// backups; lyrics search) and of the audience window command. The `request`
// of `cloud_list_backups` is itself optional (parse_optional_request).
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "velto/app/protocol/describe.hpp"

namespace velto::app::protocol {

struct CloudAuthRequest {
  std::string email;
  std::string password;  // never logged
};

// Records with the one optional key `workspaceId`.
struct OptionalWorkspaceFields {
  std::optional<std::string> workspaceId;  // none: outside any workspace
};
struct CloudListBackupsRequest : OptionalWorkspaceFields {};
struct CloudAutosyncRequest : OptionalWorkspaceFields {};

struct CloudSaveBackupRequest {
  std::string name;
  std::string backupKind;
  bool includeVideos = false;
  std::optional<std::string> workspaceId;
};

struct CloudRestoreBackupRequest {
  std::string storagePath;
  std::optional<std::string> expectedSha256;
  std::optional<std::int64_t> catalogSizeBytes;
};

struct CloudCreateWorkspaceRequest {
  std::string name;
};

struct CloudWorkspaceIdRequest {
  std::string workspaceId;
};

struct CloudRemoveMemberRequest {
  std::string workspaceId;
  std::string userId;
};

struct CloudDeleteBackupRequest {
  std::string id;
  std::string storagePath;
};

struct CloudInviteMemberRequest {
  std::string workspaceId;
  std::string email;
  std::string role;  // the command accepts "operator" and "viewer"
};

struct LyricsSearchRequest {
  std::string title;
  std::optional<std::string> artist;
};

struct OpenAudienceRequest {
  std::optional<std::uint64_t> monitorIndex;
  std::optional<bool> newInstance;
};

}  // namespace velto::app::protocol

VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudAuthRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudListBackupsRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudAutosyncRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudSaveBackupRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudRestoreBackupRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudCreateWorkspaceRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudWorkspaceIdRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudRemoveMemberRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudDeleteBackupRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudInviteMemberRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::LyricsSearchRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::OpenAudienceRequest);
