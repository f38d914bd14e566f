/*
 * Checks the JSON written for the operator's live snapshot and for the audience view. Small
 * builders supply known views, and the tests compare whole texts or distinctive parts of them,
 * including key order, nulls and number formats. The audience state is written in two ways from
 * the same data: as event text in declaration order, and as a JSON value with sorted keys and
 * widened floats. One more test covers the copy from core live state into its view.
 */
#include "velto/app/protocol/live_views.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::app::protocol {
namespace {

// Uses the same style writer as the snapshot, so the test below checks where the style sits and
// not the style's own text.
std::string style_json() {
  return json::to_compact(text_style_payload(core::default_text_style()));
}

// A minimal snapshot that leaves many optional values unset, to show how they are written. Tests
// that need more add to their own copy.
LiveSnapshotView small_snapshot() {
  LiveSnapshotView s;
  s.state.programId = "p1";
  s.state.entryCount = 1;
  s.state.slideCount = 2;
  s.state.nextSlideIndex = 1;
  // The first whole number a double cannot hold. Passing through one would give 9007199254740992.
  s.state.seq = 9007199254740993ull;  // 2^53 + 1
  s.programId = "p1";
  s.programTitle = "Sunday";
  // Filled by position: the empty optional is the artist and the final 2 is the slide count.
  s.entries.push_back(ProgramEntryView{"e1", 0, "s1", "Song", std::nullopt, 2});
  s.cues.liveText = "Line";
  s.cues.liveGroup = "Verse 1";
  s.background = EffectiveBackgroundView{SongBackgroundPayload{core::default_background()},
                                         std::nullopt, std::nullopt, "void"};
  s.textStyle = EffectiveTextStyleView{text_style_payload(core::default_text_style()), "default"};
  return s;
}

// Compares the complete text, so a moved, renamed or dropped key fails. Absent values must appear
// as null and empty lists as `[]`.
TEST(LiveSnapshotView, WritesKeysInOrderWithAbsentValuesAsNull) {
  const std::string expected =
      R"({"state":{"programId":"p1","entryCount":1,"entryIndex":0,"slideIndex":0,"slideCount":2,)"
      R"("nextEntryIndex":0,"nextSlideIndex":1,"blackout":false,"slideCleared":false,"mediaCleared":false,)"
      R"("backgroundOverride":null,"textOverride":null,"seq":9007199254740993},)"
      R"("programId":"p1","programTitle":"Sunday",)"
      R"("entries":[{"id":"e1","position":0,"songId":"s1","songTitle":"Song","songArtist":null,"slideCount":2}],)"
      R"("cues":{"liveText":"Line","liveGroup":"Verse 1","nextText":null,"nextGroup":null,)"
      R"("presentationGroups":[],"flatSlides":[],"liveScene":null},)"
      R"("background":{"background":{"kind":"preset","ref":"void","dim":0,"blur":0,"fit":"cover"},)"
      R"("mediaUrl":null,"mediaKind":null,"source":"void"},)"
      R"("textStyle":{"style":)" +
      style_json() + R"(,"source":"default"},"overlays":[]})";
  EXPECT_EQ(live_snapshot_json(small_snapshot()), expected);
}

TEST(LiveSnapshotView, NestedSlidesGroupsScenesAndOverlaysAreWrittenInOrder) {
  auto s = small_snapshot();
  // The largest u64, which would come out negative if written as a signed number.
  s.state.seq = 18446744073709551615ull;
  s.cues.presentationGroups.push_back(SlideGroupView{"g1", "Verse 1", "#B45309", {"a", "b"}});
  PresentationSlideView slide;
  slide.flatIndex = 1;
  slide.text = "b";
  slide.groupName = "Verse 1";
  slide.groupColor = "#B45309";
  slide.lyricSlideIndex = 1;
  slide.background =
      EffectiveBackgroundView{SongBackgroundPayload{{core::BackgroundKind::media, "m1", 10, 2,
                                                     core::BackgroundFit::contain}},
                              "http://velto-media.localhost/m1", "video", "song"};
  // An empty scene that is present must be written as an object with null members, unlike an
  // absent scene, which is null.
  slide.scene = PptxSlideScene{};
  s.cues.flatSlides.push_back(slide);
  StageOverlayView overlay;
  overlay.id = "o1";
  overlay.name = "Logo";
  overlay.kind = "image";
  overlay.enabled = true;
  // A whole number in a floating-point field is written as `5.0`. `yPct` and `hPct` are left unset
  // and must appear as `0.0`.
  overlay.xPct = 5;
  overlay.wPct = 20.5;
  overlay.opacity = 100;
  overlay.mediaId = "m1";
  overlay.mediaUrl = "http://velto-media.localhost/m1";
  s.overlays.push_back(overlay);
  const std::string text = live_snapshot_json(s);
  // The closing brace in the pattern also shows that `seq` is the last key of the state.
  EXPECT_NE(text.find(R"("seq":18446744073709551615})"), std::string::npos);
  EXPECT_NE(
      text.find(
          R"("presentationGroups":[{"id":"g1","name":"Verse 1","color":"#B45309","slideTexts":["a","b"]}])"),
      std::string::npos);
  EXPECT_NE(
      text.find(
          R"("flatSlides":[{"flatIndex":1,"text":"b","groupName":"Verse 1","groupColor":"#B45309",)"
          R"("lyricGroupIndex":0,"lyricSlideIndex":1,"background":{"background":{"kind":"media",)"
          R"("ref":"m1","dim":10,"blur":2,"fit":"contain"},"mediaUrl":"http://velto-media.localhost/m1",)"
          R"("mediaKind":"video","source":"song"},"scene":{"backgroundColor":null,)"
          R"("backgroundImageUrl":null,"fontScale":null,"elements":[]}}])"),
      std::string::npos)
      << text;
  // The pattern runs to the final `]}`, so it also fixes the overlays as the last key of the
  // snapshot.
  EXPECT_NE(
      text.find(
          R"("overlays":[{"id":"o1","name":"Logo","kind":"image","enabled":true,"xPct":5.0,)"
          R"("yPct":0.0,"wPct":20.5,"hPct":0.0,"opacity":100,"mediaId":"m1",)"
          R"("mediaUrl":"http://velto-media.localhost/m1","text":null,"fontSizePt":null,"color":null,)"
          R"("backgroundColor":null,"backgroundOpacity":null,"align":null,"bold":null}]})"),
      std::string::npos)
      << text;
}

TEST(LiveStateView, CopiesTheLiveStateWithOverridesAsPayloads) {
  // Most of the counts and indexes differ, so that a field copied from the wrong source is likely
  // to show. `slide_cleared` is not set and must stay false in the view.
  core::LiveState st;
  st.program_id = "p";
  st.entry_count = 3;
  st.entry_index = 2;
  st.slide_index = 1;
  st.slide_count = 4;
  st.next_entry_index = 2;
  st.next_slide_index = 2;
  st.blackout = true;
  st.media_cleared = true;
  st.seq = 77;
  st.live_entry_id = "e3";
  st.background_override = core::SongBackground{core::BackgroundKind::color, "#112233", 0, 0,
                                                core::BackgroundFit::cover};
  st.text_override = core::default_text_style();
  const auto v = live_state_view(st);
  EXPECT_EQ(v.programId, "p");
  EXPECT_EQ(v.entryCount, 3u);
  EXPECT_EQ(v.entryIndex, 2u);
  EXPECT_EQ(v.slideIndex, 1u);
  EXPECT_EQ(v.slideCount, 4u);
  EXPECT_EQ(v.nextEntryIndex, 2u);
  EXPECT_EQ(v.nextSlideIndex, 2u);
  EXPECT_TRUE(v.blackout);
  EXPECT_FALSE(v.slideCleared);
  EXPECT_TRUE(v.mediaCleared);
  EXPECT_EQ(v.seq, 77u);
  ASSERT_TRUE(v.backgroundOverride.has_value());
  EXPECT_EQ(v.backgroundOverride->ref, "#112233");
  ASSERT_TRUE(v.textOverride.has_value());
  // The core style has a plain text case, so its payload must carry one explicitly, even when it
  // is the default.
  EXPECT_EQ(v.textOverride->textCase, core::TextCase::as_typed);
  EXPECT_NE(json::to_compact(v).find(R"("backgroundOverride":{"kind":"color","ref":"#112233")"),
            std::string::npos);
}

AudienceViewState audience() {
  AudienceViewState a;
  a.text = "Line";
  a.background = EffectiveBackgroundView{SongBackgroundPayload{core::default_background()},
                                         std::nullopt, std::nullopt, "void"};
  auto style = text_style_payload(core::default_text_style());
  // 1.1 has no exact binary form, which makes the difference between the float and double output
  // visible in the two tests below.
  style.lineHeight = 1.1f;
  a.textStyle = EffectiveTextStyleView{style, "song"};
  a.seq = 9007199254740993ull;
  return a;
}

TEST(AudienceViewState, EventFormKeepsDeclarationOrder) {
  const std::string text = audience_view_state_json(audience());
  // `rfind` with position 0 can match only at the start, so this is a prefix test. `blackout` and
  // `text` ahead of `background` show that keys are not sorted here.
  EXPECT_EQ(
      text.rfind(
          R"({"blackout":false,"slideCleared":false,"text":"Line","background":{"background":)", 0),
      0u)
      << text;
  // A float is written with the shortest digits that identify it as a float, hence plain `1.1`.
  EXPECT_NE(text.find(R"("lineHeight":1.1,)"), std::string::npos);
  EXPECT_NE(text.find(R"(,"seq":9007199254740993,"scene":null,"overlays":[]})"), std::string::npos)
      << text;
}

// The value form holds numbers as JSON values, so a float is stored as a double before it is
// written.
TEST(AudienceViewState, ValueFormSortsKeysAndWidensFloats) {
  const json::Value v = audience_view_state_to_value(audience());
  ASSERT_TRUE(v.is_object());
  // Collects the keys in the order the object yields them, which must already be sorted.
  std::vector<std::string> keys;
  for (const auto& [k, _] : v.as_object()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"background", "blackout", "overlays", "scene", "seq",
                                            "slideCleared", "text", "textStyle"}));
  const std::string text = json::write_compact(v);
  // Nested objects are sorted too: `blur` comes first here, while the snapshot text starts the
  // same background with `kind`.
  EXPECT_EQ(
      text.rfind(
          R"({"background":{"background":{"blur":0,"dim":0,"fit":"cover","kind":"preset","ref":"void"},)"
          R"("mediaKind":null,"mediaUrl":null,"source":"void"},"blackout":false,)",
          0),
      0u)
      << text;
  // The double nearest to the float 1.1 needs these extra digits, so the two forms differ in text
  // for the same style.
  EXPECT_NE(text.find(R"("lineHeight":1.100000023841858)"), std::string::npos) << text;
  // Only floats are widened to double; `seq` must stay an integer to keep its last digit.
  EXPECT_NE(text.find(R"("seq":9007199254740993)"), std::string::npos) << text;
}

}  // namespace
}  // namespace velto::app::protocol
