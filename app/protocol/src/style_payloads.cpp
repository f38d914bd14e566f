#include "velto/app/protocol/style_payloads.hpp"

#include <algorithm>

namespace json = velto::json;
using velto::app::protocol::SlideTextStylePayload;
using velto::app::protocol::SongBackgroundPayload;

const json::RecordTable<SongBackgroundPayload>& json::Describe<SongBackgroundPayload>::table() {
  using R = SongBackgroundPayload;
  static const RecordTable<R> t{"SongBackgroundPayload",
                                {
                                    field<&R::kind>("kind"),
                                    field<&R::ref>("ref"),
                                    field<&R::dim>("dim"),
                                    field<&R::blur>("blur"),
                                    field<&R::fit>("fit"),
                                }};
  return t;
}

const json::RecordTable<SlideTextStylePayload>& json::Describe<SlideTextStylePayload>::table() {
  using R = SlideTextStylePayload;
  static const RecordTable<R> t{"SlideTextStylePayload",
                                {
                                    field<&R::fontId>("fontId"),
                                    field<&R::sizeRem>("sizeRem"),
                                    field<&R::weight>("weight"),
                                    field<&R::color>("color"),
                                    field<&R::align>("align"),
                                    field<&R::lineHeight>("lineHeight"),
                                    field<&R::letterSpacingEm>("letterSpacingEm"),
                                    field<&R::uppercase>("uppercase"),
                                    // May be missing from a short array only
                                    // together with the required fields after
                                    // it, so an array that stops here reports
                                    // the position of `shadowEnabled`.
                                    field<&R::textCase>("textCase", kDefault | kSkipIfAbsent),
                                    field<&R::shadowEnabled>("shadowEnabled"),
                                    field<&R::shadowBlurPx>("shadowBlurPx"),
                                    field<&R::shadowColor>("shadowColor"),
                                    field<&R::outlineEnabled>("outlineEnabled"),
                                    field<&R::outlineWidthPx>("outlineWidthPx"),
                                    field<&R::outlineColor>("outlineColor"),
                                    field<&R::glowEnabled>("glowEnabled"),
                                    field<&R::glowBlurPx>("glowBlurPx"),
                                    field<&R::glowColor>("glowColor"),
                                    field<&R::boxEnabled>("boxEnabled"),
                                    field<&R::boxColor>("boxColor"),
                                    field<&R::boxOpacity>("boxOpacity"),
                                    field<&R::boxPaddingRem>("boxPaddingRem"),
                                }};
  return t;
}

namespace velto::app::protocol {

core::SongBackground background_from_payload(const SongBackgroundPayload& p) {
  core::SongBackground b;
  b.kind = static_cast<core::BackgroundKind>(p.kind);
  b.ref = p.ref;
  b.dim = p.dim;
  b.blur = p.blur;
  b.fit = static_cast<core::BackgroundFit>(p.fit);
  return b;
}

SongBackgroundPayload background_payload(const core::SongBackground& b) {
  SongBackgroundPayload p;
  p.kind = static_cast<BackgroundKindPayload>(b.kind);
  p.ref = b.ref;
  p.dim = b.dim;
  p.blur = b.blur;
  p.fit = static_cast<BackgroundFitPayload>(b.fit);
  return p;
}

SlideTextStylePayload text_style_payload(const core::SlideTextStyle& s) {
  SlideTextStylePayload p;
  p.fontId = s.fontId;
  p.sizeRem = s.sizeRem;
  p.weight = s.weight;
  p.color = s.color;
  p.align = static_cast<TextAlignPayload>(s.align);
  p.lineHeight = s.lineHeight;
  p.letterSpacingEm = s.letterSpacingEm;
  p.uppercase = s.uppercase;
  p.textCase = static_cast<TextCasePayload>(s.textCase);
  p.shadowEnabled = s.shadowEnabled;
  p.shadowBlurPx = s.shadowBlurPx;
  p.shadowColor = s.shadowColor;
  p.outlineEnabled = s.outlineEnabled;
  p.outlineWidthPx = s.outlineWidthPx;
  p.outlineColor = s.outlineColor;
  p.glowEnabled = s.glowEnabled;
  p.glowBlurPx = s.glowBlurPx;
  p.glowColor = s.glowColor;
  p.boxEnabled = s.boxEnabled;
  p.boxColor = s.boxColor;
  p.boxOpacity = s.boxOpacity;
  p.boxPaddingRem = s.boxPaddingRem;
  return p;
}

namespace {

// NaN stays NaN through std::clamp's comparisons; it cannot arrive from JSON,
// which carries only finite numbers, but keep the lower limit then.
float clamp_f32(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

std::uint16_t snap_weight(std::uint16_t w) {
  if (w < 550) return 400;
  if (w < 650) return 600;
  return 700;
}

}  // namespace

core::SlideTextStyle text_style_from_payload(const SlideTextStylePayload& p) {
  core::SlideTextStyle s;
  s.fontId = p.fontId;
  s.sizeRem = clamp_f32(p.sizeRem, 2.0f, 8.0f);
  s.weight = snap_weight(p.weight);
  s.color = p.color;
  s.align = static_cast<core::TextAlign>(p.align);
  s.lineHeight = clamp_f32(p.lineHeight, 0.9f, 2.0f);
  s.letterSpacingEm = clamp_f32(p.letterSpacingEm, -0.1f, 0.3f);
  if (p.textCase) {
    s.textCase = static_cast<core::TextCase>(*p.textCase);
    s.uppercase = *p.textCase == TextCasePayload::uppercase;
  } else {
    s.uppercase = p.uppercase;
    s.textCase = p.uppercase ? core::TextCase::uppercase : core::TextCase::as_typed;
  }
  s.shadowEnabled = p.shadowEnabled;
  s.shadowBlurPx = std::min<std::uint8_t>(p.shadowBlurPx, 48);
  s.shadowColor = p.shadowColor;
  s.outlineEnabled = p.outlineEnabled;
  s.outlineWidthPx = std::min<std::uint8_t>(p.outlineWidthPx, 12);
  s.outlineColor = p.outlineColor;
  s.glowEnabled = p.glowEnabled;
  s.glowBlurPx = std::min<std::uint8_t>(p.glowBlurPx, 48);
  s.glowColor = p.glowColor;
  s.boxEnabled = p.boxEnabled;
  s.boxColor = p.boxColor;
  s.boxOpacity = clamp_f32(p.boxOpacity, 0.0f, 1.0f);
  s.boxPaddingRem = clamp_f32(p.boxPaddingRem, 0.0f, 3.0f);
  return s;
}

}  // namespace velto::app::protocol
