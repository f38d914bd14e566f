/*
 * Checks the style and background payloads from JSON text through to the core types. Text is read
 * strictly, with exact messages for wrong types, ranges, names and lengths;
 * text_style_from_payload then brings numbers into their limits and settles textCase against
 * uppercase. Reading and limiting are separate steps, so a weight that fits u16 is accepted first
 * and snapped to 400, 600 or 700 later. In the other direction text_style_payload wraps a core
 * style, and its compact JSON must equal what the db serializers store. Small helpers give the
 * cases a valid style to spoil.
 */
#include "velto/app/protocol/style_payloads.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support.hpp"
#include "velto/app/protocol/live_requests.hpp"
#include "velto/db/look_json.hpp"

namespace velto::app::protocol {
namespace {

using testing::request_error;
using testing::tree_error;
using testing::tree_read;

// A complete style object; `extra` is spliced in before the closing brace
// (a repeated key replaces the value, as the parsed arguments keep the last).
std::string style_object(const std::string& extra = "") {
  // textCase is the one key left out, so the plain object also serves as the case without it.
  std::string s =
      R"({"fontId":"inter","sizeRem":4.5,"weight":400,"color":"#ffffff","align":"center","lineHeight":1.1,)"
      R"("letterSpacingEm":0,"uppercase":false,"shadowEnabled":true,"shadowBlurPx":12,"shadowColor":"#000000",)"
      R"("outlineEnabled":false,"outlineWidthPx":2,"outlineColor":"#000000","glowEnabled":false,"glowBlurPx":16,)"
      R"("glowColor":"#ffffff","boxEnabled":false,"boxColor":"#000000","boxOpacity":0.45,"boxPaddingRem":0.75)";
  // The addition must be bare `"key":value` text with no comma at either end. With
  // `"weight":70000` the object holds weight twice, which suits the tree readers used here;
  // json::from_text can report a repeated key as an error instead.
  if (!extra.empty()) s += "," + extra;
  return s + "}";
}

// The same style in array form, `text_case` standing at position 8.
std::string style_array(const std::string& text_case = "null") {
  // The argument is raw JSON, so a name needs its own quotes inside the string. Counting from 0,
  // it stands after uppercase at 7 and before shadowEnabled at 9, and the whole array holds 22
  // items.
  return R"(["inter",4.5,400,"#ffffff","center",1.1,0,false,)" + text_case +
         R"(,true,12,"#000000",false,2,"#000000",false,16,"#ffffff",false,"#000000",0.45,0.75])";
}

struct ErrorCase {
  std::string json;
  std::string expected;  // "" when the value reads
};

TEST(SongBackgroundPayload, ReadsOrFailsWithExactText) {
  // An enum value may be a bare name, matched by case, or an object with exactly one key whose
  // value is null, so `{"contain":null}` reads while `{"contain":{}}` and
  // `{"cover":null,"contain":null}` do not. dim accepts 255, so just the u8 range is checked at
  // this point. The array form has no places that may be left off: four items fail with length 4.
  const ErrorCase cases[] = {
      {R"({"kind":"media","ref":"m1","dim":40,"blur":0,"fit":"cover"})", ""},
      {R"({"kind":"media","ref":"m1","dim":40,"blur":0,"fit":"cover","x":[1]})", ""},
      {R"({"kind":"media","ref":"m1","dim":40,"blur":0})", "missing field `fit`"},
      {R"({"kind":"video","ref":"m1","dim":0,"blur":0,"fit":"cover"})",
       "unknown variant `video`, expected one of `preset`, `color`, `media`"},
      {R"({"kind":"media","ref":"m1","dim":0,"blur":0,"fit":"fill"})",
       "unknown variant `fill`, expected `cover` or `contain`"},
      {R"({"kind":"media","ref":"m1","dim":0,"blur":0,"fit":"Cover"})",
       "unknown variant `Cover`, expected `cover` or `contain`"},
      {R"({"kind":"media","ref":"m1","dim":0,"blur":0,"fit":{"contain":null}})", ""},
      {R"({"kind":"media","ref":"m1","dim":0,"blur":0,"fit":{"contain":1}})",
       "invalid type: integer `1`, expected unit"},
      {R"({"kind":"media","ref":"m1","dim":0,"blur":0,"fit":{}})",
       "invalid value: map, expected map with a single key"},
      {R"({"kind":"media","ref":"m1","dim":0,"blur":0,"fit":{"contain":{}}})",
       "invalid type: map, expected unit"},
      {R"({"kind":"media","ref":"m1","dim":0,"blur":0,"fit":{"cover":null,"contain":null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"kind":"media","ref":"m1","dim":0,"blur":0,"fit":1})",
       "invalid type: integer `1`, expected string or map"},
      {R"({"kind":"media","ref":"m1","dim":300,"blur":0,"fit":"cover"})",
       "invalid value: integer `300`, expected u8"},
      {R"({"kind":"media","ref":"m1","dim":-1,"blur":0,"fit":"cover"})",
       "invalid value: integer `-1`, expected u8"},
      {R"({"kind":"media","ref":"m1","dim":12.5,"blur":0,"fit":"cover"})",
       "invalid type: floating point `12.5`, expected u8"},
      {R"({"kind":"media","ref":"m1","dim":80.5,"blur":0,"fit":"cover"})",
       "invalid type: floating point `80.5`, expected u8"},
      {R"({"kind":"media","ref":"m1","dim":255,"blur":255,"fit":"cover"})", ""},
      {R"(["media","m1",0,0,"contain"])", ""},
      {R"(["media","m1",0,0])",
       "invalid length 4, expected struct SongBackgroundPayload with 5 elements"},
      {R"(["media","m1",0,0,"contain",1])", "invalid length 6, expected fewer elements in array"},
      {R"(null)", "invalid type: null, expected struct SongBackgroundPayload"},
      {R"("cover")", "invalid type: string \"cover\", expected struct SongBackgroundPayload"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tree_error<SongBackgroundPayload>(c.json), c.expected) << c.json;

  // dim is 0 and blur is 3, so swapped positions would show. The inner braces build the core
  // background that the payload wraps, and the parentheses keep the commas from splitting the
  // macro's arguments.
  const auto b = tree_read<SongBackgroundPayload>(R"(["media","m1",0,3,{"contain":null}])");
  EXPECT_EQ(b, (SongBackgroundPayload{
                   {core::BackgroundKind::media, "m1", 0, 3, core::BackgroundFit::contain}}));
}

TEST(SlideTextStylePayload, ReadsOrFailsWithExactText) {
  // With both align and weight wrong, align is reported although weight comes first in the text,
  // which fits a tree walked in sorted key order. The eight-item array reports length 9: textCase
  // at index 8 may be absent, shadowEnabled at index 9 may not. With 21 items the gap is
  // boxPaddingRem at index 21, so the number is 21. The largest float is about 3.4e38, which puts
  // 1e39 out of range.
  const ErrorCase cases[] = {
      {style_object(), ""},
      {style_object(R"("textCase":null)"), ""},
      {style_object(R"("textCase":{"title":null})"), ""},
      {style_object(R"("newerKey":{"deep":[1,2,{"x":null}]})"), ""},
      {style_object(R"("align":"justify","weight":70000)"),
       "unknown variant `justify`, expected one of `left`, `center`, `right`"},
      {style_object(R"("weight":70000)"), "invalid value: integer `70000`, expected u16"},
      {style_object(R"("uppercase":"yes")"), "invalid type: string \"yes\", expected a boolean"},
      {style_object(R"("shadowBlurPx":12.0)"), "invalid type: floating point `12.0`, expected u8"},
      {style_object(R"("textCase":"Title")"),
       "unknown variant `Title`, expected one of `as_typed`, `uppercase`, `title`, `sentence`, "
       "`lowercase`"},
      {style_object(R"("sizeRem":"big")"), "invalid type: string \"big\", expected f32"},
      // Beyond single precision: the codec refuses it rather than keep an infinity.
      {style_object(R"("sizeRem":1e39)"),
       "invalid value: floating point `1000000000000000000000000000000000000000.0`, expected f32"},
      {style_array(), ""},
      {style_array("\"sentence\""), ""},
      {R"(["inter",4.5,400,"#ffffff","center",1.1,0,false])",
       "invalid length 9, expected struct SlideTextStylePayload with 22 elements"},
      {R"(["inter",4.5,400,"#ffffff","center",1.1,0,false,null,true,12,"#000000",false,2,"#000000",false,16,)"
       R"("#ffffff",false,"#000000",0.45])",
       "invalid length 21, expected struct SlideTextStylePayload with 22 elements"},
      {R"(["inter"])", "invalid length 1, expected struct SlideTextStylePayload with 22 elements"},
      {style_array().substr(0, style_array().size() - 1) + ",1]",
       "invalid length 23, expected fewer elements in array"},
      {R"(7)", "invalid type: integer `7`, expected struct SlideTextStylePayload"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tree_error<SlideTextStylePayload>(c.json), c.expected) << c.json;

  // A complete style but for one key names that key.
  std::string no_uppercase = style_object();
  // 18 is the length of the searched text, trailing comma included, and must change with it, or
  // the JSON is left broken. If style_object stops producing this text, find gives npos and
  // replace throws std::out_of_range.
  no_uppercase.replace(no_uppercase.find(R"("uppercase":false,)"), 18, "");
  EXPECT_EQ(tree_error<SlideTextStylePayload>(no_uppercase), "missing field `uppercase`");
  std::string no_font = style_object();
  no_font.replace(no_font.find(R"("fontId":"inter",)"), 17, "");
  EXPECT_EQ(tree_error<SlideTextStylePayload>(no_font), "missing field `fontId`");
}

TEST(SlideTextStylePayload, TextCaseIsOptionalInEveryForm) {
  EXPECT_FALSE(tree_read<SlideTextStylePayload>(style_object()).textCase.has_value());
  EXPECT_FALSE(
      tree_read<SlideTextStylePayload>(style_object(R"("textCase":null)")).textCase.has_value());
  EXPECT_EQ(tree_read<SlideTextStylePayload>(style_object(R"("textCase":"title")")).textCase,
            core::TextCase::title);
  EXPECT_EQ(tree_read<SlideTextStylePayload>(style_object(R"("textCase":{"title":null})")).textCase,
            core::TextCase::title);
  EXPECT_EQ(tree_read<SlideTextStylePayload>(style_array("\"lowercase\"")).textCase,
            core::TextCase::lowercase);
}

TEST(SlideTextStylePayload, WritesKeysInOrderLeavingOutAnAbsentTextCase) {
  auto style = tree_read<SlideTextStylePayload>(style_object(R"("sizeRem":5)"));
  EXPECT_EQ(style.sizeRem, 5.0f);
  // The % marks the place between uppercase and shadowEnabled where textCase belongs; it is not
  // part of the JSON. An absent textCase must leave no key at all, not a null. sizeRem was read
  // from the integer 5 and is written as 5.0.
  const std::string body =
      R"({"fontId":"inter","sizeRem":5.0,"weight":400,"color":"#ffffff","align":"center","lineHeight":1.1,)"
      R"("letterSpacingEm":0.0,"uppercase":false,%"shadowEnabled":true,"shadowBlurPx":12,"shadowColor":"#000000",)"
      R"("outlineEnabled":false,"outlineWidthPx":2,"outlineColor":"#000000","glowEnabled":false,"glowBlurPx":16,)"
      R"("glowColor":"#ffffff","boxEnabled":false,"boxColor":"#000000","boxOpacity":0.45,"boxPaddingRem":0.75})";
  auto with = [&](const std::string& text_case) {
    std::string s = body;
    s.replace(s.find('%'), 1, text_case);
    return s;
  };
  EXPECT_EQ(json::to_compact(style), with(""));
  style.textCase = core::TextCase::as_typed;
  EXPECT_EQ(json::to_compact(style), with(R"("textCase":"as_typed",)"));
}

TEST(SlideTextStylePayload, ValueFormSortsKeysAndWidensFloats) {
  auto style = text_style_payload(core::default_text_style());
  style.lineHeight = 1.1f;
  const std::string sorted = json::to_sorted(style);
  EXPECT_EQ(sorted.rfind(R"({"align":"center","boxColor":)", 0), 0u) << sorted;
  // The value form holds doubles, so the float nearest to 1.1 appears with the digits it has as a
  // double. The compact writer, checked last, works from the float and gives the short `1.1`.
  EXPECT_NE(sorted.find(R"("lineHeight":1.100000023841858)"), std::string::npos) << sorted;
  EXPECT_NE(sorted.find(R"("textCase":"as_typed","uppercase":false,"weight":400})"),
            std::string::npos)
      << sorted;
  EXPECT_NE(json::to_compact(style).find(R"("lineHeight":1.1,)"), std::string::npos);
}

TEST(StyleRequests, ReadOrFailWithExactText) {
  // Request errors put the argument and command names before the same text that the bare payload
  // gives, so the inner messages match the tests above. An empty result still means that the
  // request was read.
  const std::string frame = "invalid args `request` for command `library_set_song_text_style`: ";
  EXPECT_EQ(
      request_error<SetSongTextStyleRequest>("library_set_song_text_style", R"({"request":{}})"),
      frame + "missing field `songId`");
  EXPECT_EQ(request_error<SetSongTextStyleRequest>(
                "library_set_song_text_style",
                R"({"request":{"songId":7,"style":)" + style_object() + "}}"),
            frame + "invalid type: integer `7`, expected a string");
  EXPECT_EQ(request_error<SetSongTextStyleRequest>("library_set_song_text_style",
                                                   R"({"request":{"songId":"s1"}})"),
            frame + "missing field `style`");
  EXPECT_EQ(request_error<SetSongTextStyleRequest>("library_set_song_text_style",
                                                   R"({"request":["s1",)" + style_array() + "]}"),
            "");

  EXPECT_EQ(request_error<LiveSetBackgroundRequest>("live_set_background",
                                                    R"({"request":{"background":null}})"),
            "invalid args `request` for command `live_set_background`: invalid type: null, "
            "expected struct "
            "SongBackgroundPayload");
  EXPECT_EQ(request_error<LiveSetBackgroundRequest>("live_set_background",
                                                    R"({"request":{"background":"cover"}})"),
            "invalid args `request` for command `live_set_background`: invalid type: string "
            "\"cover\", expected "
            "struct SongBackgroundPayload");
  // An empty array counts as the array form with its first item missing, hence length 0 and not a
  // type error.
  EXPECT_EQ(
      request_error<LiveSetTextStyleRequest>("live_set_text_style", R"({"request":{"style":[]}})"),
      "invalid args `request` for command `live_set_text_style`: invalid length 0, expected struct "
      "SlideTextStylePayload with 22 elements");

  const std::string bg = "invalid args `request` for command `library_set_song_background`: ";
  EXPECT_EQ(request_error<SetSongBackgroundRequest>(
                "library_set_song_background", R"({"request":{"songId":"s","background":null}})"),
            bg + "invalid type: null, expected struct SongBackgroundPayload");
  EXPECT_EQ(request_error<SetSongBackgroundRequest>("library_set_song_background",
                                                    R"({"request":["s",null]})"),
            bg + "invalid type: null, expected struct SongBackgroundPayload");
  EXPECT_EQ(
      request_error<SetSongBackgroundRequest>(
          "library_set_song_background", R"({"request":["s",["color","#102030",10,2,"cover"]]})"),
      "");
  EXPECT_EQ(
      request_error<SetSongBackgroundRequest>("library_set_song_background", R"({"request":{}})"),
      bg + "missing field `songId`");
}

SlideTextStylePayload base_style() { return text_style_payload(core::default_text_style()); }

TEST(TextStyleFromPayload, SnapsWeight) {
  // The lower step is at 550 and not at the midpoint 500, so 549 goes to 400 though 600 is closer.
  // The upper step is at 650, so 649 gives 600 and 650 gives 700. 0 and 65535 are the ends of the
  // 16-bit range.
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {{0, 400},   {500, 400},  {549, 400},
                                                           {550, 600}, {649, 600},  {650, 700},
                                                           {900, 700}, {65535, 700}};
  for (const auto& [in, out] : cases) {
    auto p = base_style();
    p.weight = in;
    EXPECT_EQ(text_style_from_payload(p).weight, out) << in;
  }
}

TEST(TextStyleFromPayload, ClampsSizesAndCapsWidths) {
  auto p = base_style();
  // Each value here lies outside its range on one side, and the second half sends four of them out
  // on the other. Together they show sizeRem held to 2 to 8, lineHeight to 0.9 to 2,
  // letterSpacingEm to -0.1 to 0.3 and boxPaddingRem to 0 to 3. Both blurs stop at 48, where 49 is
  // the first value cut, and the outline width stops at 12.
  p.sizeRem = 1;
  p.lineHeight = 5;
  p.letterSpacingEm = -1;
  p.boxOpacity = 1.5f;
  p.boxPaddingRem = -2;
  p.shadowBlurPx = 200;
  p.glowBlurPx = 49;
  p.outlineWidthPx = 200;
  const auto s = text_style_from_payload(p);
  EXPECT_EQ(s.sizeRem, 2.0f);
  EXPECT_EQ(s.lineHeight, 2.0f);
  EXPECT_EQ(s.letterSpacingEm, -0.1f);
  EXPECT_EQ(s.boxOpacity, 1.0f);
  EXPECT_EQ(s.boxPaddingRem, 0.0f);
  EXPECT_EQ(s.shadowBlurPx, 48);
  EXPECT_EQ(s.glowBlurPx, 48);
  EXPECT_EQ(s.outlineWidthPx, 12);

  p.sizeRem = 9;
  p.lineHeight = 0.5f;
  p.letterSpacingEm = 0.5f;
  p.boxPaddingRem = 4;
  const auto t = text_style_from_payload(p);
  EXPECT_EQ(t.sizeRem, 8.0f);
  EXPECT_EQ(t.lineHeight, 0.9f);
  EXPECT_EQ(t.letterSpacingEm, 0.3f);
  EXPECT_EQ(t.boxPaddingRem, 3.0f);

  // fontId and color are carried over as they are: text that names no colour comes through
  // unchanged, so this step limits numbers and does not validate these strings.
  auto inside = base_style();
  inside.fontId = "lora";
  inside.color = "not a colour";
  EXPECT_EQ(text_style_from_payload(inside).fontId, "lora");
  EXPECT_EQ(text_style_from_payload(inside).color, "not a colour");
}

TEST(TextStyleFromPayload, TextCaseDecidesUppercaseAndTheOtherWayRound) {
  auto p = base_style();
  // A textCase that is present wins, and uppercase is derived from it, so title with the flag set
  // still gives false.
  p.textCase = core::TextCase::title;
  p.uppercase = true;
  auto s = text_style_from_payload(p);
  EXPECT_FALSE(s.uppercase);
  EXPECT_EQ(s.textCase, core::TextCase::title);

  p.textCase = core::TextCase::uppercase;
  p.uppercase = false;
  s = text_style_from_payload(p);
  EXPECT_TRUE(s.uppercase);
  EXPECT_EQ(s.textCase, core::TextCase::uppercase);

  // Without a textCase the flag decides instead: true becomes TextCase::uppercase and false
  // becomes as_typed, so the two agree in the core style either way.
  p.textCase.reset();
  p.uppercase = true;
  s = text_style_from_payload(p);
  EXPECT_TRUE(s.uppercase);
  EXPECT_EQ(s.textCase, core::TextCase::uppercase);

  p.uppercase = false;
  s = text_style_from_payload(p);
  EXPECT_FALSE(s.uppercase);
  EXPECT_EQ(s.textCase, core::TextCase::as_typed);
}

TEST(StylePayloads, CoreRoundTripKeepsEveryField) {
  const auto style = core::default_text_style();
  // Equality holds only because the default style already lies inside the limits above; a style
  // with weight 500 would come back as 400.
  EXPECT_EQ(text_style_from_payload(text_style_payload(style)), style);
  const core::SongBackground bg{core::BackgroundKind::media, "m1", 40, 3,
                                core::BackgroundFit::contain};
  EXPECT_EQ(SongBackgroundPayload{bg}, bg);
  EXPECT_EQ(json::to_compact(SongBackgroundPayload{bg}),
            R"({"kind":"media","ref":"m1","dim":40,"blur":3,"fit":"contain"})");
}

}  // namespace
}  // namespace velto::app::protocol

namespace velto::app::protocol {
namespace {

TEST(StylePayloads, ShareTheStoredRecordsKeys) {
  core::SlideTextStyle style = core::default_text_style();
  style.textCase = core::TextCase::sentence;
  // 1.25 is exact in binary, so rounding between float and text cannot disturb the comparison.
  style.lineHeight = 1.25f;
  const std::string stored_style = db::serialize_text_style(style);
  // Whole strings are compared, so key order and number format must match as well as the names;
  // changing one writer alone breaks this.
  EXPECT_EQ(json::to_compact(text_style_payload(style)), stored_style);
  const auto read_back = json::from_text<SlideTextStylePayload>(stored_style);
  ASSERT_TRUE(read_back.has_value());
  EXPECT_EQ(text_style_from_payload(*read_back), style);

  const core::SongBackground bg{core::BackgroundKind::color, "#abcdef", 20, 4,
                                core::BackgroundFit::contain};
  const std::string stored_bg = db::serialize_song_background(bg);
  EXPECT_EQ(json::to_compact(SongBackgroundPayload{bg}), stored_bg);
  const auto bg_back = json::from_text<SongBackgroundPayload>(stored_bg);
  ASSERT_TRUE(bg_back.has_value());
  EXPECT_EQ(*bg_back, bg);
}

}  // namespace
}  // namespace velto::app::protocol
