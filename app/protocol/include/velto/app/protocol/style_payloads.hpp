// SongBackgroundPayload and SlideTextStylePayload: a slide background and a
// slide text style as they cross the boundary to the web UI, in requests,
// results and views. They are twins of the core's SongBackground and
// SlideTextStyle (same keys, order, value types, enumeration spellings and
// codes); the one difference is that the payload's `textCase` is optional and
// left out of the written object when absent.
//
// text_style_from_payload is the one normalising conversion of a style that
// arrives from the web UI into the style the core and the library keep.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "velto/app/protocol/describe.hpp"
#include "velto/core/background.hpp"
#include "velto/core/text_style.hpp"

namespace velto::app::protocol {

enum class BackgroundKindPayload : std::uint8_t { preset = 0, color = 1, media = 2 };
enum class BackgroundFitPayload : std::uint8_t { cover = 0, contain = 1 };
enum class TextAlignPayload : std::uint8_t { left = 0, center = 1, right = 2 };
enum class TextCasePayload : std::uint8_t {
  as_typed = 0,
  uppercase = 1,
  title = 2,
  sentence = 3,
  lowercase = 4
};

struct SongBackgroundPayload {
  BackgroundKindPayload kind = BackgroundKindPayload::preset;
  std::string ref;
  std::uint8_t dim = 0;
  std::uint8_t blur = 0;
  BackgroundFitPayload fit = BackgroundFitPayload::cover;

  friend bool operator==(const SongBackgroundPayload&, const SongBackgroundPayload&) = default;
};

struct SlideTextStylePayload {
  std::string fontId;
  float sizeRem = 0;
  std::uint16_t weight = 0;
  std::string color;
  TextAlignPayload align = TextAlignPayload::left;
  float lineHeight = 0;
  float letterSpacingEm = 0;
  bool uppercase = false;
  std::optional<TextCasePayload> textCase;  // absent: not written at all
  bool shadowEnabled = false;
  std::uint8_t shadowBlurPx = 0;
  std::string shadowColor;
  bool outlineEnabled = false;
  std::uint8_t outlineWidthPx = 0;
  std::string outlineColor;
  bool glowEnabled = false;
  std::uint8_t glowBlurPx = 0;
  std::string glowColor;
  bool boxEnabled = false;
  std::string boxColor;
  float boxOpacity = 0;
  float boxPaddingRem = 0;

  friend bool operator==(const SlideTextStylePayload&, const SlideTextStylePayload&) = default;
};

// Payload -> core background: the five fields and codes copied unchanged.
core::SongBackground background_from_payload(const SongBackgroundPayload& payload);
// Core -> payload.
SongBackgroundPayload background_payload(const core::SongBackground& background);

// Core -> payload: every field, the text case always filled.
SlideTextStylePayload text_style_payload(const core::SlideTextStyle& style);

// Payload -> core, normalised: sizeRem 2..8, lineHeight 0.9..2,
// letterSpacingEm -0.1..0.3, boxOpacity 0..1, boxPaddingRem 0..3 (each limit
// the float nearest the decimal); weight snapped to 400 (< 550), 600 (< 650)
// or 700; shadow and glow blur capped at 48, outline width at 12. A text case
// decides `uppercase` (true only for uppercase); without one, `uppercase`
// decides the case (uppercase or as typed).
core::SlideTextStyle text_style_from_payload(const SlideTextStylePayload& payload);

}  // namespace velto::app::protocol

VELTO_DESCRIBE_ENUM(velto::app::protocol::BackgroundKindPayload, "preset", "color", "media");
VELTO_DESCRIBE_ENUM(velto::app::protocol::BackgroundFitPayload, "cover", "contain");
VELTO_DESCRIBE_ENUM(velto::app::protocol::TextAlignPayload, "left", "center", "right");
VELTO_DESCRIBE_ENUM(velto::app::protocol::TextCasePayload, "as_typed", "uppercase", "title",
                    "sentence", "lowercase");
VELTO_DESCRIBE_RECORD(velto::app::protocol::SongBackgroundPayload);
VELTO_DESCRIBE_RECORD(velto::app::protocol::SlideTextStylePayload);
