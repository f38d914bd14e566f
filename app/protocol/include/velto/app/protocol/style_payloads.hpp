// SongBackgroundPayload and SlideTextStylePayload: a slide background and a
// slide text style as they cross the boundary to the web UI, in requests,
// results and views. They are the core's SongBackground and SlideTextStyle
// records (same fields, keys, order, value types and enumerations; their
// tables are made of the stored forms' rows, velto/db/look_json.hpp) under the
// names the pages know, which also name them in reading errors ("expected
// struct SongBackgroundPayload"). The one difference: the payload's `textCase`
// is optional, and left out of the written object when absent.
//
// A payload background is a core background (the type adds nothing);
// text_style_from_payload is the one normalising conversion of a style that
// arrives from the web UI into the style the core and the library keep.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>

#include "velto/app/protocol/describe.hpp"
#include "velto/core/background.hpp"
#include "velto/core/text_style.hpp"
#include "velto/db/look_json.hpp"

namespace velto::app::protocol {

struct SongBackgroundPayload : core::SongBackground {};

using SlideTextStylePayload = core::BasicSlideTextStyle<std::optional<core::TextCase>>;

// The wire's name of the background kind (the core's enumeration).
using BackgroundKindPayload = core::BackgroundKind;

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

VELTO_DESCRIBE_RECORD(velto::app::protocol::SongBackgroundPayload);
VELTO_DESCRIBE_RECORD(velto::app::protocol::SlideTextStylePayload);
