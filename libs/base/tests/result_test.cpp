/*
 * Checks that map_error passes a value through untouched and converts only the error, for results
 * with and without a value.
 */
#include <gtest/gtest.h>

#include <string>

#include "velto/base/result.hpp"

namespace velto {
namespace {

// Changes the error's type as well as its content, so the tests cover a conversion from int to
// string.
std::string worded(const int& code) { return "error " + std::to_string(code); }

TEST(MapError, KeepsTheValueAndTurnsTheErrorIntoTheOtherKind) {
  Result<std::string, std::string> ok =
      map_error(Result<std::string, int>(std::string("kept")), worded);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, "kept");

  Result<std::string, std::string> failed =
      map_error(Result<std::string, int>(unexpected(7)), worded);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "error 7");
}

// The void form has no value to carry over, so success itself is what must survive.
TEST(MapError, WorksForResultsWithoutAValue) {
  EXPECT_TRUE(map_error(Result<void, int>(), worded).has_value());
  const Result<void, std::string> failed = map_error(Result<void, int>(unexpected(3)), worded);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "error 3");
}

}  // namespace
}  // namespace velto
