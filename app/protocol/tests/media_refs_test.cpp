/*
 * Pins the text mapping between stored picture references (media: and pptx: prefixes) and the
 * addresses a page loads them from. The first tests convert single strings in each direction,
 * including text that must come back untouched. The last one sends a whole slide scene through
 * both conversions, from addresses to references for storing and back for showing.
 */
#include "velto/app/protocol/media_refs.hpp"

#include <gtest/gtest.h>

namespace velto::app::protocol {
namespace {

TEST(MediaRefs, ReferenceToAddressAndBack) {
  // Pairs that hold in both directions. An empty id is legal too: "media:" becomes the bare root
  // address and returns as "media:".
  const std::pair<const char*, const char*> both_ways[] = {
      {"media:0193a1b2-7c4d-7e5f-8a9b-0c1d2e3f4a5b",
       "http://velto-media.localhost/0193a1b2-7c4d-7e5f-8a9b-0c1d2e3f4a5b"},
      {"pptx:song-1/3fa9c2d41b7e8a60.png",
       "http://velto-media.localhost/pptx/song-1/3fa9c2d41b7e8a60.png"},
      {"media:", "http://velto-media.localhost/"},
  };
  for (const auto& [ref, url] : both_ways) {
    // The explicit string_view picks the plain-text form of the function; the optional form is
    // exercised separately below.
    EXPECT_EQ(media_ref_to_url(std::string_view(ref)), url);
    EXPECT_EQ(media_url_to_ref(url), ref);
  }
}

TEST(MediaRefs, AddressToReference) {
  const std::pair<const char*, const char*> cases[] = {
      {"velto-media://localhost/pptx/song-1/a.png", "pptx:song-1/a.png"},
      {"velto-media://localhost/abc", "media:abc"},
      {"http://velto-media.localhost/pptx", "media:pptx"},
      {"http://velto-media.localhost/pptx/", "pptx:"},
      {"http://velto-media.localhost/", "media:"},
      {"http://velto-media.localhost/a?b=1", "media:a?b=1"},
      {"https://example.com/x.png", "https://example.com/x.png"},
      {"data:image/png;base64,AAAA", "data:image/png;base64,AAAA"},
      {"", ""},
      {"HTTP://velto-media.localhost/x", "HTTP://velto-media.localhost/x"},
  };
  for (const auto& [url, ref] : cases) EXPECT_EQ(media_url_to_ref(url), ref) << url;
}

TEST(MediaRefs, OtherTextPassesThroughUnchanged) {
  // Prefixes need the exact case and the colon: "Media:x", "pptx" and "media" are all returned as
  // they came.
  for (const char* text : {"Media:x", "https://example.com/x.png", "", "data:x", "pptx", "media"}) {
    EXPECT_EQ(media_ref_to_url(std::string_view(text)), text);
  }
  // An empty optional stays empty instead of turning into an empty string or a bare address.
  EXPECT_EQ(media_ref_to_url(std::optional<std::string>()), std::nullopt);
  EXPECT_EQ(media_ref_to_url(std::optional<std::string>("media:a")),
            "http://velto-media.localhost/a");
  EXPECT_EQ(media_item_url("abc"), "http://velto-media.localhost/abc");
}

TEST(MediaRefs, SceneConversionTouchesOnlyPicturesAndFontScale) {
  PptxSlideScene scene;
  scene.backgroundColor = "#000000";
  scene.backgroundImageUrl = "http://velto-media.localhost/pptx/s/bg.png";
  PptxSlideElement pic;
  pic.kind = "image";
  pic.imageUrl = "velto-media://localhost/m1";
  PptxSlideElement text;
  text.kind = "text";
  scene.elements = {pic, text};

  const auto stored = scene_urls_to_refs(scene);
  EXPECT_EQ(stored.backgroundImageUrl, "pptx:s/bg.png");
  // No scale was set on the scene, yet the stored copy must carry 1.3333; the explicit 1.0 below
  // must survive conversion.
  EXPECT_EQ(stored.fontScale, 1.3333);
  EXPECT_EQ(stored.elements[0].imageUrl, "media:m1");
  EXPECT_FALSE(stored.elements[1].imageUrl.has_value());
  EXPECT_EQ(stored.backgroundColor, "#000000");

  scene.fontScale = 1.0;
  EXPECT_EQ(scene_urls_to_refs(scene).fontScale, 1.0);

  const auto shown = scene_refs_to_urls(stored);
  EXPECT_EQ(shown.backgroundImageUrl, "http://velto-media.localhost/pptx/s/bg.png");
  EXPECT_EQ(shown.elements[0].imageUrl, "http://velto-media.localhost/m1");
  EXPECT_EQ(shown.fontScale, 1.3333);
}

}  // namespace
}  // namespace velto::app::protocol
