/*
 * Pins the placing, sizes, text and written form of scripture scenes, using one sample slide and
 * no database. Element order depends on where the reference sits, so the tests index the verse and
 * the reference differently from one layout to the other. Sizes are checked per class, beyond the
 * last class and through the list form.
 */
#include <gtest/gtest.h>

#include "velto/app/presentation/scripture_scene.hpp"
#include "velto/app/protocol/slide_scene.hpp"

namespace velto::app {
namespace {

// The members are reference, text and translation in that order, so the verse text is the middle
// one.
const core::ScriptureSlide kSlide{"John 3:16", "For God so loved the world", "KJV"};

struct SizeCase {
  std::uint8_t size_class;
  double verse_pt;
  double reference_pt;
};

TEST(ScriptureScene, FontSizeClassPicksVerseAndReferenceSizes) {
  const SizeCase cases[] = {{0, 26, 16}, {1, 32, 18}, {2, 38, 22}, {3, 46, 24}, {4, 54, 26}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.size_class));
    // With the reference at the bottom the verse is element 0 and the reference element 1.
    const auto scene = scripture_slide_scene(kSlide, true, c.size_class, std::nullopt);
    ASSERT_EQ(scene.elements.size(), 2u);
    EXPECT_EQ(scene.elements[0].paragraphs[0].runs[0].fontSizePt, c.verse_pt);
    EXPECT_EQ(scene.elements[1].paragraphs[0].runs[0].fontSizePt, c.reference_pt);
  }
}

TEST(ScriptureScene, ClassBeyondTheTableDrawsAsTheLargest) {
  // Class 9 is cut to 4, giving table entries 4 and 9. Uncut, the reference would read entry 14.
  const auto scene = scripture_slide_scene(kSlide, true, 9, std::nullopt);
  EXPECT_EQ(scene.elements[0].paragraphs[0].runs[0].fontSizePt, 54);
  EXPECT_EQ(scene.elements[1].paragraphs[0].runs[0].fontSizePt, 26);
}

TEST(ScriptureScene, ReferenceAtTopComesFirstAtSevenPercent) {
  const auto scene = scripture_slide_scene(kSlide, false, 2, std::nullopt);
  ASSERT_EQ(scene.elements.size(), 2u);
  const auto& reference = scene.elements[0];
  const auto& verse = scene.elements[1];
  // The reference covers 7 to 17 percent and the verse starts at 18, so the two boxes do not
  // overlap.
  EXPECT_EQ(reference.yPct, 7);
  EXPECT_EQ(reference.hPct, 10);
  EXPECT_EQ(reference.paragraphs[0].runs[0].text, "John 3:16 (KJV)");
  EXPECT_EQ(verse.yPct, 18);
  EXPECT_EQ(verse.hPct, 70);
  EXPECT_EQ(verse.paragraphs[0].runs[0].text, "For God so loved the world");
}

TEST(ScriptureScene, ReferenceAtBottomComesSecondAtEightyTwoPercent) {
  const auto scene = scripture_slide_scene(kSlide, true, 2, std::nullopt);
  EXPECT_EQ(scene.elements[0].yPct, 10);
  EXPECT_EQ(scene.elements[0].paragraphs[0].runs[0].text, "For God so loved the world");
  // The verse box ends at 10 + 70 = 80 percent, two above the reference.
  EXPECT_EQ(scene.elements[1].yPct, 82);
  EXPECT_EQ(scene.elements[1].paragraphs[0].runs[0].text, "John 3:16 (KJV)");
}

TEST(ScriptureScene, WrittenFormHoldsEveryFixedValue) {
  const auto scene = scripture_slide_scene(kSlide, true, 2, std::nullopt);
  // The whole text is compared, so member order, number format and the written nulls are pinned as
  // well. The line with the reference uses the js delimiter because its text contains a
  // parenthesis followed by a quote, which would end a plain raw string early.
  EXPECT_EQ(
      protocol::serialize_pptx_slide_scene(scene),
      R"({"backgroundColor":null,"backgroundImageUrl":null,"fontScale":1.3333,"elements":[)"
      R"({"kind":"text","xPct":7.0,"yPct":10.0,"wPct":86.0,"hPct":70.0,"fillColor":null,"imageUrl":null,)"
      R"("verticalAlign":"center","paragraphs":[{"align":"center","bullet":null,"runs":[)"
      R"({"text":"For God so loved the world","fontSizePt":38.0,"fontFamily":"Georgia","bold":false,)"
      R"("italic":false,"color":"#ffffff","highlightColor":null}]}]},)"
      R"({"kind":"text","xPct":7.0,"yPct":82.0,"wPct":86.0,"hPct":10.0,"fillColor":null,"imageUrl":null,)"
      R"("verticalAlign":"center","paragraphs":[{"align":"center","bullet":null,"runs":[)"
      R"js({"text":"John 3:16 (KJV)","fontSizePt":22.0,"fontFamily":"Inter","bold":true,)js"
      R"("italic":false,"color":"#e0c28a","highlightColor":null}]}]}]})");
}

TEST(ScriptureScene, LiveCueHasNoBackgroundAndSavedPassageHasNavy) {
  EXPECT_EQ(scripture_slide_scene(kSlide, false, 2, std::nullopt).backgroundColor, std::nullopt);
  // The reference is at the top here, so element 0 is the reference and class 4 gives it 26, not
  // the verse's 54.
  const auto saved = scripture_slide_scenes({kSlide, kSlide}, false, 4);
  ASSERT_EQ(saved.size(), 2u);
  for (const auto& scene : saved) {
    EXPECT_EQ(scene.backgroundColor, "#0f172a");
    EXPECT_EQ(scene.elements[0].paragraphs[0].runs[0].fontSizePt, 26);
  }
}

TEST(ScriptureScene, CueTextIsTextThenDashedReference) {
  EXPECT_EQ(scripture_cue_text({"L", "T", "X"}), "T\n\u2014 L (X)");
  // The escaped bytes are the UTF-8 form of the dash, which pins the encoding of the result. The
  // space after them also ends the last hex escape.
  EXPECT_EQ(scripture_cue_text(kSlide), "For God so loved the world\n\xE2\x80\x94 John 3:16 (KJV)");
}

}  // namespace
}  // namespace velto::app
