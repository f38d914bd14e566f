/*
 * Fixes the exact JSON text of the records sent back for songs, programs, settings, media, themes
 * and Bible passages. Records are built by position and compared as whole compact strings, so a
 * renamed, reordered or dropped key fails. An empty optional is written as null and its key stays,
 * which lets a reader rely on every key being there.
 */
#include "velto/app/protocol/result_views.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "velto/app/protocol/media_refs.hpp"

namespace velto::app::protocol {
namespace {

TEST(ResultViews, WriteEveryKeyInOrderWithNoneAsNull) {
  // The artist is empty here and must appear as null.
  EXPECT_EQ(json::to_compact(SongSummaryView{"s1", "Grace", std::nullopt}),
            R"({"id":"s1","title":"Grace","artist":null})");
  EXPECT_EQ(json::to_compact(std::vector<SongSummaryView>{}), "[]");
  // The lyrics hold a real line break, which the writer escapes; in the raw string the backslash
  // and n are two literal characters. linesPerSlide is null when the song has no value of its own,
  // while the effective number is still given.
  EXPECT_EQ(
      json::to_compact(SongDetailView{"s1", "Grace", "Newton", "[Verse]\nA", std::nullopt, 2}),
      R"({"id":"s1","title":"Grace","artist":"Newton","lyrics":"[Verse]\nA","linesPerSlide":null,)"
      R"("effectiveLinesPerSlide":2})");
  EXPECT_EQ(json::to_compact(AutoSliceLyricsView{"a\nb", true}),
            R"({"lyrics":"a\nb","changed":true})");
  // Empty groups and slides are written as [] and not as null. The number in use and the stored
  // one are separate keys, so 2 can stand beside null.
  SongPresentationView presentation{
      SongSummaryView{"s", "T", std::nullopt}, {}, {}, 2, std::nullopt};
  EXPECT_EQ(
      json::to_compact(presentation),
      R"({"song":{"id":"s","title":"T","artist":null},"groups":[],"flatSlides":[],"linesPerSlide":2,)"
      R"("storedLinesPerSlide":null})");
  // The negative time shows that updatedAt is signed and written unchanged. Position counts from
  // 0, so the first entry has to show 0 and not be dropped as empty.
  ProgramView program{"p", "Sunday", -5, {ProgramEntryView{"e", 0, "s", "T", std::nullopt, 3}}};
  EXPECT_EQ(
      json::to_compact(program),
      R"({"programId":"p","title":"Sunday","updatedAt":-5,"entries":[{"id":"e","position":0,"songId":"s",)"
      R"("songTitle":"T","songArtist":null,"slideCount":3}]})");
  // This time does not fit 32 bits, so a narrower field would change the text.
  EXPECT_EQ(json::to_compact(ProgramSummaryView{"p", "Sunday", 1734300000000, 4}),
            R"({"programId":"p","title":"Sunday","updatedAt":1734300000000,"entryCount":4})");
  EXPECT_EQ(json::to_compact(ProgramSavedView{1734300000001}), R"({"updatedAt":1734300000001})");
  EXPECT_EQ(json::to_compact(SettingsView{2}), R"({"maxLinesPerSlide":2})");
  // The url is built from the id by media_item_url, which ties this record to the address form
  // used for media references.
  EXPECT_EQ(json::to_compact(
                MediaItemView{"m1", "image", "image/png", 26214400, "ab12", media_item_url("m1")}),
            R"({"id":"m1","kind":"image","mime":"image/png","bytes":26214400,"sha256":"ab12",)"
            R"("url":"http://velto-media.localhost/m1"})");
  // Background and text style come from the core defaults, so changing those defaults can change
  // the text expected below.
  StageThemeView theme{"t", "Dark", SongBackgroundPayload{core::default_background()},
                       text_style_payload(core::default_text_style())};
  const std::string theme_text = json::to_compact(theme);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // check. The long text style is not spelled out in full: fontId must come first, and one later
  // key is looked up separately. The full text is printed on failure.
  EXPECT_EQ(
      theme_text.rfind(
          R"({"id":"t","name":"Dark","background":{"kind":"preset","ref":"void","dim":0,"blur":0,)"
          R"("fit":"cover"},"textStyle":{"fontId":)",
          0),
      0u)
      << theme_text;
  EXPECT_NE(theme_text.find(R"("textCase":"as_typed")"), std::string::npos);
  EXPECT_EQ(
      json::to_compact(
          BibleTranslationView{"KJV", "King James Version", "en", std::nullopt, "Public domain"}),
      R"({"abbr":"KJV","label":"King James Version","language":"en","credits":null,"licence":"Public domain"})");
  EXPECT_EQ(json::to_compact(BibleBookView{"gn", 1, "law", "Genesis", 50}),
            R"({"slug":"gn","ord":1,"category":"law","name":"Genesis","chapters":50})");
  EXPECT_EQ(
      json::to_compact(BibleVerseView{"KJV", "jn", "John", 3, 16, "For God so loved"}),
      R"({"translation":"KJV","book":"jn","bookName":"John","chapter":3,"verse":16,"text":"For God so loved"})");
  // A reference to a whole chapter has no verses, and both ends are then null.
  EXPECT_EQ(json::to_compact(BibleReferenceView{"jn", "John", 3, std::nullopt, std::nullopt}),
            R"({"bookSlug":"jn","bookName":"John","chapter":3,"verseStart":null,"verseEnd":null})");
  // When there is no reference at all, the whole value is null instead of an object full of nulls.
  EXPECT_EQ(json::to_compact(std::optional<BibleReferenceView>()), "null");
  // The writer does not check ranges, so chapter -3 goes out as it is.
  EXPECT_EQ(json::to_compact(BibleReferenceView{"jn", "John", -3, 16, 18}),
            R"({"bookSlug":"jn","bookName":"John","chapter":-3,"verseStart":16,"verseEnd":18})");
}

}  // namespace
}  // namespace velto::app::protocol
