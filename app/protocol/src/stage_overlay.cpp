/*
 * Gives the JSON tables for overlay records that share one set of fields, and for the request that
 * carries a list of overlays. overlay_rows produces the common rows for a given record type, each
 * overlay table chooses how the later rows are flagged, and the view's table adds mediaUrl.
 * stage_overlay_view joins a stored overlay with its media URL to make the record that last table
 * describes.
 */
#include "velto/app/protocol/stage_overlay.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace json = velto::json;
namespace p = velto::app::protocol;

namespace {

// The seventeen rows, for any record R of the overlay's fields; `tail` marks the
// optional fields that may be left off the end of the array form.
template <class R>
std::vector<json::FieldEntry> overlay_rows(unsigned tail) {
  using json::field;
  using F = p::StageOverlayFields;
  // R is named explicitly because &F::id has a type tied to StageOverlayFields, not to the record
  // being described.
  return {
      field<&F::id, R>("id"),
      field<&F::name, R>("name"),
      field<&F::kind, R>("kind"),
      field<&F::enabled, R>("enabled"),
      field<&F::xPct, R>("xPct"),
      field<&F::yPct, R>("yPct"),
      field<&F::wPct, R>("wPct"),
      field<&F::hPct, R>("hPct"),
      field<&F::opacity, R>("opacity"),
      field<&F::mediaId, R>("mediaId", tail),
      field<&F::text, R>("text", tail),
      field<&F::fontSizePt, R>("fontSizePt", tail),
      field<&F::color, R>("color", tail),
      field<&F::backgroundColor, R>("backgroundColor", tail),
      field<&F::backgroundOpacity, R>("backgroundOpacity", tail),
      field<&F::align, R>("align", tail),
      field<&F::bold, R>("bold", tail),
  };
}

}  // namespace

const json::RecordTable<p::StageOverlayPayload>& json::Describe<p::StageOverlayPayload>::table() {
  static const RecordTable<p::StageOverlayPayload> t{
      "StageOverlayPayload", overlay_rows<p::StageOverlayPayload>(kDefault)};
  return t;
}

const json::RecordTable<p::StoredOverlay>& json::Describe<p::StoredOverlay>::table() {
  // A payload array may stop after opacity, its ninth value; here the eight rows after it are
  // passed kRequired instead.
  static const RecordTable<p::StoredOverlay> t{"StoredOverlay",
                                               overlay_rows<p::StoredOverlay>(kRequired)};
  return t;
}

const json::RecordTable<p::StageOverlayView>& json::Describe<p::StageOverlayView>::table() {
  using R = p::StageOverlayView;
  // The lambda runs once, as part of the static's initialisation, so the table can be const
  // although its rows are edited first.
  static const RecordTable<R> t{"StageOverlayView", [] {
                                  std::vector<FieldEntry> rows = overlay_rows<R>(kRequired);
                                  // mediaId is the tenth row, so mediaUrl goes in as the eleventh,
                                  // ahead of text, and the view ends with eighteen rows. The
                                  // insert relies on this search succeeding: if overlay_rows lost
                                  // or renamed mediaId, find_if would return end() and media_id +
                                  // 1 would be out of range.
                                  auto media_id = std::find_if(
                                      rows.begin(), rows.end(),
                                      [](const FieldEntry& f) { return f.name == "mediaId"; });
                                  rows.insert(media_id + 1, field<&R::mediaUrl>("mediaUrl"));
                                  return rows;
                                }()};
  return t;
}

const json::RecordTable<p::OverlaysSaveRequest>& json::Describe<p::OverlaysSaveRequest>::table() {
  using R = p::OverlaysSaveRequest;
  static const RecordTable<R> t{"OverlaysSaveRequest", {field<&R::overlays>("overlays")}};
  return t;
}

namespace velto::app::protocol {

StageOverlayView stage_overlay_view(const StoredOverlay& s, std::optional<std::string> media_url) {
  return StageOverlayView{s, std::move(media_url)};
}

}  // namespace velto::app::protocol
