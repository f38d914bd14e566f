// The LAN side of the live fan-out: media addresses rewritten for the LAN pages, the audience
// window labels, and the LAN remote's record made from a live snapshot.
#include "velto/app/windows/live_fanout.hpp"

#include <gtest/gtest.h>

#include <string>

#include "velto/json/json.hpp"

namespace velto::app {
namespace {

// The match is exact in scheme, letter case and the slash after the host, so the https, upper-case
// and slashless rows come back unchanged. What follows the prefix is kept as it is, query
// included: "x.mp4?t=1" stays whole.
TEST(LanMediaUrl, RewritesOnlyTheTwoDesktopMediaPrefixes) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"http://velto-media.localhost/songs/a.jpg", "/lan-media/songs/a.jpg"},
      {"velto-media://localhost/x.mp4?t=1", "/lan-media/x.mp4?t=1"},
      {"http://velto-media.localhost/", "/lan-media/"},
      {"velto-media://localhost/", "/lan-media/"},
      {"https://velto-media.localhost/a", "https://velto-media.localhost/a"},
      {"HTTP://VELTO-MEDIA.LOCALHOST/a", "HTTP://VELTO-MEDIA.LOCALHOST/a"},
      {"http://velto-media.localhost", "http://velto-media.localhost"},
      {"", ""},
  };
  // The streamed input names the failing row, and the remaining rows still run.
  for (const Case& c : cases) EXPECT_EQ(lan_media_url(c.in), c.out) << c.in;
}

TEST(AudienceLabel, MatchesTheExactPrefixOnly) {
  // The bare prefix already counts as a match; nothing has to follow the hyphen.
  EXPECT_TRUE(is_audience_label("audience-"));
  EXPECT_TRUE(is_audience_label("audience-0"));
  EXPECT_TRUE(is_audience_label("audience-12"));
  EXPECT_FALSE(is_audience_label("audience"));
  EXPECT_FALSE(is_audience_label("Audience-1"));
  EXPECT_FALSE(is_audience_label("operator"));
}

// Puts a media address in each place the snapshot can carry one here: the background, the scene's
// background, a scene element and an overlay. Both desktop prefixes are used, so a place that
// skips the rewriting shows up below.
TEST(LanRemoteStateOf, CopiesTheCuesAndRewritesEveryMediaAddress) {
  protocol::LiveSnapshotView s;
  s.state.seq = 9;
  s.state.blackout = false;
  s.cues.liveText = "live";
  s.cues.liveGroup = "Verse 1";
  s.cues.nextText = "next";
  s.cues.nextGroup = "Chorus";
  s.background.background.kind = core::BackgroundKind::media;
  s.background.background.ref = "m1";
  s.background.mediaUrl = "http://velto-media.localhost/m1";
  s.background.source = "song";
  protocol::PptxSlideScene scene;
  scene.backgroundImageUrl = "velto-media://localhost/pptx/s/bg.png";
  protocol::PptxSlideElement image;
  image.kind = "image";
  image.imageUrl = "http://velto-media.localhost/pptx/s/i.png";
  scene.elements.push_back(image);
  s.cues.liveScene = scene;
  protocol::StageOverlayView overlay;
  overlay.kind = "image";
  overlay.mediaUrl = "http://velto-media.localhost/logo";
  s.overlays.push_back(overlay);

  LanRemoteState lan = lan_remote_state_of(s);
  EXPECT_EQ(lan.liveText, "live");
  EXPECT_EQ(lan.nextText, "next");
  EXPECT_EQ(lan.nextGroup, "Chorus");
  EXPECT_EQ(lan.bgKind, "media");
  EXPECT_EQ(lan.bgRef, "m1");
  // Stops the test here when the JSON is absent, because the next line dereferences it.
  ASSERT_TRUE(lan.audienceJson);
  const std::string audience = json::write_compact(*lan.audienceJson);
  // These searches rely on compact output, with no blank after the colon.
  EXPECT_NE(audience.find(R"("mediaUrl":"/lan-media/m1")"), std::string::npos) << audience;
  EXPECT_NE(audience.find(R"("backgroundImageUrl":"/lan-media/pptx/s/bg.png")"), std::string::npos);
  EXPECT_NE(audience.find(R"("imageUrl":"/lan-media/pptx/s/i.png")"), std::string::npos);
  EXPECT_NE(audience.find(R"("mediaUrl":"/lan-media/logo")"), std::string::npos);
  // Catches a desktop address left anywhere in the JSON; the rewritten "/lan-media/" does not
  // contain this text.
  EXPECT_EQ(audience.find("velto-media"), std::string::npos);
  // The snapshot keeps its desktop addresses.
  EXPECT_EQ(s.background.mediaUrl, "http://velto-media.localhost/m1");
}

// Only the background's ref is set, so the remaining expectations show what default values turn
// into.
TEST(LanRemoteStateOf, AStateWithoutSceneOrOverlaysHasANullSceneAndNoOverlays) {
  protocol::LiveSnapshotView s;
  s.background.background.ref = "void";
  LanRemoteState lan = lan_remote_state_of(s);
  // The kind was not set above, so "preset" is what a default background yields.
  EXPECT_EQ(lan.bgKind, "preset");
  EXPECT_EQ(lan.bgRef, "void");
  // Missing live text stays absent and does not become an empty string.
  EXPECT_EQ(lan.liveText, std::nullopt);
  ASSERT_TRUE(lan.audienceJson);
  const std::string audience = json::write_compact(*lan.audienceJson);
  // The page gets both keys even when there is nothing to show: null for the scene and an empty
  // array for the overlays.
  EXPECT_NE(audience.find(R"("scene":null)"), std::string::npos) << audience;
  EXPECT_NE(audience.find(R"("overlays":[])"), std::string::npos) << audience;
}

}  // namespace
}  // namespace velto::app
