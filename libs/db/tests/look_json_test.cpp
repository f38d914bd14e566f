/*
 * Pins down the exact JSON text that song backgrounds and text styles are written as, and the
 * exact message and position given when reading is refused. Tests pass literal text through the
 * readers, usually by a helper that folds success and failure into one string, so a table of
 * inputs and expected strings covers both outcomes. The default background and default style serve
 * as the known values for round trips. Later tests cover float formatting, UTF-8 checks, deep
 * nesting, indented output, reading through a parsed tree, and the key numbering that the
 * positional array form also follows.
 */
#include "velto/db/look_json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto::db {
namespace {

// Key order and spacing are part of the expectation, since the writer's output is compared with
// this text byte for byte.
constexpr std::string_view kDefaultBackground =
    R"({"kind":"preset","ref":"void","dim":0,"blur":0,"fit":"cover"})";
// Float fields keep a decimal part even when whole (letterSpacingEm is 0.0), while integer fields
// such as weight have none. A writer that dropped the ".0" would fail the exact comparison.
constexpr std::string_view kDefaultStyle =
    R"({"fontId":"inter","sizeRem":4.5,"weight":400,"color":"#edeff4","align":"center","lineHeight":1.1,)"
    R"("letterSpacingEm":0.0,"uppercase":false,"textCase":"as_typed","shadowEnabled":true,"shadowBlurPx":12,)"
    R"("shadowColor":"#000000","outlineEnabled":false,"outlineWidthPx":2,"outlineColor":"#000000",)"
    R"("glowEnabled":false,"glowBlurPx":16,"glowColor":"#ffffff","boxEnabled":false,"boxColor":"#000000",)"
    R"("boxOpacity":0.45,"boxPaddingRem":0.75})";
// The default style without "textCase", keys in another order.
constexpr std::string_view kStyleWithoutCase =
    R"({"boxPaddingRem":0.75,"fontId":"inter","sizeRem":5,"weight":400,"color":"#edeff4","align":"center",)"
    R"("lineHeight":1.1,"letterSpacingEm":0,"uppercase":false,"shadowEnabled":true,"shadowBlurPx":12,)"
    R"("shadowColor":"#000000","outlineEnabled":false,"outlineWidthPx":2,"outlineColor":"#000000",)"
    R"("glowEnabled":false,"glowBlurPx":16,"glowColor":"#ffffff","boxEnabled":false,"boxColor":"#000000",)"
    R"("boxOpacity":0.45})";

// Returns the error text, or "ok " and the value written out again. The prefix keeps an accepted
// value from being mistaken for a message, and writing it again shows what was stored, in normal
// key order and without skipped keys.
std::string read_background(std::string_view text) {
  auto r = deserialize_song_background(text);
  if (!r) return r.error().to_string();
  return "ok " + serialize_song_background(*r);
}

// Works as read_background does, for text styles.
std::string read_style(std::string_view text) {
  auto r = deserialize_text_style(text);
  if (!r) return r.error().to_string();
  return "ok " + serialize_text_style(*r);
}

// Puts the given key first in an otherwise complete style, so error columns can be counted from
// the start of the line. If the base style already has that key, the added one is read first and
// the base one becomes the duplicate.
std::string with_style_key(std::string_view key_and_value) {
  std::string text(kStyleWithoutCase);
  // Index 1 is just after the opening brace. The comma is needed because other members follow.
  text.insert(1, std::string(key_and_value) + ",");
  return text;
}

// Both views point at string literals, so they stay valid for as long as a table uses them.
struct Case {
  std::string_view input;
  std::string_view expected;
};

// Compares in both directions, so a matching mistake in writer and reader cannot cancel out as it
// could in a plain round trip.
TEST(LookJson, DefaultBackgroundWritesExactTextAndReadsBack) {
  EXPECT_EQ(serialize_song_background(core::default_background()), kDefaultBackground);
  auto back = deserialize_song_background(kDefaultBackground);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, core::default_background());
}

TEST(LookJson, DefaultTextStyleWritesExactTextAndReadsBack) {
  EXPECT_EQ(serialize_text_style(core::default_text_style()), kDefaultStyle);
  auto back = deserialize_text_style(kDefaultStyle);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, core::default_text_style());
}

// Columns count from 1 and restart on a new line. A bad number is reported at its last character:
// in the row with dim 256 the digits fill columns 39 to 41, giving 41. A fit value of the wrong
// shape is reported where it begins, column 50 for null. A missing field is reported at the
// closing brace, and empty input at column 0.
TEST(LookJson, BackgroundRefusalsCarryTheirMessageAndPosition) {
  // In the duplicate row the second "dim" ends at column 46, and the blank before its colon moves
  // the position to 47. Numbers are judged by how they are written, so 1e1 is a floating point
  // value and is refused for an integer field although it equals 10.
  const std::vector<Case> cases = {
      {"null", "invalid type: null, expected struct SongBackground at line 1 column 4"},
      {"5", "invalid type: integer `5`, expected struct SongBackground at line 1 column 1"},
      {R"("x")", "invalid type: string \"x\", expected struct SongBackground at line 1 column 3"},
      {"true", "invalid type: boolean `true`, expected struct SongBackground at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"{}", "missing field `kind` at line 1 column 2"},
      {R"({"kind":"color","ref":"#112233","dim":10,"blur":2})",
       "missing field `fit` at line 1 column 50"},
      {R"({"Kind":"color","ref":"x","dim":1,"blur":2,"fit":"cover"})",
       "missing field `kind` at line 1 column 57"},
      {R"({"kind":"color","ref":"#112233","dim":10,"dim" : 2,"fit":"cover"})",
       "duplicate field `dim` at line 1 column 47"},
      {R"({"kind":"color","ref":"#112233","dim":256,"blur":2,"fit":"cover"})",
       "invalid value: integer `256`, expected u8 at line 1 column 41"},
      {R"({"kind":"color","ref":"#112233","dim":-1,"blur":2,"fit":"cover"})",
       "invalid value: integer `-1`, expected u8 at line 1 column 40"},
      {R"({"kind":"color","ref":"#112233","dim":12.0,"blur":2,"fit":"cover"})",
       "invalid type: floating point `12.0`, expected u8 at line 1 column 42"},
      {R"({"kind":"color","ref":"#112233","dim":1e1,"blur":2,"fit":"cover"})",
       "invalid type: floating point `10.0`, expected u8 at line 1 column 41"},
      {R"({"kind":"color","ref":"#112233","dim":true,"blur":2,"fit":"cover"})",
       "invalid type: boolean `true`, expected u8 at line 1 column 42"},
      {R"({"kind":"color","ref":5,"dim":1,"blur":2,"fit":"cover"})",
       "invalid type: integer `5`, expected a string at line 1 column 23"},
      {R"({"kind":"color","ref":"x","dim":1,"blur":2,"fit":"Contain"})",
       "unknown variant `Contain`, expected `cover` or `contain` at line 1 column 58"},
      {R"({"kind":"Color","ref":"x","dim":1,"blur":2,"fit":"cover"})",
       "unknown variant `Color`, expected one of `preset`, `color`, `media` at line 1 column 15"},
      {R"({"kind":"color","ref":"x","dim":1,"blur":2,"fit":null})",
       "expected value at line 1 column 50"},
      {R"({"kind":"color","ref":"x","dim":1,"blur":2,"fit":7})",
       "expected value at line 1 column 50"},
      {R"({"kind":"color","ref":"x","dim":1,"blur":2,"fit":["cover"]})",
       "expected value at line 1 column 50"},
      {R"({"kind":"color","ref":"x","dim":1,"blur":2,"fit":{"contain":1}})",
       "invalid type: integer `1`, expected unit at line 1 column 61"},
      {R"({"kind":"color","ref":"x","dim":1,"blur":2,"fit":{"contain":null,"cover":null}})",
       "expected value at line 1 column 64"},
      {R"({"kind":"color","ref":"x","dim":1,"blur":2,"fit":{}})",
       "expected value at line 1 column 51"},
      {R"(["color","#112233",10])",
       "invalid length 3, expected struct SongBackground with 5 elements at line 1 column 22"},
      {R"(["color","#112233",10,2,"contain",1])", "trailing characters at line 1 column 35"},
      {R"(["color","#112233",10,2,"contain",])", "trailing comma at line 1 column 35"},
      {R"({"kind":"preset","ref":"void","dim":0,"blur":0,"fit":"cover"} x)",
       "trailing characters at line 1 column 63"},
      {R"({"kind":"preset","ref":"void","dim":0,"blur":0,"fit":"cover"}{})",
       "trailing characters at line 1 column 62"},
      {R"({"kind":"color",})", "trailing comma at line 1 column 17"},
      {R"({"kind":"color" "ref"})", "expected `,` or `}` at line 1 column 17"},
      {R"({"kind" "color"})", "expected `:` at line 1 column 9"},
      {R"({kind:1})", "key must be a string at line 1 column 2"},
      {R"({"kind":"color")", "EOF while parsing an object at line 1 column 15"},
      {R"({"kind":)", "EOF while parsing a value at line 1 column 8"},
      {R"({"dim":01})", "invalid number at line 1 column 9"},
      {R"({"dim":1.})", "invalid number at line 1 column 10"},
      {R"({"dim":-})", "invalid number at line 1 column 9"},
      {R"({"dim":1e400})", "number out of range at line 1 column 12"},
      {R"({"ref":"\q"})", "invalid escape at line 1 column 10"},
      {R"({"ref":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 14"},
      {"{\"kind\":\"color\",\n\"ref\":\"x\",\n\"dim\":300}",
       "invalid value: integer `300`, expected u8 at line 3 column 9"},
  };
  // The input is streamed because all rows share this one assertion, and without it a failure
  // would not show which row it came from directly.
  for (const Case& c : cases) EXPECT_EQ(read_background(c.input), c.expected) << c.input;
}

// Covers the looser inputs that are accepted: a positional array, a variant written as an object
// with a null payload, keys in another order, unknown keys with nested values, and surrounding
// whitespace. The expected text shows that all of these come out in the one normal form.
TEST(LookJson, BackgroundAcceptedForms) {
  const std::vector<Case> cases = {
      {R"(["color", "#112233", 10, 2, "contain"])",
       R"(ok {"kind":"color","ref":"#112233","dim":10,"blur":2,"fit":"contain"})"},
      {R"({"fit":{"contain":null},"blur":2,"dim":200,"ref":"","kind":"media"})",
       R"(ok {"kind":"media","ref":"","dim":200,"blur":2,"fit":"contain"})"},
      {R"({"kind":"color","opacity": {"a": [1, 2, 3]},"ref":"x","dim":1,"blur":2,"fit":"cover","z":null})",
       R"(ok {"kind":"color","ref":"x","dim":1,"blur":2,"fit":"cover"})"},
      {" \t\r\n{\"kind\":\"preset\",\"ref\":\"void\",\"dim\":0,\"blur\":0,\"fit\":\"cover\"} "
       "\n\t\r ",
       R"(ok {"kind":"preset","ref":"void","dim":0,"blur":0,"fit":"cover"})"},
      {R"({"kind":"color","ref":"a\"b\\c\/d\u00e9\ud83d\ude00\n","dim":1,"blur":2,"fit":"cover"})",
       "ok "
       "{\"kind\":\"color\",\"ref\":\"a\\\"b\\\\c/"
       "d\xc3\xa9\xf0\x9f\x98\x80\\n\",\"dim\":1,\"blur\":2,\"fit\":\"cover\"}"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_background(c.input), c.expected) << c.input;
}

// Most refusals here add one bad key in front of a valid style, so the bad value is met before
// anything else can fail.
TEST(LookJson, TextStyleRefusalsAndAcceptedForms) {
  std::string without_case(kStyleWithoutCase);
  auto read = deserialize_text_style(without_case);
  ASSERT_TRUE(read) << read.error().to_string();
  // An absent textCase is filled in with as_typed instead of being reported as a missing field.
  EXPECT_EQ(read->textCase, core::TextCase::as_typed);
  // The input has the integer 5, so this also shows that a float field takes a number without a
  // decimal point.
  EXPECT_EQ(read->sizeRem, 5.0f);
  // The first 32 characters run through the comma after sizeRem, which proves the number ends at
  // 5.0.
  EXPECT_EQ(serialize_text_style(*read).substr(0, 32), R"({"fontId":"inter","sizeRem":5.0,)");

  // Null is not the same as absent: leaving the key out gives the default, but an explicit null is
  // refused.
  EXPECT_EQ(read_style(with_style_key(R"("textCase":null)")), "expected value at line 1 column 13");
  EXPECT_EQ(read_style(with_style_key(R"("textCase":"title")")).substr(0, 3), "ok ");
  // The base style also has an align key, but the bad value comes first, so the variant error is
  // reported and the duplicate is never reached.
  EXPECT_EQ(
      read_style(with_style_key(R"("align":"middle")")),
      "unknown variant `middle`, expected one of `left`, `center`, `right` at line 1 column 17");
  // 70000 is above 65535, the largest value a u16 holds.
  EXPECT_EQ(read_style(with_style_key(R"("weight":70000)")),
            "invalid value: integer `70000`, expected u16 at line 1 column 15");
  EXPECT_EQ(read_style(with_style_key(R"("weight":4e2)")),
            "invalid type: floating point `400.0`, expected u16 at line 1 column 13");
  EXPECT_EQ(read_style(with_style_key(R"("sizeRem":"x")")),
            "invalid type: string \"x\", expected f32 at line 1 column 14");
  EXPECT_EQ(read_style(with_style_key(R"("uppercase":1)")),
            "invalid type: integer `1`, expected a boolean at line 1 column 14");
  // The first fontId is accepted, and the error falls on the closing quote of the base style's
  // fontId at column 43.
  EXPECT_EQ(read_style(with_style_key(R"("fontId":"x")")),
            "duplicate field `fontId` at line 1 column 43");
  // The snake-case spelling is skipped as an unknown key, so the complaint is about the absent
  // fontId, at the closing brace.
  EXPECT_EQ(read_style(R"({"font_id":"inter"})"), "missing field `fontId` at line 1 column 19");
  // The number in an invalid length message is how many elements were accounted for before the
  // first one that could not be filled, here none.
  EXPECT_EQ(read_style("[]"),
            "invalid length 0, expected struct SlideTextStyle with 22 elements at line 1 column 2");
  // The ninth element may be left off only when the array ends there, and then
  // the tenth is the one that is missing.
  EXPECT_EQ(
      read_style(R"(["inter",4.5,400,"#edeff4","center",1.1,0,false])"),
      "invalid length 9, expected struct SlideTextStyle with 22 elements at line 1 column 48");
  // With all 22 elements present, the ninth is read as textCase and the rest follow in the order
  // the writer uses. The bare 0 for letterSpacingEm comes back as 0.0.
  EXPECT_EQ(
      read_style(
          R"(["inter",4.5,400,"#edeff4","center",1.1,0,false,"title",true,12,"#000000",false,2,)"
          R"("#000000",false,16,"#ffffff",false,"#000000",0.45,0.75])"),
      R"(ok {"fontId":"inter","sizeRem":4.5,"weight":400,"color":"#edeff4","align":"center","lineHeight":1.1,)"
      R"("letterSpacingEm":0.0,"uppercase":false,"textCase":"title","shadowEnabled":true,"shadowBlurPx":12,)"
      R"("shadowColor":"#000000","outlineEnabled":false,"outlineWidthPx":2,"outlineColor":"#000000",)"
      R"("glowEnabled":false,"glowBlurPx":16,"glowColor":"#ffffff","boxEnabled":false,"boxColor":"#000000",)"
      R"("boxOpacity":0.45,"boxPaddingRem":0.75})");
  // A null in the ninth place is refused just as the keyed form is; the default applies to an
  // element that is left off, not to one that is null.
  EXPECT_EQ(read_style(R"(["inter",4.5,400,"#edeff4","center",1.1,0,false,null])"),
            "expected value at line 1 column 49");
}

TEST(LookJson, FloatBeyondSinglePrecisionIsRefusedSoNothingNonFiniteIsStored) {
  // 1e39 fits a double but exceeds the largest float, about 3.4e38. That makes it an invalid value
  // for the field, unlike 1e400 in the background table, which is already out of range as a
  // number.
  EXPECT_EQ(read_style(with_style_key(R"("boxOpacity":1e39)")),
            "invalid value: floating point `1000000000000000000000000000000000000000.0`, expected "
            "f32 at line 1 column 18");
  // The largest single-precision value still reads and writes back.
  core::SlideTextStyle style = core::default_text_style();
  style.sizeRem = 3.4028235e38f;
  const std::string text = serialize_text_style(style);
  // The exponent is written with an explicit plus sign, and eight significant digits are enough to
  // get the same float back.
  EXPECT_NE(text.find(R"("sizeRem":3.4028235e+38)"), std::string::npos) << text;
  auto back = deserialize_text_style(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, style);
}

TEST(LookJson, FloatsAreWrittenShortestAsSinglePrecision) {
  // The values sit on both sides of the switch to exponent form: 1e12 is written out in full but
  // 1e13 is not, and 0.000001 is written out but 1e-7 is not.
  const std::vector<std::pair<float, std::string_view>> cases = {
      {4.5f, "4.5"},        {1.1f, "1.1"},   {0.45f, "0.45"},         {5.0f, "5.0"},
      {0.0f, "0.0"},        {-0.0f, "-0.0"}, {100.0f, "100.0"},       {1e13f, "1e+13"},
      {1.5e20f, "1.5e+20"}, {1e-7f, "1e-7"}, {0.000001f, "0.000001"}, {1e12f, "1000000000000.0"},
      {-2.25f, "-2.25"},    {0.1f, "0.1"},
  };
  for (const auto& [value, expected] : cases) {
    core::SlideTextStyle style = core::default_text_style();
    style.lineHeight = value;
    const std::string text = serialize_text_style(style);
    // The trailing comma makes the match cover the whole number. Without it, "1.1" would also
    // match a longer text such as 1.10000002.
    EXPECT_NE(text.find("\"lineHeight\":" + std::string(expected) + ","), std::string::npos)
        << text;
    auto back = deserialize_text_style(text);
    ASSERT_TRUE(back) << back.error().to_string();
    // Negative zero compares equal to zero, so for that row it is the text check above that proves
    // the sign is kept.
    EXPECT_EQ(back->lineHeight, value);
  }
}

// The byte 0xff cannot occur in UTF-8, so a string holding it is refused once it has to be
// decoded.
TEST(LookJson, BytesMustHoldValidUtf8InDecodedStrings) {
  const std::string bad =
      "{\"kind\":\"color\",\"ref\":\"\xff\",\"dim\":1,\"blur\":2,\"fit\":\"cover\"}";
  // The span borrows the string's bytes, so the string must outlive the call.
  const auto* data = reinterpret_cast<const std::uint8_t*>(bad.data());
  auto r = deserialize_song_background(std::span<const std::uint8_t>(data, bad.size()));
  ASSERT_FALSE(r);
  // The bad byte is at column 24 and the reported column 25 is the closing quote.
  EXPECT_EQ(r.error().to_string(), "invalid unicode code point at line 1 column 25");
  // A skipped value is not decoded, so its bytes are not checked.
  const std::string skipped =
      "{\"x\":\"\xff\",\"kind\":\"color\",\"ref\":\"r\",\"dim\":1,\"blur\":2,\"fit\":\"cover\"}";
  auto ok = deserialize_song_background(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(skipped.data()), skipped.size()));
  EXPECT_TRUE(ok);
}

// An unknown key may hold a value of any depth, here 100000 arrays around a small object, and the
// reader must pass over it without running out of stack.
TEST(LookJson, DeeplyNestedExtraValueIsSkipped) {
  constexpr int kDepth = 100000;
  std::string text = R"({"kind":"preset","x":)";
  text.append(kDepth, '[');
  text += R"({"a":{"b":)";
  text += "1}}";
  text.append(kDepth, ']');
  text += R"(,"ref":"void","dim":0,"blur":0,"fit":"cover"})";
  auto r = deserialize_song_background(text);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, core::default_background());

  // The same depth in a value that is read, or in tree mode, is refused.
  std::string deep_ref = R"({"kind":"preset","ref":)";
  deep_ref.append(kDepth, '[');
  // The wrong type is noticed before the first bracket is consumed, since column 23 is the colon.
  // The missing closing brackets therefore do not matter.
  EXPECT_EQ(read_background(deep_ref),
            "invalid type: sequence, expected a string at line 1 column 23");
  auto tree = json::parse_value(text);
  ASSERT_FALSE(tree);
  // The first bracket is at column 22, so column 148 is the 127th. Counting the outer object, the
  // tree parser stops at the 128th open level.
  EXPECT_EQ(tree.error().to_string(), "recursion limit exceeded at line 1 column 148");
}

TEST(LookJson, IndentedLayoutStartsAtTheEnclosingLevel) {
  // The level moves the members and the closing brace but not the opening brace, so the result can
  // follow a key in an outer document. At level 1 with two spaces a level, members get four spaces
  // and the closing brace gets two.
  EXPECT_EQ(serialize_song_background_indented(core::default_background(), 1),
            "{\n"
            "    \"kind\": \"preset\",\n"
            "    \"ref\": \"void\",\n"
            "    \"dim\": 0,\n"
            "    \"blur\": 0,\n"
            "    \"fit\": \"cover\"\n"
            "  }");
  auto back = deserialize_text_style(serialize_text_style_indented(core::default_text_style()));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, core::default_text_style());
}

// Parsing to a tree first and then converting must give the same value as reading text directly,
// here from a keyed object and from a positional array.
TEST(LookJson, TreeModeReadsTheSameTable) {
  auto value = json::parse_value(
      R"({"fit":"contain","kind":"color","ref":"#112233","dim":10,"blur":2,"x":[]})");
  ASSERT_TRUE(value);
  auto tree = json::from_value<core::SongBackground>(*value);
  auto text = deserialize_song_background(R"(["color","#112233",10,2,"contain"])");
  ASSERT_TRUE(tree);
  ASSERT_TRUE(text);
  EXPECT_EQ(*tree, *text);
  // The inner parse is dereferenced unchecked because the literal is valid JSON; the conversion is
  // what fails.
  auto missing = json::from_value<core::SongBackground>(*json::parse_value(R"({"kind":"color"})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "missing field `ref`");
  // A tree value has no place in the text, so the message ends without a line and column.
  EXPECT_FALSE(missing.error().has_position());
  EXPECT_EQ(json::to_sorted(*text),
            R"({"blur":2,"dim":10,"fit":"contain","kind":"color","ref":"#112233"})");
  // The sorted form widens the float to a double, so 1.1 shows as 1.100000023841858, whereas the
  // direct writer gives 1.1.
  EXPECT_EQ(json::to_sorted(core::default_text_style()).find(R"("lineHeight":1.100000023841858)") !=
                std::string::npos,
            true);
}

// A known key maps to its place in the order of writing, and an unknown one maps to the number of
// fields: 5 for a background, 22 for a style. Matching is exact in case and length, so "Kind",
// "kin" and "fits" all count as unknown.
TEST(LookJson, FieldVisitorsNumberKeysInDeclarationOrder) {
  EXPECT_EQ(visit_song_background_field("kind"), 0u);
  EXPECT_EQ(visit_song_background_field("ref"), 1u);
  EXPECT_EQ(visit_song_background_field("dim"), 2u);
  EXPECT_EQ(visit_song_background_field("blur"), 3u);
  EXPECT_EQ(visit_song_background_field("fit"), 4u);
  for (std::string_view other : {"Kind", "", "fits", "kin", "REF"}) {
    EXPECT_EQ(visit_song_background_field(other), 5u) << other;
  }
  // The same order numbers the elements of the array form: textCase has index 8 here and is the
  // ninth element there.
  const std::vector<std::string_view> style_keys = {
      "fontId",       "sizeRem",         "weight",         "color",          "align",
      "lineHeight",   "letterSpacingEm", "uppercase",      "textCase",       "shadowEnabled",
      "shadowBlurPx", "shadowColor",     "outlineEnabled", "outlineWidthPx", "outlineColor",
      "glowEnabled",  "glowBlurPx",      "glowColor",      "boxEnabled",     "boxColor",
      "boxOpacity",   "boxPaddingRem"};
  for (std::size_t i = 0; i < style_keys.size(); ++i)
    EXPECT_EQ(visit_text_style_field(style_keys[i]), i);
  EXPECT_EQ(visit_text_style_field("font_id"), 22u);
  EXPECT_EQ(visit_text_style_field("textcase"), 22u);
}

}  // namespace
}  // namespace velto::db
