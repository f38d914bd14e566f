// Stage overlay records: StageOverlayPayload (sent by the stage-look editor in
// OverlaysSaveRequest), StoredOverlay (kept as a JSON list under the setting
// "stage_overlays") and StageOverlayView (sent to the windows, with the
// address of its picture). All three are the one overlay record,
// StageOverlayFields, under their own names; the view adds `mediaUrl`. Their
// tables share the seventeen rows; payload and stored overlay differ in their
// array form: a payload may leave its eight optional fields off the end (9 to
// 17 values), a stored overlay needs all 17.
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "velto/app/protocol/describe.hpp"

namespace velto::app::protocol {

// The seventeen fields of an overlay.
struct StageOverlayFields {
  std::string id;
  std::string name;
  std::string kind;  // "image" or "text"; any text reads
  bool enabled = false;
  double xPct = 0;
  double yPct = 0;
  double wPct = 0;
  double hPct = 0;
  std::uint8_t opacity = 0;
  std::optional<std::string> mediaId;
  std::optional<std::string> text;
  std::optional<double> fontSizePt;
  std::optional<std::string> color;
  std::optional<std::string> backgroundColor;
  std::optional<std::uint8_t> backgroundOpacity;
  std::optional<std::string> align;
  std::optional<bool> bold;
  friend bool operator==(const StageOverlayFields&, const StageOverlayFields&) = default;
};

struct StageOverlayPayload : StageOverlayFields {};
struct StoredOverlay : StageOverlayFields {};

// The stored overlay's fields with the address of its picture, written right
// after `mediaId`.
struct StageOverlayView : StageOverlayFields {
  std::optional<std::string> mediaUrl;
  friend bool operator==(const StageOverlayView&, const StageOverlayView&) = default;
};

struct OverlaysSaveRequest {
  std::vector<StageOverlayPayload> overlays;
};

// Every field copied; `mediaUrl` as given.
StageOverlayView stage_overlay_view(const StoredOverlay& stored,
                                    std::optional<std::string> media_url);

}  // namespace velto::app::protocol

VELTO_DESCRIBE_RECORD(velto::app::protocol::StageOverlayPayload);
VELTO_DESCRIBE_RECORD(velto::app::protocol::StoredOverlay);
VELTO_DESCRIBE_RECORD(velto::app::protocol::StageOverlayView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::OverlaysSaveRequest);
