/*
 * Pins down how a range header and a body length become a form, a start and an end, and which
 * number texts are accepted. The cases run from headers that are ignored, through capped and
 * suffix ranges, to values at the 64-bit limit.
 */
#include "velto/base/byte_range.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace velto {
namespace {

using Form = RangeAsk::Form;

struct AskCase {
  std::optional<std::string_view> header;
  std::uint64_t length;
  RangeAsk expected;
};

TEST(ReadRangeHeader, ReadsTheFirstRangeOfABytesValue) {
  // Larger than the 4 MiB cap, so that the cap and not the length decides the end in the
  // open-ended cases.
  constexpr std::uint64_t kTenMiB = 10'485'760;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Expected ends are inclusive: "5-xyz" ignores the bad end and gives 5 + 4194304 - 1 = 4194308.
  // The suffix 99999999 is cut to the cap, so it starts at 10485760 - 4194304 = 6291456. In
  // "\x80\x30" the digit 0 is written as an escape because a plain 0 would be read as part of the
  // escape before it.
  const std::vector<AskCase> cases = {
      {std::nullopt, 1000, {Form::kNone, 0, 999}},
      {std::nullopt, 0, {Form::kNone, 0, 0}},
      {"items=0-10", 1000, {Form::kNone, 0, 999}},
      {"Bytes=0-10", 1000, {Form::kNone, 0, 999}},
      {"bytes=0-10\n", 1000, {Form::kNone, 0, 999}},
      {"bytes=\x80\x30-1", 1000, {Form::kNone, 0, 999}},
      {"bytes=7", 1000, {Form::kNoDash, 0, 999}},
      {"bytes=", 1000, {Form::kNoDash, 0, 999}},
      {"bytes=0-", kTenMiB, {Form::kBounds, 0, 4'194'303}},
      {"bytes=100-199", kTenMiB, {Form::kBounds, 100, 199}},
      {"bytes=0-9999999", kTenMiB, {Form::kBounds, 0, 4'194'303}},
      {"bytes=10485700-20000000", kTenMiB, {Form::kBounds, 10'485'700, 10'485'759}},
      {"bytes=-500", 1000, {Form::kBounds, 500, 999}},
      {"bytes=-5000", 1000, {Form::kBounds, 0, 999}},
      {"bytes=-99999999", kTenMiB, {Form::kBounds, 6'291'456, 10'485'759}},
      {"bytes=-0", 1000, {Form::kBounds, 1000, 999}},
      {"bytes=-", 1000, {Form::kBounds, 1000, 999}},
      {"bytes=1000-", 1000, {Form::kBounds, 1000, 999}},
      {"bytes=20-10", 1000, {Form::kBounds, 20, 10}},
      {"bytes=abc-10", 1000, {Form::kBounds, 0, 10}},
      {"bytes=5-xyz", kTenMiB, {Form::kBounds, 5, 4'194'308}},
      {"bytes=0-10, 20-30", 1000, {Form::kBounds, 0, 10}},
      {"bytes= +5 - 9 ", 1000, {Form::kBounds, 5, 9}},
      {"bytes=\t0-\t10", 1000, {Form::kBounds, 0, 10}},
      {"bytes=++5-9", 1000, {Form::kBounds, 0, 9}},
      {"bytes=18446744073709551616-3", 1000, {Form::kBounds, 0, 3}},
      // The cap saturates instead of wrapping round to a small end.
      {"bytes=18446744073709551615-", kMax, {Form::kBounds, kMax, kMax - 1}},
      {"bytes=0-", 0, {Form::kBounds, 0, 0}},
  };
  for (const AskCase& c : cases) {
    EXPECT_EQ(read_range_header(c.header, c.length), c.expected)
        << c.header.value_or("<none>") << " of " << c.length;
  }
}

TEST(RangeNumber, IsAnUnsignedDecimalWithAnOptionalPlus) {
  EXPECT_EQ(parse_range_number("0"), 0u);
  EXPECT_EQ(parse_range_number("+42"), 42u);
  EXPECT_EQ(parse_range_number("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  // " 1" is refused here although the header reader accepts blanks, because trimming is done
  // there. The last entry is a digit outside ASCII.
  for (const char* bad : {"", "+", "-1", "1e3", " 1", "0x10", "18446744073709551616", "١"}) {
    EXPECT_EQ(parse_range_number(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace velto
