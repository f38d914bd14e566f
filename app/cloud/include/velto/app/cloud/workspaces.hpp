// Cloud workspaces (the table `workspaces`) and their members (the remote procedures
// `list_workspace_members` and `invite_workspace_member`, deletes on `workspace_members`). Each
// command refreshes the session, then sends one authenticated request; what a member may do is
// the backend's decision.
//
// Thread-safety: safe from any task; the commands keep no state.
#pragma once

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

struct WorkspaceRow {
  std::string id;
  std::string name;
  std::string owner_id;
  std::string created_at;
};

struct WorkspaceMemberRow {
  std::string user_id;
  std::string email;
  std::string role;
  std::string created_at;
  std::optional<std::string> full_name;
};

shell::Task<Result<std::vector<protocol::CloudWorkspaceView>, std::string>> cloud_list_workspaces(
    CloudServices cloud);
shell::Task<Result<protocol::CloudWorkspaceView, std::string>> cloud_create_workspace(
    CloudServices cloud, protocol::CloudCreateWorkspaceRequest request);

shell::Task<Result<std::vector<protocol::CloudWorkspaceMemberView>, std::string>>
cloud_list_workspace_members(CloudServices cloud, protocol::CloudWorkspaceIdRequest request);
shell::Task<Result<protocol::CloudInviteResultView, std::string>> cloud_invite_workspace_member(
    CloudServices cloud, protocol::CloudInviteMemberRequest request);
shell::Task<Result<void, std::string>> cloud_remove_workspace_member(
    CloudServices cloud, protocol::CloudRemoveMemberRequest request);

}  // namespace velto::app::cloud

VELTO_DESCRIBE_RECORD(velto::app::cloud::WorkspaceRow);
VELTO_DESCRIBE_RECORD(velto::app::cloud::WorkspaceMemberRow);
