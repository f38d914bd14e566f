/*
 * Fixes the JSON text of the records sent out for app identity, cloud, lyrics, network sharing,
 * windows and events, and checks two helpers for audience windows and monitors. The record tests
 * compare whole strings, so key names and order are part of the contract and empty optionals
 * appear as null. The label helpers convert between a window number and its label, and
 * monitor_infos turns the platform's monitor list into indexed records with a primary mark.
 */
#include "velto/app/protocol/service_views.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "velto/version.hpp"

namespace velto::app::protocol {
namespace {

TEST(AppInfo, IsTheFixedIdentity) {
  // The version is taken from kVersion, so a new version number needs no change here, while the
  // name and phase are fixed text.
  EXPECT_EQ(json::to_compact(app_info()),
            R"({"name":"Velto","version":")" + std::string(kVersion) + R"(","phase":"1"})");
}

TEST(CloudViews, WriteEveryKeyInOrderWithNoneAsNull) {
  // Signed out still gives a full record: the user fields are null and the address is present.
  EXPECT_EQ(
      json::to_compact(
          CloudAuthStatusView{false, std::nullopt, std::nullopt, "https://x.supabase.co"}),
      R"({"signedIn":false,"email":null,"userId":null,"supabaseUrl":"https://x.supabase.co"})");
  EXPECT_EQ(
      json::to_compact(CloudRealtimeSessionView{true, "u", "https://x", "anon", "tok"}),
      R"({"signedIn":true,"userId":"u","supabaseUrl":"https://x","supabaseAnonKey":"anon","accessToken":"tok"})");
  // A size of 0 must be written as 0, distinct from the null of the empty optionals. The times are
  // plain strings and go out exactly as given.
  CloudBackupView backup{"b",
                         "u",
                         std::nullopt,
                         "Sunday",
                         "workspace",
                         "u/b.velto",
                         0,
                         "ff",
                         std::nullopt,
                         std::nullopt,
                         "2026-01-01T00:00:00Z",
                         "2026-01-02T00:00:00Z"};
  EXPECT_EQ(
      json::to_compact(backup),
      R"({"id":"b","userId":"u","workspaceId":null,"name":"Sunday","backupKind":"workspace",)"
      R"("storagePath":"u/b.velto","sizeBytes":0,"sha256":"ff","deviceName":null,"appVersion":null,)"
      R"("createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-02T00:00:00Z"})");
  // A list of records becomes a bare array with no wrapping object.
  EXPECT_EQ(json::to_compact(std::vector<CloudWorkspaceView>{{"w", "Team", "o", "t"}}),
            R"([{"id":"w","name":"Team","ownerId":"o","createdAt":"t"}])");
  EXPECT_EQ(json::to_compact(CloudWorkspaceMemberView{"u", "e", std::nullopt, "viewer", "t"}),
            R"({"userId":"u","email":"e","fullName":null,"role":"viewer","createdAt":"t"})");
  EXPECT_EQ(json::to_compact(CloudInviteResultView{"invited"}), R"({"status":"invited"})");
  EXPECT_EQ(json::to_compact(ProgramImportedView{"p", "Sunday"}),
            R"({"programId":"p","title":"Sunday"})");
}

TEST(LyricsAndLanViews, WriteEveryKeyInOrder) {
  EXPECT_EQ(json::to_compact(LyricsConfigView{true, "lrclib", 5}),
            R"({"enabled":true,"provider":"lrclib","maxResults":5})");
  // The hit id is signed, and an absent album is null.
  EXPECT_EQ(json::to_compact(LyricsSearchHitView{-3, "T", "A", std::nullopt, "L"}),
            R"({"id":-3,"title":"T","artist":"A","album":null,"lyrics":"L"})");
  // Each failure code has a fixed lower-case text, with an underscore in no_results. Code that
  // reads the reply can branch on it without parsing the message.
  const std::pair<LyricsSearchFailureCode, const char*> codes[] = {
      {LyricsSearchFailureCode::kDisabled, "disabled"},
      {LyricsSearchFailureCode::kBusy, "busy"},
      {LyricsSearchFailureCode::kOffline, "offline"},
      {LyricsSearchFailureCode::kNoResults, "no_results"},
      {LyricsSearchFailureCode::kValidation, "validation"},
      {LyricsSearchFailureCode::kUnavailable, "unavailable"},
  };
  for (const auto& [code, text] : codes) {
    EXPECT_EQ(json::to_compact(LyricsSearchFailure{code, "m"}),
              std::string(R"({"code":")") + text + R"(","message":"m"})");
  }
  // The pin is text, not a number; as a number "012345" would lose its leading zero.
  EXPECT_EQ(json::to_compact(LanStatusView{true, {"http://192.168.1.5:17890"}, "012345", "r", "a"}),
            R"({"running":true,"listenUrls":["http://192.168.1.5:17890"],"sessionPin":"012345",)"
            R"("remoteKey":"r","audienceKey":"a"})");
}

TEST(WindowAndEventRecords, WriteEveryKeyInOrder) {
  EXPECT_EQ(json::to_compact(OpenAudienceResult{"audience-1", std::nullopt}),
            R"({"windowLabel":"audience-1","monitorName":null})");
  // The reply and the event carry the same two values but differ in key name and order, so one
  // cannot stand in for the other.
  EXPECT_EQ(json::to_compact(PingReply{"pong: hi", 1}), R"({"echoed":"pong: hi","seq":1})");
  EXPECT_EQ(json::to_compact(PingEvent{1, "pong: hi"}), R"({"seq":1,"message":"pong: hi"})");
  EXPECT_EQ(json::to_compact(AudienceWindowEvent{true, "audience-2"}),
            R"({"open":true,"windowLabel":"audience-2"})");
  EXPECT_EQ(json::to_compact(StageLookWindowEvent{false}), R"({"open":false})");
  EXPECT_EQ(json::to_compact(ProgramPackageEvent{"idle", std::nullopt}),
            R"({"phase":"idle","detail":null})");
  EXPECT_EQ(json::to_compact(YoutubeProgressEvent{"download", std::nullopt, "m"}),
            R"({"stage":"download","percent":null,"message":"m"})");
  // 12.5 is exact in binary, so the expected text does not depend on how a float is rounded.
  EXPECT_EQ(json::to_compact(YoutubeProgressEvent{"download", 12.5f, "m"}),
            R"({"stage":"download","percent":12.5,"message":"m"})");
  // A whole float keeps its ".0", unlike the integer fields in these records.
  EXPECT_EQ(json::to_compact(YoutubeProgressEvent{"download", 100.0f, "m"}),
            R"({"stage":"download","percent":100.0,"message":"m"})");
  // JSON has no way to write NaN, so it goes out as null and looks the same to the reader as an
  // unknown percentage.
  EXPECT_EQ(json::to_compact(
                YoutubeProgressEvent{"download", std::numeric_limits<float>::quiet_NaN(), "m"}),
            R"({"stage":"download","percent":null,"message":"m"})");
  YoutubeImportResultView imported{
      MediaItemView{"m", "video", "video/mp4", 10, "aa", "http://velto-media.localhost/m"}, "Clip"};
  EXPECT_EQ(json::to_compact(imported),
            R"({"media":{"id":"m","kind":"video","mime":"video/mp4","bytes":10,"sha256":"aa",)"
            R"("url":"http://velto-media.localhost/m"},"title":"Clip"})");
}

// Accepted is the exact prefix "audience-", then at most one plus sign, then digits to the end
// that fit 64 unsigned bits. Spaces, a minus, a second plus or trailing letters give no number.
TEST(AudienceWindowLabel, GivesTheNumberOnlyForTheExactForm) {
  // The largest 64-bit value is accepted and the next one is refused instead of wrapping to 0.
  // Leading zeros and the plus are dropped, so "audience-03" and "audience-3" both give 3 and
  // different labels can share a number.
  const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
      {"audience-3", 3},
      {"audience-03", 3},
      {"audience-+3", 3},
      {"audience-0", 0},
      {"audience-18446744073709551615", 18446744073709551615ull},
      {"audience-", std::nullopt},
      {"audience-+", std::nullopt},
      {"audience--3", std::nullopt},
      {"audience-3a", std::nullopt},
      {"audience- 3", std::nullopt},
      {"audience-++3", std::nullopt},
      {"Audience-3", std::nullopt},
      {"audience-18446744073709551616", std::nullopt},
      {"audience-99999999999999999999999", std::nullopt},
      {"operator", std::nullopt},
      {"stage-look", std::nullopt},
  };
  for (const auto& [label, number] : cases)
    EXPECT_EQ(audience_window_number(label), number) << label;
  EXPECT_EQ(audience_window_label(7), "audience-7");
  // Number to label and back is exact. The other way is not, since "audience-03" would come back
  // as "audience-3".
  EXPECT_EQ(audience_window_number(audience_window_label(42)), 42u);
}

TEST(MonitorInfos, IndexInPlatformOrderAndMarkPrimaryByName) {
  // The third monitor has no name and negative coordinates, as for a screen placed left of and
  // above the origin; both must survive.
  const std::vector<PlatformMonitor> three = {{"DP-1", 1920, 1080, 0, 0},
                                              {"HDMI-1", 1280, 720, 1920, 0},
                                              {std::nullopt, 800, 600, -800, -100}};
  // The index is the position in the given list, and the primary is found by name, so index 1 is
  // marked here and the list is not reordered.
  const auto list = monitor_infos(three, PlatformMonitor{"HDMI-1", 1280, 720, 1920, 0});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (MonitorInfo{0, "DP-1", 1920, 1080, 0, 0, false}));
  EXPECT_EQ(list[1], (MonitorInfo{1, "HDMI-1", 1280, 720, 1920, 0, true}));
  EXPECT_EQ(list[2], (MonitorInfo{2, std::nullopt, 800, 600, -800, -100, false}));
  EXPECT_EQ(
      json::to_compact(list[2]),
      R"({"index":2,"name":null,"width":800,"height":600,"x":-800,"y":-100,"isPrimary":false})");

  // An unnamed primary marks nothing, not even the unnamed monitor itself.
  for (const auto& m : monitor_infos(three, PlatformMonitor{std::nullopt, 800, 600, -800, -100})) {
    EXPECT_FALSE(m.isPrimary);
  }
  // With no primary known, the list is still returned and nothing is marked.
  for (const auto& m : monitor_infos(three, std::nullopt)) EXPECT_FALSE(m.isPrimary);
  // Monitors sharing the primary's name are all marked.
  const auto twins =
      monitor_infos({{"X", 1, 1, 0, 0}, {"X", 1, 1, 1, 0}}, PlatformMonitor{"X", 1, 1, 0, 0});
  EXPECT_TRUE(twins[0].isPrimary && twins[1].isPrimary);
}

}  // namespace
}  // namespace velto::app::protocol
