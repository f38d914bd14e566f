// Stage overlays: free-standing logo or text boxes drawn over the live output.
// The whole list is kept as one JSON array of StoredOverlay objects under the
// setting "stage_overlays" (objects with their keys in ascending byte order,
// as every settings value); a missing key means no overlays. Nothing is
// cached: every read goes to the settings table again.
//
// Thread-safety: free functions; each database read or write takes and
// releases the connection lock on its own, so a reader sees the old or the new
// list as a whole.
#pragma once

#include <string_view>
#include <vector>

#include "velto/app/protocol/stage_overlay.hpp"
#include "velto/db/database.hpp"
#include "velto/db/error.hpp"

namespace velto::app {

inline constexpr std::string_view kSettingStageOverlays = "stage_overlays";

// An overlay from the editor made fit to store: the name trimmed ("Logo
// Overlay" for an image, else "Text Overlay" when nothing is left), the kind
// "image" (exactly) or "text", x and y clamped to -50..100, width and height
// to 2..100, opacity and background opacity lowered to 100, a font size
// clamped to 8..160. Everything else passes unchanged.
protocol::StoredOverlay normalize_stage_overlay(const protocol::StageOverlayPayload& payload);

// The overlay with the address of its picture: `mediaUrl` is set only for an
// "image" overlay whose `mediaId` is not blank and names a live media item;
// otherwise (a failed lookup included) it is none.
protocol::StageOverlayView stage_overlay_view(const db::Database& db,
                                              const protocol::StoredOverlay& stored);

// stage_overlay_view over a list, in order.
std::vector<protocol::StageOverlayView> collect_stage_overlay_views(
    const db::Database& db, const std::vector<protocol::StoredOverlay>& list);

// The stored list as views, in stored order, disabled overlays included. The
// empty list when the read fails, nothing is stored, the value is not an
// array or any element does not read as a StoredOverlay. Never fails.
std::vector<protocol::StageOverlayView> load_stage_overlays(const db::Database& db);

// Replaces the stored list (an empty list stores an empty array).
db::DbResult<void> store_stage_overlays(const db::Database& db,
                                        const std::vector<protocol::StoredOverlay>& list);

}  // namespace velto::app
