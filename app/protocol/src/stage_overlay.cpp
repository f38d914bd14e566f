#include "velto/app/protocol/stage_overlay.hpp"

#include <type_traits>

namespace json = velto::json;
namespace p = velto::app::protocol;

namespace {

// The seventeen rows; `tail` marks the optional fields that may be left off
// the end of the array form.
template <class R>
json::RecordTable<R> overlay_table(std::string_view name, unsigned tail) {
  // The table reaches the shared fields through the record\'s address.
  static_assert(std::is_standard_layout_v<R>);
  using json::field;
  return json::RecordTable<R>{name,
                              {
                                  field<&R::id>("id"),
                                  field<&R::name>("name"),
                                  field<&R::kind>("kind"),
                                  field<&R::enabled>("enabled"),
                                  field<&R::xPct>("xPct"),
                                  field<&R::yPct>("yPct"),
                                  field<&R::wPct>("wPct"),
                                  field<&R::hPct>("hPct"),
                                  field<&R::opacity>("opacity"),
                                  field<&R::mediaId>("mediaId", tail),
                                  field<&R::text>("text", tail),
                                  field<&R::fontSizePt>("fontSizePt", tail),
                                  field<&R::color>("color", tail),
                                  field<&R::backgroundColor>("backgroundColor", tail),
                                  field<&R::backgroundOpacity>("backgroundOpacity", tail),
                                  field<&R::align>("align", tail),
                                  field<&R::bold>("bold", tail),
                              }};
}

}  // namespace

const json::RecordTable<p::StageOverlayPayload>& json::Describe<p::StageOverlayPayload>::table() {
  static const auto t = overlay_table<p::StageOverlayPayload>("StageOverlayPayload", kDefault);
  return t;
}

const json::RecordTable<p::StoredOverlay>& json::Describe<p::StoredOverlay>::table() {
  static const auto t = overlay_table<p::StoredOverlay>("StoredOverlay", kRequired);
  return t;
}

const json::RecordTable<p::StageOverlayView>& json::Describe<p::StageOverlayView>::table() {
  using R = p::StageOverlayView;
  static const RecordTable<R> t{"StageOverlayView",
                                {
                                    field<&R::id>("id"),
                                    field<&R::name>("name"),
                                    field<&R::kind>("kind"),
                                    field<&R::enabled>("enabled"),
                                    field<&R::xPct>("xPct"),
                                    field<&R::yPct>("yPct"),
                                    field<&R::wPct>("wPct"),
                                    field<&R::hPct>("hPct"),
                                    field<&R::opacity>("opacity"),
                                    field<&R::mediaId>("mediaId"),
                                    field<&R::mediaUrl>("mediaUrl"),
                                    field<&R::text>("text"),
                                    field<&R::fontSizePt>("fontSizePt"),
                                    field<&R::color>("color"),
                                    field<&R::backgroundColor>("backgroundColor"),
                                    field<&R::backgroundOpacity>("backgroundOpacity"),
                                    field<&R::align>("align"),
                                    field<&R::bold>("bold"),
                                }};
  return t;
}

const json::RecordTable<p::OverlaysSaveRequest>& json::Describe<p::OverlaysSaveRequest>::table() {
  using R = p::OverlaysSaveRequest;
  static const RecordTable<R> t{"OverlaysSaveRequest", {field<&R::overlays>("overlays")}};
  return t;
}

namespace velto::app::protocol {

StageOverlayView stage_overlay_view(const StoredOverlay& s, std::optional<std::string> media_url) {
  return StageOverlayView{s.id,
                          s.name,
                          s.kind,
                          s.enabled,
                          s.xPct,
                          s.yPct,
                          s.wPct,
                          s.hPct,
                          s.opacity,
                          s.mediaId,
                          std::move(media_url),
                          s.text,
                          s.fontSizePt,
                          s.color,
                          s.backgroundColor,
                          s.backgroundOpacity,
                          s.align,
                          s.bold};
}

}  // namespace velto::app::protocol
