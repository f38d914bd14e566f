// The "velto-media" scheme: answers for one stored file (whole, ranged, refused), streamed bodies,
// the header rules, and requests as the web views make them through the whole back end.
#include "velto/app/media/media_scheme.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "library_commands_test_support.hpp"
#include "media_test_support.hpp"
#include "test_names.hpp"
#include "velto/app/media/media_import.hpp"
#include "velto/app/testing/harness.hpp"
#include "velto/db/repo/media.hpp"

namespace velto::app {
namespace {

namespace fs = std::filesystem;
using Headers = std::vector<std::pair<std::string, std::string>>;
using test_support::patterned;
using test_support::TempDir;
using test_support::write_file;

// The whole body of an answer, read the way the shell reads a streamed one.
std::string body_of(shell::SchemeResponse& r) {
  // An answer without a reader already carries everything in body, so an empty string here is a
  // real empty body and not an unread stream.
  if (!r.reader) return r.body;
  std::string out;
  std::vector<char> buffer(65536);
  for (;;) {
    // Each call fills at most the buffer's size and returns how many bytes it wrote. Zero marks
    // the end, while an error records a test failure and leaves the bytes gathered so far, so a
    // comparison in the caller usually fails too.
    auto n = r.reader(buffer.data(), buffer.size());
    if (!n) {
      ADD_FAILURE() << "body read failed: " << n.error();
      break;
    }
    if (*n == 0) break;
    out.append(buffer.data(), *n);
  }
  return out;
}

// Headers is a vector of pairs, so comparing it checks order and completeness as well as values.
// Content-Range must therefore stay last, and a header added to the answers has to be added here
// in the same position.
Headers file_headers(std::optional<std::string> content_range = std::nullopt) {
  Headers h{{"Accept-Ranges", "bytes"}, {"Access-Control-Allow-Origin", "*"}};
  if (content_range) h.emplace_back("Content-Range", *content_range);
  return h;
}

// Googletest builds a new fixture for each test, with its own folder and files. A test may
// therefore shorten a file or add links without affecting the others.
class ServeMediaFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // 10 MiB is well above the 4 MiB limit on a partial answer. Byte values repeat every 251
    // positions, which does not line up with power-of-two blocks: offset 4194304 holds 94 while
    // offset 0 holds 0, so a slice read from the wrong block is noticed.
    video_ = patterned("", 10485760);
    write_file(path("clip.mp4"), video_);
    write_file(path("small.bin"), patterned("", 1000));
    write_file(path("empty.bin"), "");
  }
  fs::path path(const char* name) const { return dir_.path() / name; }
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
  // Both ends of a Content-Range count as included, so 4 * 1024 * 1024 = 4194304 bytes starting at
  // 0 end at 4194303. The total after the slash is still the full file size, which tells the
  // client that more can be asked for.
  EXPECT_EQ(r.headers, file_headers("bytes 0-4194303/10485760"));
  EXPECT_EQ(r.length, 4194304);
  EXPECT_EQ(body_of(r), video_.substr(0, 4194304));
}

TEST_F(ServeMediaFile, RangesAnswerExactlyTheirBytes) {
  // Both start and end are offsets of bytes that belong to the answer, as in the Content-Range
  // header.
  struct Case {
    const char* range;
    std::uint64_t start, end;
  };
  // A suffix range counts from the end: 10485760 - 500 = 10485260. Of several ranges only the
  // first is answered, as a plain 206 and not as multipart. The last case leaves 760 bytes, below
  // the limit, so it runs to the final byte.
  for (const Case& c :
       {Case{"bytes=100-199", 100, 199}, Case{"bytes=-500", 10485260, 10485759},
        Case{"bytes=0-10, 20-30", 0, 10}, Case{"bytes=10485000-", 10485000, 10485759}}) {
    SCOPED_TRACE(c.range);
    auto r = serve("clip.mp4", c.range);
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(r.headers, file_headers("bytes " + std::to_string(c.start) + "-" +
                                      std::to_string(c.end) + "/10485760"));
    // The + 1 turns the inclusive end into a length: 100 to 199 is 100 bytes.
    EXPECT_EQ(body_of(r), video_.substr(c.start, c.end - c.start + 1));
  }
}

TEST_F(ServeMediaFile, WithoutAUsableRangeTheWholeFileIsStreamedNotLoaded) {
  // A header whose unit is not bytes is treated like no header at all: status 200 and no
  // Content-Range, rather than a refusal.
  for (std::optional<std::string_view> range :
       {std::optional<std::string_view>(), std::optional<std::string_view>("items=0-10")}) {
    // The counter covers the whole process, so it is read directly before and after the call.
    // Draining the body has to wait until the difference is taken, or its 10 MiB would be counted
    // as well.
    const std::uint64_t read_before = test_support::bytes_read_by_process();
    auto r = serve("clip.mp4", range);
    const std::uint64_t read_to_answer = test_support::bytes_read_by_process() - read_before;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.headers, file_headers());
    // The body stays empty and the content comes through the reader, yet length already gives the
    // full size before the stream is drained.
    EXPECT_TRUE(r.body.empty());
    ASSERT_TRUE(r.reader);
    EXPECT_EQ(r.length, 10485760);
    // Its first 64 KiB, and the few bytes of /proc that the measuring reads.
    EXPECT_LT(read_to_answer, 65536u + 4096u) << "the answer read more than its first bytes";
    EXPECT_EQ(body_of(r), video_);
  }
}

TEST_F(ServeMediaFile, RangesThatCannotBeAnsweredGetOnlyContentRange) {
  // The file's last offset is 999, so a start of 1000 is one past the end. A suffix of 0 selects
  // no bytes, and 20-10 runs backwards. Reading backwards as unusable and sending the whole file
  // would break this test.
  for (const char* range : {"bytes=1000-", "bytes=-0", "bytes=20-10"}) {
    SCOPED_TRACE(range);
    auto r = serve("small.bin", range);
    EXPECT_EQ(r.status, 416);
    EXPECT_EQ(r.content_type, "");
    // The exact comparison also proves that neither Accept-Ranges nor the cross-origin header is
    // sent with a 416.
    EXPECT_EQ(r.headers, (Headers{{"Content-Range", "bytes */1000"}}));
    EXPECT_EQ(body_of(r), "");
  }
  // An empty file has no byte to offer, so it gets 416 even when no range was asked for, with a
  // total of 0.
  for (std::optional<std::string_view> range :
       {std::optional<std::string_view>(), std::optional<std::string_view>("bytes=0-")}) {
    auto r = serve("empty.bin", range);
    EXPECT_EQ(r.status, 416);
    EXPECT_EQ(r.headers, (Headers{{"Content-Range", "bytes */0"}}));
  }
}

TEST_F(ServeMediaFile, ASmallFileIsAnsweredFromMemory) {
  // A suffix longer than the file is cut to the file: 5000 of 1000 bytes becomes 0-999. It remains
  // a partial answer with status 206 although it holds everything.
  auto r = serve("small.bin", "bytes=-5000");
  EXPECT_EQ(r.status, 206);
  EXPECT_EQ(r.headers, file_headers("bytes 0-999/1000"));
  EXPECT_FALSE(r.reader);
  EXPECT_EQ(r.body, patterned("", 1000));
}

TEST_F(ServeMediaFile, FilesThatCannotBeServedAreRefused) {
  fs::create_directory(path("folder"));
  // The link points to an existing, readable file, so the 403 can only come from its being a link
  // and not from a target that cannot be found.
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
    // Refusals keep the cross-origin header but drop Accept-Ranges, since there is no file content
    // to seek in.
    EXPECT_EQ(r.headers, (Headers{{"Access-Control-Allow-Origin", "*"}}));
    EXPECT_EQ(r.body, c.body);
  }
}

TEST_F(ServeMediaFile, AFileCutShortWhileStreamedEndsTheBodyWithAnError) {
  auto r = serve("clip.mp4", std::nullopt);
  ASSERT_TRUE(r.reader);
  // The file shrinks after the answer has announced 10485760 bytes. The cut lies beyond the first
  // 64 KiB, so whatever was read while answering is still part of the shortened file and the
  // expected count does not depend on it.
  fs::resize_file(path("clip.mp4"), 100000);
  std::vector<char> buffer(65536);
  std::uint64_t got = 0;
  // A starting value of 1 lets the loop run its first round. Afterwards it stops on zero or on an
  // error, and the assertions below accept only the error.
  shell::ShellResult<std::size_t> n = std::size_t{1};
  while (n && *n > 0) {
    n = r.reader(buffer.data(), buffer.size());
    if (n) got += *n;
  }
  ASSERT_FALSE(n.has_value());
  EXPECT_EQ(n.error(), "read failed");
  // The 100000 bytes that remain are delivered before the error. Ending with zero instead would
  // make a short body look complete.
  EXPECT_EQ(got, 100000u);
}

// The stored type is what a media row would hold, sent is the expected Content-Type, and name only
// labels the generated test.
struct MimeCase {
  const char* name;
  std::string stored;
  const char* sent;
};

// The instantiation puts "Types/" before this suite's name, which keeps it apart from the plain
// StoredMime tests further down.
class StoredMime : public ::testing::TestWithParam<MimeCase> {};

TEST_P(StoredMime, GoesIntoTheHeaderOnlyWhenItIsATypeAndSubtype) {
  TempDir dir;
  write_file(dir.path() / "f", "x");
  auto r = serve_media_file(dir.path() / "f", GetParam().stored, std::nullopt);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, GetParam().sent);
}

// A type passes when it is a bare image, video or audio type, and it keeps its stored spelling, as
// "Audio/Ogg" shows. Parameters, spaces, extra slashes and non-ASCII letters all lead to the
// generic type. A line break must never get through, because it would start a header of its own.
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
  Headers sandboxed = file_headers();
  // The sandbox policy makes a browser treat the content as a document without scripts and with an
  // opaque origin. The nosniff header stops it from guessing HTML from the bytes despite the
  // generic type. The policy has to come first to match the order in the answer.
  sandboxed.emplace_back("Content-Security-Policy", "sandbox");
  sandboxed.emplace_back("X-Content-Type-Options", "nosniff");
  for (const char* mime : {"text/html", "TEXT/HTML", "application/xhtml+xml", "text/html; x=1"}) {
    auto r = serve_media_file(dir.path() / "page", mime, std::nullopt);
    EXPECT_EQ(r.content_type, "application/octet-stream") << mime;
    EXPECT_EQ(r.headers, sandboxed) << mime;
  }
  // A range of such a file is sandboxed as well.
  Headers ranged = file_headers("bytes 0-5/56");
  // The page is 56 bytes long, which gives the total above, and 0-5 covers the six bytes of its
  // opening tag.
  ranged.emplace_back("Content-Security-Policy", "sandbox");
  ranged.emplace_back("X-Content-Type-Options", "nosniff");
  EXPECT_EQ(serve_media_file(dir.path() / "page", "text/html", "bytes=0-5").headers, ranged);
  // Pictures, videos and audio go as themselves, without those headers.
  for (const char* mime : {"image/png", "video/webm", "audio/mpeg"}) {
    // The bytes are still the HTML page, so this shows that the stored type alone decides on the
    // extra headers; the content is not examined here.
    EXPECT_EQ(serve_media_file(dir.path() / "page", mime, std::nullopt).headers, file_headers())
        << mime;
  }
}

TEST(StoredMime, SvgIsSandboxedAndScriptFree) {
  TempDir dir;
  write_file(dir.path() / "logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
  for (const char* mime : {"image/svg+xml", "IMAGE/SVG+XML"}) {
    auto r = serve_media_file(dir.path() / "logo.svg", mime, std::nullopt);
    Headers expected = file_headers();
    // SVG is an image type but can contain scripts, so it gets a policy that the other images do
    // not. There is no nosniff header in this list, and the type is matched without regard to
    // case.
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
  // An image extension outside the known list falls back to the generic type instead of being
  // built into "image/...".
  EXPECT_EQ(pptx_image_mime("a.tiff"), "application/octet-stream");
  EXPECT_EQ(pptx_image_mime("noextension"), "application/octet-stream");
  // A name that is only a dot and letters counts as having no extension, the same rule
  // std::filesystem applies.
  EXPECT_EQ(pptx_image_mime(".png"), "application/octet-stream");
}

// Requests as the web views make them, through the scheme handler of the whole back end.
class MediaSchemeRequest : public test_support::CommandTest {
 protected:
  // The path goes in exactly as written, without percent-encoding, so tests can pass spaces,
  // repeated slashes and dot segments straight to the handler.
  shell::SchemeResponse get(const std::string& path, std::optional<std::string> range = {}) {
    shell::SchemeRequest r;
    r.uri = "velto-media://localhost" + path;
    r.path = path;
    if (range) r.headers.emplace_back("Range", *range);
    return media_scheme_responder(h.app(), r);
  }
  db::MediaItemRow import_png(const std::string& bytes) {
    write_file(sources_.path() / "slide.png", bytes);
    auto row = import_media_file(state->db, state->workspace_id, state->media_root(),
                                 sources_.path() / "slide.png");
    EXPECT_TRUE(row.has_value()) << (row ? "" : row.error());
    // A failed import is reported above and yields an empty row, so the test goes on to fail
    // normally instead of reading a value that does not exist.
    return row ? *row : db::MediaItemRow{};
  }
  // This reads body directly rather than through body_of, so it suits refusals, whose text is held
  // in memory.
  static void expect_text(shell::SchemeResponse r, int status, std::string_view text) {
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.content_type, "text/plain; charset=utf-8");
    EXPECT_EQ(r.body, text);
  }

  TempDir sources_;
};

TEST_F(MediaSchemeRequest, ServesAnItemByItsIdWithItsStoredType) {
  const std::string png = patterned(test_support::kPngHead, 5000);
  const db::MediaItemRow item = import_png(png);
  // Leading slashes are skipped, only the first segment names the item, and spaces around the id
  // are trimmed.
  for (const std::string& path : {"/" + item.id, "//" + item.id + "/anything", "/ " + item.id}) {
    SCOPED_TRACE(path);
    auto r = get(path);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.content_type, "image/png");
    EXPECT_EQ(body_of(r), png);
  }
  auto ranged = get("/" + item.id, "bytes=100-199");
  EXPECT_EQ(ranged.status, 206);
  EXPECT_EQ(body_of(ranged), png.substr(100, 100));
}

TEST_F(MediaSchemeRequest, AnAudioItemIsServedAsItselfAndSeeksThroughByteRanges) {
  // 6 MiB of MPEG audio: more than one partial answer holds, as a long track is.
  const std::string mp3 = patterned("ID3\x04", 6 << 20);
  write_file(sources_.path() / "hymn.mp3", mp3);
  auto item = import_media_file(state->db, state->workspace_id, state->media_root(),
                                sources_.path() / "hymn.mp3");
  ASSERT_TRUE(item.has_value()) << item.error();
  EXPECT_EQ(item->kind, "audio");
  const std::string length = std::to_string(mp3.size());
  struct Seek {
    const char* range;
    std::uint64_t start, end;
  };
  // The file has 6 * 1048576 = 6291456 bytes. From 0 the limit ends the answer at 4194303, while
  // from 5000000 only 1291456 bytes remain, so that answer reaches the last offset, 6291455.
  for (const Seek& s : {Seek{"bytes=0-", 0, 4194303}, Seek{"bytes=5000000-", 5000000, 6291455},
                        Seek{"bytes=3000000-3000099", 3000000, 3000099}}) {
    SCOPED_TRACE(s.range);
    auto r = get("/" + item->id, s.range);
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(r.content_type, "audio/mpeg");
    EXPECT_EQ(r.headers, file_headers("bytes " + std::to_string(s.start) + "-" +
                                      std::to_string(s.end) + "/" + length));
    EXPECT_EQ(body_of(r), mp3.substr(s.start, s.end - s.start + 1));
  }
  auto whole = get("/" + item->id);
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.content_type, "audio/mpeg");
  EXPECT_EQ(whole.headers, file_headers());
}

TEST_F(MediaSchemeRequest, AnItemStoredAsAPageIsServedAsSandboxedBytes) {
  // A row as a package could have brought it before its bytes were recognised on import.
  const db::MediaItemRow png = import_png(patterned(test_support::kPngHead, 100));
  // The row reuses the path of the imported picture, so a real file is found and the answer
  // reaches 200. Only the stored type "text/html" sets it apart from a normal item.
  auto row = db::insert_media_item(state->db, state->workspace_id, "image", png.rel_path,
                                   std::string(64, 'e'), "text/html", 100);
  ASSERT_TRUE(row.has_value());
  auto r = get("/" + row->id);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "application/octet-stream");
  EXPECT_NE(std::find(r.headers.begin(), r.headers.end(),
                      std::pair<std::string, std::string>{"Content-Security-Policy", "sandbox"}),
            r.headers.end());
  EXPECT_NE(std::find(r.headers.begin(), r.headers.end(),
                      std::pair<std::string, std::string>{"X-Content-Type-Options", "nosniff"}),
            r.headers.end());
}

TEST_F(MediaSchemeRequest, RefusesMissingIdsItemsAndFiles) {
  expect_text(get("/"), 400, "missing media id");
  expect_text(get("///"), 400, "missing media id");
  // The first segment is a single space, which trims to nothing, so this is a missing id and "x"
  // is not tried in its place.
  expect_text(get("/ /x"), 400, "missing media id");
  expect_text(get("/0190aaaa-0000-7000-8000-000000000000"), 404, "media not found");

  const db::MediaItemRow item = import_png(patterned(test_support::kPngHead, 100));
  // Only the file goes and the row stays. The answer then carries the system's error text, unlike
  // the "media not found" given for an unknown id.
  fs::remove(state->media_root() / item.rel_path);
  auto gone = get("/" + item.id);
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.body, "media file missing: No such file or directory");

  ASSERT_TRUE(db::delete_media_item(state->db, item.id).has_value());
  expect_text(get("/" + item.id), 404, "media not found");
}

TEST_F(MediaSchemeRequest, RefusesAStoredFileReplacedByALink) {
  const db::MediaItemRow item = import_png(patterned(test_support::kPngHead, 100));
  const fs::path stored = state->media_root() / item.rel_path;
  // The link's target lies inside the media root, so checking that the path stays within it would
  // not be enough; the link itself has to be refused.
  write_file(state->media_root() / "other.png", "inside the media folder");
  fs::remove(stored);
  fs::create_symlink(state->media_root() / "other.png", stored);
  expect_text(get("/" + item.id), 403, "symlink not allowed");
}

TEST_F(MediaSchemeRequest, AnItemWhoseStoredPathLeavesTheStoreIsRefused) {
  // Rows can arrive from elsewhere (a program package): the stored path is not trusted.
  auto row = db::insert_media_item(state->db, state->workspace_id, "image", "../velto.db", "0000",
                                   "image/png", 1);
  ASSERT_TRUE(row.has_value());
  expect_text(get("/" + row->id), 404, "path escapes media root");
}

TEST_F(MediaSchemeRequest, ServesPresentationImagesByTheirExtension) {
  // No row is inserted for these files: under "pptx" the request path itself names the file, and
  // its type comes from the extension.
  const fs::path dir = state->media_root() / "pptx" / "song-1";
  write_file(dir / "a.PNG", "png bytes");
  write_file(dir / "b.tiff", "tiff bytes");
  auto png = get("/pptx/song-1/a.PNG");
  EXPECT_EQ(png.status, 200);
  EXPECT_EQ(png.content_type, "image/png");
  EXPECT_EQ(png.body, "png bytes");
  EXPECT_EQ(get("/pptx/song-1/b.tiff").content_type, "application/octet-stream");

  auto missing = get("/pptx/song-1/c.png");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "media file missing: No such file or directory");
  // Two steps up from "pptx" leave the media root, and so do three from "pptx/song-1" in the next
  // request.
  expect_text(get("/pptx/../../velto.db"), 404, "path escapes media root");
  expect_text(get("/pptx/song-1/../../../velto.db"), 404, "path escapes media root");
  // Here the folder is the link and a.PNG inside it is an ordinary file, so the check has to cover
  // the folders on the way and not just the last name.
  fs::create_directory_symlink(dir, state->media_root() / "pptx" / "song-2");
  expect_text(get("/pptx/song-2/a.PNG"), 403, "symlink not allowed");
  // "PPTX/" is no presentation path: it names the media item "PPTX".
  expect_text(get("/PPTX/song-1/a.PNG"), 404, "media not found");
}

TEST(MediaSchemeBeforeStartUp, AnswersAppNotReady) {
  testing::HarnessOptions o;
  // The back end is never started, so both the registered responder and the direct call must
  // answer 503 before they look up the id.
  o.start = false;
  testing::Harness h(o);
  shell::SchemeRequest r;
  r.path = "/0190";
  auto before_install = media_scheme_responder(h.app(), r);
  EXPECT_EQ(before_install.status, 503);
  EXPECT_EQ(before_install.body, "app not ready");
  auto direct = serve_media_request(h.app(), r);
  EXPECT_EQ(direct.status, 503);
  EXPECT_EQ(direct.body, "app not ready");
  EXPECT_EQ(direct.headers, (Headers{{"Access-Control-Allow-Origin", "*"}}));
}

}  // namespace
}  // namespace velto::app
