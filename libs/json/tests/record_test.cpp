/*
 * Tests reading and writing of records by comparing strings. The two helpers take the same JSON
 * along different routes: tree() parses it to a Value and converts that, text() reads the record
 * straight from the text. Both return "ok " with the compact form, or the error message, so a case
 * is just an input and its expected string. Errors from the tree have no position and follow
 * sorted key order; errors from text end in a line and column and follow document order. The last
 * tests cover the write layouts and the field table.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "test_records.hpp"

namespace velto::json {
namespace {

using namespace velto::json::testing;

// "ok " + the compact form of what was read, or the error's text form.
template <class T>
std::string tree(std::string_view text) {
  auto v = parse_value(text);
  // The prefix sets a syntax error apart from a conversion error, so a mistyped input cannot pass
  // for an expected refusal.
  if (!v) return "parse: " + v.error().to_string();
  auto r = from_value<T>(*v);
  if (!r) return r.error().to_string();
  return "ok " + to_compact(*r);
}

template <class T>
std::string text(std::string_view t) {
  auto r = from_text<T>(t);
  if (!r) return r.error().to_string();
  return "ok " + to_compact(*r);
}

// Both views point at string literals, so they stay valid for as long as the tables are used.
struct Case {
  std::string_view input;
  std::string_view expected;
};

TEST(Record, ObjectFormOnlyRecordsRefuseEveryArrayInBothModes) {
  // Even an array with the right number of strings is refused, and so is null. An empty object is
  // accepted because both fields read as null when absent.
  const std::vector<Case> cases = {
      {R"({})", R"(ok {"token":null,"message":null})"},
      {R"({"token":"a"})", R"(ok {"token":"a","message":null})"},
      {R"([])", "invalid type: sequence, expected struct Reply"},
      {R"(["a","b"])", "invalid type: sequence, expected struct Reply"},
      {R"(null)", "invalid type: null, expected struct Reply"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tree<Reply>(c.input), c.expected) << c.input;
    std::string in_text = text<Reply>(c.input);
    // The text route appends " at line ... column ..." to its errors, so just the leading part, as
    // long as the expected string, is compared.
    EXPECT_EQ(in_text.substr(0, c.expected.size()), c.expected) << c.input;
  }
}

TEST(RecordTree, RequestRecordsFollowTheArgumentRules) {
  // A record can also come as an array of its fields in order. Too few elements name the struct,
  // too many do not. The surplus is noticed after the fields are read, which is why [5,"b"]
  // complains about the 5 and not about the length.
  const std::vector<Case> get_song = {
      {R"({"id":"a"})", R"(ok {"id":"a"})"},
      {R"({})", "missing field `id`"},
      {R"(null)", "invalid type: null, expected struct GetSongRequest"},
      {R"({"id":"a","x":1})", "unknown field `x`, expected `id`"},
      {R"(["a"])", R"(ok {"id":"a"})"},
      {R"([])", "invalid length 0, expected struct GetSongRequest with 1 element"},
      {R"(["a","b"])", "invalid length 2, expected fewer elements in array"},
      {R"([5,"b"])", "invalid type: integer `5`, expected a string"},
  };
  for (const Case& c : get_song) EXPECT_EQ(tree<GetSong>(c.input), c.expected) << c.input;

  // The tree holds keys in sorted order, and that decides which of two errors is reported: title
  // comes before zzz, so its wrong type wins, but aaa comes before title. In ["t","l"] the "l" is
  // taken as artist, leaving lyrics absent at index 2, hence length 2. For an integer field, -1 is
  // a bad value while 3.0 is a bad type, even though it is whole.
  const std::vector<Case> create_song = {
      {R"({"title":5,"zzz":1})", "invalid type: integer `5`, expected a string"},
      {R"({"title":5,"aaa":1})",
       "unknown field `aaa`, expected one of `title`, `artist`, `lyrics`, `linesPerSlide`"},
      {R"(["t",null,"l"])", R"(ok {"title":"t","artist":null,"lyrics":"l","linesPerSlide":null})"},
      {R"(["t","l"])", "invalid length 2, expected struct CreateSongRequest with 4 elements"},
      {R"({"title":"t","lyrics":"l"})",
       R"(ok {"title":"t","artist":null,"lyrics":"l","linesPerSlide":null})"},
      {R"({"title":"t","lyrics":"l","linesPerSlide":null,"artist":null})",
       R"(ok {"title":"t","artist":null,"lyrics":"l","linesPerSlide":null})"},
      {R"({"title":"t","lyrics":"l","linesPerSlide":-1})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"title":"t","lyrics":"l","linesPerSlide":3.0})",
       "invalid type: floating point `3.0`, expected u64"},
  };
  for (const Case& c : create_song) EXPECT_EQ(tree<CreateSong>(c.input), c.expected) << c.input;

  // The length reported for [] is 1, not 0: id at index 0 may be absent, and title at index 1 is
  // the first field that may not. A leading id cannot be skipped when later elements follow,
  // though: in ["t",[]] the "t" becomes the id and the empty list is refused as title.
  const std::vector<Case> custom_save = {
      {R"([])", "invalid length 1, expected struct CustomSlideSaveRequest with 3 elements"},
      {R"(["t",[]])", "invalid type: sequence, expected a string"},
      {R"([null,"t",[]])", R"(ok {"id":null,"title":"t","slides":[]})"},
      {R"({"title":"t","slides":"x"})", "invalid type: string \"x\", expected a sequence"},
  };
  for (const Case& c : custom_save) EXPECT_EQ(tree<CustomSave>(c.input), c.expected) << c.input;
}

TEST(RecordTree, NumbersKeepTheirKindsAndRanges) {
  // The first case puts integer fields at their limits, and the next ones step outside. An integer
  // that does not fit is an "invalid value"; a number of the wrong kind is an "invalid type". So
  // 1e1 is refused for u8 although it equals 10, and -0 is refused because it reads as floating
  // -0.0. The other way round is allowed: 5 is accepted for f32 and written as 5.0. 1e39 is a
  // valid double but exceeds the float range.
  const std::vector<Case> cases = {
      {R"({"u8":255,"u16":65535,"u32":4294967295,"u64":18446744073709551615,"i32":-2147483648,)"
       R"("i64":-9223372036854775808,"f32":5,"f64":-0.5})",
       R"(ok {"u8":255,"u16":65535,"u32":4294967295,"u64":18446744073709551615,"i32":-2147483648,)"
       R"("i64":-9223372036854775808,"f32":5.0,"f64":-0.5})"},
      {R"({"u8":256})", "invalid value: integer `256`, expected u8"},
      {R"({"u16":70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"u32":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"i32":3000000000})", "invalid value: integer `3000000000`, expected i32"},
      {R"({"i32":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
      {R"({"i64":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"u8":1e1})", "invalid type: floating point `10.0`, expected u8"},
      {R"({"u8":-0})", "invalid type: floating point `-0.0`, expected u8"},
      {R"({"u8":null})", "invalid type: null, expected u8"},
      {R"({"f32":"1"})", "invalid type: string \"1\", expected f32"},
      {R"({"f32":1e39})",
       "invalid value: floating point `1000000000000000000000000000000000000000.0`, expected f32"},
      {R"({"f64":{}})", "invalid type: map, expected f64"},
  };
  for (const Case& c : cases) {
    const std::string got = tree<Numbers>(c.input);
    if (c.expected.starts_with("ok")) {
      EXPECT_EQ(got, c.expected) << c.input;
    } else {
      // The record misses fields after the refused one; the refusal wins.
      EXPECT_EQ(got, c.expected) << c.input;
    }
  }
}

TEST(RecordTree, NestedRecordsListsMapsAndEnums) {
  // An enum value is either its name or a map with that name as the single key and null as the
  // value; {"contain":{}} is refused here, unlike the layer of a tagged enum. Object and array
  // forms may be mixed within one list. Absent counts read as an empty map and absent note and
  // extra as null, whereas an absent fit is an error. Map keys come out sorted, so z, a is written
  // as a, z.
  const std::vector<Case> cases = {
      {R"({"id":"o","note":null,"items":[{"name":"a","fit":"contain"},["b",{"cover":null}]],"counts":{"z":1,"a":2}})",
       R"(ok {"id":"o","note":null,"items":[{"name":"a","fit":"contain"},{"name":"b","fit":"cover"}],)"
       R"("counts":{"a":2,"z":1},"extra":null})"},
      {R"({"id":"o","items":[],"active":"x","extra":{"k":[1,2.5,"s"]}})",
       R"(ok {"id":"o","note":null,"items":[],"counts":{},"active":"x","extra":{"k":[1,2.5,"s"]}})"},
      {R"({"id":"o","items":[{"name":"a"}]})", "missing field `fit`"},
      {R"({"id":"o","items":[{"name":"a","fit":"Cover"}]})",
       "unknown variant `Cover`, expected `cover` or `contain`"},
      {R"({"id":"o","items":[{"name":"a","fit":5}]})",
       "invalid type: integer `5`, expected string or map"},
      {R"({"id":"o","items":[{"name":"a","fit":{}}]})",
       "invalid value: map, expected map with a single key"},
      {R"({"id":"o","items":[{"name":"a","fit":{"cover":null,"contain":null}}]})",
       "invalid value: map, expected map with a single key"},
      {R"({"id":"o","items":[{"name":"a","fit":{"contain":1}}]})",
       "invalid type: integer `1`, expected unit"},
      {R"({"id":"o","items":[{"name":"a","fit":{"contain":{}}}]})",
       "invalid type: map, expected unit"},
      {R"({"id":"o","items":[5]})", "invalid type: integer `5`, expected struct Inner"},
      {R"({"id":"o","items":[],"counts":{"a":-1}})", "invalid value: integer `-1`, expected u64"},
      {R"({"id":"o","items":[],"counts":[]})", "invalid type: sequence, expected a map"},
  };
  for (const Case& c : cases) EXPECT_EQ(tree<Outer>(c.input), c.expected) << c.input;
}

TEST(RecordTree, TaggedEnumReadsTheTagAndTheVariantFields) {
  // In object form, members the variant does not use are ignored, as with entry_index for next. In
  // array form the tag comes first and is left out of the lengths: ["go_to",1] has length 1 and
  // ["next",5] also has length 1 where 0 is expected. With several fields absent, the first in
  // field order is reported. A layer map may hold null or an empty object.
  const std::vector<Case> cases = {
      {R"({"type":"next","entry_index":3})", R"(ok {"command":{"type":"next"}})"},
      {R"({"type":"NEXT"})",
       "unknown variant `NEXT`, expected one of `next`, `go_to`, `blackout`, `clear_layer`"},
      {R"({})", "missing field `type`"},
      {R"({"type":0})", "invalid type: integer `0`, expected variant identifier"},
      {R"({"type":"go_to"})", "missing field `entry_index`"},
      {R"({"type":"go_to","entry_index":2})", "missing field `slide_index`"},
      {R"({"type":"go_to","entry_index":2,"slide_index":0})",
       R"(ok {"command":{"type":"go_to","entry_index":2,"slide_index":0}})"},
      {R"({"type":"go_to","entry_index":-1,"slide_index":0})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"type":"go_to","entry_index":1.0,"slide_index":0})",
       "invalid type: floating point `1.0`, expected u64"},
      {R"({"type":"blackout","on":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"type":"blackout","on":false})", R"(ok {"command":{"type":"blackout","on":false}})"},
      {R"({"type":"clear_layer","layer":"text"})",
       "unknown variant `text`, expected one of `slide`, `media`, `all`"},
      {R"({"type":"clear_layer","layer":{"media":null}})",
       R"(ok {"command":{"type":"clear_layer","layer":"media"}})"},
      {R"({"type":"clear_layer","layer":{"media":{}}})",
       R"(ok {"command":{"type":"clear_layer","layer":"media"}})"},
      {R"({"type":"clear_layer","layer":{}})",
       "invalid value: map, expected map with a single key"},
      {R"({"type":"clear_layer","layer":5})", "invalid type: integer `5`, expected string or map"},
      {R"(["go_to",1,0])", R"(ok {"command":{"type":"go_to","entry_index":1,"slide_index":0}})"},
      {R"(["next",5])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["go_to",1])",
       "invalid length 1, expected struct variant LiveCommandPayload::GoTo with 2 elements"},
      {R"(["go_to"])",
       "invalid length 0, expected struct variant LiveCommandPayload::GoTo with 2 elements"},
      {R"(["go_to",1,2,3])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["blackout",true,false])", "invalid length 2, expected 1 element in sequence"},
      {R"(["clear_layer"])",
       "invalid length 0, expected struct variant LiveCommandPayload::ClearLayer with 1 element"},
      {R"([])", "missing field `type`"},
      {R"("next")",
       "invalid type: string \"next\", expected internally tagged enum LiveCommandPayload"},
  };
  for (const Case& c : cases) {
    // The table holds the command alone; it is wrapped here because the record under test is the
    // request around it. Tree errors carry no position, so the wrapping does not alter the
    // expected messages.
    const std::string wrapped = std::string(R"({"command":)") + std::string(c.input) + "}";
    EXPECT_EQ(tree<CommandRequest>(wrapped), c.expected) << c.input;
  }
  // These three test the outer record in its own array form, where the command is the one element.
  EXPECT_EQ(tree<CommandRequest>("[]"),
            "invalid length 0, expected struct LiveCommandRequest with 1 element");
  EXPECT_EQ(tree<CommandRequest>(R"([{"type":"next"},1])"),
            "invalid length 2, expected fewer elements in array");
  // The bad tag in the first element is reported before the surplus second element, as the length
  // is checked last.
  EXPECT_EQ(tree<CommandRequest>(R"([{"type":"nope"},1])"),
            "unknown variant `nope`, expected one of `next`, `go_to`, `blackout`, `clear_layer`");
}

TEST(RecordText, RequestRecordsReadInDocumentOrderWithPositions) {
  // A key error points at the key's closing quote: in the duplicate case the second "id" fills
  // columns 11 to 14. An absent field is noticed at the closing brace. A surplus array element is
  // reported as trailing characters at its first byte, column 6, where the tree route gives a
  // length error instead.
  const std::vector<Case> cases = {
      {R"({"id":"a"})", R"(ok {"id":"a"})"},
      {R"({"id":"a","id":"b"})", "duplicate field `id` at line 1 column 14"},
      {R"({"x":1,"id":"a"})", "unknown field `x`, expected `id` at line 1 column 4"},
      {R"({})", "missing field `id` at line 1 column 2"},
      {R"([])",
       "invalid length 0, expected struct GetSongRequest with 1 element at line 1 column 2"},
      {R"(["a","b"])", "trailing characters at line 1 column 6"},
  };
  for (const Case& c : cases) EXPECT_EQ(text<GetSong>(c.input), c.expected) << c.input;

  EXPECT_EQ(text<CustomSave>(R"([])"),
            "invalid length 1, expected struct CustomSlideSaveRequest with 3 elements at line 1 "
            "column 2");
  // The last field may be left off the array when it is optional, so three elements are enough for
  // four fields.
  EXPECT_EQ(text<CreateSong>(R"(["t",null,"l"])"),
            R"(ok {"title":"t","artist":null,"lyrics":"l","linesPerSlide":null})");
}

TEST(RecordText, ListsMapsAndOptionalsReadWithPositions) {
  // A refused scalar is reported at its last byte, since it has been read by then: column 6 for
  // the 1 here, column 3 for the closing quote of "x" below.
  EXPECT_EQ(text<std::vector<std::string>>(R"(["a",1])"),
            "invalid type: integer `1`, expected a string at line 1 column 6");
  EXPECT_EQ(text<std::vector<std::string>>(R"("x")"),
            "invalid type: string \"x\", expected a sequence at line 1 column 3");
  EXPECT_EQ(text<std::vector<std::string>>(R"(["a",])"), "trailing comma at line 1 column 6");
  EXPECT_EQ(text<std::vector<std::string>>(R"([])"), "ok []");
  // A repeated key in a map is accepted and the later value replaces the earlier one, while a
  // repeated record field is an error.
  EXPECT_EQ((text<std::map<std::string, std::int32_t>>(R"({"b":1,"a":2,"b":3})")),
            R"(ok {"a":2,"b":3})");
  EXPECT_EQ((text<std::map<std::string, std::int32_t>>(R"({"a":1.5})")),
            "invalid type: floating point `1.5`, expected i32 at line 1 column 8");
  // Column 0 means that nothing had been consumed: the bracket alone shows the wrong kind.
  EXPECT_EQ((text<std::map<std::string, std::int32_t>>("[]")),
            "invalid type: sequence, expected a map at line 1 column 0");
  EXPECT_EQ(text<std::vector<GetSong>>(R"([{"id":"a"},{}])"),
            "missing field `id` at line 1 column 14");
  // null gives an empty optional; other input is read as the record itself, array form included.
  EXPECT_EQ(text<std::optional<GetSong>>("null"), "ok null");
  EXPECT_EQ(text<std::optional<GetSong>>(R"(["a"])"), R"(ok {"id":"a"})");
}

TEST(RecordText, MalformedSkippedValuesGiveTheSkipperMessages) {
  // This record ignores unknown fields, so x is skipped, but its value must still be well formed.
  // The messages differ from those for typed values: [1,] gives "expected value" here, whereas a
  // typed list reports a trailing comma. Skipping checks form and not meaning, so the last case
  // accepts 1e999, which no double can hold, and a lone surrogate escape.
  const std::vector<Case> cases = {
      {R"({"x":[1,]})", "expected value at line 1 column 9"},
      {R"({"x":{"a":1,}})", "key must be a string at line 1 column 13"},
      {R"({"x":1.)", "invalid number at line 1 column 7"},
      {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
      {R"({"x":{"a" 1}})", "expected `:` at line 1 column 11"},
      {R"({"x":[)", "EOF while parsing a list at line 1 column 6"},
      {R"({"x":{)", "EOF while parsing an object at line 1 column 6"},
      {R"({"x":"\u00zz"})", "invalid escape at line 1 column 12"},
      {R"({"x":[1e999,"\ud800",{"k":[]}],"title":"t","slides":[]})",
       R"(ok {"id":null,"title":"t","slides":[]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(text<CustomSave>(c.input), c.expected) << c.input;
}

TEST(RecordText, DecodedStringsMustBeValidUtf8InTextAndBytes) {
  // C3 announces a two-byte sequence, but 28 is not a continuation byte. The check runs on the
  // complete string, so the error is at the closing quote, column 10, counted in bytes.
  const std::string bad = "{\"id\":\"\xc3\x28\"}";
  EXPECT_EQ(text<GetSong>(bad), "invalid unicode code point at line 1 column 10");
  auto from_b = from_bytes<GetSong>(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size()));
  ASSERT_FALSE(from_b);
  EXPECT_EQ(from_b.error().to_string(), "invalid unicode code point at line 1 column 10");
  // In order: the surrogate U+D800, an overlong slash, U+110000 just past the limit, a three-byte
  // sequence missing its last byte, and a continuation byte with no lead.
  for (const char* invalid : {"\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80", "\xe2\x82", "\x80"}) {
    const std::string t = std::string("\"") + invalid + "\"";
    EXPECT_FALSE(parse_value(t)) << t;
  }
  // The accepted counterparts: U+10FFFF, the highest code point, then a three-byte and a two-byte
  // character.
  EXPECT_TRUE(parse_value("\"\xf4\x8f\xbf\xbf \xe2\x82\xac \xc2\xa9\""));
}

TEST(RecordText, TaggedEnumInTextReadsLikeTheTree) {
  // The tag need not come first, so fields that precede it have to be kept until the variant is
  // known.
  EXPECT_EQ(text<CommandRequest>(R"({"command":{"slide_index":0,"type":"go_to","entry_index":2}})"),
            R"(ok {"command":{"type":"go_to","entry_index":2,"slide_index":0}})");
  // A bad tag is reported right where it ends: column 17 is the closing quote of "set".
  EXPECT_EQ(text<CommandRequest>(R"({"command":["set",1]})"),
            "unknown variant `set`, expected one of `next`, `go_to`, `blackout`, `clear_layer` at "
            "line 1 column 17");
  // Errors in the variant's fields surface later, once the whole command has been read. Column 23
  // is the outer closing brace, not the end of the array at 22.
  EXPECT_EQ(text<CommandRequest>(R"({"command":["go_to",1]})"),
            "invalid length 1, expected struct variant LiveCommandPayload::GoTo with 2 elements at "
            "line 1 column 23");
  EXPECT_EQ(text<CommandRequest>(R"({"command":{"type":"go_to","entry_index":2}})"),
            "missing field `slide_index` at line 1 column 44");
  // The two kinds of duplicate differ in the same way: a second type is caught at its key, column
  // 33, but a second on is caught at the outer brace, column 52.
  EXPECT_EQ(text<CommandRequest>(R"({"command":{"type":"go_to","type":"next"}})"),
            "duplicate field `type` at line 1 column 33");
  EXPECT_EQ(text<CommandRequest>(R"({"command":{"type":"blackout","on":true,"on":false}})"),
            "duplicate field `on` at line 1 column 52");
  EXPECT_EQ(text<CommandRequest>(R"({"command":{"type":"nope"}})"),
            "unknown variant `nope`, expected one of `next`, `go_to`, `blackout`, `clear_layer` at "
            "line 1 column 25");
}

TEST(RecordText, TreeAndTextReadTheSameRecord) {
  // The input mixes the accepted forms: fields out of order, an enum as a map, an item as an
  // array, and an unknown zzz to be skipped. Both routes must give equal records.
  const std::string_view input =
      R"({"items":[{"fit":{"contain":null},"name":"a"},["b","cover"]],"id":"o","counts":{"k":7},"note":"n",)"
      R"("extra":[true,{"z":null,"a":-1}],"zzz":{"deep":[[[]]]}})";
  auto from_tree = from_value<Outer>(*parse_value(input));
  auto from_txt = from_text<Outer>(input);
  ASSERT_TRUE(from_tree) << from_tree.error().to_string();
  ASSERT_TRUE(from_txt) << from_txt.error().to_string();
  EXPECT_EQ(*from_tree, *from_txt);
  // Key order inside a free-form value does not matter, because objects are compared by their
  // sorted members.
  EXPECT_EQ(from_txt->extra, *parse_value(R"([true,{"a":-1,"z":null}])"));
}

TEST(RecordWrite, OptionalFieldsAreNullOrLeftOut) {
  Outer o;
  o.id = "x";
  o.items = {Inner{"a", Fit::contain}};
  // An empty note or extra is written as null, but an empty active is left out altogether; once
  // set, it appears between counts and extra.
  EXPECT_EQ(
      to_compact(o),
      R"({"id":"x","note":null,"items":[{"name":"a","fit":"contain"}],"counts":{},"extra":null})");
  o.active = "t";
  EXPECT_EQ(
      to_compact(o),
      R"({"id":"x","note":null,"items":[{"name":"a","fit":"contain"}],"counts":{},"active":"t","extra":null})");
  // Sorting applies at every depth: inside the item, fit now precedes name.
  EXPECT_EQ(
      to_sorted(o),
      R"({"active":"t","counts":{},"extra":null,"id":"x","items":[{"fit":"contain","name":"a"}],"note":null})");
}

TEST(RecordWrite, IndentedLayoutUsesTwoSpacesPerLevel) {
  Outer o;
  o.id = "x";
  o.items = {Inner{"a", Fit::cover}};
  // The empty map stays on one line as {}, while a list with an item is broken over several lines.
  EXPECT_EQ(to_indented(o),
            "{\n"
            "  \"id\": \"x\",\n"
            "  \"note\": null,\n"
            "  \"items\": [\n"
            "    {\n"
            "      \"name\": \"a\",\n"
            "      \"fit\": \"cover\"\n"
            "    }\n"
            "  ],\n"
            "  \"counts\": {},\n"
            "  \"extra\": null\n"
            "}");
  // With a starting level of 2, the fields are at level 3, six spaces, and the closing brace is at
  // four. The opening brace has no indent, as it continues a line the caller has begun.
  EXPECT_EQ(to_indented(Inner{"b", Fit::contain}, 2),
            "{\n"
            "      \"name\": \"b\",\n"
            "      \"fit\": \"contain\"\n"
            "    }");
}

TEST(RecordWrite, TaggedEnumWritesTheTagFirst) {
  EXPECT_EQ(to_compact(Command{GoTo{1, 2}}), R"({"type":"go_to","entry_index":1,"slide_index":2})");
  EXPECT_EQ(to_compact(Command{Next{}}), R"({"type":"next"})");
  // Sorted output goes by key alone, so layer comes before type and the tag loses its first place.
  EXPECT_EQ(to_sorted(Command{ClearLayer{Layer::all}}), R"({"layer":"all","type":"clear_layer"})");
}

TEST(RecordTable, RowsOfABaseReachItsMembersThroughTheRecord) {
  // The table order is name, label, fit, whatever the input order. An object may leave out label,
  // so {"name":"a"} fails on fit. An array may not: ["a"] already stops at label, index 1, and
  // reports length 1, so null has to be written out.
  const std::vector<Case> cases = {
      {R"({"fit":"contain","label":"b","name":"a"})",
       R"(ok {"name":"a","label":"b","fit":"contain"})"},
      {R"(["a",null,"cover"])", R"(ok {"name":"a","label":null,"fit":"cover"})"},
      {R"({"name":"a"})", "missing field `fit`"},
      {R"(["a"])", "invalid length 1, expected struct Labelled with 3 elements"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tree<Labelled>(c.input), c.expected) << c.input;
    std::string in_text = text<Labelled>(c.input);
    EXPECT_EQ(in_text.substr(0, c.expected.size()), c.expected) << c.input;
  }
  Labelled l;
  l.name = "n";
  l.fit = Fit::contain;
  EXPECT_EQ(to_sorted(l), R"({"fit":"contain","label":null,"name":"n"})");
}

TEST(RecordTable, KeysMatchExactlyByLengthThenBytes) {
  // match() gives the field's index, or the number of fields, 4 here, when nothing matches.
  // "Title" has the right length but a different first byte; "titles" begins with a real key but
  // is one byte too long.
  const auto& table = Describe<CreateSong>::table();
  EXPECT_EQ(table.match("title"), 0u);
  EXPECT_EQ(table.match("linesPerSlide"), 3u);
  EXPECT_EQ(table.match("Title"), 4u);
  EXPECT_EQ(table.match(""), 4u);
  EXPECT_EQ(table.match("titles"), 4u);
}

}  // namespace
}  // namespace velto::json
