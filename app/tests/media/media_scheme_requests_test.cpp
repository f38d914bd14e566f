// The "velto-media" scheme as the web views use it, through the scheme handler of the whole back
// end: items served by id with their stored type and byte ranges, refusals, presentation images,
// and the answer before start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library_commands_test_support.hpp"
#include "media_test_support.hpp"
#include "velto/app/media/media_import.hpp"
#include "velto/app/media/media_scheme.hpp"
#include "velto/app/testing/harness.hpp"
#include "velto/db/repo/media.hpp"

namespace velto::app {
namespace {

namespace fs = std::filesystem;
using Headers = std::vector<std::pair<std::string, std::string>>;
using test_support::body_of;
using test_support::file_headers;
using test_support::patterned;
using test_support::TempDir;
using test_support::write_file;

// Requests as the web views make them, through the scheme handler of the whole back end.
class MediaSchemeRequest : public test_support::CommandTest {
 protected:
  // Calls the scheme handler directly with the path as written, blanks and repeated slashes
  // included. A Range header is added only when a range is given, because its presence decides
  // between a 200 and a 206 answer.
  shell::SchemeResponse get(const std::string& path, std::optional<std::string> range = {}) {
    shell::SchemeRequest r;
    r.uri = "velto-media://localhost" + path;
    r.path = path;
    if (range) r.headers.emplace_back("Range", *range);
    return media_scheme_responder(h.app(), r);
  }
  // Goes through the real import, so the row's type and stored path are what the application
  // itself would record. A failed import is reported and gives an empty row, as ASSERT cannot be
  // used in a function that returns a value.
  db::MediaItemRow import_png(const std::string& bytes) {
    write_file(sources_.path() / "slide.png", bytes);
    auto row = import_media_file(state->db, state->workspace_id, state->media_root(),
                                 sources_.path() / "slide.png");
    EXPECT_TRUE(row.has_value()) << (row ? "" : row.error());
    return row ? *row : db::MediaItemRow{};
  }
  // For refusals, whose whole text is in the response body; file contents are read through body_of
  // in most tests.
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
  // The id is the first segment that is not empty, with blanks trimmed; what follows it is
  // ignored.
  for (const std::string& path : {"/" + item.id, "//" + item.id + "/anything", "/ " + item.id}) {
    SCOPED_TRACE(path);
    auto r = get(path);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.content_type, "image/png");
    EXPECT_EQ(body_of(r), png);
  }
  // Both ends of a byte range are included, so 100-199 is 100 bytes.
  auto ranged = get("/" + item.id, "bytes=100-199");
  EXPECT_EQ(ranged.status, 206);
  EXPECT_EQ(body_of(ranged), png.substr(100, 100));
}

TEST_F(MediaSchemeRequest, AnAudioItemIsServedAsItselfAndSeeksThroughByteRanges) {
  // 6 MiB of MPEG audio: more than one partial answer holds, as a long track is.
  const std::string mp3 = patterned("ID3\x04", 6 << 20);
  // The type is not passed to the import; the row is expected to come out as audio.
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
  // An open range is cut at 4 MiB: "bytes=0-" ends at 4194303, though the file runs to 6291455.
  // From 5000000 only 1291456 bytes remain, less than the limit, so that answer reaches the end of
  // the file. A closed range this short is answered as asked.
  for (const Seek& s : {Seek{"bytes=0-", 0, 4194303}, Seek{"bytes=5000000-", 5000000, 6291455},
                        Seek{"bytes=3000000-3000099", 3000000, 3000099}}) {
    SCOPED_TRACE(s.range);
    auto r = get("/" + item->id, s.range);
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(r.content_type, "audio/mpeg");
    // The number after the slash is the length of the whole file, not of the part sent; a player
    // needs it to see that more follows a cut answer.
    EXPECT_EQ(r.headers, file_headers("bytes " + std::to_string(s.start) + "-" +
                                      std::to_string(s.end) + "/" + length));
    // The end is inclusive, hence the + 1: 3000000 to 3000099 is 100 bytes.
    EXPECT_EQ(body_of(r), mp3.substr(s.start, s.end - s.start + 1));
  }
  // Without a Range header the answer is a plain 200 and has no Content-Range.
  auto whole = get("/" + item->id);
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.content_type, "audio/mpeg");
  EXPECT_EQ(whole.headers, file_headers());
}

TEST_F(MediaSchemeRequest, AnItemStoredAsAPageIsServedAsSandboxedBytes) {
  // A row as a package could have brought it before its bytes were recognised on import.
  const db::MediaItemRow png = import_png(patterned(test_support::kPngHead, 100));
  // The row borrows the stored path of a properly imported image, so the path check and the file
  // lookup succeed and only the "text/html" type is out of place. The made-up digest keeps it
  // apart from the image's own row.
  auto row = db::insert_media_item(state->db, state->workspace_id, "image", png.rel_path,
                                   std::string(64, 'e'), "text/html", 100);
  ASSERT_TRUE(row.has_value());
  auto r = get("/" + row->id);
  EXPECT_EQ(r.status, 200);
  // The stored type must not reach the web view, which would render the bytes as a page.
  EXPECT_EQ(r.content_type, "application/octet-stream");
  // "sandbox" denies scripts and the origin's rights to the answer if it is opened as a document
  // after all.
  EXPECT_NE(std::find(r.headers.begin(), r.headers.end(),
                      std::pair<std::string, std::string>{"Content-Security-Policy", "sandbox"}),
            r.headers.end());
  // "nosniff" stops the web view from working out a page type from the bytes and so undoing the
  // neutral type above.
  EXPECT_NE(std::find(r.headers.begin(), r.headers.end(),
                      std::pair<std::string, std::string>{"X-Content-Type-Options", "nosniff"}),
            r.headers.end());
}

TEST_F(MediaSchemeRequest, RefusesMissingIdsItemsAndFiles) {
  expect_text(get("/"), 400, "missing media id");
  expect_text(get("///"), 400, "missing media id");
  // The first segment is only a blank and trims to nothing; the "x" after it is not taken as the
  // id instead.
  expect_text(get("/ /x"), 400, "missing media id");
  expect_text(get("/0190aaaa-0000-7000-8000-000000000000"), 404, "media not found");

  const db::MediaItemRow item = import_png(patterned(test_support::kPngHead, 100));
  // The row stays while its file goes, which gives a different message from an unknown id.
  fs::remove(state->media_root() / item.rel_path);
  auto gone = get("/" + item.id);
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.body, "media file missing: No such file or directory");

  // The file is still missing here, yet the answer changes to "media not found": the row is looked
  // up before the file.
  ASSERT_TRUE(db::delete_media_item(state->db, item.id).has_value());
  expect_text(get("/" + item.id), 404, "media not found");
}

TEST_F(MediaSchemeRequest, RefusesAStoredFileReplacedByALink) {
  const db::MediaItemRow item = import_png(patterned(test_support::kPngHead, 100));
  const fs::path stored = state->media_root() / item.rel_path;
  // The link's target lies inside the media folder, so the 403 is for the link itself and not for
  // where it leads.
  write_file(state->media_root() / "other.png", "inside the media folder");
  // The name must be free first, as create_symlink fails on an existing one.
  fs::remove(stored);
  fs::create_symlink(state->media_root() / "other.png", stored);
  expect_text(get("/" + item.id), 403, "symlink not allowed");
}

TEST_F(MediaSchemeRequest, AnItemWhoseStoredPathLeavesTheStoreIsRefused) {
  // Rows can arrive from elsewhere (a program package): the stored path is not trusted.
  auto row = db::insert_media_item(state->db, state->workspace_id, "image", "../velto.db", "0000",
                                   "image/png", 1);
  ASSERT_TRUE(row.has_value());
  // The path is refused as such, with a text of its own rather than the one for a missing file.
  expect_text(get("/" + row->id), 404, "path escapes media root");
}

TEST_F(MediaSchemeRequest, ServesPresentationImagesByTheirExtension) {
  const fs::path dir = state->media_root() / "pptx" / "song-1";
  // The contents are not real images, so the types expected below can only come from the
  // extension, whatever its case.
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
  // This path and the next both climb to the folder above the media root, one from "pptx" and one
  // from a presentation's folder.
  expect_text(get("/pptx/../../velto.db"), 404, "path escapes media root");
  expect_text(get("/pptx/song-1/../../../velto.db"), 404, "path escapes media root");
  // The linked folder really holds a.PNG, so a link anywhere in the path, not just as the last
  // part, is enough for a 403.
  fs::create_directory_symlink(dir, state->media_root() / "pptx" / "song-2");
  expect_text(get("/pptx/song-2/a.PNG"), 403, "symlink not allowed");
  // "PPTX/" is no presentation path: it names the media item "PPTX".
  expect_text(get("/PPTX/song-1/a.PNG"), 404, "media not found");
}

// A plain TEST, because the CommandTest fixture waits for start-up to finish and this one needs
// the state before it.
TEST(MediaSchemeBeforeStartUp, AnswersAppNotReady) {
  testing::HarnessOptions o;
  o.start = false;
  testing::Harness h(o);
  shell::SchemeRequest r;
  r.path = "/0190";
  auto before_install = media_scheme_responder(h.app(), r);
  EXPECT_EQ(before_install.status, 503);
  EXPECT_EQ(before_install.body, "app not ready");
  // The function is also called without the responder in front of it and must give the same answer
  // by itself.
  auto direct = serve_media_request(h.app(), r);
  EXPECT_EQ(direct.status, 503);
  EXPECT_EQ(direct.body, "app not ready");
  // Compared as a whole list: the refusal carries this one header and no other.
  EXPECT_EQ(direct.headers, (Headers{{"Access-Control-Allow-Origin", "*"}}));
}

}  // namespace
}  // namespace velto::app
