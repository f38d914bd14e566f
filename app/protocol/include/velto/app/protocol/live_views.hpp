// Live view records: LiveSnapshotView (the result of the live commands and
// the payload of "live://state") and AudienceViewState (the payload of
// "live://audience", and the audience JSON value handed to the LAN remote),
// with the records nested in them. They are only written, never read back:
// as compact text with keys in declaration order (results, events), or, for
// the audience state sent to the LAN remote, as a Value whose objects hold
// their keys sorted and whose 32-bit floats are widened.
//
// Every key is always written; an absent optional value is written as null
// (inside a style payload, an absent `textCase` is left out).
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "velto/app/protocol/describe.hpp"
#include "velto/app/protocol/slide_scene.hpp"
#include "velto/app/protocol/stage_overlay.hpp"
#include "velto/app/protocol/style_payloads.hpp"
#include "velto/core/live.hpp"

namespace velto::app::protocol {

struct LiveStateView {
  std::optional<std::string> programId;
  std::uint64_t entryCount = 0;
  std::uint64_t entryIndex = 0;
  std::uint64_t slideIndex = 0;
  std::uint64_t slideCount = 0;
  std::uint64_t nextEntryIndex = 0;
  std::uint64_t nextSlideIndex = 0;
  bool blackout = false;
  bool slideCleared = false;
  bool mediaCleared = false;
  std::optional<SongBackgroundPayload> backgroundOverride;
  std::optional<SlideTextStylePayload> textOverride;
  std::uint64_t seq = 0;
};

struct EffectiveBackgroundView {
  SongBackgroundPayload background;
  std::optional<std::string> mediaUrl;
  std::optional<std::string> mediaKind;
  std::string source;  // "override", "song" or "void"
};

struct EffectiveTextStyleView {
  SlideTextStylePayload style;
  std::string source;  // "override", "song" or "default"
};

struct SlideGroupView {
  std::string id;
  std::string name;
  std::string color;
  std::vector<std::string> slideTexts;
};

struct PresentationSlideView {
  std::uint64_t flatIndex = 0;
  std::string text;
  std::string groupName;
  std::string groupColor;
  std::uint64_t lyricGroupIndex = 0;
  std::uint64_t lyricSlideIndex = 0;
  std::optional<EffectiveBackgroundView> background;
  std::optional<PptxSlideScene> scene;
};

struct ProgramEntryView {
  std::string id;
  std::int32_t position = 0;
  std::string songId;
  std::string songTitle;
  std::optional<std::string> songArtist;
  std::uint64_t slideCount = 0;
};

struct LiveCuesView {
  std::optional<std::string> liveText;
  std::optional<std::string> liveGroup;
  std::optional<std::string> nextText;
  std::optional<std::string> nextGroup;
  std::vector<SlideGroupView> presentationGroups;
  std::vector<PresentationSlideView> flatSlides;
  std::optional<PptxSlideScene> liveScene;
};

struct LiveSnapshotView {
  LiveStateView state;
  std::string programId;
  std::string programTitle;
  std::vector<ProgramEntryView> entries;
  LiveCuesView cues;
  EffectiveBackgroundView background;
  EffectiveTextStyleView textStyle;
  std::vector<StageOverlayView> overlays;
};

struct AudienceViewState {
  bool blackout = false;
  bool slideCleared = false;
  std::optional<std::string> text;
  EffectiveBackgroundView background;
  EffectiveTextStyleView textStyle;
  std::uint64_t seq = 0;
  std::optional<PptxSlideScene> scene;
  std::vector<StageOverlayView> overlays;
};

// The state part of a snapshot: the live state's fields under their wire
// names, without the scripture run and the entry ids; overrides as payloads.
LiveStateView live_state_view(const core::LiveState& state);

// Compact JSON text, keys in declaration order (results and events).
std::string live_snapshot_json(const LiveSnapshotView& snapshot);
std::string audience_view_state_json(const AudienceViewState& audience);

// The audience state as a Value (keys sorted at every level, 32-bit floats
// widened to 64-bit), for the LAN remote state.
json::Value audience_view_state_to_value(const AudienceViewState& audience);

}  // namespace velto::app::protocol

VELTO_DESCRIBE_RECORD(velto::app::protocol::LiveStateView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::EffectiveBackgroundView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::EffectiveTextStyleView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::SlideGroupView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::PresentationSlideView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::ProgramEntryView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::LiveCuesView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::LiveSnapshotView);
VELTO_DESCRIBE_RECORD(velto::app::protocol::AudienceViewState);
