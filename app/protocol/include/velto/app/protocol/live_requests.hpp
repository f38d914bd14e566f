// Live-control requests: LiveCommandRequest with its internally tagged
// LiveCommandPayload ("type" beside the variant's snake_case fields), the
// LiveLayer of "clear_layer", and the style and background requests
// (LiveSetBackgroundRequest, LiveSetTextStyleRequest, SetSongTextStyleRequest,
// SetSongBackgroundRequest). The payload is only ever read, never written by
// the back end; to_live_command turns it into the core's LiveCommand.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "velto/app/protocol/describe.hpp"
#include "velto/app/protocol/style_payloads.hpp"
#include "velto/core/live.hpp"

namespace velto::app::protocol {

// The output layer that "clear_layer" blanks.
enum class LiveLayer : std::uint8_t { slide = 0, media = 1, all = 2 };

struct LiveNext {
  friend bool operator==(const LiveNext&, const LiveNext&) = default;
};
struct LivePrev {
  friend bool operator==(const LivePrev&, const LivePrev&) = default;
};
struct LiveGoTo {
  std::uint64_t entry_index = 0;
  std::uint64_t slide_index = 0;
  friend bool operator==(const LiveGoTo&, const LiveGoTo&) = default;
};
struct LiveSetNext {
  std::uint64_t entry_index = 0;
  std::uint64_t slide_index = 0;
  friend bool operator==(const LiveSetNext&, const LiveSetNext&) = default;
};
struct LiveBlackout {
  bool on = false;
  friend bool operator==(const LiveBlackout&, const LiveBlackout&) = default;
};
struct LiveClearLayer {
  LiveLayer layer = LiveLayer::slide;
  friend bool operator==(const LiveClearLayer&, const LiveClearLayer&) = default;
};

// Variants in tag order: "next", "prev", "go_to", "set_next", "blackout",
// "clear_layer".
using LiveCommandPayload =
    std::variant<LiveNext, LivePrev, LiveGoTo, LiveSetNext, LiveBlackout, LiveClearLayer>;

struct LiveCommandRequest {
  LiveCommandPayload command;
  friend bool operator==(const LiveCommandRequest&, const LiveCommandRequest&) = default;
};

struct LiveSetBackgroundRequest {
  SongBackgroundPayload background;
};

struct LiveSetTextStyleRequest {
  SlideTextStylePayload style;
};

struct SetSongTextStyleRequest {
  std::string songId;
  SlideTextStylePayload style;
};

struct SetSongBackgroundRequest {
  std::string songId;
  SongBackgroundPayload background;
};

// The live change a payload asks for; fields copied unchanged.
core::LiveCommand to_live_command(const LiveCommandPayload& payload);

}  // namespace velto::app::protocol

VELTO_DESCRIBE_ENUM(velto::app::protocol::LiveLayer, "slide", "media", "all");
VELTO_DESCRIBE_RECORD(velto::app::protocol::LiveGoTo);
VELTO_DESCRIBE_RECORD(velto::app::protocol::LiveSetNext);
VELTO_DESCRIBE_RECORD(velto::app::protocol::LiveBlackout);
VELTO_DESCRIBE_RECORD(velto::app::protocol::LiveClearLayer);
VELTO_DESCRIBE_TAGGED(velto::app::protocol::LiveCommandPayload);
VELTO_DESCRIBE_RECORD(velto::app::protocol::LiveCommandRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::LiveSetBackgroundRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::LiveSetTextStyleRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::SetSongTextStyleRequest);
VELTO_DESCRIBE_RECORD(velto::app::protocol::SetSongBackgroundRequest);
