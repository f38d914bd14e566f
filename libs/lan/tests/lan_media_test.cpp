// "/lan-media/": the resolver's answer served whole (streamed) or by byte range.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "media_response.hpp"
#include "server_fixture.hpp"

namespace velto::lan::testing {
namespace {

// Steps 7 letters per byte and one more after every 251 bytes: index 0 is 'a', 1 is 'h', 251 is
// 'q'. The text repeats every 3263 bytes, which divides no power of two, so a long slice displaced
// by a buffer size such as 4096 does not compare equal.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

// The path goes into the target as given, so a test that needs percent escapes writes them itself.
// Without a range no Range header is sent at all, which is a different request from one with an
// empty value.
HttpAnswer media(std::uint16_t port, const std::string& path,
                 std::optional<std::string> range = std::nullopt,
                 http::verb method = http::verb::get) {
  HttpRequest r{"/lan-media/" + path + "?pin=123456", method};
  if (range) r.headers.emplace_back("Range", *range);
  return fetch(port, r);
}

class LanMediaTest : public LanServerTest {
 protected:
  void SetUp() override {
    LanServerTest::SetUp();
    content_ = pattern(10'485'760);
    media_["video-id"] = MediaFile{write_file("ab/abcd.mp4", content_), "video/mp4"};
    media_["empty-id"] = MediaFile{write_file("empty.png", ""), "image/png"};
    // From here some ids resolve to a path that cannot be served: a file that does not exist and a
    // directory, which is there because abcd.mp4 was written into it above.
    media_["gone"] = MediaFile{dir_ / "missing.bin", "image/png"};
    media_["folder"] = MediaFile{dir_ / "ab", "image/png"};
    media_["bad-mime"] = MediaFile{write_file("x.bin", "xyz"), "text/plain\r\nSet-Cookie: a=b"};
    media_["pptx/s 1/a.png"] = MediaFile{write_file("pptx/s 1/a.png", "png"), "image/png"};
    // The link points at x.bin, which exists and is served under "bad-mime", so a 404 for "link"
    // comes from the link itself and not from a missing target.
    std::filesystem::create_symlink(dir_ / "x.bin", dir_ / "link.bin");
    media_["link"] = MediaFile{dir_ / "link.bin", "image/png"};
    start();
  }
  // The bytes of "video-id", kept so that the tests can cut the expected slices out of them.
  std::string content_;
};

TEST_F(LanMediaTest, TheWholeFileWithoutRange) {
  HttpAnswer a = media(port_, "video-id");
  EXPECT_EQ(a.status, 200u);
  EXPECT_EQ(a.body.size(), content_.size());
  // Compared as a bool, because EXPECT_EQ would print both 10 MiB strings on a mismatch; the size
  // check before it gives the readable hint.
  EXPECT_TRUE(a.body == content_);
  EXPECT_EQ(a.header("content-type"), "video/mp4");
  EXPECT_EQ(a.header("accept-ranges"), "bytes");
  EXPECT_EQ(a.header("access-control-allow-origin"), "*");
  EXPECT_EQ(a.header("content-length"), "10485760");
  EXPECT_FALSE(a.has("content-range"));
  EXPECT_FALSE(a.has("cache-control"));
  EXPECT_EQ(a.header("x-content-type-options"), "nosniff");
}

TEST_F(LanMediaTest, RangesAreServedAs206) {
  struct Case {
    std::string range;
    std::uint64_t first;
    std::uint64_t last;
  };
  const std::vector<Case> cases = {
      {"bytes=0-", 0, 4194303},           {"bytes=100-199", 100, 199},
      {"bytes=-500", 10485260, 10485759}, {"bytes=-99999999", 6291456, 10485759},
      {"bytes=0-99, 200-299", 0, 99},     {"bytes=abc-10", 0, 10},
  };
  for (const Case& c : cases) {
    HttpAnswer a = media(port_, "video-id", c.range);
    EXPECT_EQ(a.status, 206u) << c.range;
    EXPECT_EQ(a.header("content-range"),
              "bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) + "/10485760")
        << c.range;
    // Both ends count, so 100-199 is 100 bytes and the open range 0-4194303 is 4194304.
    EXPECT_EQ(a.header("content-length"), std::to_string(c.last - c.first + 1));
    EXPECT_TRUE(a.body == content_.substr(c.first, c.last - c.first + 1)) << c.range;
    EXPECT_EQ(a.header("content-type"), "video/mp4");
    EXPECT_EQ(a.header("accept-ranges"), "bytes");
    EXPECT_EQ(a.header("access-control-allow-origin"), "*");
  }
  // A unit that is not exactly "bytes" makes the header ignored: the answer is the whole file with
  // 200, not an error.
  EXPECT_EQ(media(port_, "video-id", "Bytes=0-99").status, 200u);
  EXPECT_EQ(media(port_, "video-id", "items=0-5").body.size(), content_.size());
}

TEST_F(LanMediaTest, UnsatisfiableRangesCarryOnlyContentRange) {
  // An empty file has no first byte, so even "bytes=0-" cannot be met and the total after the
  // slash is 0. The same file without a Range header is an ordinary 200 with length 0, as checked
  // after the loop.
  for (auto [path, range, length] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"video-id", "bytes=10485760-", "10485760"},
           {"video-id", "bytes=-0", "10485760"},
           {"empty-id", "bytes=0-", "0"}}) {
    HttpAnswer a = media(port_, path, range);
    EXPECT_EQ(a.status, 416u) << range;
    EXPECT_EQ(a.header("content-range"), "bytes */" + length);
    EXPECT_EQ(a.body, "");
    EXPECT_FALSE(a.has("content-type"));
    EXPECT_FALSE(a.has("accept-ranges"));
    EXPECT_FALSE(a.has("access-control-allow-origin"));
    EXPECT_EQ(a.header("x-content-type-options"), "nosniff");
    EXPECT_TRUE(a.has("content-security-policy"));
  }
  HttpAnswer empty = media(port_, "empty-id");
  EXPECT_EQ(empty.status, 200u);
  EXPECT_EQ(empty.body, "");
  EXPECT_EQ(empty.header("content-length"), "0");
}

TEST_F(LanMediaTest, PathsAreDecodedAndLeadingSlashesDropped) {
  // The target becomes "/lan-media//video-id"; asking for the single byte 0-0 keeps the answer
  // small while still proving that the id was found.
  EXPECT_EQ(media(port_, "/video-id", "bytes=0-0").status, 206u);
  EXPECT_EQ(media(port_, "pptx/s%201/a.png").body, "png");
  // "%zz" is no hex escape, so the request itself is refused with 400 instead of being looked up
  // and answered 404.
  EXPECT_EQ(media(port_, "pptx/s%zz").status, 400u);
}

TEST_F(LanMediaTest, WhatCannotBeServedHasItsText) {
  struct Case {
    std::string path;
    unsigned status;
    std::string body;
  };
  // The two texts tell the failures apart: "media not found" when the resolver knows no such id,
  // the empty one included, and "file missing" when it gave a path that cannot be served.
  const std::vector<Case> cases = {
      {"unknown", 404, "media not found"}, {"", 404, "media not found"},
      {"gone", 404, "file missing"},       {"folder", 404, "file missing"},
      {"link", 404, "file missing"},  // a link in the last segment is not followed
  };
  for (const Case& c : cases) {
    HttpAnswer a = media(port_, c.path);
    EXPECT_EQ(a.status, c.status) << c.path;
    EXPECT_EQ(a.body, c.body) << c.path;
    // The stored type of these entries is image/png, but the body is an error text and has to be
    // labelled as one.
    EXPECT_EQ(a.header("content-type"), "text/plain; charset=utf-8") << c.path;
  }
}

TEST_F(LanMediaTest, AStoredTypeThatIsNoHeaderValueIsNotSent) {
  // The stored type holds a line break followed by Set-Cookie; copied as it stands it would begin
  // a second header. The whole value is replaced by the general binary type, and the file is still
  // served.
  HttpAnswer a = media(port_, "bad-mime");
  EXPECT_EQ(a.status, 200u);
  EXPECT_EQ(a.header("content-type"), "application/octet-stream");
  EXPECT_FALSE(a.has("set-cookie"));
}

TEST_F(LanMediaTest, HeadGivesTheLengthWithoutTheBytes) {
  HttpAnswer whole = media(port_, "video-id", std::nullopt, http::verb::head);
  EXPECT_EQ(whole.status, 200u);
  EXPECT_EQ(whole.header("content-length"), "10485760");
  EXPECT_EQ(whole.body, "");
  // The length is that of the slice a GET would send, 19 - 10 + 1 = 10, although no body follows.
  HttpAnswer part = media(port_, "video-id", "bytes=10-19", http::verb::head);
  EXPECT_EQ(part.status, 206u);
  EXPECT_EQ(part.header("content-length"), "10");
  EXPECT_EQ(part.header("content-range"), "bytes 10-19/10485760");
}

// A client that asks for 4 MiB and never reads costs the server one piece, not the range: the
// whole file and every range are read while they are sent.
TEST(ServeFile, WholeFilesAndRangesAreStreamedNotRead) {
  // The process id keeps test processes running at the same time from sharing one file.
  auto path =
      std::filesystem::temp_directory_path() / ("velto-lan-stream-" + std::to_string(::getpid()));
  // The temporary stream closes at the end of this statement, so all 8 MiB are written before the
  // file is served. That is twice the range cap, so the whole file and "bytes=0-" differ in
  // length.
  std::ofstream(path, std::ios::binary) << pattern(8 << 20);
  for (std::optional<std::string_view> range :
       {std::optional<std::string_view>(), std::optional<std::string_view>("bytes=0-"),
        std::optional<std::string_view>("bytes=100-199")}) {
    Response r = serve_file_with_range(path, "video/mp4", range, false);
    // A SliceResponse body carries a descriptor, an offset and a length. The check is an ASSERT
    // because std::get on the next line throws if the variant holds another kind of response.
    ASSERT_TRUE(std::holds_alternative<SliceResponse>(r)) << range.value_or("whole");
    EXPECT_EQ(std::get<SliceResponse>(r).body().fd() >= 0, true);
  }
  Response part = serve_file_with_range(path, "video/mp4", "bytes=100-199", false);
  EXPECT_EQ(std::get<SliceResponse>(part).body().offset(), 100u);
  EXPECT_EQ(std::get<SliceResponse>(part).body().length(), 100u);
  std::filesystem::remove(path);
}

// An imported SVG opened from its LAN address runs no script on the pages' origin.
TEST_F(LanMediaTest, MediaAnswersCarryTheSandboxPolicy) {
  // Added after SetUp has started the server and still found, so the resolver looks into media_
  // when a request comes in.
  media_["drawing"] = MediaFile{write_file("d.svg",
                                           "<svg xmlns='http://www.w3.org/2000/svg'>"
                                           "<script>alert(1)</script></svg>"),
                                "image/svg+xml"};
  for (auto [path, range, status] :
       std::vector<std::tuple<std::string, std::string, unsigned>>{{"drawing", "", 200},
                                                                   {"video-id", "bytes=0-9", 206},
                                                                   {"video-id", "", 200},
                                                                   {"empty-id", "bytes=0-", 416},
                                                                   {"unknown", "", 404}}) {
    // An empty range in the table stands for no Range header.
    HttpAnswer a = media(port_, path, range.empty() ? std::nullopt : std::optional(range));
    EXPECT_EQ(a.status, status) << path;
    EXPECT_EQ(a.header("content-security-policy"), "sandbox; script-src 'none'") << path;
    EXPECT_EQ(a.header("x-content-type-options"), "nosniff") << path;
  }
  EXPECT_EQ(get("/health?pin=123456").header("content-security-policy"),
            std::string(kContentSecurityPolicy))
      << "the pages keep theirs";
}

}  // namespace
}  // namespace velto::lan::testing
