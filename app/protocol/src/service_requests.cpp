/*
 * Supplies the JSON descriptions of the request records: table() hands back a record name and the
 * rows that tie members to their keys. Each table is a function-local static, so it is built on
 * the first call, initialised once even when threads race, and valid for the rest of the program,
 * which is why returning a reference works. The rows are positional as well as named, since
 * records also have an array form, so inserting or reordering a row changes what a position means.
 */
#include "velto/app/protocol/service_requests.hpp"

#include <type_traits>

namespace json = velto::json;
namespace p = velto::app::protocol;

namespace {

// Builds the one-row table for a request whose sole described member is workspaceId. It returns by
// value, so the caller must park the result in a static before giving out a reference.
template <class R>
json::RecordTable<R> workspace_table(std::string_view name) {
  // The table reaches the shared fields through the record\'s address.
  static_assert(std::is_standard_layout_v<R>);
  // The inner braces make a list of one row. Names need their json:: prefix here because this
  // helper is outside velto::json, whereas the Describe members below find field and RecordTable
  // unqualified.
  return json::RecordTable<R>{name, {json::field<&R::workspaceId>("workspaceId")}};
}

}  // namespace

const json::RecordTable<p::CloudAuthRequest>& json::Describe<p::CloudAuthRequest>::table() {
  using R = p::CloudAuthRequest;
  static const RecordTable<R> t{"CloudAuthRequest",
                                {field<&R::email>("email"), field<&R::password>("password")}};
  return t;
}
const json::RecordTable<p::CloudListBackupsRequest>&
json::Describe<p::CloudListBackupsRequest>::table() {
  // The name travels as a string_view, so pass a literal: it outlives the static table whether or
  // not the table copies it.
  static const auto t = workspace_table<p::CloudListBackupsRequest>("CloudListBackupsRequest");
  return t;
}
const json::RecordTable<p::CloudAutosyncRequest>& json::Describe<p::CloudAutosyncRequest>::table() {
  static const auto t = workspace_table<p::CloudAutosyncRequest>("CloudAutosyncRequest");
  return t;
}

const json::RecordTable<p::CloudSaveBackupRequest>&
json::Describe<p::CloudSaveBackupRequest>::table() {
  using R = p::CloudSaveBackupRequest;
  static const RecordTable<R> t{"CloudSaveBackupRequest",
                                {
                                    field<&R::name>("name"),
                                    field<&R::backupKind>("backupKind"),
                                    field<&R::includeVideos>("includeVideos"),
                                    field<&R::workspaceId>("workspaceId"),
                                }};
  return t;
}

const json::RecordTable<p::CloudRestoreBackupRequest>&
json::Describe<p::CloudRestoreBackupRequest>::table() {
  using R = p::CloudRestoreBackupRequest;
  static const RecordTable<R> t{"CloudRestoreBackupRequest",
                                {
                                    field<&R::storagePath>("storagePath"),
                                    field<&R::expectedSha256>("expectedSha256"),
                                    field<&R::catalogSizeBytes>("catalogSizeBytes"),
                                }};
  return t;
}

const json::RecordTable<p::CloudCreateWorkspaceRequest>&
json::Describe<p::CloudCreateWorkspaceRequest>::table() {
  using R = p::CloudCreateWorkspaceRequest;
  static const RecordTable<R> t{"CloudCreateWorkspaceRequest", {field<&R::name>("name")}};
  return t;
}

const json::RecordTable<p::CloudWorkspaceIdRequest>&
json::Describe<p::CloudWorkspaceIdRequest>::table() {
  using R = p::CloudWorkspaceIdRequest;
  static const RecordTable<R> t{"CloudWorkspaceIdRequest", {field<&R::workspaceId>("workspaceId")}};
  return t;
}

const json::RecordTable<p::CloudRemoveMemberRequest>&
json::Describe<p::CloudRemoveMemberRequest>::table() {
  using R = p::CloudRemoveMemberRequest;
  static const RecordTable<R> t{
      "CloudRemoveMemberRequest",
      {field<&R::workspaceId>("workspaceId"), field<&R::userId>("userId")}};
  return t;
}

const json::RecordTable<p::CloudDeleteBackupRequest>&
json::Describe<p::CloudDeleteBackupRequest>::table() {
  using R = p::CloudDeleteBackupRequest;
  static const RecordTable<R> t{"CloudDeleteBackupRequest",
                                {field<&R::id>("id"), field<&R::storagePath>("storagePath")}};
  return t;
}

const json::RecordTable<p::CloudInviteMemberRequest>&
json::Describe<p::CloudInviteMemberRequest>::table() {
  using R = p::CloudInviteMemberRequest;
  static const RecordTable<R> t{"CloudInviteMemberRequest",
                                {
                                    field<&R::workspaceId>("workspaceId"),
                                    field<&R::email>("email"),
                                    field<&R::role>("role"),
                                }};
  return t;
}

const json::RecordTable<p::LyricsSearchRequest>& json::Describe<p::LyricsSearchRequest>::table() {
  using R = p::LyricsSearchRequest;
  static const RecordTable<R> t{"LyricsSearchRequest",
                                {field<&R::title>("title"), field<&R::artist>("artist")}};
  return t;
}

const json::RecordTable<p::OpenAudienceRequest>& json::Describe<p::OpenAudienceRequest>::table() {
  using R = p::OpenAudienceRequest;
  // newInstance carries kDefault and is the last row, so the array form may stop after
  // monitorIndex: one value is enough where the full record has two. A row added after it would
  // need the same flag to keep that short form readable.
  static const RecordTable<R> t{"OpenAudienceRequest",
                                {
                                    field<&R::monitorIndex>("monitorIndex"),
                                    field<&R::newInstance>("newInstance", kDefault),
                                }};
  return t;
}
