/*
 * Fixes the JSON contract of a slide scene: nested elements, paragraphs and runs, written in a set
 * key order and read back by two readers with different rules. tree_error and tree_read take the
 * wire form from a parsed tree, while parse_pptx_slide_scene_json reads stored text and adds
 * positions to some of its messages. The two differ in which trailing array items may be left off,
 * so the same short array can yield different lengths in the error. serialize_pptx_slide_scene
 * closes the loop: a scene it writes from finite numbers must read back equal.
 */
#include "velto/app/protocol/slide_scene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "test_support.hpp"

namespace velto::app::protocol {
namespace {

using testing::tree_error;
using testing::tree_read;

// The same shape serves both readers, but the wire test compares `expected` in full and the stored
// test only as a prefix.
struct Case {
  std::string json;
  std::string expected;  // "" when it reads
};

TEST(PptxSlideScene, NoneValuesAreWrittenAsNullWithEveryKey) {
  PptxSlideScene scene;
  EXPECT_EQ(serialize_pptx_slide_scene(scene),
            R"({"backgroundColor":null,"backgroundImageUrl":null,"fontScale":null,"elements":[]})");

  // Only `elements` is needed on reading; the three absent keys become empty optionals and are
  // written back as explicit nulls.
  const auto read = tree_read<PptxSlideScene>(R"({"elements":[]})");
  EXPECT_EQ(read, scene);
  EXPECT_EQ(serialize_pptx_slide_scene(read),
            R"({"backgroundColor":null,"backgroundImageUrl":null,"fontScale":null,"elements":[]})");
}

TEST(PptxSlideScene, WritesFullSceneInDeclarationOrder) {
  PptxSlideScene scene;
  scene.backgroundColor = "#112233";
  scene.fontScale = kDefaultSceneFontScale;
  PptxSlideElement e;
  e.kind = "text";
  e.xPct = 10;
  e.yPct = 12.5;
  e.wPct = 80;
  // JSON has no NaN, so the writer puts null here, even though hPct is a plain number and not an
  // optional.
  e.hPct = std::numeric_limits<double>::quiet_NaN();
  e.verticalAlign = "center";
  PptxParagraph para;
  para.align = "left";
  para.bullet = "• ";
  para.runs.push_back(PptxRun{"Hi", 24.0, std::nullopt, true, false, "#ffffff", std::nullopt});
  para.runs.push_back(
      PptxRun{"\n", std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt});
  e.paragraphs.push_back(para);
  scene.elements.push_back(e);
  // In these raw strings `\n` is a backslash and an n, which is the escape the writer must produce
  // for the run's single newline character. The adjacent literals join into one line of JSON.
  EXPECT_EQ(
      serialize_pptx_slide_scene(scene),
      R"({"backgroundColor":"#112233","backgroundImageUrl":null,"fontScale":1.3333,"elements":[)"
      R"({"kind":"text","xPct":10.0,"yPct":12.5,"wPct":80.0,"hPct":null,"fillColor":null,"imageUrl":null,)"
      R"("verticalAlign":"center","paragraphs":[{"align":"left","bullet":"• ","runs":[)"
      R"({"text":"Hi","fontSizePt":24.0,"fontFamily":null,"bold":true,"italic":false,"color":"#ffffff",)"
      R"("highlightColor":null},{"text":"\n","fontSizePt":null,"fontFamily":null,"bold":false,)"
      R"("italic":false,"color":null,"highlightColor":null}]}]}]})");
}

TEST(PptxSlideScene, WireFormReadsOrFailsWithExactText) {
  // An error length names the first position that could not be filled, not the count of items
  // given. `[null,null]` has two items; fontScale at index 2 may be absent, elements at index 3
  // may not, so it reports 3. In the same way a seven-item element skips verticalAlign and reports
  // 8, and the run `["a",12]` skips fontFamily and reports 3 because bold is missing. A run of
  // five items reports 5: color may be null but may not be left off the array.
  const Case cases[] = {
      {R"({"elements":[{"kind":"text","xPct":10,"yPct":0,"wPct":1,"hPct":1,"paragraphs":[],"id":"x"}]})",
       ""},
      {R"({"elements":null})", "invalid type: null, expected a sequence"},
      {R"({"backgroundColor":null})", "missing field `elements`"},
      {R"({"elements":[{"kind":"text","xPct":"10","yPct":0,"wPct":1,"hPct":1,"paragraphs":[]}]})",
       "invalid type: string \"10\", expected f64"},
      {R"({"elements":[{"kind":"text","xPct":1,"yPct":0,"wPct":1,"hPct":1}]})",
       "missing field `paragraphs`"},
      {R"({"elements":[{"kind":"text","xPct":1,"yPct":0,"wPct":1,"hPct":1,"paragraphs":[{"align":"left"}]}]})",
       "missing field `runs`"},
      {R"({"elements":[{"kind":null,"xPct":1,"yPct":0,"wPct":1,"hPct":1,"paragraphs":[]}]})",
       "invalid type: null, expected a string"},
      {R"(5)", "invalid type: integer `5`, expected struct PptxSlideScene"},
      {R"({"elements":[5]})", "invalid type: integer `5`, expected struct PptxSlideElement"},
      // Array forms: the wire form may leave off fontScale, verticalAlign,
      // fontFamily and highlightColor at the end.
      {R"([null,null])", "invalid length 3, expected struct PptxSlideScene with 4 elements"},
      {R"([null,null,1.0,[]])", ""},
      {R"([null,null,1.0,[],1])", "invalid length 5, expected fewer elements in array"},
      {R"([null,null,1.0,[["image",0,0,50,50,null,"u",null,[]]]])", ""},
      {R"([null,null,1.0,[["image",0,0,50,50,null,"u"]]])",
       "invalid length 8, expected struct PptxSlideElement with 9 elements"},
      {R"([null,null,1.0,[["text",0,0,1,1,null,null,null,[["left",null,[["a",12,"Arial",true,false,"#000000"]]]]]]])",
       ""},
      {R"([null,null,1.0,[["text",0,0,1,1,null,null,null,[["left",null,[["a",12,"Arial",true,false]]]]]]])",
       "invalid length 5, expected struct PptxRun with 7 elements"},
      {R"([null,null,1.0,[["text",0,0,1,1,null,null,null,[["left",null,[["a",12]]]]]]])",
       "invalid length 3, expected struct PptxRun with 7 elements"},
      {R"([null,null,1.0,[["text",0,0,1,1,null,null,null,[["left",null]]]]])",
       "invalid length 2, expected struct PptxParagraph with 3 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(tree_error<PptxSlideScene>(c.json), c.expected) << c.json;

  const auto e = tree_read<PptxSlideScene>(
      R"({"elements":[{"kind":"text","xPct":10,"yPct":0,"wPct":1,"hPct":1,"paragraphs":[],"id":"x"}]})");
  ASSERT_EQ(e.elements.size(), 1u);
  EXPECT_EQ(e.elements[0].xPct, 10.0);
  // The unknown id was accepted on reading but has no field to live in, so it cannot reappear in
  // the output.
  EXPECT_EQ(serialize_pptx_slide_scene(e).find("\"id\""), std::string::npos);
  EXPECT_NE(serialize_pptx_slide_scene(e).find(R"("xPct":10.0)"), std::string::npos);

  const auto run = tree_read<PptxRun>(R"(["a",12,"Arial",true,false,"#000000"])");
  EXPECT_FALSE(run.highlightColor.has_value());
  EXPECT_EQ(run.fontFamily, "Arial");
}

TEST(PptxSlideScene, StoredTextReadsInDocumentOrderWithItsOwnArrayRule) {
  // This reader does not let an array leave off fontScale, so `[null,null]` reports 2 here where
  // the wire form reports 3, and the run `["a",12]` reports 2 as well. `[null,null,[]]` fails
  // because the list lands at index 2, which is fontScale. Columns count from 1: in the repeated
  // `elements` case the second key's closing quote is column 25.
  const Case cases[] = {
      {R"({"elements":[]})", ""},
      {" {\"elements\":[]} \n\t", ""},
      {R"({"elements":[{"kind":"text","xPct":1,"yPct":0,"wPct":1,"hPct":1,"paragraphs":[{"align":"left",)"
       R"("runs":[{"text":"a","bold":false,"italic":true}]}]}]})",
       ""},
      {R"({"elements":[],"elements":[]})", "duplicate field `elements` at line 1 column 25"},
      {R"({"elements":[]} x)", "trailing characters at line 1 column 17"},
      {R"({"backgroundColor":"#000000"})", "missing field `elements`"},
      // Stored scenes: only a run's highlightColor may be left off.
      {R"([null,null])", "invalid length 2, expected struct PptxSlideScene with 4 elements"},
      {R"([null,null,[]])", "invalid type: sequence, expected f64"},
      {R"({"elements":[{"kind":"text","xPct":1,"yPct":0,"wPct":1,"hPct":1,"paragraphs":[["left",null,)"
       R"([["a",12,"F",true,false,null]]]]}]})",
       ""},
      {R"({"elements":[{"kind":"text","xPct":1,"yPct":0,"wPct":1,"hPct":1,"paragraphs":[["left",null,)"
       R"([["a",12]]]]}]})",
       "invalid length 2, expected struct PptxRun with 7 elements"},
      {R"({"elements":[["text",0,0,1,1,null,null,null]]})",
       "invalid length 8, expected struct PptxSlideElement with 9 elements"},
      {R"(["#000000",null,1.0,[],5])", "trailing characters"},
  };
  for (const auto& c : cases) {
    auto r = parse_pptx_slide_scene_json(c.json);
    if (c.expected.empty()) {
      EXPECT_TRUE(r.has_value()) << c.json << " -> " << (r ? "" : r.error());
    } else {
      ASSERT_FALSE(r.has_value()) << c.json;
      // rfind with start 0 can match only at the beginning, so this is a prefix test. It lets a
      // case leave out the line and column, as the last `trailing characters` case does.
      EXPECT_EQ(r.error().rfind(c.expected, 0), 0u) << c.json << " -> " << r.error();
    }
  }
}

TEST(PptxSlideScene, StoredSceneWithoutOptionalKeysReadsThemAsNone) {
  auto r = parse_pptx_slide_scene_json(
      R"({"elements":[{"kind":"text","xPct":1,"yPct":2,"wPct":3,"hPct":4,"paragraphs":[{"align":"center",)"
      R"("runs":[{"text":"x","bold":true,"italic":false}]}]}]})");
  ASSERT_TRUE(r.has_value()) << r.error();
  const auto& el = r->elements.at(0);
  EXPECT_FALSE(el.verticalAlign.has_value());
  const auto& run = el.paragraphs.at(0).runs.at(0);
  EXPECT_FALSE(run.fontFamily.has_value());
  EXPECT_FALSE(run.highlightColor.has_value());
  EXPECT_FALSE(run.fontSizePt.has_value());
  // A scene written with a non-finite number no longer reads back.
  PptxSlideScene bad = *r;
  // Set on a copy, so r keeps its finite numbers for the round trip below.
  bad.elements[0].xPct = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(parse_pptx_slide_scene_json(serialize_pptx_slide_scene(bad)).has_value());
  // A written scene reads back the same.
  auto again = parse_pptx_slide_scene_json(serialize_pptx_slide_scene(*r));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *r);
}

TEST(PptxSlideScene, ValueFormSortsKeys) {
  PptxSlideScene scene;
  PptxSlideElement e;
  e.kind = "image";
  PptxParagraph para;
  para.align = "left";
  para.runs.push_back(
      PptxRun{"a", std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt});
  e.paragraphs.push_back(para);
  scene.elements.push_back(e);
  // Keys are sorted at every level, which puts fontScale after elements, unlike the direct writer.
  // Numbers not set on the element come out as 0.0 and not as null.
  EXPECT_EQ(
      json::to_sorted(scene),
      R"({"backgroundColor":null,"backgroundImageUrl":null,"elements":[{"fillColor":null,"hPct":0.0,)"
      R"("imageUrl":null,"kind":"image","paragraphs":[{"align":"left","bullet":null,"runs":[{"bold":false,)"
      R"("color":null,"fontFamily":null,"fontSizePt":null,"highlightColor":null,"italic":false,"text":"a"}]}],)"
      R"("verticalAlign":null,"wPct":0.0,"xPct":0.0,"yPct":0.0}],"fontScale":null})");
}

}  // namespace
}  // namespace velto::app::protocol
