// Result and event records of the cloud, lyrics, LAN remote, window and
// system commands, written as compact JSON (json::to_compact) with keys in
// declaration order, every key present and absent optional values as null;
// with the audience window label rule and the monitor list.
//
// Events: "system://ping" PingEvent, "windows://audience" AudienceWindowEvent,
// "windows://stage-look" StageLookWindowEvent, "program://package"
// ProgramPackageEvent, "media://youtube-progress" YoutubeProgressEvent.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/app/protocol/describe.hpp"
#include "velto/app/protocol/result_views.hpp"

namespace velto::app::protocol {

struct CloudAuthStatusView {
  bool signedIn = false;
  std::optional<std::string> email;
  std::optional<std::string> userId;
  std::string supabaseUrl;
};

struct CloudRealtimeSessionView {
  bool signedIn = false;
  std::optional<std::string> userId;
  std::string supabaseUrl;
  std::string supabaseAnonKey;
  std::optional<std::string> accessToken;
};

struct CloudBackupView {
  std::string id;
  std::string userId;
  std::optional<std::string> workspaceId;
  std::string name;
  std::string backupKind;
  std::string storagePath;
  std::int64_t sizeBytes = 0;
  std::string sha256;
  std::optional<std::string> deviceName;
  std::optional<std::string> appVersion;
  std::string createdAt;
  std::string updatedAt;
};

struct CloudWorkspaceView {
  std::string id;
  std::string name;
  std::string ownerId;
  std::string createdAt;
};

struct CloudWorkspaceMemberView {
  std::string userId;
  std::string email;
  std::optional<std::string> fullName;
  std::string role;
  std::string createdAt;
};

struct CloudInviteResultView {
  std::string status;
};

struct ProgramImportedView {
  std::string programId;
  std::string title;
};

struct LyricsConfigView {
  bool enabled = false;
  std::string provider;
  std::uint8_t maxResults = 0;
};

struct LyricsSearchHitView {
  std::int64_t id = 0;
  std::string title;
  std::string artist;
  std::optional<std::string> album;
  std::string lyrics;
};

// Why a lyrics search failed; written as "disabled", "busy", "offline", "no_results",
// "validation", "unavailable".
enum class LyricsSearchFailureCode {
  kDisabled,
  kBusy,
  kOffline,
  kNoResults,
  kValidation,
  kUnavailable
};

// The error of lyrics_search: the only command whose error is a record, not a text.
struct LyricsSearchFailure {
  LyricsSearchFailureCode code = LyricsSearchFailureCode::kUnavailable;
  std::string message;
  friend bool operator==(const LyricsSearchFailure&, const LyricsSearchFailure&) = default;
};

struct LanStatusView {
  bool running = false;
  std::vector<std::string> listenUrls;
  std::string sessionPin;   // six digits, for typing
  std::string remoteKey;    // the long key the remote-control link carries in `pin`
  std::string audienceKey;  // the audience link's key: the audience page and media only
};

struct OpenAudienceResult {
  std::string windowLabel;
  std::optional<std::string> monitorName;
};

struct MonitorInfo {
  std::uint64_t index = 0;
  std::optional<std::string> name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool isPrimary = false;
  friend bool operator==(const MonitorInfo&, const MonitorInfo&) = default;
};

// An open audience window and the monitor it is on: its position in the monitor list, none
// when the window lies on no monitor the shell reports.
struct AudienceWindowInfo {
  std::string windowLabel;
  std::optional<std::uint64_t> monitorIndex;
  friend bool operator==(const AudienceWindowInfo&, const AudienceWindowInfo&) = default;
};

struct AppInfo {
  std::string name;
  std::string version;
  std::string phase;
};

struct PingReply {
  std::string echoed;
  std::uint64_t seq = 0;
};

struct PingEvent {
  std::uint64_t seq = 0;
  std::string message;
};

struct AudienceWindowEvent {
  bool open = false;
  std::optional<std::string> windowLabel;
};

struct StageLookWindowEvent {
  bool open = false;
};

struct ProgramPackageEvent {
  std::string phase;  // "exporting", "importing", "idle"
  std::optional<std::string> detail;
};

struct YoutubeProgressEvent {
  std::string stage;
  std::optional<float> percent;
  std::string message;
};

struct YoutubeImportResultView {
  MediaItemView media;
  std::string title;
};

// The application's fixed identity: "Velto", velto::kVersion, "1".
AppInfo app_info();

inline constexpr std::string_view kAudienceLabelPrefix = "audience-";

// "audience-" + the number's decimal digits.
std::string audience_window_label(std::uint64_t number);

// The number of an audience window label: "audience-" (byte for byte) then
// one or more ASCII digits, optionally after one "+", fitting 64 bits. Any
// other label gives none.
std::optional<std::uint64_t> audience_window_number(std::string_view label);

// A monitor as the platform reports it.
struct PlatformMonitor {
  std::optional<std::string> name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The list in platform order; a monitor is primary only when the primary
// monitor has a name equal to its name (so an unnamed monitor never is, and
// several monitors sharing that name all are).
std::vector<MonitorInfo> monitor_infos(const std::vector<PlatformMonitor>& monitors,
                                       const std::optional<PlatformMonitor>& primary);

}  // namespace velto::app::protocol

VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudAuthStatusView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudRealtimeSessionView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudBackupView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudWorkspaceView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudWorkspaceMemberView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::CloudInviteResultView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::ProgramImportedView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::LyricsConfigView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::LyricsSearchHitView);
VELTO_DESCRIBE_ENUM(velto::app::protocol::LyricsSearchFailureCode, "disabled", "busy", "offline",
                    "no_results", "validation", "unavailable");
VELTO_DESCRIBE_RECORD(velto::app::protocol::LyricsSearchFailure);
VELTO_DESCRIBE_RECORD(velto::app::protocol::LanStatusView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::OpenAudienceResult);
VELTO_DESCRIBE_RECORD(velto::app::protocol::MonitorInfo);
VELTO_DESCRIBE_RECORD(velto::app::protocol::AudienceWindowInfo);
VELTO_DESCRIBE_RECORD(velto::app::protocol::AppInfo);
VELTO_DESCRIBE_RECORD(velto::app::protocol::PingReply);
VELTO_DESCRIBE_RECORD(velto::app::protocol::PingEvent);
VELTO_DESCRIBE_RECORD(velto::app::protocol::AudienceWindowEvent);
VELTO_DESCRIBE_RECORD(velto::app::protocol::StageLookWindowEvent);
VELTO_DESCRIBE_RECORD(velto::app::protocol::ProgramPackageEvent);
VELTO_DESCRIBE_RECORD(velto::app::protocol::YoutubeProgressEvent);
VELTO_DESCRIBE_RECORD(velto::app::protocol::YoutubeImportResultView);
