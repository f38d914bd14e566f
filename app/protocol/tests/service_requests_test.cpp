/*
 * Checks the request records for cloud backup, workspaces, lyrics search and audience windows,
 * giving either a value or an exact error text. Most cases read a bare record through the tree
 * helpers; a few go through the command arguments to see the framing as well. The cases show where
 * absent, null and misspelt keys are tolerated, where array form demands a place for an optional
 * field, and how parsed arguments and stored text differ on repeated keys.
 */
#include "velto/app/protocol/service_requests.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support.hpp"

namespace velto::app::protocol {
namespace {

using testing::args;
using testing::request_error;
using testing::tree_error;
using testing::tree_read;

// The request itself may be left out, and so may the workspaceId inside it.
TEST(CloudListBackupsRequest, RequestMayBeAbsentOrNull) {
  for (const char* body : {R"({})", R"({"request":null})", R"({"request":{}})",
                           R"({"request":{"workspaceId":null}})"}) {
    auto r = parse_optional_request<CloudListBackupsRequest>("cloud_list_backups", "request",
                                                             args(body));
    ASSERT_TRUE(r.has_value()) << body;
    // Two outcomes are accepted as equal: no record at all, or a record without a workspace. The
    // first two bodies give the former, the last two the latter.
    EXPECT_FALSE(r->has_value() && (*r)->workspaceId.has_value()) << body;
  }
  auto bad = parse_optional_request<CloudListBackupsRequest>("cloud_list_backups", "request",
                                                             args(R"({"request":5})"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(),
            "invalid args `request` for command `cloud_list_backups`: invalid type: integer `5`, "
            "expected struct CloudListBackupsRequest");
  // Autosync is read with the required form, so an empty payload that is fine for listing backups
  // fails here.
  EXPECT_EQ(request_error<CloudAutosyncRequest>("cloud_autosync_upload", R"({})"),
            "invalid args `request` for command `cloud_autosync_upload`: command "
            "cloud_autosync_upload missing "
            "required key request");
  // The key is matched as workspaceId. The snake_case spelling is skipped as unknown, so the read
  // succeeds and the caller's workspace is silently absent.
  EXPECT_EQ(tree_error<CloudAutosyncRequest>(R"({"workspace_id":"w"})"), "");
  EXPECT_FALSE(tree_read<CloudAutosyncRequest>(R"({"workspace_id":"w"})").workspaceId.has_value());
}

TEST(CloudRequests, ReadOrFailWithExactText) {
  // Booleans are not converted from "true" or 1. When name and backupKind are both bad, backupKind
  // is reported although name comes first in the text and in the array form, because parsed object
  // keys are visited in sorted order. The array form needs its fourth element even when that is
  // null.
  const std::pair<std::string, std::string> save[] = {
      {R"({"name":"n","backupKind":"workspace","includeVideos":true})", ""},
      {R"({"name":"n","backupKind":"workspace"})", "missing field `includeVideos`"},
      {R"({"name":"n","backupKind":"workspace","includeVideos":"true"})",
       "invalid type: string \"true\", expected a boolean"},
      {R"({"name":"n","backupKind":"workspace","includeVideos":1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"name":1,"backupKind":2,"includeVideos":true})",
       "invalid type: integer `2`, expected a string"},
      {R"(["n","workspace",false])",
       "invalid length 3, expected struct CloudSaveBackupRequest with 4 elements"},
      {R"(["n","workspace",false,null])", ""},
  };
  for (const auto& [json_text, expected] : save) {
    EXPECT_EQ(tree_error<CloudSaveBackupRequest>(json_text), expected) << json_text;
  }

  // The size is an optional signed 64-bit integer: 9223372036854775807 passes and one more is
  // refused, in object and array form alike. Negative sizes pass, fractions do not. Since
  // storagePath is required, its snake_case spelling shows up as a missing field.
  const std::pair<std::string, std::string> restore[] = {
      {R"({"storagePath":"p","catalogSizeBytes":123})", ""},
      {R"({"storagePath":"p","catalogSizeBytes":-5})", ""},
      {R"({"storagePath":"p","catalogSizeBytes":null})", ""},
      {R"({"storagePath":"p","catalogSizeBytes":1.5})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"storagePath":"p","catalogSizeBytes":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"storage_path":"p"})", "missing field `storagePath`"},
      {R"(["p",null])",
       "invalid length 2, expected struct CloudRestoreBackupRequest with 3 elements"},
      {R"(["p",null,9223372036854775807])", ""},
      {R"(["p",null,9223372036854775808])",
       "invalid value: integer `9223372036854775808`, expected i64"},
  };
  for (const auto& [json_text, expected] : restore) {
    EXPECT_EQ(tree_error<CloudRestoreBackupRequest>(json_text), expected) << json_text;
  }
  // The negative size is kept as given, neither clamped nor turned into an empty value.
  EXPECT_EQ(tree_read<CloudRestoreBackupRequest>(R"({"storagePath":"p","catalogSizeBytes":-5})")
                .catalogSizeBytes,
            -5);
  // The same fraction error as in the table, now with the frame that a command caller receives.
  EXPECT_EQ(
      request_error<CloudRestoreBackupRequest>(
          "cloud_restore_backup", R"({"request":{"storagePath":"p","catalogSizeBytes":1.5}})"),
      "invalid args `request` for command `cloud_restore_backup`: invalid type: floating point "
      "`1.5`, "
      "expected i64");

  // The parsed arguments keep the last of a repeated key.
  EXPECT_EQ(tree_read<CloudCreateWorkspaceRequest>(R"({"name":"a","name":"b"})").name, "b");
  // Keys are case-sensitive: "Email" is ignored as unknown, which leaves email missing.
  EXPECT_EQ(tree_error<CloudAuthRequest>(R"({"Email":"a@b","password":"x"})"),
            "missing field `email`");
  EXPECT_EQ(tree_error<CloudAuthRequest>(R"(["a@b","x"])"), "");
  EXPECT_EQ(tree_error<CloudWorkspaceIdRequest>(R"({"workspaceId":null})"),
            "invalid type: null, expected a string");
  EXPECT_EQ(tree_error<CloudRemoveMemberRequest>(R"({"workspaceId":"w"})"),
            "missing field `userId`");
  EXPECT_EQ(tree_error<CloudDeleteBackupRequest>(R"({})"), "missing field `id`");
  // Deleting needs an id; storagePath and other extra keys are ignored.
  EXPECT_EQ(tree_error<CloudDeleteBackupRequest>(R"({"id":"i","storagePath":"p","more":1})"), "");
  // Null is not taken as an empty record, so the text names the type and not the missing id.
  EXPECT_EQ(tree_error<CloudDeleteBackupRequest>("null"),
            "invalid type: null, expected struct CloudDeleteBackupRequest");
  // These three steps fix the order in which missing fields are reported: workspaceId, then email,
  // then role. Each body has what the earlier checks want and lacks the next.
  EXPECT_EQ(tree_error<CloudInviteMemberRequest>(R"({"role":"viewer"})"),
            "missing field `workspaceId`");
  EXPECT_EQ(tree_error<CloudInviteMemberRequest>(R"({"workspaceId":"w","role":"viewer"})"),
            "missing field `email`");
  EXPECT_EQ(tree_error<CloudInviteMemberRequest>(R"({"workspaceId":"w","email":"e"})"),
            "missing field `role`");
  EXPECT_EQ(tree_error<CloudInviteMemberRequest>(R"("x")"),
            "invalid type: string \"x\", expected struct CloudInviteMemberRequest");
}

TEST(CloudInviteMemberRequest, RepeatedKeyInStoredTextIsRefused) {
  // Text mode (document order) refuses a repeated record key.
  auto r = json::from_text<CloudInviteMemberRequest>(
      R"({"workspaceId":"w","email":"a","email":"b","role":"r"})");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "duplicate field `email`");
}

TEST(LyricsSearchRequest, ArtistMustHoldItsPlaceInArrayForm) {
  EXPECT_EQ(tree_error<LyricsSearchRequest>(R"({"title":"Amazing Grace"})"), "");
  // In array form the optional artist must be filled, if only with null; leaving it out of an
  // object is fine.
  EXPECT_EQ(tree_error<LyricsSearchRequest>(R"(["Amazing Grace"])"),
            "invalid length 1, expected struct LyricsSearchRequest with 2 elements");
  EXPECT_EQ(tree_error<LyricsSearchRequest>(R"(["Amazing Grace",null])"), "");
  // An empty payload lacks the request key, so the failure comes before any record is read and
  // does not mention title.
  EXPECT_EQ(request_error<LyricsSearchRequest>("lyrics_search", R"({})"),
            "invalid args `request` for command `lyrics_search`: command lyrics_search missing "
            "required key request");
}

TEST(OpenAudienceRequest, ReadsOrFailsWithExactText) {
  // Both fields are optional, yet the array form is uneven: [null] is accepted without a second
  // element, while [] fails because the first must be there. This differs from the lyrics search
  // record, where a trailing optional is required. The index is unsigned, and 1.0 does not count
  // as an integer.
  const std::pair<std::string, std::string> cases[] = {
      {R"({})", ""},
      {R"({"monitorIndex":1,"newInstance":null})", ""},
      {R"({"monitorIndex":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"monitorIndex":1.0})", "invalid type: floating point `1.0`, expected u64"},
      {R"({"newInstance":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"([null])", ""},
      {R"([2,1])", "invalid type: integer `1`, expected a boolean"},
      {R"([])", "invalid length 0, expected struct OpenAudienceRequest with 2 elements"},
      {R"(5)", "invalid type: integer `5`, expected struct OpenAudienceRequest"},
  };
  for (const auto& [json_text, expected] : cases) {
    EXPECT_EQ(tree_error<OpenAudienceRequest>(json_text), expected) << json_text;
  }
  // The null fills monitorIndex, and the omitted second element leaves newInstance empty.
  const auto none = tree_read<OpenAudienceRequest>(R"([null])");
  EXPECT_FALSE(none.monitorIndex || none.newInstance);
  // Position decides the meaning: 2 is the monitor index and true the new instance flag.
  const auto two = tree_read<OpenAudienceRequest>(R"([2,true])");
  EXPECT_EQ(two.monitorIndex, 2u);
  EXPECT_EQ(two.newInstance, true);
}

}  // namespace
}  // namespace velto::app::protocol
