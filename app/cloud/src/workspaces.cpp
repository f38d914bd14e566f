/*
 * Lists, creates and shares workspaces on the signed-in user's behalf, with one REST request per
 * command. A command first refuses the input it can judge locally, then awaits sign(), which may
 * refresh the session or end the command, and only then builds, sends and reads its own request.
 * Error texts show how far it got: "failed" for transport, "error" with status and body for a
 * refusing reply, "parse" for a body of the wrong shape. Nothing is kept between calls, so each
 * command signs anew.
 */
#include "velto/app/cloud/workspaces.hpp"

#include <utility>

#include "signed_request.hpp"
#include "velto/app/net/http_client.hpp"
#include "velto/app/online/desktop_config.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/json/json.hpp"

namespace json = velto::json;
namespace c = velto::app::cloud;

const json::RecordTable<c::WorkspaceRow>& json::Describe<c::WorkspaceRow>::table() {
  using R = c::WorkspaceRow;
  // The local static is built on the first call, and the language makes that safe with concurrent
  // callers, so the returned reference stays valid for the rest of the program.
  static const RecordTable<R> t{
      "WorkspaceRow",
      {field<&R::id>("id"), field<&R::name>("name"), field<&R::owner_id>("owner_id"),
       field<&R::created_at>("created_at")}};
  return t;
}

const json::RecordTable<c::WorkspaceMemberRow>& json::Describe<c::WorkspaceMemberRow>::table() {
  using R = c::WorkspaceMemberRow;
  // These keys must match the columns the list_workspace_members function returns; full_name is
  // the only one marked kDefault.
  static const RecordTable<R> t{
      "WorkspaceMemberRow",
      {field<&R::user_id>("user_id"), field<&R::email>("email"), field<&R::role>("role"),
       field<&R::created_at>("created_at"), field<&R::full_name>("full_name", kDefault)}};
  return t;
}

namespace velto::app::cloud {
namespace {

// Empties the row by moving its strings out, so the caller must not read it again. The view is
// filled by position: a change in the order of its fields has to be repeated here.
protocol::CloudWorkspaceView view_of(WorkspaceRow&& row) {
  return {std::move(row.id), std::move(row.name), std::move(row.owner_id),
          std::move(row.created_at)};
}

// Appends to the headers instead of replacing them, so call it once per request and after
// request(), which assigns the whole header list.
void json_body(net::HttpRequest& r, std::string body) {
  r.headers.emplace_back("Content-Type", "application/json");
  r.body = std::move(body);
}

}  // namespace

shell::Task<Result<std::vector<protocol::CloudWorkspaceView>, std::string>> cloud_list_workspaces(
    CloudServices cloud) {
  using R = Result<std::vector<protocol::CloudWorkspaceView>, std::string>;
  auto s = co_await sign(cloud);
  if (!s) co_return R(unexpected(std::move(s).error()));
  // The select list names the same four columns as the WorkspaceRow table, and a field added there
  // has to be added here too. The query has no filter for the user: which rows come back is
  // decided by the backend from the signed headers. The order is oldest first.
  net::HttpRequest http =
      s->request(net::HttpMethod::kGet,
                 "/rest/v1/workspaces?select=id,name,owner_id,created_at&order=created_at.asc");
  // The client belongs to s, which lives in the coroutine frame, so it outlasts the wait for the
  // reply.
  auto reply = co_await s->client->send(std::move(http));
  if (!reply) co_return R(unexpected("list workspaces failed: " + transport_error(reply.error())));
  const std::string text = body_text(*reply);
  if (!reply->success()) {
    co_return R(unexpected("list workspaces error (" + status_text(reply->status) + "): " + text));
  }
  auto rows = json::from_text<std::vector<WorkspaceRow>>(text);
  if (!rows) co_return R(unexpected("parse workspaces: " + rows.error().to_string()));
  // A reply of [] is a success and gives an empty list.
  std::vector<protocol::CloudWorkspaceView> out;
  out.reserve(rows->size());
  for (auto& row : *rows) out.push_back(view_of(std::move(row)));
  co_return R(std::move(out));
}

shell::Task<Result<protocol::CloudWorkspaceView, std::string>> cloud_create_workspace(
    CloudServices cloud, protocol::CloudCreateWorkspaceRequest request) {
  using R = Result<protocol::CloudWorkspaceView, std::string>;
  // Trimmed and checked before signing, so a blank name costs neither a refresh nor a request. "
  // Choir " is sent as "Choir", while "   " ends here.
  const std::string name(core::trim_white_space(request.name));
  if (name.empty()) co_return R(unexpected(std::string("Workspace name is required")));
  auto s = co_await sign(cloud);
  if (!s) co_return R(unexpected(std::move(s).error()));
  net::HttpRequest http = s->request(net::HttpMethod::kPost, "/rest/v1/workspaces");
  // PostgREST answers an insert without a body unless the representation is asked for, and the
  // parse below needs the new row with its id and created_at.
  http.headers.emplace_back("Prefer", "return=representation");
  json::Value body = json::Value::object();
  body.set("name", name);
  json_body(http, json::write_compact(body));
  auto reply = co_await s->client->send(std::move(http));
  if (!reply) co_return R(unexpected("create workspace failed: " + transport_error(reply.error())));
  const std::string text = body_text(*reply);
  if (!reply->success()) {
    co_return R(unexpected("create workspace error (" + status_text(reply->status) + "): " + text));
  }
  // The inserted row comes back inside an array even when there is only one, hence the vector.
  auto rows = json::from_text<std::vector<WorkspaceRow>>(text);
  if (!rows) co_return R(unexpected("parse workspace: " + rows.error().to_string()));
  // Guards the front() below, which is undefined on an empty vector.
  if (rows->empty()) co_return R(unexpected(std::string("empty workspace response")));
  co_return R(view_of(std::move(rows->front())));
}

shell::Task<Result<std::vector<protocol::CloudWorkspaceMemberView>, std::string>>
cloud_list_workspace_members(CloudServices cloud, protocol::CloudWorkspaceIdRequest request) {
  using R = Result<std::vector<protocol::CloudWorkspaceMemberView>, std::string>;
  auto s = co_await sign(cloud);
  if (!s) co_return R(unexpected(std::move(s).error()));
  net::HttpRequest http = s->request(net::HttpMethod::kPost, "/rest/v1/rpc/list_workspace_members");
  json::Value body = json::Value::object();
  // PostgREST matches the keys of the body to the function's parameter names, so the p_ prefix has
  // to stay.
  body.set("p_workspace_id", request.workspaceId);
  json_body(http, json::write_compact(body));
  auto reply = co_await s->client->send(std::move(http));
  if (!reply) co_return R(unexpected("list members failed: " + transport_error(reply.error())));
  const std::string text = body_text(*reply);
  if (!reply->success()) {
    co_return R(unexpected("list members error (" + status_text(reply->status) + "): " + text));
  }
  auto rows = json::from_text<std::vector<WorkspaceMemberRow>>(text);
  if (!rows) co_return R(unexpected("parse members: " + rows.error().to_string()));
  std::vector<protocol::CloudWorkspaceMemberView> out;
  out.reserve(rows->size());
  for (auto& row : *rows) {
    // Filled by position in the view's order, where full_name comes before role, unlike in the
    // table above.
    out.push_back({std::move(row.user_id), std::move(row.email), std::move(row.full_name),
                   std::move(row.role), std::move(row.created_at)});
  }
  co_return R(std::move(out));
}

shell::Task<Result<protocol::CloudInviteResultView, std::string>> cloud_invite_workspace_member(
    CloudServices cloud, protocol::CloudInviteMemberRequest request) {
  using R = Result<protocol::CloudInviteResultView, std::string>;
  const std::string role(core::trim_white_space(request.role));
  // The comparison is exact after trimming: " viewer " passes, "Viewer" and "owner" are refused
  // before anything is sent.
  if (role != "operator" && role != "viewer") {
    co_return R(unexpected("Invalid invite role '" + role + "'. Allowed roles: operator, viewer"));
  }
  auto s = co_await sign(cloud);
  if (!s) co_return R(unexpected(std::move(s).error()));
  net::HttpRequest http =
      s->request(net::HttpMethod::kPost, "/rest/v1/rpc/invite_workspace_member");
  json::Value body = json::Value::object();
  body.set("p_workspace_id", request.workspaceId);
  body.set("p_email", std::string(core::trim_white_space(request.email)));
  body.set("p_role", role);
  json_body(http, json::write_compact(body));
  auto reply = co_await s->client->send(std::move(http));
  if (!reply) co_return R(unexpected("invite member failed: " + transport_error(reply.error())));
  const std::string text = body_text(*reply);
  if (!reply->success()) {
    co_return R(unexpected("invite member error (" + status_text(reply->status) + "): " + text));
  }
  // The invitation already stands once the reply is a success, so an unexpected body is no error:
  // {"status":"added"} gives "added", while an unreadable body, a list or a status that is no
  // string gives "invited".
  auto parsed = json::parse_value(text);
  if (parsed && parsed->is_object()) {
    if (const json::Value* status = parsed->find("status"); status && status->is_string()) {
      co_return R(protocol::CloudInviteResultView{status->as_string()});
    }
  }
  co_return R(protocol::CloudInviteResultView{"invited"});
}

shell::Task<Result<void, std::string>> cloud_remove_workspace_member(
    CloudServices cloud, protocol::CloudRemoveMemberRequest request) {
  using R = Result<void, std::string>;
  auto s = co_await sign(cloud);
  if (!s) co_return R(unexpected(std::move(s).error()));
  // Both filters are needed to hit one membership; with workspace_id alone the delete would match
  // every member. The ids are encoded because a raw & would end the value and start another
  // parameter.
  net::HttpRequest http =
      s->request(net::HttpMethod::kDelete, "/rest/v1/workspace_members?workspace_id=eq." +
                                               url_encode(request.workspaceId) + "&user_id=eq." +
                                               url_encode(request.userId));
  auto reply = co_await s->client->send(std::move(http));
  if (!reply) co_return R(unexpected("remove member failed: " + transport_error(reply.error())));
  // PostgREST also reports success when no row matched, so removing someone who is not a member
  // ends here as well.
  if (reply->success()) co_return R();
  co_return R(
      unexpected("remove member error (" + status_text(reply->status) + "): " + body_text(*reply)));
}

}  // namespace velto::app::cloud
