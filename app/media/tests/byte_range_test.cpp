// The byte ranges of media answers: which bytes a Range header value asks for, and when the
// answer is 416.
#include "velto/app/media/byte_range.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_names.hpp"

namespace velto::app {
namespace {

// 10 * 1024 * 1024 bytes, well above the 4 MiB cap, so the capped cases really are cut by the cap
// and not by the end of the file.
constexpr std::uint64_t kTenMiB = 10485760;

// One row of the table. `header` is nullopt when the request carries no Range header, which is not
// the same as an empty value. `expected` lists partial, start and end, where the end is the last
// byte included: {true, 100, 199} is 100 bytes.
struct RangeCase {
  const char* name;
  std::optional<std::string> header;
  std::uint64_t length;
  bool satisfiable;
  ByteRange expected;  // compared when satisfiable
};

class ByteRangeTable : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ByteRangeTable, AnswersTheRangeOrRefusesIt) {
  const RangeCase& c = GetParam();
  std::optional<std::string_view> header;
  // The view points into the parameter, which outlives the test body.
  if (c.header) header = *c.header;
  const ByteRange range = parse_byte_range(header, c.length);
  // Checked for every row; the parsed range is printed on failure because refused rows do not
  // compare it.
  EXPECT_EQ(range_satisfiable(range, c.length), c.satisfiable)
      << range.start << "-" << range.end << (range.partial ? " partial" : "");
  if (c.satisfiable) {
    EXPECT_EQ(range, c.expected);
  }
}

// The cap is 4194304 bytes, so an open range from 0 ends at 4194303 and one from 5 at 4194308. A
// capped suffix keeps the tail of the file: 10485760 - 4194304 = 6291456 is its start.
// 18446744073709551616 is one more than 64 bits hold and reads as 0, while the number before it
// still fits and lies past the end. An ignored header gives the whole file with partial false,
// whereas "bytes=7" gives the same bytes with partial true. An empty file has no satisfiable
// range, even without a header.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ByteRangeTable,
    ::testing::Values(
        RangeCase{"open range capped at 4 MiB", "bytes=0-", kTenMiB, true, {true, 0, 4194303}},
        RangeCase{"first to last", "bytes=100-199", kTenMiB, true, {true, 100, 199}},
        RangeCase{"last beyond the file",
                  "bytes=10485700-20000000",
                  kTenMiB,
                  true,
                  {true, 10485700, 10485759}},
        RangeCase{"long closed range capped", "bytes=0-9999999", kTenMiB, true, {true, 0, 4194303}},
        RangeCase{"suffix", "bytes=-500", 1000, true, {true, 500, 999}},
        RangeCase{"suffix longer than the file", "bytes=-5000", 1000, true, {true, 0, 999}},
        RangeCase{
            "suffix capped at 4 MiB", "bytes=-99999999", kTenMiB, true, {true, 6291456, 10485759}},
        RangeCase{"start at the length", "bytes=1000-", 1000, false, {}},
        RangeCase{"empty suffix", "bytes=-0", 1000, false, {}},
        RangeCase{"unreadable start reads as 0", "bytes=abc-10", 1000, true, {true, 0, 10}},
        RangeCase{"unreadable last is left out", "bytes=5-xyz", kTenMiB, true, {true, 5, 4194308}},
        RangeCase{"only the first of several", "bytes=0-10, 20-30", 1000, true, {true, 0, 10}},
        RangeCase{"no dash: the whole file, partial", "bytes=7", 1000, true, {true, 0, 999}},
        RangeCase{"nothing after the unit", "bytes=", 1000, true, {true, 0, 999}},
        RangeCase{"end before start", "bytes=20-10", 1000, false, {}},
        RangeCase{"spaces and a plus sign", "bytes= +5 - 9 ", 1000, true, {true, 5, 9}},
        RangeCase{"two plus signs are unreadable", "bytes=++5-9", 1000, true, {true, 0, 9}},
        RangeCase{"overflowing start reads as 0",
                  "bytes=18446744073709551616-3",
                  1000,
                  true,
                  {true, 0, 3}},
        RangeCase{"largest start saturates", "bytes=18446744073709551615-", 1000, false, {}},
        RangeCase{"other unit ignored", "items=0-10", 1000, true, {false, 0, 999}},
        RangeCase{"unit in capitals ignored", "Bytes=0-10", 1000, true, {false, 0, 999}},
        RangeCase{
            "control byte: ignored", std::string("bytes=0-10\n"), 1000, true, {false, 0, 999}},
        RangeCase{"tab is allowed", "bytes=\t0-10", 1000, true, {true, 0, 10}},
        RangeCase{"no header", std::nullopt, 1000, true, {false, 0, 999}},
        RangeCase{"empty file, no header", std::nullopt, 0, false, {}},
        RangeCase{"empty file, open range", "bytes=0-", 0, false, {}}),
    [](const auto& info) { return testing::test_name(info.param.name); });

}  // namespace
}  // namespace velto::app
