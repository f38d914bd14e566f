/*
 * Pins down, table by table, how a Range header becomes a decision to send the whole file, one
 * slice or a 416, and how a file name becomes an image MIME type. Each range decision is flattened
 * to a short text, so one string comparison covers its kind and both ends. No server or file is
 * involved: header, length and name go straight to the functions under test.
 */
#include "byte_range.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velto/lan/media.hpp"

namespace velto::lan {
namespace {

using Kind = RangeDecision::Kind;

std::string describe(const RangeDecision& d) {
  switch (d.kind) {
    case Kind::Whole: return "whole";
    case Kind::Unsatisfiable: return "416";
    case Kind::Partial: return std::to_string(d.start) + "-" + std::to_string(d.end);
  }
  return "?";
}

TEST(ByteRange, FirstRangeOnlyCappedAtFourMebibytes) {
  constexpr std::uint64_t kTenMiB = 10'485'760;
  struct Case {
    std::optional<std::string_view> header;
    std::uint64_t length;
    std::string expected;
  };
  // Ends are inclusive and a slice holds at most 4194304 bytes, so 5-xyz, whose end cannot be
  // read, stops at 5 + 4194304 - 1 = 4194308. An oversized suffix keeps the tail: -99999999 starts
  // at 10485760 - 4194304 = 6291456. An unreadable start counts as 0, while an empty suffix length
  // asks for 0 bytes and gives 416.
  const std::vector<Case> cases = {
      {"bytes=0-", kTenMiB, "0-4194303"},
      {"bytes=100-199", kTenMiB, "100-199"},
      {"bytes=-500", kTenMiB, "10485260-10485759"},
      {"bytes=-99999999", kTenMiB, "6291456-10485759"},
      {"bytes=10485760-", kTenMiB, "416"},
      {"items=0-5", kTenMiB, "whole"},
      {std::nullopt, kTenMiB, "whole"},
      {"bytes=0-99, 200-299", 1000, "0-99"},
      {"Bytes=0-99", 1000, "whole"},
      {"bytes=abc-10", 1000, "0-10"},
      {"bytes=5-xyz", kTenMiB, "5-4194308"},
      {"bytes= 5 - 9 ", 1000, "5-9"},
      {"bytes=+5-+9", 1000, "5-9"},
      {"bytes=5", 1000, "whole"},
      {"bytes=-0", 1000, "416"},
      {"bytes=-", 1000, "416"},
      {"bytes=0-", 0, "416"},
      {"bytes=-5", 0, "416"},
      {"bytes=999-", 1000, "999-999"},
      {"bytes=1000-", 1000, "416"},
      {"bytes=0-5000", 1000, "0-999"},
      {"bytes=-2000", 1000, "0-999"},
      {"bytes=18446744073709551615-", 1000, "416"},
      {"bytes=18446744073709551616-", 1000, "0-999"},  // too large: reads as 0
      {"bytes=100-50", 1000, "whole"},                 // an end before the start is no range
      {"bytes=\x80"
       "0-1",
       1000, "whole"},
      {"bytes=0-1\n", 1000, "whole"},
      {"bytes=0-\t1", 1000, "0-1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(decide_byte_range(c.header, c.length)), c.expected)
        << c.header.value_or("<none>") << " of " << c.length;
  }
}

// The extension starts at the last dot of the last path segment and needs a name before it, so
// .png and so.ng/slide1 have none.
TEST(ImageMimeType, ByExtensionIgnoringCase) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"a.jpg", "image/jpeg"},
      {"a.JPEG", "image/jpeg"},
      {"a.PNG", "image/png"},
      {"a.webp", "image/webp"},
      {"a.gif", "image/gif"},
      {"a.svg", "image/svg+xml"},
      {"a.bmp", "application/octet-stream"},
      {"noext", "application/octet-stream"},
      {".png", "application/octet-stream"},
      {"a.", "application/octet-stream"},
      {"x.tar.png", "image/png"},
      {"pptx/song/slide1.Png", "image/png"},
      {"pptx/so.ng/slide1", "application/octet-stream"},
      {"a.p\xc3\xa9g", "application/octet-stream"},
  };
  for (const auto& [name, mime] : cases) EXPECT_EQ(image_mime_type(name), mime) << name;
}

}  // namespace
}  // namespace velto::lan
