#include <gtest/gtest.h>

#include "velto/json/json.hpp"

namespace velto::json {
namespace {

TEST(Value, ObjectKeysAreSortedAndRepeatedKeyKeepsLast) {
  auto v = parse_value(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(v) << v.error().to_string();
  EXPECT_EQ(write_compact(*v), R"({"a":2,"b":3})");
}

TEST(Value, IntegersAreKeptExactly) {
  auto v = parse_value("[18446744073709551615,-9223372036854775808,9007199254740993]");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->as_array()[0].as_u64(), 18446744073709551615ull);
  EXPECT_EQ(v->as_array()[1].as_i64(), INT64_MIN);
  EXPECT_EQ(v->as_array()[2].as_u64(), 9007199254740993ull);
  EXPECT_EQ(write_compact(*v), "[18446744073709551615,-9223372036854775808,9007199254740993]");
}

}  // namespace
}  // namespace velto::json
