/*
 * Carries song backgrounds and slide text styles between their core form and the JSON payloads.
 * The two tables are each built once, on first call, and shared after that. Going out, a style
 * gets its text case wrapped in an optional; coming in, that optional is settled first, then
 * sizes, weight and opacity are forced into range instead of being refused.
 */
#include "velto/app/protocol/style_payloads.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace json = velto::json;
using velto::app::protocol::SlideTextStylePayload;
using velto::app::protocol::SongBackgroundPayload;

const json::RecordTable<SongBackgroundPayload>& json::Describe<SongBackgroundPayload>::table() {
  static const auto t =
      velto::db::song_background_table<SongBackgroundPayload>("SongBackgroundPayload");
  return t;
}

const json::RecordTable<SlideTextStylePayload>& json::Describe<SlideTextStylePayload>::table() {
  static const auto t = velto::db::text_style_table<SlideTextStylePayload>(
      "SlideTextStylePayload", kDefault | kSkipIfAbsent);
  return t;
}

namespace velto::app::protocol {

SlideTextStylePayload text_style_payload(const core::SlideTextStyle& s) {
  return s.with_text_case(std::optional<core::TextCase>(s.textCase));
}

namespace {

// NaN stays NaN through std::clamp's comparisons; it cannot arrive from JSON,
// which carries only finite numbers, but keep the lower limit then.
float clamp_f32(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

// Halfway points go up: 549 gives 400, 550 gives 600 and 650 gives 700.
std::uint16_t snap_weight(std::uint16_t w) {
  if (w < 550) return 400;
  if (w < 650) return 600;
  return 700;
}

}  // namespace

core::SlideTextStyle text_style_from_payload(const SlideTextStylePayload& p) {
  // A text case decides `uppercase`; without one, `uppercase` decides the case.
  const core::TextCase text_case =
      p.textCase.value_or(p.uppercase ? core::TextCase::uppercase : core::TextCase::as_typed);
  // The flag is written again below because the two may disagree: as_typed sent with `uppercase`
  // true ends with `uppercase` false.
  core::SlideTextStyle s = p.with_text_case(text_case);
  s.uppercase = text_case == core::TextCase::uppercase;
  s.sizeRem = clamp_f32(p.sizeRem, 2.0f, 8.0f);
  s.weight = snap_weight(p.weight);
  s.lineHeight = clamp_f32(p.lineHeight, 0.9f, 2.0f);
  s.letterSpacingEm = clamp_f32(p.letterSpacingEm, -0.1f, 0.3f);
  // The explicit type makes both operands unsigned 8-bit, so only an upper limit is needed.
  s.shadowBlurPx = std::min<std::uint8_t>(p.shadowBlurPx, 48);
  s.outlineWidthPx = std::min<std::uint8_t>(p.outlineWidthPx, 12);
  s.glowBlurPx = std::min<std::uint8_t>(p.glowBlurPx, 48);
  s.boxOpacity = clamp_f32(p.boxOpacity, 0.0f, 1.0f);
  s.boxPaddingRem = clamp_f32(p.boxPaddingRem, 0.0f, 3.0f);
  return s;
}

}  // namespace velto::app::protocol
