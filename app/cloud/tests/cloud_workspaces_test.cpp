// Workspaces and members against the loopback backend.
#include <gtest/gtest.h>

#include <string>

#include "cloud/cloud_test_support.hpp"
#include "velto/app/cloud/workspaces.hpp"

namespace velto::app {
namespace {

using net::testing::json_reply;
using net::testing::StandInRequest;
using testing::CloudFixture;

// Runs the cloud workspace and member calls through a loopback server and checks both the values
// they return and the exact requests they send. A test signs in first when it needs a session,
// then blocks on each call through run and looks up recorded traffic with seen. Some tests rely on
// the backend remembering what was created, while others install a handler that gives fixed
// replies, which stays in force until the next set_handler.
class CloudWorkspacesTest : public CloudFixture {};

TEST_F(CloudWorkspacesTest, CreatedWorkspacesAreListedOldestFirst) {
  sign_in_as("ann@example.org");
  auto created = run(cloud::cloud_create_workspace(cloud(), {"  Sunday Team "}));
  ASSERT_TRUE(created.has_value()) << created.error();
  EXPECT_EQ(created->name, "Sunday Team");
  ASSERT_TRUE(run(cloud::cloud_create_workspace(cloud(), {"Youth"})).has_value());

  // The first recorded request is the "Sunday Team" creation, because "Youth" was posted after it.
  auto post = seen("/rest/v1/workspaces").front();
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.body, R"({"name":"Sunday Team"})");
  EXPECT_EQ(post.header("prefer"), "return=representation");
  // A result of 0 from rfind with start 0 means the header begins with this text; the rest of the
  // token is left unchecked.
  EXPECT_EQ(post.header("authorization").rfind("Bearer access-secret-", 0), 0u);
  EXPECT_EQ(post.header("apikey"), kAnonKey);

  auto listed = run(cloud::cloud_list_workspaces(cloud()));
  ASSERT_TRUE(listed.has_value()) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].name, "Sunday Team");
  EXPECT_EQ(json::to_compact((*listed)[1]).find(R"({"id":")"), 0u);
  // The trailing "?" selects requests that carry a query. Oldest first is asked of the backend
  // through order=created_at.asc.
  EXPECT_EQ(seen("/rest/v1/workspaces?").back().target,
            "/rest/v1/workspaces?select=id,name,owner_id,created_at&order=created_at.asc");
}

TEST_F(CloudWorkspacesTest, RepliesOutsideTheRulesAreWorded) {
  sign_in_as("ann@example.org");
  EXPECT_EQ(run(cloud::cloud_create_workspace(cloud(), {"   "})).error(),
            "Workspace name is required");
  struct Case {
    int status;
    std::string body;
    bool create;
    std::string prefix;
  };
  // In order: an HTTP failure reports status and body, a null owner_id fails decoding, an empty
  // array has no row to return, and a bare object fails where creation expects an array.
  const Case cases[] = {
      {401, "nope", false, "list workspaces error (401 Unauthorized): nope"},
      {200, R"([{"id":"1","name":"n","owner_id":null,"created_at":"t"}])", false,
       "parse workspaces: "},
      {201, "[]", true, "empty workspace response"},
      {201, R"({"id":"1","name":"n","owner_id":"o","created_at":"t"})", true, "parse workspace: "},
  };
  for (const Case& c : cases) {
    server_.set_handler([&c](const StandInRequest&) { return json_reply(c.body, c.status); });
    std::string error = c.create ? run(cloud::cloud_create_workspace(cloud(), {"W"})).error()
                                 : run(cloud::cloud_list_workspaces(cloud())).error();
    // Only the start is compared, so any detail the parser appends after "parse workspaces: " may
    // vary.
    EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << error;
  }
}

TEST_F(CloudWorkspacesTest, MembersAreInvitedListedAndRemoved) {
  sign_in_as("ann@example.org");
  auto ws = run(cloud::cloud_create_workspace(cloud(), {"Team"}));
  ASSERT_TRUE(ws.has_value());
  // The padded email and role must reach the backend trimmed, as the recorded body below shows.
  auto invited =
      run(cloud::cloud_invite_workspace_member(cloud(), {ws->id, " bob@example.org ", " viewer "}));
  ASSERT_TRUE(invited.has_value()) << invited.error();
  EXPECT_EQ(invited->status, "invited");
  EXPECT_EQ(
      seen("/rest/v1/rpc/invite").back().body,
      R"({"p_email":"bob@example.org","p_role":"viewer","p_workspace_id":")" + ws->id + R"("})");

  auto members = run(cloud::cloud_list_workspace_members(cloud(), {ws->id}));
  ASSERT_TRUE(members.has_value()) << members.error();
  ASSERT_EQ(members->size(), 1u);
  EXPECT_EQ((*members)[0].email, "bob@example.org");
  EXPECT_EQ((*members)[0].fullName, std::nullopt);
  EXPECT_EQ((*members)[0].role, "viewer");

  // Removal needs the user id, which is taken from the listing.
  ASSERT_TRUE(run(cloud::cloud_remove_workspace_member(cloud(), {ws->id, (*members)[0].userId}))
                  .has_value());
  EXPECT_TRUE(run(cloud::cloud_list_workspace_members(cloud(), {ws->id}))->empty());

  // Filter values stay inside their filter.
  (void)run(cloud::cloud_remove_workspace_member(cloud(), {"w&1", "u #2"}));
  // "w&1" becomes "w%261" and "u #2" becomes "u%20%232". Unescaped, "&" would start another query
  // parameter and "#" would end the query.
  EXPECT_EQ(seen("/rest/v1/workspace_members").back().target,
            "/rest/v1/workspace_members?workspace_id=eq.w%261&user_id=eq.u%20%232");
}

TEST_F(CloudWorkspacesTest, OnlyTheTwoRolesAreSentEvenWhenSignedOut) {
  // Matching is case-sensitive, so "Viewer" is refused just like an empty role.
  for (const char* role : {"Viewer", "", "admin"}) {
    auto r = run(cloud::cloud_invite_workspace_member(cloud(), {"w", "a@b.c", role}));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(),
              "Invalid invite role '" + std::string(role) + "'. Allowed roles: operator, viewer");
  }
  // The role is checked before the session, so a bad role sends nothing; a valid one gets as far
  // as "Not signed in".
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_EQ(run(cloud::cloud_invite_workspace_member(cloud(), {"w", "a@b.c", "operator"})).error(),
            "Not signed in");
}

TEST_F(CloudWorkspacesTest, InviteRepliesWithoutAStatusCountAsInvited) {
  sign_in_as("ann@example.org");
  // An empty body, a JSON null and a status that is not a string all fall back to "invited"; a
  // string such as "pending" is passed through.
  for (const char* body : {"", "null", R"({"status":5})"}) {
    server_.set_handler([body](const StandInRequest&) { return json_reply(body); });
    auto r = run(cloud::cloud_invite_workspace_member(cloud(), {"w", "a@b.c", "operator"}));
    ASSERT_TRUE(r.has_value()) << body;
    EXPECT_EQ(r->status, "invited") << body;
  }
  server_.set_handler([](const StandInRequest&) { return json_reply(R"({"status":"pending"})"); });
  EXPECT_EQ(run(cloud::cloud_invite_workspace_member(cloud(), {"w", "a@b.c", "operator"}))->status,
            "pending");
  server_.set_handler([](const StandInRequest&) { return json_reply("no", 403); });
  EXPECT_EQ(run(cloud::cloud_remove_workspace_member(cloud(), {"w", "u"})).error(),
            "remove member error (403 Forbidden): no");
}

}  // namespace
}  // namespace velto::app
