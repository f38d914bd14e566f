/*
 * Keeps one fixed list of wire types, each held as two plain function pointers: one gives the
 * type's shape, the other reads a JSON value into the C++ type and writes it back out.
 * wire_modules takes such a list and walks its shapes in order, pulling in the records their
 * fields hold. Lookup by name goes through the shape, so the list itself stores no names.
 */
#include "velto/app/schema/page_records.hpp"

#include <vector>

#include "velto/app/context/boot_state.hpp"
#include "velto/app/protocol/protocol.hpp"
#include "velto/lan/remote_state.hpp"

namespace velto::app::schema {
namespace {

// T is fixed when the template is instantiated, so the lambda captures nothing and converts to the
// plain function pointer that PageRecord holds.
template <class T>
PageRecord root() {
  return PageRecord{
      &json::shape_of<T>,
      [](const json::Value& value) -> json::JsonResult<json::Value> {
        auto read = json::from_value<T>(value);
        if (!read) return unexpected(std::move(read).error());
        return json::to_value(*read);
      },
  };
}

}  // namespace

std::span<const PageRecord> page_records() {
  namespace p = protocol;
  // Built once, on the first call, and never changed, so the returned span and pointers into it
  // stay valid. The order matters to the written text: a record appears where it is first reached,
  // and later roots find it already claimed.
  static const std::vector<PageRecord> roots = {
      // The looks every page draws.
      root<p::SongBackgroundPayload>(),
      root<p::SlideTextStylePayload>(),
      root<p::EffectiveBackgroundView>(),
      root<p::EffectiveTextStyleView>(),
      root<p::PptxSlideScene>(),
      root<p::StageOverlayPayload>(),
      root<p::StageOverlayView>(),
      root<p::AudienceViewState>(),
      // Live.
      root<p::LiveStateView>(),
      root<p::LiveCuesView>(),
      root<p::LiveSnapshotView>(),
      root<p::LiveCommandPayload>(),
      // Library, programs, media, Bible.
      root<p::CreateSongRequest>(),
      root<p::UpdateSongRequest>(),
      root<p::GetSongRequest>(),
      root<p::SongSummaryView>(),
      root<p::SongDetailView>(),
      root<p::SongPresentationView>(),
      root<p::AutoSliceLyricsView>(),
      root<p::ProgramView>(),
      root<p::ProgramSummaryView>(),
      root<p::ProgramSavedView>(),
      root<p::ProgramImportedView>(),
      root<p::MediaItemView>(),
      root<p::YoutubeImportResultView>(),
      root<p::StageThemeView>(),
      root<p::SettingsView>(),
      root<p::BibleTranslationView>(),
      root<p::BibleBookView>(),
      root<p::BibleVerseView>(),
      root<p::BibleReferenceView>(),
      root<p::BibleSendRequest>(),
      // Windows, system, online.
      root<p::MonitorInfo>(),
      root<p::AudienceWindowInfo>(),
      root<p::OpenAudienceResult>(),
      root<p::AppInfo>(),
      root<p::PingReply>(),
      root<p::LanStatusView>(),
      root<p::LyricsConfigView>(),
      root<p::LyricsSearchHitView>(),
      root<p::LyricsSearchFailure>(),
      root<p::CloudAuthStatusView>(),
      root<p::CloudRealtimeSessionView>(),
      root<p::CloudBackupView>(),
      root<p::CloudWorkspaceView>(),
      root<p::CloudWorkspaceMemberView>(),
      root<p::CloudInviteResultView>(),
      // The LAN server's feed ("/ws", "/audience-ws"): the payload of a state message.
      root<velto::lan::LanRemoteState>(),
      // Events.
      root<p::AudienceWindowEvent>(),
      root<p::StageLookWindowEvent>(),
      root<p::ProgramPackageEvent>(),
      root<p::YoutubeProgressEvent>(),
      root<BootStatus::Variant>(),
      root<BootErrorEvent>(),
  };
  return roots;
}

std::string_view record_name(const json::TypeShape& shape) {
  // Shapes without a table name of their own here, such as lists, numbers and enumerations, give
  // an empty name.
  switch (shape.kind) {
    case json::TypeShape::Kind::record: return shape.record().name();
    case json::TypeShape::Kind::tagged: return shape.tagged().name();
    default: return {};
  }
}

const PageRecord* find_page_record(std::string_view name) {
  for (const PageRecord& r : page_records()) {
    // Compares the table's own spelling, so a name with colons must be given with them, not in its
    // TypeScript form. The first match wins.
    if (record_name(r.shape()) == name) return &r;
  }
  return nullptr;
}

}  // namespace velto::app::schema
