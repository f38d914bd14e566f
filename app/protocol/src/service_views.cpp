/*
 * Describes the JSON shape of views, results and events for the cloud, lyrics, LAN, window and
 * import features, and holds a few helpers that fill or interpret them. Each table() builds its
 * row list once in a function-local static and returns a reference that lasts as long as the
 * program. A member reaches the JSON through its row, so adding one to a struct changes nothing
 * here until a row is added too. The two audience label functions form a pair around one prefix,
 * and monitor_infos turns the platform's monitor list into the records described by MonitorInfo's
 * table.
 */
#include "velto/app/protocol/service_views.hpp"

#include <string>

#include "velto/version.hpp"

#include <charconv>

namespace json = velto::json;
namespace p = velto::app::protocol;

const json::RecordTable<p::CloudAuthStatusView>& json::Describe<p::CloudAuthStatusView>::table() {
  using R = p::CloudAuthStatusView;
  static const RecordTable<R> t{"CloudAuthStatusView",
                                {
                                    field<&R::signedIn>("signedIn"),
                                    field<&R::email>("email"),
                                    field<&R::userId>("userId"),
                                    field<&R::supabaseUrl>("supabaseUrl"),
                                }};
  return t;
}

const json::RecordTable<p::CloudRealtimeSessionView>&
json::Describe<p::CloudRealtimeSessionView>::table() {
  using R = p::CloudRealtimeSessionView;
  // Unlike CloudAuthStatusView, this record carries accessToken and supabaseAnonKey as ordinary
  // rows, so JSON made from it contains both. Keep that in mind before logging or caching it.
  static const RecordTable<R> t{"CloudRealtimeSessionView",
                                {
                                    field<&R::signedIn>("signedIn"),
                                    field<&R::userId>("userId"),
                                    field<&R::supabaseUrl>("supabaseUrl"),
                                    field<&R::supabaseAnonKey>("supabaseAnonKey"),
                                    field<&R::accessToken>("accessToken"),
                                }};
  return t;
}

const json::RecordTable<p::CloudBackupView>& json::Describe<p::CloudBackupView>::table() {
  using R = p::CloudBackupView;
  // The array form follows this order, from id at position 0 to updatedAt at position 11. New rows
  // belong at the end if existing positions are to keep their meaning.
  static const RecordTable<R> t{"CloudBackupView",
                                {
                                    field<&R::id>("id"),
                                    field<&R::userId>("userId"),
                                    field<&R::workspaceId>("workspaceId"),
                                    field<&R::name>("name"),
                                    field<&R::backupKind>("backupKind"),
                                    field<&R::storagePath>("storagePath"),
                                    field<&R::sizeBytes>("sizeBytes"),
                                    field<&R::sha256>("sha256"),
                                    field<&R::deviceName>("deviceName"),
                                    field<&R::appVersion>("appVersion"),
                                    field<&R::createdAt>("createdAt"),
                                    field<&R::updatedAt>("updatedAt"),
                                }};
  return t;
}

const json::RecordTable<p::CloudWorkspaceView>& json::Describe<p::CloudWorkspaceView>::table() {
  using R = p::CloudWorkspaceView;
  static const RecordTable<R> t{"CloudWorkspaceView",
                                {
                                    field<&R::id>("id"),
                                    field<&R::name>("name"),
                                    field<&R::ownerId>("ownerId"),
                                    field<&R::createdAt>("createdAt"),
                                }};
  return t;
}

const json::RecordTable<p::CloudWorkspaceMemberView>&
json::Describe<p::CloudWorkspaceMemberView>::table() {
  using R = p::CloudWorkspaceMemberView;
  static const RecordTable<R> t{"CloudWorkspaceMemberView",
                                {
                                    field<&R::userId>("userId"),
                                    field<&R::email>("email"),
                                    field<&R::fullName>("fullName"),
                                    field<&R::role>("role"),
                                    field<&R::createdAt>("createdAt"),
                                }};
  return t;
}

const json::RecordTable<p::CloudInviteResultView>&
json::Describe<p::CloudInviteResultView>::table() {
  using R = p::CloudInviteResultView;
  static const RecordTable<R> t{"CloudInviteResultView",
                                {
                                    field<&R::status>("status"),
                                }};
  return t;
}

const json::RecordTable<p::ProgramImportedView>& json::Describe<p::ProgramImportedView>::table() {
  using R = p::ProgramImportedView;
  static const RecordTable<R> t{"ProgramImportedView",
                                {
                                    field<&R::programId>("programId"),
                                    field<&R::title>("title"),
                                }};
  return t;
}

const json::RecordTable<p::LyricsConfigView>& json::Describe<p::LyricsConfigView>::table() {
  using R = p::LyricsConfigView;
  // These are the first three rows of LyricsConfigSnapshot. baseUrl is left out, so JSON made from
  // this view does not reveal it.
  static const RecordTable<R> t{"LyricsConfigView",
                                {
                                    field<&R::enabled>("enabled"),
                                    field<&R::provider>("provider"),
                                    field<&R::maxResults>("maxResults"),
                                }};
  return t;
}

const json::RecordTable<p::LyricsSearchHitView>& json::Describe<p::LyricsSearchHitView>::table() {
  using R = p::LyricsSearchHitView;
  static const RecordTable<R> t{"LyricsSearchHitView",
                                {
                                    field<&R::id>("id"),
                                    field<&R::title>("title"),
                                    field<&R::artist>("artist"),
                                    field<&R::album>("album"),
                                    field<&R::lyrics>("lyrics"),
                                }};
  return t;
}

const json::RecordTable<p::LyricsSearchFailure>& json::Describe<p::LyricsSearchFailure>::table() {
  using R = p::LyricsSearchFailure;
  static const RecordTable<R> t{"LyricsSearchFailure",
                                {field<&R::code>("code"), field<&R::message>("message")}};
  return t;
}

const json::RecordTable<p::LanStatusView>& json::Describe<p::LanStatusView>::table() {
  using R = p::LanStatusView;
  // sessionPin, remoteKey and audienceKey are rows like the rest, so anything that writes this
  // record as JSON writes them too.
  static const RecordTable<R> t{"LanStatusView",
                                {
                                    field<&R::running>("running"),
                                    field<&R::listenUrls>("listenUrls"),
                                    field<&R::sessionPin>("sessionPin"),
                                    field<&R::remoteKey>("remoteKey"),
                                    field<&R::audienceKey>("audienceKey"),
                                }};
  return t;
}

const json::RecordTable<p::OpenAudienceResult>& json::Describe<p::OpenAudienceResult>::table() {
  using R = p::OpenAudienceResult;
  static const RecordTable<R> t{"OpenAudienceResult",
                                {
                                    field<&R::windowLabel>("windowLabel"),
                                    field<&R::monitorName>("monitorName"),
                                }};
  return t;
}

const json::RecordTable<p::MonitorInfo>& json::Describe<p::MonitorInfo>::table() {
  using R = p::MonitorInfo;
  // monitor_infos fills MonitorInfo by position in this same order, index to isPrimary. The table
  // binds by member pointer, so reordering rows would not disturb that code, but reordering the
  // struct's members would.
  static const RecordTable<R> t{"MonitorInfo",
                                {
                                    field<&R::index>("index"),
                                    field<&R::name>("name"),
                                    field<&R::width>("width"),
                                    field<&R::height>("height"),
                                    field<&R::x>("x"),
                                    field<&R::y>("y"),
                                    field<&R::isPrimary>("isPrimary"),
                                }};
  return t;
}

const json::RecordTable<p::AudienceWindowInfo>& json::Describe<p::AudienceWindowInfo>::table() {
  using R = p::AudienceWindowInfo;
  static const RecordTable<R> t{"AudienceWindowInfo",
                                {
                                    field<&R::windowLabel>("windowLabel"),
                                    field<&R::monitorIndex>("monitorIndex"),
                                }};
  return t;
}

const json::RecordTable<p::AppInfo>& json::Describe<p::AppInfo>::table() {
  using R = p::AppInfo;
  static const RecordTable<R> t{"AppInfo",
                                {
                                    field<&R::name>("name"),
                                    field<&R::version>("version"),
                                    field<&R::phase>("phase"),
                                }};
  return t;
}

const json::RecordTable<p::PingReply>& json::Describe<p::PingReply>::table() {
  using R = p::PingReply;
  // seq is the second row here but the first in PingEvent, so the array forms of the two records
  // hold it at positions 1 and 0.
  static const RecordTable<R> t{"PingReply",
                                {
                                    field<&R::echoed>("echoed"),
                                    field<&R::seq>("seq"),
                                }};
  return t;
}

const json::RecordTable<p::PingEvent>& json::Describe<p::PingEvent>::table() {
  using R = p::PingEvent;
  static const RecordTable<R> t{"PingEvent",
                                {
                                    field<&R::seq>("seq"),
                                    field<&R::message>("message"),
                                }};
  return t;
}

const json::RecordTable<p::AudienceWindowEvent>& json::Describe<p::AudienceWindowEvent>::table() {
  using R = p::AudienceWindowEvent;
  static const RecordTable<R> t{"AudienceWindowEvent",
                                {
                                    field<&R::open>("open"),
                                    field<&R::windowLabel>("windowLabel"),
                                }};
  return t;
}

const json::RecordTable<p::StageLookWindowEvent>& json::Describe<p::StageLookWindowEvent>::table() {
  using R = p::StageLookWindowEvent;
  // Unlike AudienceWindowEvent, this event has no windowLabel, so a receiver gets the open state
  // with nothing to tell one window from another.
  static const RecordTable<R> t{"StageLookWindowEvent",
                                {
                                    field<&R::open>("open"),
                                }};
  return t;
}

const json::RecordTable<p::ProgramPackageEvent>& json::Describe<p::ProgramPackageEvent>::table() {
  using R = p::ProgramPackageEvent;
  static const RecordTable<R> t{"ProgramPackageEvent",
                                {
                                    field<&R::phase>("phase"),
                                    field<&R::detail>("detail"),
                                }};
  return t;
}

const json::RecordTable<p::YoutubeProgressEvent>& json::Describe<p::YoutubeProgressEvent>::table() {
  using R = p::YoutubeProgressEvent;
  static const RecordTable<R> t{"YoutubeProgressEvent",
                                {
                                    field<&R::stage>("stage"),
                                    field<&R::percent>("percent"),
                                    field<&R::message>("message"),
                                }};
  return t;
}

const json::RecordTable<p::YoutubeImportResultView>&
json::Describe<p::YoutubeImportResultView>::table() {
  using R = p::YoutubeImportResultView;
  static const RecordTable<R> t{"YoutubeImportResultView",
                                {
                                    field<&R::media>("media"),
                                    field<&R::title>("title"),
                                }};
  return t;
}
namespace velto::app::protocol {

// The record is filled by position, so the member order must stay name, version, phase; values
// swapped by mistake could still compile and land under the wrong keys. Only the version follows
// kVersion, while the other two are fixed here.
AppInfo app_info() { return AppInfo{"Velto", std::string(kVersion), "1"}; }

// Builds the label that audience_window_number reads back: the prefix followed by the number in
// decimal, with no padding or sign. Number 12 gives the prefix plus "12", and any 64-bit value
// survives the round trip.
std::string audience_window_label(std::uint64_t number) {
  return std::string(kAudienceLabelPrefix) + std::to_string(number);
}

// Parses a window label back to its number, or returns nullopt if it is not the prefix plus an
// in-range decimal. It accepts more than audience_window_label writes: after the prefix, "7", "+7"
// and "007" all give 7, so different labels can yield the same number.
std::optional<std::uint64_t> audience_window_number(std::string_view label) {
  // The prefix test must come first: it guarantees that the label is at least as long as the
  // prefix, which substr needs to avoid throwing.
  if (!label.starts_with(kAudienceLabelPrefix)) return std::nullopt;
  std::string_view digits = label.substr(kAudienceLabelPrefix.size());
  // from_chars does not accept a leading plus, so one is removed by hand. A second one, as in
  // "++7", stays in place and is rejected by the digit loop.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // Checked after the plus is gone, so a bare prefix and a prefix followed only by "+" are both
  // refused.
  if (digits.empty()) return std::nullopt;
  // Other signs, spaces and trailing text are refused before any conversion, so "-7" and "7a" both
  // end here.
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  // With the view known to be all digits, overflow is what remains to fail: 18446744073709551615
  // is accepted, while 18446744073709551616 reports an out-of-range error and yields nullopt.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;  // beyond 64 bits
  return value;
}

// Converts the platform's monitors into JSON records in the same order, so index is the zero-based
// place in the input list. The primary monitor is recognised by name, not by position or size. An
// empty list gives an empty result.
std::vector<MonitorInfo> monitor_infos(const std::vector<PlatformMonitor>& monitors,
                                       const std::optional<PlatformMonitor>& primary) {
  // Stays empty both when there is no primary and when the primary has no name; in either case no
  // entry is marked primary.
  const std::optional<std::string> primary_name = primary ? primary->name : std::nullopt;
  std::vector<MonitorInfo> out;
  out.reserve(monitors.size());
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const auto& m = monitors[i];
    // The has_value tests guard the dereferences and keep an unnamed monitor from matching. With
    // primary "B" and monitors "A", "B" and one unnamed, the flags are false, true, false; two
    // monitors both named "B" would both be flagged.
    out.push_back(
        MonitorInfo{i, m.name, m.width, m.height, m.x, m.y,
                    primary_name.has_value() && m.name.has_value() && *m.name == *primary_name});
  }
  return out;
}

}  // namespace velto::app::protocol
