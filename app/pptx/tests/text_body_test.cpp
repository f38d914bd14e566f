// Colours, character properties, transforms and the paragraphs of a text body, each rule on a
// small piece of slide XML written for it.
#include "velto/app/pptx/text_body.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::app::pptx {
namespace {

using protocol::PptxParagraph;
using protocol::PptxRun;

// Adds both fonts and accent1 to the defaults. accent2 stays absent, which the colour cases use as
// a name the theme does not know.
PptxTheme fonts_theme() {
  PptxTheme theme = default_theme_colors();
  theme.major_font = "Heading Face";
  theme.minor_font = "Body Face";
  theme.colors["accent1"] = "#4472C4";
  return theme;
}

TEST(DefaultThemeColors, HasEightColoursAndNoFonts) {
  const PptxTheme theme = default_theme_colors();
  // The values are in pairs: bg1 equals lt1, bg2 equals lt2, tx1 equals dk1 and tx2 equals dk2.
  // There are no accent colours, so a reference to an accent resolves only with a theme that
  // defines it.
  EXPECT_EQ(theme.colors, (std::map<std::string, std::string, std::less<>>{{"bg1", "#ffffff"},
                                                                           {"bg2", "#eeece1"},
                                                                           {"dk1", "#000000"},
                                                                           {"dk2", "#1f497d"},
                                                                           {"lt1", "#ffffff"},
                                                                           {"lt2", "#eeece1"},
                                                                           {"tx1", "#000000"},
                                                                           {"tx2", "#1f497d"}}));
  EXPECT_EQ(theme.major_font, std::nullopt);
  EXPECT_EQ(theme.minor_font, std::nullopt);
}

TEST(ParseDrawingmlColor, TakesRgbThenSystemThenSchemeColours) {
  const PptxTheme theme = fonts_theme();
  // An RGB value must be six hex digits: "F00" and "GGGGGG" are passed over and the next type is
  // tried. A system colour without lastClr is passed over in the same way. The digits keep the
  // case they were written in, and a modifier such as lumMod does not alter the colour. A scheme
  // name the theme lacks, phClr included, gives no colour.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {R"(<a:srgbClr val="1f497D"/>)", "#1f497D"},
      {R"(<a:srgbClr val="FF0000"><a:lumMod val="50000"/></a:srgbClr>)", "#FF0000"},
      {R"(<a:srgbClr val="F00"/><a:schemeClr val="accent1"/>)", "#4472C4"},
      {R"(<a:srgbClr val="GGGGGG"/><a:sysClr val="x" lastClr="00FF00"/>)", "#00FF00"},
      {R"(<a:srgbClr/><a:schemeClr val="accent1"/>)", std::nullopt},
      {R"(<a:sysClr val="windowText" lastClr="000000"/>)", "#000000"},
      {R"(<a:sysClr val="windowText"/><a:schemeClr val="tx1"/>)", "#000000"},
      {R"(<a:schemeClr val="tx1"/>)", "#000000"},
      {R"(<a:schemeClr val="accent2"/>)", std::nullopt},
      {R"(<a:schemeClr val="phClr"/>)", std::nullopt},
      {R"(<a:schemeClr/>)", std::nullopt},
      {R"(<a:prstClr val="black"/>)", std::nullopt},
  };
  for (const auto& [xml, color] : cases) EXPECT_EQ(parse_drawingml_color(xml, theme), color) << xml;
  EXPECT_EQ(parse_drawingml_color(R"(<a:schemeClr val="accent1"/>)", default_theme_colors()),
            std::nullopt);
}

TEST(ParseRunProperties, ReadsSizeFlagsFillHighlightAndTypeface) {
  const PptxTheme theme = fonts_theme();
  // Fixes the tag pair to a:rPr. The function takes the opening prefix and the closing tag as
  // arguments because a:defRPr has the same content and is read by the same code.
  const auto props = [&](const std::string& xml) {
    return parse_run_properties(xml, "<a:rPr", "</a:rPr>", theme);
  };
  // Sizes are in hundredths of a point, so 1800 is 18 points. Text that is no number leaves the
  // size unset rather than 0.
  EXPECT_EQ(props(R"(<a:rPr sz="1800"/>)").size_pt, 18.0);
  EXPECT_EQ(props(R"(<a:rPr sz="abc"/>)").size_pt, std::nullopt);
  EXPECT_EQ(props(R"(<a:rPr b="1" i="1"/>)").bold, true);
  EXPECT_EQ(props(R"(<a:rPr b="1" i="1"/>)").italic, true);
  // False and unset are different results. A run that says b="0" switches off bold inherited from
  // its paragraph, while a run without the attribute inherits it.
  EXPECT_EQ(props(R"(<a:rPr b="0"/>)").bold, false);
  EXPECT_EQ(props(R"(<a:rPr b="true"/>)").bold, false);
  EXPECT_EQ(props(R"(<a:rPr lang="en"/>)").bold, std::nullopt);
  // "kumimoji" ends in the letter i, so a plain search for i=" would find it and make the run
  // italic.
  EXPECT_EQ(props(R"(<a:rPr kumimoji="1"/>)").italic, std::nullopt);
  EXPECT_EQ(props(R"(<a:t>no properties</a:t>)"), PptxRunProps{});

  // The fill and the highlight both contain an a:srgbClr. Each must be searched within its own
  // element, or the highlight would be given the red of the fill. The typeface is trimmed.
  const PptxRunProps full = props(R"(<a:rPr><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>)"
                                  R"(<a:highlight><a:srgbClr val="FFFF00"/></a:highlight>)"
                                  R"(<a:latin typeface=" Arial "/></a:rPr>)");
  EXPECT_EQ(full.color, "#FF0000");
  EXPECT_EQ(full.highlight_color, "#FFFF00");
  EXPECT_EQ(full.font_family, "Arial");

  // A self-closing tag is its own region: what follows belongs to something else.
  EXPECT_EQ(props(R"(<a:rPr sz="100"/><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>)").color,
            std::nullopt);
  // Without its closing tag the region is the opening tag alone.
  EXPECT_EQ(props(R"(<a:rPr><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>)").color,
            std::nullopt);

  // "+mn-lt" and "+mj-lt" are references to the theme's minor and major font, not names of
  // typefaces. An empty or blank face counts as none.
  const std::pair<std::string, std::optional<std::string>> faces[] = {
      {"+mn-lt", "Body Face"}, {"+mj-lt", "Heading Face"}, {"", std::nullopt},
      {"   ", std::nullopt},   {"Calibri", "Calibri"},
  };
  for (const auto& [face, family] : faces) {
    EXPECT_EQ(props("<a:rPr><a:latin typeface=\"" + face + "\"/></a:rPr>").font_family, family)
        << face;
  }
  // When the theme has no such font the reference gives no family, so the literal text "+mn-lt"
  // does not leak out as a font name.
  EXPECT_EQ(parse_run_properties(R"(<a:rPr><a:latin typeface="+mn-lt"/></a:rPr>)", "<a:rPr",
                                 "</a:rPr>", default_theme_colors())
                .font_family,
            std::nullopt);
  // The wrapping list-level element is skipped, since the search looks for the given prefix
  // anywhere in the text. Bold is the fifth field, after the size and the three optional texts.
  EXPECT_EQ(parse_run_properties(R"(<a:lvl1pPr><a:defRPr sz="2400" b="1"/></a:lvl1pPr>)",
                                 "<a:defRPr", "</a:defRPr>", theme),
            (PptxRunProps{24.0, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt}));
}

TEST(ParseXfrm, GivesPercentOfTheSlideWithoutClamping) {
  const double w = 12192000;
  const double h = 6858000;
  const auto xfrm = [&](const std::string& off, const std::string& ext) {
    // The opening tag carries a rotation, so every case here also shows that attributes on a:xfrm
    // do not disturb the reading and do not affect the box.
    return parse_xfrm("<p:spPr><a:xfrm rot=\"60000\">" + off + ext + "</a:xfrm></p:spPr>", w, h);
  };
  // Each value is divided by the slide side of its own axis: 6096000 / 12192000 and 3429000 /
  // 6858000 are both 50 percent.
  EXPECT_EQ(xfrm(R"(<a:off x="0" y="0"/>)", R"(<a:ext cx="6096000" cy="3429000"/>)"),
            (PptxBox{0, 0, 50, 50}));
  // Shapes may lie partly or wholly off the slide. -457200 / 12192000 is -3.75 percent, and a
  // shape twice as wide as the slide is 200 percent; both are kept as they are.
  EXPECT_EQ(xfrm(R"(<a:off x="-457200" y="6858000"/>)", R"(<a:ext cx="24384000" cy="685800"/>)"),
            (PptxBox{-3.75, 100, 200, 10}));
  // A box needs an extent above zero and all four numbers. One that is zero, missing or unreadable
  // gives no box at all, not a partial one.
  EXPECT_EQ(xfrm(R"(<a:off x="0" y="0"/>)", R"(<a:ext cx="0" cy="10"/>)"), std::nullopt);
  EXPECT_EQ(xfrm(R"(<a:off x="0"/>)", R"(<a:ext cx="1" cy="1"/>)"), std::nullopt);
  EXPECT_EQ(xfrm(R"(<a:off x="a" y="0"/>)", R"(<a:ext cx="1" cy="1"/>)"), std::nullopt);
  EXPECT_EQ(xfrm(R"(<a:off x="0" y="0"/>)", ""), std::nullopt);
  // The offset and extent count only inside an a:xfrm element.
  EXPECT_EQ(parse_xfrm(R"(<a:off x="0" y="0"/><a:ext cx="1" cy="1"/>)", w, h), std::nullopt);
  // A slide width of zero is refused before it can be used as a divisor.
  EXPECT_EQ(parse_xfrm(R"(<a:xfrm><a:off x="0" y="0"/><a:ext cx="1" cy="1"/></a:xfrm>)", 0, h),
            std::nullopt);
  // A percentage beyond the range of a double is no position.
  EXPECT_EQ(
      parse_xfrm(R"(<a:xfrm><a:off x="1e300" y="0"/><a:ext cx="1" cy="1"/></a:xfrm>)", 1e-300, h),
      std::nullopt);
}

// A paragraph of one run "t" whose paragraph properties are `ppr`.
std::string para(const std::string& ppr, const std::string& text = "t") {
  return "<a:p>" + ppr + "<a:r><a:t>" + text + "</a:t></a:r></a:p>";
}

// Gives one item per paragraph that was kept, with an empty optional for a paragraph without a
// bullet. Dropped paragraphs leave no item, so the positions here can differ from those in the
// XML.
std::vector<std::optional<std::string>> bullets(const std::string& body) {
  std::vector<std::optional<std::string>> out;
  for (const PptxParagraph& p : parse_pptx_paragraphs(body, default_theme_colors(), 1.0)) {
    out.push_back(p.bullet);
  }
  return out;
}

TEST(ParsePptxParagraphs, NumbersAutomaticListsAndRestartsThemAfterOtherParagraphs) {
  const std::string alpha = R"(<a:pPr><a:buAutoNum type="alphaLcParenR"/></a:pPr>)";
  // The label depends on whether the type is alphabetic, not on its punctuation: this list is
  // expected to read "1. ", and startAt does not change the first number.
  const std::string arabic = R"(<a:pPr><a:buAutoNum type="arabicParenBoth" startAt="5"/></a:pPr>)";
  EXPECT_EQ(bullets(para(alpha) + para(alpha) + para(alpha)),
            (std::vector<std::optional<std::string>>{"a. ", "b. ", "c. "}));
  // Any paragraph without automatic numbering resets the count, which is why the third label is
  // "a. " again and not "b. ".
  EXPECT_EQ(bullets(para(alpha) + para("") + para(alpha)),
            (std::vector<std::optional<std::string>>{"a. ", std::nullopt, "a. "}));
  EXPECT_EQ(bullets(para(arabic) + para("<a:pPr/>") + para(arabic)),
            (std::vector<std::optional<std::string>>{"1. ", std::nullopt, "1. "}));
  EXPECT_EQ(bullets(para(R"(<a:pPr><a:buAutoNum type="alphaUcPeriod"/></a:pPr>)")),
            (std::vector<std::optional<std::string>>{"A. "}));
  // A missing type and a type that is not alphabetic both fall back to decimal numbers.
  EXPECT_EQ(bullets(para(R"(<a:pPr><a:buAutoNum/></a:pPr>)")),
            (std::vector<std::optional<std::string>>{"1. "}));
  EXPECT_EQ(bullets(para(R"(<a:pPr><a:buAutoNum type="romanLcPeriod"/></a:pPr>)")),
            (std::vector<std::optional<std::string>>{"1. "}));

  std::string long_list;
  // The alphabet has 26 letters, so the 27th item, with index 26, wraps round to "a. " rather than
  // continuing with two letters.
  for (int i = 0; i < 27; ++i) long_list += para(alpha);
  EXPECT_EQ(bullets(long_list).back(), "a. ");

  // A numbered paragraph that is dropped for having no runs still takes its number.
  const std::string empty_numbered = "<a:p>" + arabic + "<a:endParaRPr/></a:p>";
  // The middle paragraph takes number 2 and is then dropped, so two labels remain and the second
  // is "3. ". Counting only the kept paragraphs would give "2. ".
  EXPECT_EQ(bullets(para(arabic) + empty_numbered + para(arabic)),
            (std::vector<std::optional<std::string>>{"1. ", "3. "}));
}

TEST(ParsePptxParagraphs, ReadsBulletCharactersAndAlignment) {
  // A bullet element without a character still means a bullet, and U+2022 is used.
  EXPECT_EQ(bullets(para("<a:pPr><a:buChar/></a:pPr>")),
            (std::vector<std::optional<std::string>>{"\u2022 "}));
  EXPECT_EQ(bullets(para(R"(<a:pPr><a:buChar char="&#8226;"/></a:pPr>)")),
            (std::vector<std::optional<std::string>>{"\u2022 "}));
  EXPECT_EQ(bullets(para(R"(<a:pPr><a:buChar char="-"/></a:pPr>)")),
            (std::vector<std::optional<std::string>>{"- "}));
  // a:buNone takes precedence over a bullet character in the same properties.
  EXPECT_EQ(bullets(para(R"(<a:pPr><a:buNone/><a:buChar char="-"/></a:pPr>)")),
            (std::vector<std::optional<std::string>>{std::nullopt}));
  // A self-closing paragraph-properties tag holds no bullet.
  EXPECT_EQ(bullets(para("<a:pPr/><a:buChar char=\"-\"/>")),
            (std::vector<std::optional<std::string>>{std::nullopt}));

  // Values outside the three mapped ones, such as "dist", give "left", the same as a paragraph
  // with no alignment or no properties at all.
  const std::pair<std::string, std::string> aligns[] = {
      {"r", "right"}, {"ctr", "center"}, {"just", "justify"}, {"dist", "left"}, {"l", "left"}};
  for (const auto& [algn, align] : aligns) {
    const auto ps =
        parse_pptx_paragraphs(para("<a:pPr algn=\"" + algn + "\"/>"), default_theme_colors(), 1);
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].align, align) << algn;
  }
  EXPECT_EQ(parse_pptx_paragraphs(para(""), default_theme_colors(), 1)[0].align, "left");
}

TEST(ParsePptxParagraphs, ReadsRunsLineBreaksAndDropsParagraphsWithoutRuns) {
  // The first paragraph mixes runs that count with ones that do not: the field element, the run
  // with empty text and the run with a self-closing a:t all add nothing. That leaves the text, the
  // break and "end".
  const std::string body =
      R"(<a:bodyPr/><a:p><a:r><a:t>Tom &amp; Jerry</a:t></a:r><a:br><a:rPr sz="900"/></a:br>)"
      R"(<a:fld id="x" type="slidenum"><a:t>3</a:t></a:fld><a:r><a:rPr/><a:t></a:t></a:r>)"
      R"(<a:r><a:t/></a:r><a:r><a:t>end</a:t></a:r></a:p>)"
      R"(<a:p><a:endParaRPr lang="en-US"/></a:p><a:p><a:br/></a:p>)";
  const auto ps = parse_pptx_paragraphs(body, default_theme_colors(), 1.0);
  ASSERT_EQ(ps.size(), 2u);
  ASSERT_EQ(ps[0].runs.size(), 3u);
  EXPECT_EQ(ps[0].runs[0].text, "Tom & Jerry");
  // A break becomes a run holding a line feed with no formatting. Its own sz="900" is not read,
  // and neither the theme's text colour nor its font is filled in.
  EXPECT_EQ(ps[0].runs[1],
            (PptxRun{"\n", std::nullopt, std::nullopt, false, false, std::nullopt, std::nullopt}));
  EXPECT_EQ(ps[0].runs[2].text, "end");
  // Of the last two paragraphs, the one with only end properties is dropped, while the one with
  // only a break is kept, because the break is a run.
  ASSERT_EQ(ps[1].runs.size(), 1u);
  EXPECT_EQ(ps[1].runs[0].text, "\n");
}

TEST(ParsePptxParagraphs, TakesEachRunFieldFromTheRunThenTheParagraphThenTheBody) {
  const PptxTheme theme = fonts_theme();
  // Three levels set overlapping properties. The body's list style gives size 20, italic and a
  // highlight; the second paragraph adds size 30, bold, a colour and a face; its last run
  // overrides all of these except the highlight.
  const std::string body =
      R"(<a:lstStyle><a:lvl1pPr><a:defRPr sz="2000" i="1">)"
      R"(<a:highlight><a:srgbClr val="00FF00"/></a:highlight></a:defRPr></a:lvl1pPr></a:lstStyle>)"
      R"(<a:p><a:r><a:t>body</a:t></a:r></a:p>)"
      R"(<a:p><a:pPr><a:defRPr sz="3000" b="1"><a:solidFill><a:srgbClr val="0000FF"/>)"
      R"(</a:solidFill><a:latin typeface="Para Face"/></a:defRPr></a:pPr>)"
      R"(<a:r><a:t>para</a:t></a:r>)"
      R"(<a:r><a:rPr sz="1000" b="0" i="0"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>)"
      R"(<a:latin typeface="Run Face"/></a:rPr><a:t>run</a:t></a:r></a:p>)";
  // The scale applies to whichever size wins, after the lookup: 20, 30 and 10 points become 16, 24
  // and 8.
  const auto ps = parse_pptx_paragraphs(body, theme, 0.8);
  ASSERT_EQ(ps.size(), 2u);
  // No level names a face or a colour for this run, so the theme's minor font and its tx1 colour
  // come last in the chain.
  EXPECT_EQ(ps[0].runs[0], (PptxRun{"body", 16.0, "Body Face", false, true, "#000000", "#00FF00"}));
  ASSERT_EQ(ps[1].runs.size(), 2u);
  EXPECT_EQ(ps[1].runs[0], (PptxRun{"para", 24.0, "Para Face", true, true, "#0000FF", "#00FF00"}));
  // Each field is resolved separately. The run replaces size, face, colour and both flags, with an
  // explicit "0" beating the inherited bold and italic, yet still gets the highlight from the
  // body.
  EXPECT_EQ(ps[1].runs[1], (PptxRun{"run", 8.0, "Run Face", false, false, "#FF0000", "#00FF00"}));

  const auto bare = parse_pptx_paragraphs(para(""), default_theme_colors(), 1.0);
  // Size and family stay empty when no level and no theme font gives them; no default size is
  // invented. Bold and italic, by contrast, end as false.
  EXPECT_EQ(bare[0].runs[0],
            (PptxRun{"t", std::nullopt, std::nullopt, false, false, "#000000", std::nullopt}));
  // A default-constructed theme has no colours, unlike default_theme_colors(), so the final
  // fallback finds no tx1 and the colour stays unset.
  PptxTheme no_text_colour;
  EXPECT_EQ(parse_pptx_paragraphs(para(""), no_text_colour, 1.0)[0].runs[0].color, std::nullopt);

  const auto scaled =
      parse_pptx_paragraphs(R"(<a:p><a:r><a:rPr sz="1800"/><a:t>x</a:t></a:r></a:p>)", theme, 0.8);
  // 18 points times 0.8. The factor has no exact binary form, so the comparison allows a few units
  // in the last place.
  EXPECT_DOUBLE_EQ(*scaled[0].runs[0].fontSizePt, 14.4);
}

// All runs sit in one paragraph, so a reader that went back to the paragraph's start for each run
// would do quadratic work here. The closing a:br also checks that breaks and runs, which are
// different tags, are merged by position.
TEST(ParsePptxParagraphs, ReadsAHundredThousandRunsOfOneParagraphInOrder) {
  std::string body = "<a:p>";
  for (int i = 0; i < 100000; ++i) body += "<a:r><a:t>" + std::to_string(i % 10) + "</a:t></a:r>";
  body += "<a:br/></a:p>";
  const auto ps = parse_pptx_paragraphs(body, default_theme_colors(), 1.0);
  ASSERT_EQ(ps.size(), 1u);
  ASSERT_EQ(ps[0].runs.size(), 100001u);
  // Run i holds the last digit of i, so index 99999 must be "9". The break follows at index
  // 100000.
  EXPECT_EQ(ps[0].runs[99999].text, "9");
  EXPECT_EQ(ps[0].runs[100000].text, "\n");
}

TEST(ParseBlipEmbed, ReadsTheFirstBlipsEmbedAttribute) {
  EXPECT_EQ(parse_blip_embed(R"(<p:blipFill><a:blip r:embed="rId3"/></p:blipFill>)"), "rId3");
  // A linked picture names its relationship in r:link and has no embedded image, so it gives no id
  // here even though the attribute value looks the same.
  EXPECT_EQ(parse_blip_embed(R"(<p:blipFill><a:blip r:link="rId3"/></p:blipFill>)"), std::nullopt);
  EXPECT_EQ(parse_blip_embed(R"(<p:blipFill></p:blipFill>)"), std::nullopt);
}

}  // namespace
}  // namespace velto::app::pptx
