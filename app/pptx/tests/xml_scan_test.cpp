// The scanning helpers: what counts as a tag, where a body ends, which attribute is found, how
// character references and numbers read.
#include "velto/app/pptx/xml_scan.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velto::app::pptx {
namespace {

// One search case. The name becomes part of the GoogleTest test name, so it must be unique and use
// only letters, digits and underscores.
struct TagCase {
  const char* name;
  std::string text;
  std::string prefix;
  std::optional<XmlTag> expected;
};

class FindXmlTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(FindXmlTagTest, FindsTheFirstTagWhoseNameEndsAfterThePrefix) {
  EXPECT_EQ(find_xml_tag(GetParam().text, GetParam().prefix), GetParam().expected);
}

// An expected tag is a half-open range: the offset of "<" and the offset just past ">", so "<a:p>"
// is 0 to 5. The character after the prefix must end the name, which is what separates a:p from
// a:pPr and p:sp from p:spTree. The first ">" ends the tag even inside quotes, so that case stops
// at 10. Text that ends right after the prefix, or has no ">", holds no tag.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindXmlTagTest,
    ::testing::Values(
        TagCase{"plain", "<a:p>", "<a:p", XmlTag{0, 5}},
        TagCase{"properties_tag_is_skipped", "<a:pPr algn=\"r\"/><a:p x=\"1\">", "<a:p",
                XmlTag{17, 28}},
        TagCase{"tree_and_properties_are_not_shapes", "<p:spTree><p:spPr/><p:sp>", "<p:sp",
                XmlTag{19, 25}},
        TagCase{"self_closing", "x<a:br/>", "<a:br", XmlTag{1, 8}},
        TagCase{"white_space_ends_the_name", "<a:r\n\tlang=\"x\">", "<a:r", XmlTag{0, 15}},
        TagCase{"gt_inside_quotes_ends_the_tag", "<a:t v=\"a>b\">", "<a:t", XmlTag{0, 10}},
        TagCase{"prefix_ending_the_text", "abc<a:p", "<a:p", std::nullopt},
        TagCase{"no_closing_gt", "<a:p attr=\"1\"", "<a:p", std::nullopt},
        TagCase{"enclosing_relationships_element", "<Relationships><Relationship Id=\"r\"/>",
                "<Relationship", XmlTag{15, 37}},
        TagCase{"absent", "<a:pPr/>", "<a:p", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindXmlTag, SearchesFromTheGivenOffset) {
  const std::string text = "<a:r>1</a:r><a:r>2</a:r>";
  // Starting at 1 misses the tag at 0, and the next begins at 12. Returned offsets count from the
  // start of the text, not from the search position.
  EXPECT_EQ(find_xml_tag(text, "<a:r", 1), (XmlTag{12, 17}));
  EXPECT_EQ(find_xml_tag(text, "<a:r", 13), std::nullopt);
}

TEST(XmlElementBody, EndsAtTheFirstClosingTagWithoutTrackingNesting) {
  EXPECT_EQ(xml_element_body("<a:x k=\"1\">in</a:x>", "<a:x", "</a:x>"), "in");
  // The body stops at the inner closing tag, so the inner opening tag ends up in the result and
  // "out" is lost. Elements that can contain themselves need different handling by the caller.
  EXPECT_EQ(xml_element_body("<a:x><a:x>in</a:x>out</a:x>", "<a:x", "</a:x>"), "<a:x>in");
  // A self-closing tag still reaches to the next closing tag of its name.
  EXPECT_EQ(xml_element_body("<a:x/>a<a:x>b</a:x>", "<a:x", "</a:x>"), "a<a:x>b");
  // With no closing tag after the opening one there is no body. That differs from an empty body,
  // and a closing tag that comes earlier in the text does not count.
  EXPECT_EQ(xml_element_body("<a:x/>", "<a:x", "</a:x>"), std::nullopt);
  EXPECT_EQ(xml_element_body("</a:x><a:x>", "<a:x", "</a:x>"), std::nullopt);
  EXPECT_EQ(xml_element_body("<a:xfrm>", "<a:x", "</a:x>"), std::nullopt);
}

// One lookup case. The expected value is the raw text between the quotes, and an empty optional
// means the attribute was not found.
struct AttributeCase {
  const char* name;
  std::string tag;
  std::string attribute;
  std::optional<std::string> expected;
};

class XmlAttributeTest : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(XmlAttributeTest, ReadsTheRawValueOfTheWholeName) {
  // The result is a view, so it is copied into a string to compare it with the expected optional.
  // The tag it was read from belongs to the test parameter, which outlives the check.
  const std::optional<std::string_view> value = xml_attribute(GetParam().tag, GetParam().attribute);
  EXPECT_EQ(value ? std::optional<std::string>(std::string(*value)) : std::nullopt,
            GetParam().expected);
}

// A match needs white space before the name and then the name, an equals sign and a double quote
// with nothing between them. The white space is what keeps "i" from matching the end of
// "kumimoji", and a tab serves as well as a space. Values are not decoded: a character reference
// comes back as written, and the caller decodes it. An empty value is found, not missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlAttributeTest,
    ::testing::Values(
        AttributeCase{"double_quotes", "<a:rPr sz=\"1800\">", "sz", "1800"},
        AttributeCase{"single_quotes", "<a:rPr sz='1800'>", "sz", std::nullopt},
        AttributeCase{"longer_name_ending_alike", "<a:rPr kumimoji=\"1\">", "i", std::nullopt},
        AttributeCase{"after_a_longer_name", "<a:rPr kumimoji=\"0\" i=\"1\">", "i", "1"},
        AttributeCase{"after_tab_and_line_feed", "<a:rPr\n\ti=\"1\">", "i", "1"},
        AttributeCase{"spaces_around_equals", "<a:rPr sz = \"1800\">", "sz", std::nullopt},
        AttributeCase{"no_closing_quote", "<a:rPr sz=\"1800>", "sz", std::nullopt},
        AttributeCase{"first_occurrence_wins", "<a:x v=\"1\" v=\"2\">", "v", "1"},
        AttributeCase{"not_decoded", "<a:buChar char=\"&#8226;\"/>", "char", "&#8226;"},
        AttributeCase{"prefixed_name", "<a:blip r:embed=\"rId2\"/>", "r:embed", "rId2"},
        AttributeCase{"empty_value", "<a:x v=\"\">", "v", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeXmlEntities, ReplacesPredefinedAndNumericReferences) {
  // Two kinds of failure differ. An unknown named reference such as &nbsp; stays in the text as
  // written, while a numeric reference that gives no valid character disappears, leaving only the
  // six bars. Those include 55296, which is the surrogate 0xD800, the value 0x110000 just past the
  // last code point, and 4294967296, which is 2^32 and must not wrap to 0. A stray ampersand does
  // not stop later references from being decoded.
  const std::pair<std::string, std::string> cases[] = {
      {"a &amp; b &lt;i&gt;", "a & b <i>"},
      {"&quot;&apos;", "\"'"},
      {"&#65;&#x42;", "AB"},
      {"&#x+41;&#+67;", "AC"},
      {"&#x1F600;&#233;", "\U0001F600\u00E9"},
      {"AT&T rocks", "AT&T rocks"},
      {"&nbsp;&;&AMP;", "&nbsp;&;&AMP;"},
      {"&#xZZ;|&#X41;|&#55296;|&#;|&#x;|&#x110000;|&#4294967296;", "||||||"},
      {"R&D; x &amp; y", "R&D; x & y"},
      {"a & b; &amp;", "a & b; &"},
      {"trailing &", "trailing &"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(decode_xml_entities(in), out) << in;
}

TEST(ParseXmlNumber, ReadsTheDecimalFormOnly) {
  // The whole text must be a number, so surrounding spaces or a bare exponent fail. One leading
  // plus is accepted but not a second sign. Infinity and NaN are refused as words, and 1e400 is
  // refused because it exceeds the range of a double.
  const std::pair<std::string, std::optional<double>> cases[] = {
      {"1800", 1800.0},
      {"-457200", -457200.0},
      {"+5", 5.0},
      {"1e3", 1000.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"2.5E-1", 0.25},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1e400", std::nullopt},
      {"0x10", std::nullopt},
      {"1 ", std::nullopt},
      {" 1", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {"++1", std::nullopt},
      {"1e", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(parse_xml_number(in), out) << in;
}

TEST(ParseXmlUnsigned, ReadsDigitsAfterAnOptionalPlus) {
  // 18446744073709551615 is the largest 64-bit value and still reads; one more gives nothing
  // rather than wrapping. A sign without digits and any trailing letter also fail.
  const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
      {"1", 1},
      {"+7", 7},
      {"01", 1},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {"1a", std::nullopt},
      {"++1", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(parse_xml_unsigned(in), out) << in;
}

}  // namespace
}  // namespace velto::app::pptx
