/*
 * Pins down how JSON text becomes a Value and how a Value becomes text again. Most cases parse a
 * literal and then check the stored kind, the compact or indented output, or the exact error with
 * its position. Others build values in code and write them, so that the writer is checked without
 * the parser. The tests share no state and can run in any order; the one helper folds success and
 * failure into a single string for table-driven cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "velto/json/json.hpp"

namespace velto::json {
namespace {

// Returns the compact output on success and the error text on failure, so one table can hold both
// outcomes: "1e-999" gives "0.0" while "1e999" gives an out-of-range message.
std::string parsed(std::string_view text) {
  auto v = parse_value(text);
  if (!v) return v.error().to_string();
  return write_compact(*v);
}

TEST(Value, ObjectKeysAreSortedAndRepeatedKeyKeepsLast) {
  auto v = parse_value(R"({"b":1,"a":2,"b":3,"B":4,"é":5})");
  ASSERT_TRUE(v) << v.error().to_string();
  // Keys sort by byte value, not alphabetically: B is 0x42, a is 0x61, and the accented letter
  // starts with 0xC3, so it comes last. Of the two b entries the later value, 3, remains.
  EXPECT_EQ(write_compact(*v), "{\"B\":4,\"a\":2,\"b\":3,\"\xc3\xa9\":5}");
  ASSERT_NE(v->find("a"), nullptr);
  EXPECT_EQ(v->find("a")->as_u64(), 2u);
  EXPECT_EQ(v->find("c"), nullptr);
}

TEST(Value, IntegersAreKeptExactly) {
  // The values sit on the edges of the integer kinds: 2^64-1, -2^63, 2^53+1, both zeros, and 2^64,
  // which is one too large for any 64-bit integer.
  auto v = parse_value(
      "[18446744073709551615,-9223372036854775808,9007199254740993,0,-0,18446744073709551616]");
  ASSERT_TRUE(v);
  const auto& a = v->as_array();
  EXPECT_EQ(a[0].as_u64(), 18446744073709551615ull);
  EXPECT_EQ(a[1].as_i64(), std::numeric_limits<std::int64_t>::min());
  // A double cannot hold 2^53+1 and would round it to 9007199254740992, so this fails if integers
  // ever pass through floating point.
  EXPECT_EQ(a[2].as_u64(), 9007199254740993ull);
  EXPECT_EQ(a[3].kind(), Value::Kind::unsigned_integer);
  // Integers have no negative zero, so -0 must become a double to keep its sign. The next check
  // uses signbit because -0.0 == 0.0 is true.
  EXPECT_EQ(a[4].kind(), Value::Kind::floating);
  EXPECT_TRUE(std::signbit(a[4].as_f64()));
  EXPECT_EQ(a[5].kind(), Value::Kind::floating);
  EXPECT_EQ(a[1].number_as_f64(), -9223372036854775808.0);
  EXPECT_EQ(a[3].number_as_f64(), 0.0);
  EXPECT_EQ(
      write_compact(*v),
      "[18446744073709551615,-9223372036854775808,9007199254740993,0,-0.0,1.8446744073709552e+19]");
}

// Descriptions spell doubles without an exponent, unlike the writer: 1e300 becomes a 1, 300 zeros
// and ".0". Strings are shown with their quotes, line breaks and backslashes escaped.
TEST(Value, DescribesWhatWasFound) {
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-5", "integer `-5`"},
      {"1.5", "floating point `1.5`"},
      {"12.0", "floating point `12.0`"},
      {"1e300", "floating point `1" + std::string(300, '0') + ".0`"},
      {"1e-7", "floating point `0.0000001`"},
      {R"("a\"b\\c\nd")", R"(string "a\"b\\c\nd")"},
      {"[]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(parse_value(text)->describe(), expected) << text;
}

TEST(Value, SyntaxErrorsCarryTheReaderMessagesAndPositions) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,2,]", "trailing comma at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({1:2})", "key must be a string at line 1 column 2"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {"[1] [2]", "trailing characters at line 1 column 5"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e999", "number out of range at line 1 column 5"},
      {"-1e999", "number out of range at line 1 column 6"},
      {"1e-999", "0.0"},
      {"123456789e99999999999", "number out of range at line 1 column 19"},
      {"0e99999999999", "0.0"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {"\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
      {R"("\u12g4")", "invalid escape at line 1 column 7"},
      {R"("\ud83dx")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\ud83d\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {"[\n1,\n  2,\n  x]", "expected value at line 4 column 3"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parsed(text), expected) << text;
}

// The 127th level is accepted and the 128th opening bracket is the one that fails, hence column
// 128. Both parse_value and from_text must keep the same limit.
TEST(Value, ArraysAndObjectsNestAtMost127Levels) {
  std::string ok(127, '[');
  ok.append(127, ']');
  EXPECT_TRUE(parse_value(ok));
  EXPECT_TRUE(from_text<Value>(ok));
  std::string deep(128, '[');
  deep.append(128, ']');
  EXPECT_EQ(parse_value(deep).error().to_string(), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(from_text<Value>(deep).error().to_string(),
            "recursion limit exceeded at line 1 column 128");
  std::string objects;
  // Each piece is 5 characters long, so 127 of them fill 635 columns and the 128th brace stands at
  // 636. The text is never closed, which does not matter because the limit is hit before the end
  // of input.
  for (int i = 0; i < 128; ++i) objects += R"({"a":)";
  EXPECT_EQ(parse_value(objects).error().to_string(),
            "recursion limit exceeded at line 1 column 636");
}

TEST(Value, DoublesAreWrittenShortestWithExponentOutsidePlainRange) {
  // The pairs bracket the switch to exponents: 1e15 is plain and 1e16 is not, 0.00001 is plain and
  // 0.000001 is not. Widening 1.1f exposes its rounding error, and infinity and NaN become null
  // because JSON has no form for them.
  const std::vector<std::pair<double, std::string_view>> cases = {
      {static_cast<double>(1.1f), "1.100000023841858"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {-2.5e-300, "-2.5e-300"},
      {0.0, "0.0"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(write_compact(Value(value)), expected);
}

TEST(Value, StringsEscapeOnlyWhatMustBeEscaped) {
  const std::string raw = std::string("q\"b\\/\n\r\t\b\f\x01\x1f\x7f") + "\xc3\xa9\xf0\x9f\x98\x80";
  const std::string written = write_compact(Value(raw));
  EXPECT_EQ(written, "\"q\\\"b\\\\/\\n\\r\\t\\b\\f\\u0001\\u001f\x7f\xc3\xa9\xf0\x9f\x98\x80\"");
  auto back = parse_value(written);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->as_string(), raw);
}

TEST(Value, IndentedLayoutWritesEmptyContainersClosed) {
  auto v = parse_value(R"({"b":[],"a":{},"c":[1,{"d":null}]})");
  ASSERT_TRUE(v);
  // Each level indents by two spaces, keys come out sorted, and no newline follows the last brace.
  EXPECT_EQ(write_indented(*v),
            "{\n"
            "  \"a\": {},\n"
            "  \"b\": [],\n"
            "  \"c\": [\n"
            "    1,\n"
            "    {\n"
            "      \"d\": null\n"
            "    }\n"
            "  ]\n"
            "}");
  EXPECT_EQ(write_indented(Value::array()), "[]");
}

TEST(Value, BuiltInCodeSortsKeysAndReplacesRepeatedOnes) {
  // A default-made Value turns into an object on the first set and into an array on the first
  // push_back.
  Value v;
  v.set("z", 1);
  v.set("a", "x");
  v.set("z", -2);
  EXPECT_EQ(write_compact(v), R"({"a":"x","z":-2})");
  Value o = Value::object({{"b", true}, {"a", nullptr}, {"b", false}});
  EXPECT_EQ(write_compact(o), R"({"a":null,"b":false})");
  Value a;
  a.push_back(1.5);
  a.push_back(Value::array());
  EXPECT_EQ(write_compact(a), "[1.5,[]]");
}

TEST(JsonError, TextFormHasPositionOnlyInTextMode) {
  EXPECT_EQ((JsonError{"trailing characters", 2, 7}).to_string(),
            "trailing characters at line 2 column 7");
  EXPECT_EQ((JsonError{"missing field `x`", 0, 0}).to_string(), "missing field `x`");
}

}  // namespace
}  // namespace velto::json
