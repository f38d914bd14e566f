// Slide parts turned into texts and scenes: entry names, relationships, slide size, theme, the
// background and the shape tree, each rule on slide XML written for it.
#include "velto/app/pptx/slides.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::app::pptx {
namespace {

using protocol::PptxSlideElement;
using protocol::PptxSlideScene;

// An entry counts only when it starts with exactly "ppt/slides/slide" and ends with exactly
// ".xml", both case-sensitive, and the text between them reads as an unsigned number. The
// relationships entry fails on the prefix, because "_rels/" follows "ppt/slides/". Leading zeros
// and one plus sign are accepted, so slide1.xml and slide01.xml both give 1 and the number alone
// does not identify an entry. The value 18446744073709551616 is 2^64, one more than the result
// type holds, and gives no number instead of wrapping to 0.
TEST(PptxSlideNumber, ReadsTheNumberBetweenTheExactPrefixAndSuffix) {
  const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
      {"ppt/slides/slide1.xml", 1},
      {"ppt/slides/slide10.xml", 10},
      {"ppt/slides/slide01.xml", 1},
      {"ppt/slides/slide+3.xml", 3},
      {"ppt/slides/slide.xml", std::nullopt},
      {"ppt/slides/slideA.xml", std::nullopt},
      {"ppt/slides/slide1-copy.xml", std::nullopt},
      {"ppt/slides/slide1.XML", std::nullopt},
      {"PPT/slides/slide1.xml", std::nullopt},
      {"ppt/slides/_rels/slide1.xml.rels", std::nullopt},
      {"ppt/slides/slide18446744073709551616.xml", std::nullopt},
      {"ppt/slides/slide.xm", std::nullopt},
  };
  for (const auto& [name, number] : cases) EXPECT_EQ(pptx_slide_number(name), number) << name;
}

// Files at any depth below ppt/media/ count, but a name ending in a slash is a folder entry and
// has no image behind it. The folder name is compared case-sensitively.
TEST(IsPptxMediaEntry, TakesFilesUnderTheMediaFolder) {
  EXPECT_TRUE(is_pptx_media_entry("ppt/media/image1.png"));
  EXPECT_TRUE(is_pptx_media_entry("ppt/media/sub/image1.png"));
  EXPECT_FALSE(is_pptx_media_entry("ppt/media/"));
  EXPECT_FALSE(is_pptx_media_entry("ppt/media/sub/"));
  EXPECT_FALSE(is_pptx_media_entry("ppt/Media/image1.png"));
  EXPECT_FALSE(is_pptx_media_entry("ppt/embeddings/oleObject1.bin"));
}

TEST(ParsePptxRelationships, ResolvesMediaTargetsAndLetsALaterIdWin) {
  // Targets are written relative to ppt/slides/, while the stored images are looked up by full
  // entry name. Only the forms "../media/" and "media/" are rewritten to "ppt/media/".
  EXPECT_EQ(resolve_pptx_target("../media/image1.png"), "ppt/media/image1.png");
  EXPECT_EQ(resolve_pptx_target("media/image2.jpeg"), "ppt/media/image2.jpeg");
  // Every other form comes back unchanged. The leading slash stays here, so this result is not
  // equal to the entry name "ppt/media/image1.png".
  EXPECT_EQ(resolve_pptx_target("/ppt/media/image1.png"), "/ppt/media/image1.png");
  EXPECT_EQ(resolve_pptx_target("../slideLayouts/slideLayout1.xml"),
            "../slideLayouts/slideLayout1.xml");
  // Exactly one step up is recognised; a second "../" leaves the target as it was.
  EXPECT_EQ(resolve_pptx_target("../../media/x.png"), "../../media/x.png");

  // The enclosing Relationships tag begins with the same letters as a Relationship tag and must
  // not be read as one. rId4 has no Target and gets no entry. rId3 is external and keeps its
  // target verbatim. rId2 appears twice, so the expected map holds image9.png and not image1.png.
  const std::string rels =
      R"(<?xml version="1.0"?><Relationships xmlns="x">)"
      R"(<Relationship Id="rId1" Type="layout" Target="../slideLayouts/slideLayout1.xml"/>)"
      R"(<Relationship Id="rId2" Type="image" Target="../media/image1.png"/>)"
      R"(<Relationship Id="rId3" Type="image" Target="https://example.invalid/a.png")"
      R"( TargetMode="External"/><Relationship Id="rId4"/>)"
      R"(<Relationship Id="rId2" Target="media/image9.png"/></Relationships>)";
  EXPECT_EQ(parse_pptx_relationships(rels),
            (PptxRelationships{{"rId1", "../slideLayouts/slideLayout1.xml"},
                               {"rId2", "ppt/media/image9.png"},
                               {"rId3", "https://example.invalid/a.png"}}));
  EXPECT_EQ(pptx_relationships_entry(1), "ppt/slides/_rels/slide1.xml.rels");
}

// The size is taken whole or not at all: one bad side discards the good one too, so a slide never
// gets a width from its file combined with a height from the fallback.
TEST(ParsePptxSlideSize, TakesBothSidesOrNeither) {
  // These are EMU, 914400 to the inch, so the fallback is a 16:9 slide 7.5 inches high.
  const PptxSlideSize fallback{12192000, 6858000};
  EXPECT_EQ(parse_pptx_slide_size(std::nullopt), fallback);
  EXPECT_EQ(parse_pptx_slide_size(R"(<p:presentation><p:sldSz cx="9144000" cy="5143500"/>)"),
            (PptxSlideSize{9144000, 5143500}));
  // Zero is refused like unreadable text. Positions are later divided by these sides to give
  // percentages, so a zero side would leave nothing to divide by.
  EXPECT_EQ(parse_pptx_slide_size(R"(<p:sldSz cx="9144000" cy="0"/>)"), fallback);
  EXPECT_EQ(parse_pptx_slide_size(R"(<p:sldSz cx="9144000" cy="x"/>)"), fallback);
  EXPECT_EQ(parse_pptx_slide_size(R"(<p:sldSz cx="9144000"/>)"), fallback);
  // The tag name must end right after "sldSz"; a longer name that merely starts the same way is
  // not the size element.
  EXPECT_EQ(parse_pptx_slide_size(R"(<p:sldSzX cx="1" cy="1"/>)"), fallback);
}

TEST(PptxFontScale, TurnsTheSlideHeightInPointsIntoCanvasUnits) {
  // One point is 12700 EMU, so 6858000 EMU is 540 points, and the scale is 720 canvas units
  // divided by that height.
  EXPECT_DOUBLE_EQ(pptx_font_scale(6858000), 720.0 / 540.0);
  EXPECT_DOUBLE_EQ(pptx_font_scale(5143500), 720.0 / 405.0);
  EXPECT_DOUBLE_EQ(pptx_font_scale(7620000), 1.2);
  // 12699 EMU is just under one point. The height used is at least 1 point, so the scale stops at
  // 720 / 1, and a height of zero cannot cause a division by zero.
  EXPECT_DOUBLE_EQ(pptx_font_scale(12699), 720.0);
  EXPECT_DOUBLE_EQ(pptx_font_scale(0), 720.0);
}

TEST(ParsePptxTheme, ReadsTheSchemeWithAliasesAndTheLatinFonts) {
  // The scheme mixes four ways of giving a colour: system colours carrying their last value, RGB,
  // a reference to another scheme entry, and a preset name. The major typeface has spaces around
  // it and the minor one is empty, which exercises trimming and the no-font result.
  const std::string theme_xml =
      R"(<a:theme><a:themeElements><a:clrScheme name="Office">)"
      R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>)"
      R"(<a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>)"
      R"(<a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2>)"
      R"(<a:accent1><a:srgbClr val="4472C4"/></a:accent1>)"
      R"(<a:accent2><a:schemeClr val="dk2"/></a:accent2>)"
      R"(<a:hlink><a:prstClr val="blue"/></a:hlink></a:clrScheme>)"
      R"(<a:fontScheme><a:majorFont><a:latin typeface=" Calibri Light "/></a:majorFont>)"
      R"(<a:minorFont><a:latin typeface=""/></a:minorFont></a:fontScheme>)";
  const PptxTheme theme = parse_pptx_theme(theme_xml);
  // The scheme itself has no tx or bg entries. They are added as aliases: tx1 for dk1, bg1 for
  // lt1, tx2 for dk2 and bg2 for lt2, so slide XML can use either name.
  EXPECT_EQ(theme.colors.at("tx1"), "#000000");
  EXPECT_EQ(theme.colors.at("bg1"), "#FFFFFF");
  EXPECT_EQ(theme.colors.at("lt1"), "#FFFFFF");
  EXPECT_EQ(theme.colors.at("tx2"), "#44546A");
  EXPECT_EQ(theme.colors.at("bg2"), "#E7E6E6");
  EXPECT_EQ(theme.colors.at("accent1"), "#4472C4");
  EXPECT_EQ(theme.colors.at("accent2"), "#44546A");  // read against the colours so far
  // A preset colour is not resolved, and the entry is then left out of the map rather than stored
  // empty, so a lookup of hlink finds nothing.
  EXPECT_FALSE(theme.colors.contains("hlink"));
  EXPECT_EQ(theme.major_font, "Calibri Light");
  EXPECT_EQ(theme.minor_font, std::nullopt);

  // Without a theme part the result is exactly the default theme: eight colours and no fonts.
  EXPECT_EQ(parse_pptx_theme(std::nullopt), default_theme_colors());
  const PptxTheme fonts_only =
      parse_pptx_theme(R"(<a:minorFont><a:latin typeface="Body"/></a:minorFont>)");
  // Colours and fonts are read independently. A part with no colour scheme keeps the default
  // colours and still supplies its font.
  EXPECT_EQ(fonts_only.colors, default_theme_colors().colors);
  EXPECT_EQ(fonts_only.minor_font, "Body");
}

// A text box at the top left holding `paragraphs`.
std::string text_box(const std::string& paragraphs, const std::string& body_pr = "<a:bodyPr/>") {
  // The extent is half of 12192000 by half of 6858000, so on the default slide size the box covers
  // 50 by 50 percent. Both arguments are pasted in as raw XML, with the body properties ahead of
  // the paragraphs.
  return R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="T"/></p:nvSpPr><p:spPr><a:xfrm>)"
         R"(<a:off x="0" y="0"/><a:ext cx="6096000" cy="3429000"/></a:xfrm></p:spPr>)"
         "<p:txBody>" +
         body_pr + paragraphs + "</p:txBody></p:sp>";
}

// The background goes before the shape tree, inside the same p:cSld. Passing nothing for it gives
// a slide without any p:bg element.
std::string slide(const std::string& tree, const std::string& bg = "") {
  return R"(<?xml version="1.0"?><p:sld><p:cSld>)" + bg + "<p:spTree>" + tree +
         "</p:spTree></p:cSld></p:sld>";
}

// The text is inserted without escaping, so a caller must write references such as &amp; itself.
// Paragraph properties go before the run.
std::string run_para(const std::string& text, const std::string& ppr = "") {
  return "<a:p>" + ppr + "<a:r><a:t>" + text + "</a:t></a:r></a:p>";
}

TEST(PptxSlideText, JoinsEveryParagraphOfThePartWithBulletsAndNumbers) {
  // The bullet is given as a character reference, so the expected U+2022 also shows that the
  // attribute is decoded before use. A space then separates it from the text.
  const std::string bullet = R"(<a:pPr><a:buChar char="&#8226;"/></a:pPr>)";
  const std::string number = R"(<a:pPr><a:buAutoNum type="arabicPeriod"/></a:pPr>)";
  EXPECT_EQ(
      pptx_slide_text(slide(text_box(run_para("First", bullet) + run_para("Second", bullet)))),
      "\u2022 First\n\u2022 Second");
  EXPECT_EQ(pptx_slide_text(slide(text_box(run_para("Alpha", number) + run_para("Beta", number)))),
            "1. Alpha\n2. Beta");
  // Numbering runs on across text boxes that follow each other.
  EXPECT_EQ(pptx_slide_text(
                slide(text_box(run_para("Alpha", number)) + text_box(run_para("Beta", number)))),
            "1. Alpha\n2. Beta");
  // The blank paragraph leaves no empty line behind, and the spaces around "x" are gone from the
  // result.
  EXPECT_EQ(pptx_slide_text(slide(text_box(run_para("   ") + run_para(" x ")))), "x");
  // A slide without text gives a zero-width space, U+200B, and never an empty string. A paragraph
  // holding only a line break counts as having no text as well.
  EXPECT_EQ(pptx_slide_text(slide("")), "\u200B");
  EXPECT_EQ(pptx_slide_text(slide(text_box("<a:p><a:br/></a:p>"))), "\u200B");

  // Text without a scene element still counts: a placeholder without its own transform, a table.
  const std::string placeholder =
      R"(<p:sp><p:nvSpPr><p:nvPr><p:ph type="title"/></p:nvPr></p:nvSpPr><p:spPr/>)"
      R"(<p:txBody><a:bodyPr/>)" +
      run_para("Title") + "</p:txBody></p:sp>";
  const std::string table =
      R"(<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tr h="1"><a:tc><a:txBody>)" +
      run_para("Cell") +
      "</a:txBody></a:tc></a:tr></a:tbl></a:graphicData></a:graphic>"
      "</p:graphicFrame>";
  // Both pieces carry text but neither can be placed: the title has an empty p:spPr and so no
  // transform, and the table sits in a graphic frame, which does not become a scene element. The
  // same XML therefore yields two lines of text and an empty scene, so the text must not be
  // derived from the scene.
  const std::string xml = slide(placeholder + table);
  EXPECT_EQ(pptx_slide_text(xml), "Title\nCell");
  const PptxTheme theme = default_theme_colors();
  const PptxRelationships rels;
  const std::set<std::string, std::less<>> images;
  EXPECT_TRUE(
      parse_pptx_slide_scene(xml, PptxSlideContext{theme, {}, rels, images}).elements.empty());
}

// Supplies everything a scene depends on besides the slide XML: a theme, a slide size,
// relationships and the set of stored images. Tests build XML with the helpers and pass it to
// scene(). GoogleTest creates a new fixture object for each test, so a change to a member in one
// test does not reach another.
class SlideSceneTest : public ::testing::Test {
 protected:
  PptxSlideScene scene(const std::string& xml) {
    return parse_pptx_slide_scene(xml, PptxSlideContext{theme_, size_, rels_, images_});
  }
  // The relationship id is placed in r:embed. Passing an empty string for the transform gives a
  // picture with no position of its own.
  std::string picture(const std::string& rel, const std::string& xfrm = kXfrm) {
    return R"(<p:pic><p:nvPicPr><p:cNvPr id="4" name="P"/></p:nvPicPr><p:blipFill>)"
           R"(<a:blip r:embed=")" +
           rel + R"("/><a:stretch/></p:blipFill><p:spPr>)" + xfrm + "</p:spPr></p:pic>";
  }

  // On the 12192000 by 6858000 slide this is 10 percent from the left (1219200 / 12192000), 10
  // percent from the top (685800 / 6858000), and 25 percent in both width and height. The numbers
  // 10, 10, 25, 25 in the tests come from here.
  static constexpr const char* kXfrm =
      R"(<a:xfrm><a:off x="1219200" y="685800"/><a:ext cx="3048000" cy="1714500"/></a:xfrm>)";
  // The scheme colours are written in upper case, unlike the lower-case defaults, so an expected
  // "#FFFFFF" can only have come from this theme. There is a minor font but no major one.
  PptxTheme theme_ = parse_pptx_theme(
      R"(<a:clrScheme><a:dk1><a:sysClr lastClr="000000"/></a:dk1>)"
      R"(<a:lt1><a:sysClr lastClr="FFFFFF"/></a:lt1><a:accent1><a:srgbClr val="4472C4"/>)"
      R"(</a:accent1></a:clrScheme><a:minorFont><a:latin typeface="Body"/></a:minorFont>)");
  PptxSlideSize size_{12192000, 6858000};
  // The three ids cover the ways a lookup can go: a stored image, a media target absent from
  // images_, and a target outside the media folder.
  PptxRelationships rels_{{"rIdPng", "ppt/media/image1.png"},
                          {"rIdEmf", "ppt/media/image2.emf"},
                          {"rIdLayout", "../slideLayouts/slideLayout1.xml"}};
  // Membership here decides whether a picture is usable, not the relationship alone. The
  // transparent comparator allows lookup with a string_view without building a string.
  std::set<std::string, std::less<>> images_{"ppt/media/image1.png"};
};

TEST_F(SlideSceneTest, ReadsTheBackgroundOfTheSlideItself) {
  const PptxSlideScene solid = scene(slide(
      "", R"(<p:bg><p:bgPr><a:solidFill><a:srgbClr val="102030"/></a:solidFill></p:bgPr></p:bg>)"));
  EXPECT_EQ(solid.backgroundColor, "#102030");
  EXPECT_EQ(solid.backgroundImageUrl, std::nullopt);
  EXPECT_EQ(solid.fontScale, 720.0 / 540.0);

  // A background given by reference carries its colour inside p:bgRef, and that colour is read
  // like a fill. bg1 resolves through the alias of the fixture's lt1.
  EXPECT_EQ(
      scene(slide("", R"(<p:bg><p:bgRef idx="1001"><a:schemeClr val="bg1"/></p:bgRef></p:bg>)"))
          .backgroundColor,
      "#FFFFFF");
  const PptxSlideScene gradient = scene(slide(
      "",
      R"(<p:bg><p:bgPr><a:gradFill><a:gsLst><a:gs pos="0"><a:schemeClr val="accent1"/></a:gs>)"
      R"(<a:gs pos="1"><a:srgbClr val="00FF00"/></a:gs></a:gsLst></a:gradFill></p:bgPr></p:bg>)"));
  // A gradient is reduced to one colour. The second stop wins here although the first also
  // resolves, in line with the RGB-before-scheme order that ParseDrawingmlColor checks.
  EXPECT_EQ(gradient.backgroundColor, "#00FF00");

  const PptxSlideScene picture_bg = scene(slide(
      "", R"(<p:bg><p:bgPr><a:blipFill><a:blip r:embed="rIdPng"/></a:blipFill></p:bgPr></p:bg>)"));
  // The URL is "zip:" followed by the entry name. A picture background sets no colour beside it.
  EXPECT_EQ(picture_bg.backgroundImageUrl, "zip:ppt/media/image1.png");
  EXPECT_EQ(picture_bg.backgroundColor, std::nullopt);
  // rIdEmf does resolve to a media entry, but that entry is not in images_, so no URL is produced
  // for it.
  EXPECT_EQ(scene(slide("", R"(<p:bg><p:bgPr><a:blipFill><a:blip r:embed="rIdEmf"/>)"
                            R"(</a:blipFill></p:bgPr></p:bg>)"))
                .backgroundImageUrl,
            std::nullopt);

  // A slide without p:bg leaves both fields empty. The theme's bg1 is not filled in as a default.
  const PptxSlideScene none = scene(slide(""));
  EXPECT_EQ(none.backgroundColor, std::nullopt);
  EXPECT_EQ(none.backgroundImageUrl, std::nullopt);
  EXPECT_TRUE(none.elements.empty());
}

TEST_F(SlideSceneTest, AddsPicturesThatAreStoredImagesWithTheirOwnTransform) {
  // Only the first of the five pictures qualifies. The second is not among the stored images, the
  // third points at a layout, the fourth has no relationship, and the fifth has a valid image but
  // no transform.
  const PptxSlideScene s =
      scene(slide(picture("rIdPng") + picture("rIdEmf") + picture("rIdLayout") +
                  picture("rIdMissing") + picture("rIdPng", "")));
  ASSERT_EQ(s.elements.size(), 1u);
  EXPECT_EQ(
      s.elements[0],
      (PptxSlideElement{
          "image", 10, 10, 25, 25, std::nullopt, "zip:ppt/media/image1.png", std::nullopt, {}}));
  // A linked picture has no embedded bytes.
  EXPECT_TRUE(scene(slide(R"(<p:pic><p:blipFill><a:blip r:link="rIdPng"/></p:blipFill>)"
                          R"(<p:spPr>)" +
                          std::string(kXfrm) + "</p:spPr></p:pic>"))
                  .elements.empty());
}

TEST_F(SlideSceneTest, AddsShapesWithAFillOrText) {
  const std::string filled =
      R"(<p:sp><p:spPr>)" + std::string(kXfrm) +
      R"(<a:prstGeom prst="rect"/><a:solidFill><a:schemeClr val="accent1"/></a:solidFill>)"
      R"(</p:spPr></p:sp>)";
  const std::string outline_only =
      R"(<p:sp><p:spPr>)" + std::string(kXfrm) +
      R"(<a:noFill/><a:ln><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></a:ln>)"
      R"(</p:spPr></p:sp>)";
  const std::string gradient =
      R"(<p:sp><p:spPr>)" + std::string(kXfrm) +
      R"(<a:gradFill><a:gsLst><a:gs pos="0"><a:srgbClr val="FF0000"/></a:gs></a:gsLst>)"
      R"(</a:gradFill></p:spPr></p:sp>)";
  // Five shapes give three elements. The gradient shape has neither a solid fill nor text, and the
  // first text box holds a paragraph without runs and has no fill, so both are dropped.
  const PptxSlideScene s =
      scene(slide(filled + outline_only + gradient + text_box("<a:p><a:endParaRPr/></a:p>") +
                  text_box(run_para("Hi"))));
  ASSERT_EQ(s.elements.size(), 3u);
  // A filled shape without text still has the kind "text", with an empty paragraph list. Code
  // reading a scene cannot assume that a text element has paragraphs.
  EXPECT_EQ(s.elements[0],
            (PptxSlideElement{"text", 10, 10, 25, 25, "#4472C4", std::nullopt, std::nullopt, {}}));
  // The first solid fill of the shape properties counts, the outline's too.
  EXPECT_EQ(s.elements[1].fillColor, "#FF0000");
  EXPECT_EQ(s.elements[2].kind, "text");
  EXPECT_EQ(s.elements[2].fillColor, std::nullopt);
  // The box has a body properties tag without an anchor, which gives no alignment at all rather
  // than "top".
  EXPECT_EQ(s.elements[2].verticalAlign, std::nullopt);
  ASSERT_EQ(s.elements[2].paragraphs.size(), 1u);
  // The run names no typeface, so it takes the minor font of the theme.
  EXPECT_EQ(s.elements[2].paragraphs[0].runs[0].fontFamily, "Body");
}

TEST_F(SlideSceneTest, ReadsTheAnchorAndTheAutofitScaleOfATextBody) {
  // An anchor that is present but unknown, such as "dist", reads as "top". A missing anchor, or a
  // missing a:bodyPr, stays empty, so the two situations remain distinguishable.
  const std::pair<std::string, std::optional<std::string>> anchors[] = {
      {R"(<a:bodyPr anchor="ctr"/>)", "center"},      {R"(<a:bodyPr anchor="b"/>)", "bottom"},
      {R"(<a:bodyPr anchor="t"/>)", "top"},           {R"(<a:bodyPr anchor="dist"/>)", "top"},
      {R"(<a:bodyPr wrap="square"/>)", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [body_pr, align] : anchors) {
    const PptxSlideScene s = scene(slide(text_box(run_para("x"), body_pr)));
    ASSERT_EQ(s.elements.size(), 1u);
    EXPECT_EQ(s.elements[0].verticalAlign, align) << body_pr;
  }
  // fontScale counts thousandths of a percent and is applied to a 24 point run: 62500 is 0.625 and
  // gives 15. The factor is held between 0.25 and 2, so 10000 gives 6 instead of 2.4 and 300000
  // gives 48 instead of 72. A missing or unreadable value means a factor of 1.
  const std::pair<std::string, double> scales[] = {
      {R"(<a:normAutofit fontScale="62500"/>)", 15.0},
      {R"(<a:normAutofit fontScale="10000"/>)", 6.0},
      {R"(<a:normAutofit fontScale="300000"/>)", 48.0},
      {R"(<a:normAutofit fontScale="x"/>)", 24.0},
      {R"(<a:normAutofit/>)", 24.0},
      {"", 24.0},
  };
  for (const auto& [autofit, size] : scales) {
    const PptxSlideScene s =
        scene(slide(text_box(R"(<a:p><a:r><a:rPr sz="2400"/><a:t>x</a:t></a:r></a:p>)",
                             "<a:bodyPr>" + autofit + "</a:bodyPr>")));
    ASSERT_EQ(s.elements.size(), 1u);
    EXPECT_DOUBLE_EQ(*s.elements[0].paragraphs[0].runs[0].fontSizePt, size) << autofit;
  }
}

TEST_F(SlideSceneTest, PlacesGroupedShapesByTheirOwnTransformInDocumentOrder) {
  // The group starts halfway across the slide and declares a child space of 1 by 1. Applying its
  // transform to the children would move and enlarge them enormously, so the expected 10 percent
  // for the picture shows that it plays no part.
  const std::string group =
      R"(<p:grpSp><p:nvGrpSpPr/><p:grpSpPr><a:xfrm><a:off x="6096000" y="0"/>)"
      R"(<a:ext cx="6096000" cy="6858000"/><a:chOff x="0" y="0"/><a:chExt cx="1" cy="1"/>)"
      R"(</a:xfrm></p:grpSpPr>)" +
      picture("rIdPng") + text_box(run_para("in group")) + "</p:grpSp>";
  // The connector has both a transform and a solid fill, which would be enough for a p:sp.
  // Connectors and graphic frames are left out because of their element type.
  const std::string connector =
      R"(<p:cxnSp><p:spPr>)" + std::string(kXfrm) +
      R"(<a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></p:spPr></p:cxnSp>)";
  const std::string frame = R"(<p:graphicFrame><p:xfrm><a:off x="0" y="0"/>)"
                            R"(<a:ext cx="1" cy="1"/></p:xfrm></p:graphicFrame>)";
  const PptxSlideScene s =
      scene(slide(text_box(run_para("first")) + group + connector + frame + picture("rIdPng")));
  // What remains is the first box, the two group members and the last picture. Shapes and pictures
  // must be collected in one pass or merged by position; listing one type after the other would
  // break this order.
  ASSERT_EQ(s.elements.size(), 4u);
  EXPECT_EQ(s.elements[0].paragraphs[0].runs[0].text, "first");
  EXPECT_EQ(s.elements[1].kind, "image");
  EXPECT_EQ(s.elements[1].xPct, 10.0);  // its own transform, not moved by the group's
  EXPECT_EQ(s.elements[2].paragraphs[0].runs[0].text, "in group");
  EXPECT_EQ(s.elements[3].kind, "image");
}

TEST_F(SlideSceneTest, ScansTheWholePartWithoutAShapeTree) {
  // There is no p:spTree here, so the search falls back to the whole part instead of returning an
  // empty scene.
  const std::string xml = "<p:sld>" + text_box(run_para("loose")) + "</p:sld>";
  ASSERT_EQ(scene(xml).elements.size(), 1u);
  // A shape whose closing tag is missing ends the scan.
  EXPECT_TRUE(scene(slide("<p:sp><p:spPr>" + std::string(kXfrm) + "</p:spPr>")).elements.empty());
}

}  // namespace
}  // namespace velto::app::pptx
