/*
 * These tests store songs, arrangements, backgrounds, scenes and settings in a fixture library,
 * build the song presentation from it, and check the resulting groups and flat slide list. Most of
 * them share one three-group song and go through a helper that unwraps the result; those that
 * expect an error call the builder directly and inspect what it returns. What is stored must be in
 * place before the build, since each presentation is a reading of the library at that moment.
 * Together they fix the rules for group ids, slide positions, which background a slide gets, media
 * addresses and unreadable stored data.
 */
#include <gtest/gtest.h>

#include "presentation_test_support.hpp"
#include "velto/app/presentation/song_presentation.hpp"

namespace velto::app {
namespace {

using testing::FixtureLibrary;
using testing::ok;

// Three groups of one two-line slide each, stored as V1, CH and V2.
constexpr const char* kLyrics =
    "[Verse 1]\nv1a\nv1b\n\n[Chorus]\nch a\nch b\n\n[Verse 2]\nv2a\nv2b";

// Member order matters: `song` is initialised by a call on `lib`, so `lib` must stay declared
// first. The constructor body then replaces the group ids with short fixed ones, which the
// arrangements below refer to.
struct SongFixture : ::testing::Test {
  FixtureLibrary lib;
  std::string song = lib.add_song("Song", "Artist", kLyrics);
  SongFixture() { lib.rename_groups(song, {"V1", "CH", "V2"}); }

  // No argument selects the default arrangement. Only for builds expected to succeed, because the
  // result is unwrapped here and the error is not available to the caller.
  SongPresentation present(const std::optional<std::string>& arrangement = std::nullopt) {
    return ok(build_song_presentation(lib.db, song, arrangement));
  }
};

std::vector<std::string> view_ids(const SongPresentation& p) {
  std::vector<std::string> ids;
  for (const auto& g : p.groups) ids.push_back(g.id);
  return ids;
}

// `order` is the arrangement as stored; the other two are the expected group ids and slide texts
// after the build. As every group has one slide, both expected lists have the same length.
struct ArrangementCase {
  std::vector<std::string> order;
  std::vector<std::string> view_ids;
  std::vector<std::string> slide_texts;
};

// A group that appears once keeps its stored id; one that repeats gets "-" and its zero-based
// position in the arrangement on every occurrence. In V1, CH, V2, CH the chorus stands at 1 and 3,
// giving CH-1 and CH-3, while V1 and V2 stay bare. An arrangement that is empty, or names only
// unknown groups, gives an empty presentation and not an error.
TEST_F(SongFixture, GroupViewIdsFollowTheArrangement) {
  const ArrangementCase cases[] = {
      {{"V1", "CH", "V2", "CH"},
       {"V1", "CH-1", "V2", "CH-3"},
       {"v1a\nv1b", "ch a\nch b", "v2a\nv2b", "ch a\nch b"}},
      {{"V1", "CH", "V1"}, {"V1-0", "CH", "V1-2"}, {"v1a\nv1b", "ch a\nch b", "v1a\nv1b"}},
      // X names no stored group: dropped before positions are counted.
      {{"V1", "X", "V1"}, {"V1-0", "V1-1"}, {"v1a\nv1b", "v1a\nv1b"}},
      {{"V2"}, {"V2"}, {"v2a\nv2b"}},
      {{}, {}, {}},
      {{"X", "Y"}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.order));
    const auto p = present(lib.add_arrangement(song, c.order));
    EXPECT_EQ(view_ids(p), c.view_ids);
    std::vector<std::string> texts;
    for (const auto& s : p.flatSlides) texts.push_back(s.text);
    EXPECT_EQ(texts, c.slide_texts);
    // `flatIndex` counts slides across the whole presentation, so it must equal the place in the
    // list even when groups repeat.
    for (std::size_t k = 0; k < p.flatSlides.size(); ++k) EXPECT_EQ(p.flatSlides[k].flatIndex, k);
  }
}

// The display name still comes from the lyrics heading ("Chorus") although the id was changed to
// CH. Without stored backgrounds or scenes both optionals stay empty.
TEST_F(SongFixture, DefaultArrangementGivesStoredGroupsInOrder) {
  const auto p = present();
  ASSERT_EQ(p.groups.size(), 3u);
  EXPECT_EQ(p.groups[1].id, "CH");
  EXPECT_EQ(p.groups[1].name, "Chorus");
  EXPECT_EQ(p.groups[1].slideTexts, std::vector<std::string>{"ch a\nch b"});
  ASSERT_EQ(p.flatSlides.size(), 3u);
  EXPECT_EQ(p.flatSlides[2].groupName, "Verse 2");
  EXPECT_EQ(p.flatSlides[2].lyricGroupIndex, 2u);
  EXPECT_EQ(p.flatSlides[2].lyricSlideIndex, 0u);
  EXPECT_FALSE(p.flatSlides[0].background);
  EXPECT_FALSE(p.flatSlides[0].scene);
}

// The flat index tells where a slide is shown, the lyric index which stored group it came from.
// For CH, V1, CH the flat indexes are 0, 1, 2 and the lyric group indexes 1, 0, 1.
TEST_F(SongFixture, RepeatedGroupHasNewFlatIndexAndSameLyricIndex) {
  const auto p = present(lib.add_arrangement(song, {"CH", "V1", "CH"}));
  ASSERT_EQ(p.flatSlides.size(), 3u);
  EXPECT_EQ(p.flatSlides[0].lyricGroupIndex, 1u);
  EXPECT_EQ(p.flatSlides[2].lyricGroupIndex, 1u);
  EXPECT_EQ(p.flatSlides[2].flatIndex, 2u);
  EXPECT_EQ(p.flatSlides[2].groupColor, p.flatSlides[0].groupColor);
}

TEST_F(SongFixture, SlideBackgroundIsKeyedByFlatIndex) {
  const std::string arrangement = lib.add_arrangement(song, {"CH", "V1", "CH"});
  // The 2 is a position in the flat list, here the second chorus, and not a group or lyric index.
  lib.set_slide_background(
      song, 2, {core::BackgroundKind::color, "#112233", 10, 0, core::BackgroundFit::cover});
  const auto p = present(arrangement);
  EXPECT_FALSE(p.flatSlides[0].background);  // the same chorus slide at another position
  ASSERT_TRUE(p.flatSlides[2].background);
  const auto& bg = *p.flatSlides[2].background;
  EXPECT_EQ(bg.background.kind, core::BackgroundKind::color);
  EXPECT_EQ(bg.background.ref, "#112233");
  EXPECT_EQ(bg.background.dim, 10);
  EXPECT_EQ(bg.source, "song");
  // A colour has no media item behind it, so both media fields stay empty.
  EXPECT_EQ(bg.mediaUrl, std::nullopt);
  EXPECT_EQ(bg.mediaKind, std::nullopt);
}

TEST_F(SongFixture, MediaBackgroundGetsAddressAndKindOfLiveItem) {
  const std::string video = lib.add_media("video", "aa11");
  const std::string image = lib.add_media("image", "bb22");
  lib.set_slide_background(song, 0,
                           {core::BackgroundKind::media, video, 0, 0, core::BackgroundFit::cover});
  lib.set_slide_background(
      song, 1, {core::BackgroundKind::media, image, 0, 0, core::BackgroundFit::contain});
  // Slide 1 still names this item after the deletion, which shows that the address is built from
  // the reference alone while the kind needs the stored item.
  ok(db::delete_media_item(lib.db, image));
  // A single space is used as a reference unchanged: it is not trimmed or treated as missing, so
  // it ends up at the end of the address.
  lib.set_slide_background(song, 2,
                           {core::BackgroundKind::media, " ", 0, 0, core::BackgroundFit::cover});
  const auto p = present();

  EXPECT_EQ(p.flatSlides[0].background->mediaUrl, "http://velto-media.localhost/" + video);
  EXPECT_EQ(p.flatSlides[0].background->mediaKind, "video");
  // A deleted item keeps its address but loses its kind.
  EXPECT_EQ(p.flatSlides[1].background->mediaUrl, "http://velto-media.localhost/" + image);
  EXPECT_EQ(p.flatSlides[1].background->mediaKind, std::nullopt);
  EXPECT_EQ(p.flatSlides[2].background->mediaUrl, "http://velto-media.localhost/ ");
  EXPECT_EQ(p.flatSlides[2].background->mediaKind, std::nullopt);
}

// One background that does not parse must not fail the build; the slide simply comes out without
// one.
TEST_F(SongFixture, UnreadableSlideBackgroundIsSkipped) {
  lib.set_slide_background_json(song, 1, "{not json");
  const auto p = present();
  EXPECT_FALSE(p.flatSlides[1].background);
}

// `fallback` tells whether the song's own background is expected on its slides, none of which has
// a background of its own.
struct FallbackCase {
  const char* name;
  std::optional<std::string> artist;
  core::SongBackground song_background;
  bool fallback;
};

// The fallback needs the artist to be exactly "Media", case included, and a background that counts
// as set. The "void" preset counts only with a nonzero dim or blur; a different fit alone is not
// enough, as the "contain" row shows. Plain black is a colour and therefore does count.
TEST(SongPresentation, OnlyAMediaSongWithARealBackgroundFallsBackToIt) {
  using core::BackgroundFit;
  using core::BackgroundKind;
  const FallbackCase cases[] = {
      {"media song, colour",
       "Media",
       {BackgroundKind::color, "#000000", 0, 0, BackgroundFit::cover},
       true},
      {"media song, void dim 10",
       "Media",
       {BackgroundKind::preset, "void", 10, 0, BackgroundFit::cover},
       true},
      {"media song, void blur 1",
       "Media",
       {BackgroundKind::preset, "void", 0, 1, BackgroundFit::cover},
       true},
      {"media song, void contain",
       "Media",
       {BackgroundKind::preset, "void", 0, 0, BackgroundFit::contain},
       false},
      {"media song, never set", "Media", core::default_background(), false},
      {"lower-case artist",
       "media",
       {BackgroundKind::color, "#000000", 0, 0, BackgroundFit::cover},
       false},
      {"other artist",
       "Band",
       {BackgroundKind::color, "#000000", 0, 0, BackgroundFit::cover},
       false},
      {"no artist",
       std::nullopt,
       {BackgroundKind::color, "#000000", 0, 0, BackgroundFit::cover},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new library for each case keeps one row's song and background out of the next.
    FixtureLibrary lib;
    const std::string song = lib.add_song("Clip", c.artist, "[Slide 1]\none\n\n[Slide 2]\ntwo");
    lib.set_song_background(song, c.song_background);
    const auto p = ok(build_song_presentation(lib.db, song, std::nullopt));
    ASSERT_EQ(p.flatSlides.size(), 2u);
    for (const auto& slide : p.flatSlides) {
      // Fatal on purpose: the lines below dereference the optional, which is valid only once its
      // presence has matched the expectation.
      ASSERT_EQ(slide.background.has_value(), c.fallback);
      if (c.fallback) {
        EXPECT_EQ(slide.background->background, c.song_background);
        EXPECT_EQ(slide.background->source, "song");
      }
    }
  }
}

// The song's video fills slides 0 and 2, and its kind is looked up just as for a slide's own media
// background. Slide 1 shows its own colour in place of the video.
TEST(SongPresentation, SlideBackgroundReplacesTheFallbackOnItsSlideOnly) {
  FixtureLibrary lib;
  const std::string video = lib.add_media("video", "cc33");
  const std::string song = lib.add_song("Clip", "Media", "[A]\none\n\n[B]\ntwo\n\n[C]\nthree");
  lib.set_song_background(song,
                          {core::BackgroundKind::media, video, 0, 0, core::BackgroundFit::cover});
  lib.set_slide_background(
      song, 1, {core::BackgroundKind::color, "#ffffff", 0, 0, core::BackgroundFit::cover});
  const auto p = ok(build_song_presentation(lib.db, song, std::nullopt));
  ASSERT_EQ(p.flatSlides.size(), 3u);
  EXPECT_EQ(p.flatSlides[0].background->background.ref, video);
  EXPECT_EQ(p.flatSlides[0].background->mediaKind, "video");
  EXPECT_EQ(p.flatSlides[1].background->background.ref, "#ffffff");
  EXPECT_EQ(p.flatSlides[2].background->background.ref, video);
}

TEST_F(SongFixture, ScenesReadWithTheirMediaAddresses) {
  // The adjacent raw strings join into one JSON text. It covers the three outcomes for an image
  // reference: "pptx:" and "media:" become local addresses, an ordinary web address passes
  // unchanged, and an element without the key has none.
  lib.set_scene(
      song, 0,
      R"({"backgroundColor":"#000","backgroundImageUrl":"pptx:s1/bg.png","fontScale":1.5,"elements":[)"
      R"({"kind":"image","xPct":1,"yPct":2,"wPct":3,"hPct":4,"imageUrl":"media:abc","paragraphs":[]},)"
      R"({"kind":"image","xPct":1,"yPct":2,"wPct":3,"hPct":4,"imageUrl":"https://x/y.png","paragraphs":[]},)"
      R"({"kind":"text","xPct":1,"yPct":2,"wPct":3,"hPct":4,"paragraphs":[]}]})");
  lib.set_scene(song, 1, R"({"elements":[)");  // does not parse
  lib.set_scene(song, 2, R"({"elements":[]})");
  const auto p = present();

  ASSERT_TRUE(p.flatSlides[0].scene);
  const auto& scene = *p.flatSlides[0].scene;
  EXPECT_EQ(scene.backgroundColor, "#000");
  EXPECT_EQ(scene.backgroundImageUrl, "http://velto-media.localhost/pptx/s1/bg.png");
  EXPECT_EQ(scene.fontScale, 1.5);
  ASSERT_EQ(scene.elements.size(), 3u);
  EXPECT_EQ(scene.elements[0].imageUrl, "http://velto-media.localhost/abc");
  EXPECT_EQ(scene.elements[1].imageUrl, "https://x/y.png");
  EXPECT_EQ(scene.elements[2].imageUrl, std::nullopt);
  EXPECT_FALSE(p.flatSlides[1].scene);
  // A scene with an empty element list is still a scene, unlike the unparsable one before it,
  // which is absent.
  ASSERT_TRUE(p.flatSlides[2].scene);
  EXPECT_TRUE(p.flatSlides[2].scene->elements.empty());
}

// Builds three times from the same library and song, so a scene, or a failed parse, remembered
// from an earlier build would show up. Slide 1 goes from unreadable to readable, and after the
// deletion both slides must lose their scenes.
TEST_F(SongFixture, ARewrittenSceneIsReadAnew) {
  lib.set_scene(song, 0, R"({"backgroundColor":"#111111","elements":[]})");
  lib.set_scene(song, 1, R"({"elements":[)");
  auto p = present();
  EXPECT_EQ(p.flatSlides[0].scene->backgroundColor, "#111111");
  EXPECT_FALSE(p.flatSlides[1].scene);

  lib.set_scene(song, 0, R"({"backgroundColor":"#222222","elements":[]})");
  lib.set_scene(song, 1, R"({"backgroundColor":"#333333","elements":[]})");
  p = present();
  EXPECT_EQ(p.flatSlides[0].scene->backgroundColor, "#222222");
  EXPECT_EQ(p.flatSlides[1].scene->backgroundColor, "#333333");

  ok(db::delete_slide_scenes(lib.db, song));
  p = present();
  EXPECT_FALSE(p.flatSlides[0].scene);
  EXPECT_FALSE(p.flatSlides[1].scene);
}

// An unknown song and an unknown arrangement are errors of the whole build, in contrast to unknown
// groups within an arrangement, which are dropped.
TEST_F(SongFixture, ReadErrorsComeBackUnchanged) {
  auto missing = build_song_presentation(lib.db, "no-such-song", std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "not found: song");

  auto arrangement = build_song_presentation(lib.db, song, std::string("no-such-arrangement"));
  ASSERT_FALSE(arrangement);
  EXPECT_EQ(arrangement.error().to_string(), "not found: arrangement");
}

TEST_F(SongFixture, LyricsThatNoLongerParseFailAsValidation) {
  // Direct SQL changes the lyrics of a song that was already added. Text of spaces only is
  // reported as empty.
  lib.exec("UPDATE songs SET lyrics = '   ' WHERE id = '" + song + "'");
  auto p = build_song_presentation(lib.db, song, std::nullopt);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().kind, db::DbError::Kind::Validation);
  EXPECT_EQ(p.error().message, "validation failed: lyrics must not be empty");
}

// The setting is written after the song was added, so slicing has to happen when the presentation
// is built. Five lines at four per slide give two slides, a to d and then e alone, both within the
// one group, so the lyric slide index of the second is 1.
TEST_F(SongFixture, LinesPerSlideSettingReslicesTheSlides) {
  const std::string long_song = lib.add_song("Long", std::nullopt, "[Verse]\na\nb\nc\nd\ne");
  lib.exec(
      "INSERT OR REPLACE INTO settings (key, value_json, updated_at) VALUES "
      "('max_lines_per_slide', '4', 0)");
  const auto p = ok(build_song_presentation(lib.db, long_song, std::nullopt));
  ASSERT_EQ(p.flatSlides.size(), 2u);
  EXPECT_EQ(p.flatSlides[0].text, "a\nb\nc\nd");
  EXPECT_EQ(p.flatSlides[1].lyricSlideIndex, 1u);
  EXPECT_EQ(p.groups[0].slideTexts.size(), 2u);
}

}  // namespace
}  // namespace velto::app
