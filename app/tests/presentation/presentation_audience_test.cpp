/*
 * Checks how a live snapshot is reduced to the state an audience screen shows, and what
 * overlays_list answers. The hand-filled snapshot goes through audience_view_state for the tests
 * of copying, blanking, independence and JSON form. Another test takes the longer path, from a
 * song and a LiveState through build_live_snapshot to the same function. The overlay test stores a
 * normalised overlay in the database and reads it back through AppState.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "presentation_test_support.hpp"
#include "velto/app/commands/overlay_commands.hpp"
#include "velto/app/context/config.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/presentation/audience_view.hpp"
#include "velto/app/presentation/live_snapshot.hpp"
#include "velto/app/presentation/scripture_scene.hpp"
#include "velto/app/presentation/stage_overlays.hpp"

namespace velto::app {
namespace {

using testing::ok;

// Gives the fields under test recognisable values, so that a field left out or taken from the
// wrong place shows up. The live cue holds both a text and a scene, and the next cue has different
// text, so "next" can't pass for "live".
protocol::LiveSnapshotView full_snapshot() {
  protocol::LiveSnapshotView s;
  s.programId = "p";
  s.programTitle = "Sunday";
  s.state.seq = 77;
  s.entries.push_back({"e", 0, "s", "Song", std::nullopt, 2});
  s.cues.liveText = "live";
  s.cues.liveGroup = "Verse";
  s.cues.nextText = "next";
  s.cues.nextGroup = "Chorus";
  s.cues.liveScene = scripture_slide_scene({"R", "T", "X"}, false, 1, std::nullopt);
  s.cues.flatSlides.resize(2);
  s.cues.presentationGroups.resize(1);
  s.background = effective_background_view(
      {core::BackgroundKind::media, "m1", 10, 2, core::BackgroundFit::contain}, "song");
  s.background.mediaKind = "image";
  s.textStyle = effective_text_style_view(core::default_text_style(), "override");
  protocol::StageOverlayView overlay;
  overlay.id = "o";
  overlay.kind = "image";
  overlay.mediaUrl = "http://velto-media.localhost/logo";
  s.overlays.push_back(overlay);
  return s;
}

TEST(AudienceView, OnScreenStateCopiesTextSceneAndLooks) {
  const auto snapshot = full_snapshot();
  const auto a = audience_view_state(snapshot);
  EXPECT_FALSE(a.blackout);
  EXPECT_FALSE(a.slideCleared);
  EXPECT_EQ(a.text, "live");
  EXPECT_EQ(a.scene, snapshot.cues.liveScene);
  EXPECT_EQ(a.background.mediaUrl, "http://velto-media.localhost/m1");
  EXPECT_EQ(a.background.mediaKind, "image");
  EXPECT_EQ(a.background.source, "song");
  EXPECT_EQ(a.textStyle.source, "override");
  EXPECT_EQ(a.seq, 77u);
  EXPECT_EQ(a.overlays, snapshot.overlays);
}

TEST(AudienceView, BlackoutOrClearedSlideBlanksTextAndScene) {
  // Each round takes a fresh snapshot and raises one flag only: blackout in round 0, slideCleared
  // in round 1. The view must report that flag and leave the other false.
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which == 0 ? "blackout" : "slide cleared");
    auto snapshot = full_snapshot();
    (which == 0 ? snapshot.state.blackout : snapshot.state.slideCleared) = true;
    const auto a = audience_view_state(snapshot);
    EXPECT_EQ(a.blackout, which == 0);
    EXPECT_EQ(a.slideCleared, which == 1);
    // Blanked even though this snapshot's cue still holds them.
    EXPECT_EQ(a.text, std::nullopt);
    EXPECT_EQ(a.scene, std::nullopt);
    // Blanking covers the slide content alone: background, overlays and sequence number still come
    // through.
    EXPECT_EQ(a.background.source, "song");
    EXPECT_EQ(a.overlays.size(), 1u);
    EXPECT_EQ(a.seq, 77u);
  }
}

TEST(AudienceView, ChangingTheResultLeavesTheSnapshotWhole) {
  const auto snapshot = full_snapshot();
  // Comparing the serialised snapshot also catches a change deep inside it, such as an overlay's
  // address or the scene's elements, which would happen if the view shared storage with its
  // source.
  const auto before = protocol::live_snapshot_json(snapshot);
  auto a = audience_view_state(snapshot);
  a.background.mediaUrl = "http://lan/lan-media/m1";
  a.overlays[0].mediaUrl = "http://lan/lan-media/logo";
  a.scene->elements.clear();
  EXPECT_EQ(protocol::live_snapshot_json(snapshot), before);
}

TEST(AudienceView, EventAndValueForms) {
  auto snapshot = full_snapshot();
  snapshot.cues.liveScene.reset();
  snapshot.overlays.clear();
  const auto a = audience_view_state(snapshot);
  const std::string event = protocol::audience_view_state_json(a);
  // With start position 0, rfind can only match at the very beginning, so 0 means the event starts
  // with this text. The check stops where the style's own fields begin, so it doesn't depend on
  // the default style.
  EXPECT_EQ(
      event.rfind(
          R"({"blackout":false,"slideCleared":false,"text":"live","background":{"background":)"
          R"({"kind":"media","ref":"m1","dim":10,"blur":2,"fit":"contain"},)"
          R"("mediaUrl":"http://velto-media.localhost/m1","mediaKind":"image","source":"song"},)"
          R"("textStyle":{"style":{)",
          0),
      0u);
  // An absent scene is written as null and an empty overlay list as [], so neither key disappears.
  EXPECT_NE(event.find(R"(,"source":"override"},"seq":77,"scene":null,"overlays":[]})"),
            std::string::npos);

  // The value form lists its keys in byte order, with background before blackout, whereas the
  // event text starts with blackout and keeps an order of its own.
  const json::Value value = protocol::audience_view_state_to_value(a);
  std::vector<std::string> keys;
  for (const auto& [key, _] : value.as_object()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"background", "blackout", "overlays", "scene", "seq",
                                            "slideCleared", "text", "textStyle"}));
}

// From a library to the audience: a live scripture slide and a plain slide.
TEST(AudienceView, FromABuiltSnapshot) {
  testing::FixtureLibrary lib;
  const std::string song = lib.add_song("S", std::nullopt, "[V]\none\n\n[C]\ntwo");
  const std::string program = lib.add_program("P", {song});
  core::LiveState state;
  state.program_id = program;
  // The index names the slide after the live one: 1 makes slide 0, "one", the live text.
  state.next_slide_index = 1;
  state.seq = 5;
  auto a = audience_view_state(ok(build_live_snapshot(lib.db, program, state)));
  EXPECT_EQ(a.text, "one");
  EXPECT_EQ(a.scene, std::nullopt);
  EXPECT_EQ(a.seq, 5u);

  // A live scripture takes precedence over the song slide, although the program and slide index
  // are still set.
  state.scripture = core::LiveScripture{{{"Gn 1:1", "In the beginning", "KJV"}}, 0, false, 2};
  a = audience_view_state(ok(build_live_snapshot(lib.db, program, state)));
  EXPECT_EQ(a.text, "In the beginning\n\u2014 Gn 1:1 (KJV)");
  EXPECT_EQ(a.scene,
            scripture_slide_scene({"Gn 1:1", "In the beginning", "KJV"}, false, 2, std::nullopt));
}

TEST(OverlaysList, AnswersTheStoredOverlays) {
  testing::FixtureLibrary lib;
  boost::asio::io_context io;
  AppState state(lib.workspace_id, lib.db, shell::Watch<LanRemoteState>(LanRemoteState{}), "p");
  EXPECT_TRUE(overlays_list(state).empty());
  // Only id and kind are given. The missing name becomes the image default, and the width that was
  // never set comes back as 2, the lower limit.
  protocol::StageOverlayPayload p;
  p.id = "a";
  p.kind = "image";
  ok(store_stage_overlays(lib.db, {normalize_stage_overlay(p)}));
  const auto list = overlays_list(state);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Logo Overlay");
  EXPECT_EQ(list[0].wPct, 2);
}

}  // namespace
}  // namespace velto::app
