// The "velto-media" scheme's answers for one stored file (whole, ranged, refused), streamed
// bodies and the header rules. Requests through the whole back end: app/tests/media.
#include "velto/app/media/media_scheme.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "media_test_support.hpp"
#include "test_names.hpp"

namespace velto::app {
namespace {

namespace fs = std::filesystem;
using Headers = std::vector<std::pair<std::string, std::string>>;
using test_support::body_of;
using test_support::file_headers;
using test_support::patterned;
using test_support::TempDir;
using test_support::write_file;

// Calls serve_media_file directly on files in a fresh temporary folder and checks status, headers,
// length and body, with no server in between. SetUp writes a clip of 10485760 bytes (10 MiB), a
// file of 1000 bytes and an empty one, and keeps the clip's bytes in video_ for comparing bodies.
// An answer carries its bytes either in body or through reader, and body_of lets a test compare
// them without caring which. The suites after the fixture use their own folders, because there the
// stored type matters and not the size.
class ServeMediaFile : public ::testing::Test {
 protected:
  void SetUp() override {
    video_ = patterned("", 10485760);
    write_file(path("clip.mp4"), video_);
    write_file(path("small.bin"), patterned("", 1000));
    write_file(path("empty.bin"), "");
  }
  fs::path path(const char* name) const { return dir_.path() / name; }
  // An empty range stands for a request without a Range header. The default type is a video, so
  // the sandbox headers stay out of the expected lists even for names such as small.bin: the type
  // comes from this argument, not from the file name.
  shell::SchemeResponse serve(const char* name, std::optional<std::string_view> range,
                              std::string_view mime = "video/mp4") {
    return serve_media_file(path(name), mime, range);
  }

  TempDir dir_;
  std::string video_;
};

TEST_F(ServeMediaFile, AnOpenRangeIsCappedAtFourMebibytes) {
  auto r = serve("clip.mp4", "bytes=0-");
  EXPECT_EQ(r.status, 206);
  EXPECT_EQ(r.content_type, "video/mp4");
  // Range ends are inclusive, so 4194304 bytes starting at 0 end at 4194303. The number after the
  // slash is the size of the whole file, which tells a player that more is left to ask for.
  EXPECT_EQ(r.headers, file_headers("bytes 0-4194303/10485760"));
  EXPECT_EQ(r.length, 4194304);
  EXPECT_EQ(body_of(r), video_.substr(0, 4194304));
}

TEST_F(ServeMediaFile, RangesAnswerExactlyTheirBytes) {
  struct Case {
    const char* range;
    std::uint64_t start, end;
  };
  // A suffix range counts back from the end: 10485760 - 500 = 10485260, up to the last byte
  // 10485759. Of several ranges the first alone is answered. The last case leaves 760 bytes, less
  // than the cap, so it runs to the end of the file.
  for (const Case& c :
       {Case{"bytes=100-199", 100, 199}, Case{"bytes=-500", 10485260, 10485759},
        Case{"bytes=0-10, 20-30", 0, 10}, Case{"bytes=10485000-", 10485000, 10485759}}) {
    SCOPED_TRACE(c.range);
    auto r = serve("clip.mp4", c.range);
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(r.headers, file_headers("bytes " + std::to_string(c.start) + "-" +
                                      std::to_string(c.end) + "/10485760"));
    // Both ends belong to the range, hence the + 1: 100-199 is 100 bytes.
    EXPECT_EQ(body_of(r), video_.substr(c.start, c.end - c.start + 1));
  }
}

TEST_F(ServeMediaFile, WithoutAUsableRangeTheWholeFileIsStreamedNotLoaded) {
  // A range in a unit other than bytes is treated like no range at all: status 200 and no
  // Content-Range, not a 416.
  for (std::optional<std::string_view> range :
       {std::optional<std::string_view>(), std::optional<std::string_view>("items=0-10")}) {
    // The counter covers the whole process, so it is read directly before and after the call.
    // Anything else that reads in between would be counted as part of the answer.
    const std::uint64_t read_before = test_support::bytes_read_by_process();
    auto r = serve("clip.mp4", range);
    const std::uint64_t read_to_answer = test_support::bytes_read_by_process() - read_before;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.headers, file_headers());
    EXPECT_TRUE(r.body.empty());
    ASSERT_TRUE(r.reader);
    EXPECT_EQ(r.length, 10485760);
    // Its first 64 KiB, and the few bytes of /proc that the measuring reads.
    EXPECT_LT(read_to_answer, 65536u + 4096u) << "the answer read more than its first bytes";
    // Draining the reader loads all 10 MiB, so it has to come after the measurement.
    EXPECT_EQ(body_of(r), video_);
  }
}

TEST_F(ServeMediaFile, RangesThatCannotBeAnsweredGetOnlyContentRange) {
  for (const char* range : {"bytes=1000-", "bytes=-0", "bytes=20-10"}) {
    SCOPED_TRACE(range);
    auto r = serve("small.bin", range);
    EXPECT_EQ(r.status, 416);
    EXPECT_EQ(r.content_type, "");
    EXPECT_EQ(r.headers, (Headers{{"Content-Range", "bytes */1000"}}));
    EXPECT_EQ(body_of(r), "");
  }
  // An empty file has no first byte to name in a range, so even the plain request without a range
  // gets 416 here, not an empty 200.
  for (std::optional<std::string_view> range :
       {std::optional<std::string_view>(), std::optional<std::string_view>("bytes=0-")}) {
    auto r = serve("empty.bin", range);
    EXPECT_EQ(r.status, 416);
    EXPECT_EQ(r.headers, (Headers{{"Content-Range", "bytes */0"}}));
  }
}

TEST_F(ServeMediaFile, ASmallFileIsAnsweredFromMemory) {
  // A suffix longer than the file is cut to the whole file, 0-999, and still counts as a range:
  // the status is 206, not 200.
  auto r = serve("small.bin", "bytes=-5000");
  EXPECT_EQ(r.status, 206);
  EXPECT_EQ(r.headers, file_headers("bytes 0-999/1000"));
  // With no reader set, body has to hold the complete answer.
  EXPECT_FALSE(r.reader);
  EXPECT_EQ(r.body, patterned("", 1000));
}

TEST_F(ServeMediaFile, FilesThatCannotBeServedAreRefused) {
  fs::create_directory(path("folder"));
  // The link's target is a regular file that would be served under its own name, so the 403 can
  // come from nothing but the link.
  fs::create_symlink(path("small.bin"), path("link.bin"));
  struct Case {
    const char* name;
    int status;
    const char* body;
  };
  for (const Case& c :
       {Case{"missing.bin", 404, "file missing"}, Case{"folder", 404, "file missing"},
        Case{"link.bin", 403, "symlink not allowed"}}) {
    SCOPED_TRACE(c.name);
    auto r = serve(c.name, std::nullopt);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.content_type, "text/plain; charset=utf-8");
    // A refusal keeps the cross-origin header, so a page from another origin can read the error
    // text, but has none of the other file headers.
    EXPECT_EQ(r.headers, (Headers{{"Access-Control-Allow-Origin", "*"}}));
    EXPECT_EQ(r.body, c.body);
  }
}

TEST_F(ServeMediaFile, AFileCutShortWhileStreamedEndsTheBodyWithAnError) {
  auto r = serve("clip.mp4", std::nullopt);
  ASSERT_TRUE(r.reader);
  // The file shrinks after the answer has promised 10485760 bytes and before the reader is first
  // called.
  fs::resize_file(path("clip.mp4"), 100000);
  std::vector<char> buffer(65536);
  std::uint64_t got = 0;
  // The starting value 1 gets the loop past its first check. After that it ends on 0, a normal end
  // of the body, or on an error.
  shell::ShellResult<std::size_t> n = std::size_t{1};
  while (n && *n > 0) {
    n = r.reader(buffer.data(), buffer.size());
    if (n) got += *n;
  }
  // A plain 0 here would make the short body look complete. The 100000 bytes that still exist are
  // delivered first, whatever the sizes of the single reads, and then the error follows.
  ASSERT_FALSE(n.has_value());
  EXPECT_EQ(n.error().text, "read failed");
  EXPECT_EQ(got, 100000u);
}

// The stored type and the Content-Type expected for it. The name becomes part of the test's name,
// so it must stay unique within the list.
struct MimeCase {
  const char* name;
  std::string stored;
  const char* sent;
};

class StoredMime : public ::testing::TestWithParam<MimeCase> {};

TEST_P(StoredMime, GoesIntoTheHeaderOnlyWhenItIsATypeAndSubtype) {
  TempDir dir;
  // The content is the same single byte in all cases, so the header depends on the stored type
  // alone. A type that is turned down changes the header, not the status.
  write_file(dir.path() / "f", "x");
  auto r = serve_media_file(dir.path() / "f", GetParam().stored, std::nullopt);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, GetParam().sent);
}

// Accepted types keep their letter case. A well-formed type is not enough: application/vnd.ms-asf
// has a type and a subtype but is neither image, video nor audio, so it goes out as plain bytes.
// Parameters, spaces, line breaks and non-ASCII letters also lead to the fallback, which keeps a
// stored value from adding a header line of its own.
INSTANTIATE_TEST_SUITE_P(
    Types, StoredMime,
    ::testing::Values(
        MimeCase{"video", "video/mp4", "video/mp4"}, MimeCase{"image", "image/png", "image/png"},
        MimeCase{"audio", "audio/mpeg", "audio/mpeg"}, MimeCase{"wave", "audio/wav", "audio/wav"},
        MimeCase{"audio in capitals", "Audio/Ogg", "Audio/Ogg"},
        MimeCase{"type in capitals", "IMAGE/PNG", "IMAGE/PNG"},
        MimeCase{"vendor type", "application/vnd.ms-asf", "application/octet-stream"},
        MimeCase{"a page", "text/html", "application/octet-stream"},
        MimeCase{"a script", "application/javascript", "application/octet-stream"},
        MimeCase{"xml", "application/xml", "application/octet-stream"},
        MimeCase{"with a parameter", "audio/ogg; codecs=opus", "application/octet-stream"},
        MimeCase{"header injection", "video/mp4\r\nSet-Cookie: a=b", "application/octet-stream"},
        MimeCase{"no subtype", "video/", "application/octet-stream"},
        MimeCase{"two slashes", "video/mp4/x", "application/octet-stream"},
        MimeCase{"no slash", "mp4", "application/octet-stream"},
        MimeCase{"empty", "", "application/octet-stream"},
        MimeCase{"space inside", "video/ mp4", "application/octet-stream"},
        MimeCase{"non ascii", "vidéo/mp4", "application/octet-stream"}),
    [](const auto& info) { return testing::test_name(info.param.name); });

TEST(StoredMime, AnythingButAnImageAVideoOrAudioIsSentAsSandboxedBytes) {
  TempDir dir;
  write_file(dir.path() / "page", "<html><script>parent.postMessage(1, '*')</script></html>");
  // Headers are compared as a list, so their order counts: the two extra ones follow the usual
  // file headers.
  Headers sandboxed = file_headers();
  sandboxed.emplace_back("Content-Security-Policy", "sandbox");
  sandboxed.emplace_back("X-Content-Type-Options", "nosniff");
  for (const char* mime : {"text/html", "TEXT/HTML", "application/xhtml+xml", "text/html; x=1"}) {
    auto r = serve_media_file(dir.path() / "page", mime, std::nullopt);
    EXPECT_EQ(r.content_type, "application/octet-stream") << mime;
    EXPECT_EQ(r.headers, sandboxed) << mime;
  }
  // A range of such a file is sandboxed as well.
  Headers ranged = file_headers("bytes 0-5/56");
  ranged.emplace_back("Content-Security-Policy", "sandbox");
  ranged.emplace_back("X-Content-Type-Options", "nosniff");
  // The page is 56 bytes long, and 0-5 covers its first six, "<html>".
  EXPECT_EQ(serve_media_file(dir.path() / "page", "text/html", "bytes=0-5").headers, ranged);
  // Pictures, videos and audio go as themselves, without those headers.
  for (const char* mime : {"image/png", "video/webm", "audio/mpeg"}) {
    // The same HTML file is served under media types here: the headers follow the stored type, and
    // the content is not inspected.
    EXPECT_EQ(serve_media_file(dir.path() / "page", mime, std::nullopt).headers, file_headers())
        << mime;
  }
}

TEST(StoredMime, SvgIsSandboxedAndScriptFree) {
  TempDir dir;
  write_file(dir.path() / "logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
  // SVG is an image type but can carry scripts, so it gets a policy of its own instead of going
  // out like a PNG. The check ignores letter case, and no nosniff header is expected.
  for (const char* mime : {"image/svg+xml", "IMAGE/SVG+XML"}) {
    auto r = serve_media_file(dir.path() / "logo.svg", mime, std::nullopt);
    Headers expected = file_headers();
    expected.emplace_back("Content-Security-Policy", "sandbox; script-src 'none'");
    EXPECT_EQ(r.headers, expected) << mime;
  }
}

TEST(PptxImageMime, FollowsTheExtensionInAnyCase) {
  EXPECT_EQ(pptx_image_mime("a.PNG"), "image/png");
  EXPECT_EQ(pptx_image_mime("a.jpeg"), "image/jpeg");
  EXPECT_EQ(pptx_image_mime("a.JPG"), "image/jpeg");
  EXPECT_EQ(pptx_image_mime("a.gif"), "image/gif");
  EXPECT_EQ(pptx_image_mime("a.webp"), "image/webp");
  EXPECT_EQ(pptx_image_mime("a.svg"), "image/svg+xml");
  EXPECT_EQ(pptx_image_mime("a.bmp"), "image/bmp");
  EXPECT_EQ(pptx_image_mime("a.tiff"), "application/octet-stream");
  EXPECT_EQ(pptx_image_mime("noextension"), "application/octet-stream");
  // A name whose one dot comes first counts as having no extension, as in std::filesystem.
  EXPECT_EQ(pptx_image_mime(".png"), "application/octet-stream");
}

}  // namespace
}  // namespace velto::app
