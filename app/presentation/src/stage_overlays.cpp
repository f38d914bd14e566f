/*
 * Brings overlay payloads within limits, keeps the overlay list as one JSON setting, and turns
 * stored overlays into views with a media address. Storing writes the list as given, so limits
 * hold only for overlays that were normalized first. Loading reads the setting, parses the list
 * and builds one view per overlay, in stored order.
 */
#include "velto/app/presentation/stage_overlays.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "velto/app/protocol/media_refs.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/db/repo/media.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/json/json.hpp"

namespace velto::app {

namespace {

// Offsets may be negative so that a box can begin left of or above the stage, while a size never
// drops below 2 percent.
constexpr double kMinOffsetPct = -50;
constexpr double kMaxPct = 100;
constexpr double kMinSizePct = 2;
constexpr std::uint8_t kMaxOpacity = 100;
constexpr double kMinFontSizePt = 8;
constexpr double kMaxFontSizePt = 160;

}  // namespace

protocol::StoredOverlay normalize_stage_overlay(const protocol::StageOverlayPayload& payload) {
  protocol::StoredOverlay out;
  // Copies the shared fields in one step. It has to come first, because the lines below overwrite
  // some of them with limited values.
  static_cast<protocol::StageOverlayFields&>(out) = payload;
  const bool image = payload.kind == "image";
  std::string name(core::trim_white_space(payload.name));
  // A name of nothing but white space counts as empty and gets the default for its kind.
  out.name = name.empty() ? (image ? "Logo Overlay" : "Text Overlay") : std::move(name);
  // Any kind other than exactly "image" is stored as text.
  out.kind = image ? "image" : "text";
  out.xPct = std::clamp(payload.xPct, kMinOffsetPct, kMaxPct);
  out.yPct = std::clamp(payload.yPct, kMinOffsetPct, kMaxPct);
  // A width of 0 becomes 2 and one of 250 becomes 100.
  out.wPct = std::clamp(payload.wPct, kMinSizePct, kMaxPct);
  out.hPct = std::clamp(payload.hPct, kMinSizePct, kMaxPct);
  out.opacity = std::min(payload.opacity, kMaxOpacity);
  if (payload.fontSizePt)
    out.fontSizePt = std::clamp(*payload.fontSizePt, kMinFontSizePt, kMaxFontSizePt);
  if (payload.backgroundOpacity)
    out.backgroundOpacity = std::min(*payload.backgroundOpacity, kMaxOpacity);
  return out;
}

protocol::StageOverlayView stage_overlay_view(const db::Database& db,
                                              const protocol::StoredOverlay& stored) {
  // Stays empty for a text overlay, a blank id, or an item that is not found; the overlay still
  // gets its view.
  std::optional<std::string> media_url;
  if (stored.kind == "image" && stored.mediaId &&
      !core::trim_white_space(*stored.mediaId).empty()) {
    // The id is looked up as stored, untrimmed.
    if (auto item = db::get_media_item(db, *stored.mediaId))
      media_url = protocol::media_item_url(item->id);
  }
  return protocol::stage_overlay_view(stored, std::move(media_url));
}

std::vector<protocol::StageOverlayView> collect_stage_overlay_views(
    const db::Database& db, const std::vector<protocol::StoredOverlay>& list) {
  std::vector<protocol::StageOverlayView> views;
  views.reserve(list.size());
  for (const auto& stored : list) views.push_back(stage_overlay_view(db, stored));
  return views;
}

std::vector<protocol::StageOverlayView> load_stage_overlays(const db::Database& db) {
  auto value = db::get_setting(db, kSettingStageOverlays);
  // A failed read, a missing setting, a value that is not an array and a list that does not parse
  // all give an empty list, so the caller sees no error.
  if (!value || !value->is_array()) return {};
  auto list = json::from_value<std::vector<protocol::StoredOverlay>>(*value);
  if (!list) return {};
  return collect_stage_overlay_views(db, *list);
}

db::DbResult<void> store_stage_overlays(const db::Database& db,
                                        const std::vector<protocol::StoredOverlay>& list) {
  return db::set_setting(db, kSettingStageOverlays, json::to_value(list));
}

}  // namespace velto::app
