// The package format: the entry-name rule, the media digest path, the JSON entries as written
// (entry options) and read back (missing, capped, unreadable), and the content fingerprints.
#include "velto/app/packages/package_format.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "media_test_support.hpp"
#include "velto/app/packages/package_zip.hpp"
#include "zip_writer.hpp"

namespace velto::app::packages {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

TEST(PackageEntryName, FollowsTheRuleExactly) {
  struct Case {
    std::string name;
    bool allowed;
  };
  // The allowed rows are fixed top-level names and entries below songs/, media/ and pptx/. The
  // refused rows pin the edges: two dots are refused even inside a file name such as a..b.json,
  // and upper case makes Manifest.json a different name. Device names are compared without regard
  // to case and without the extension, in folders as well as files, but only as a whole, so
  // lpt1.png is refused while com0.png and console.png pass.
  const Case cases[] = {
      {"manifest.json", true},
      {"program.json", true},
      {"programs.json", true},
      {"stage_themes.json", true},
      {"stage_look.json", true},
      {"media/index.json", true},
      {"songs/notes.txt", true},
      {"media/ab/cd.bin", true},
      {"pptx/song-1/image1.png", true},
      {"songs/a..b.json", false},
      {"media/ab/x..jpg", false},
      {"media/../x", false},
      {"../x", false},
      {"/manifest.json", false},
      {"media//x.jpg", false},
      {"media\\x.jpg", false},
      {"C:x", false},
      {"Manifest.json", false},
      {"pptx.json", false},
      {"", false},
      {"other/file", false},
      // Names no writer makes and other systems read differently.
      {std::string("media/ab/x\x01.jpg"), false},
      {std::string("songs/a\nb.json"), false},
      {std::string("songs/a\x7f.json"), false},
      {"songs/CON.json", false},
      {"pptx/song/nul", false},
      {"pptx/lpt1.png/x.png", false},
      {"pptx/song/com9.png", false},
      {"pptx/song/com0.png", true},
      {"pptx/song/console.png", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_allowed_package_entry(c.name), c.allowed) << "'" << c.name << "'";
  }
}

// The empty name is the edge case: it has no last character to look at and must answer false.
TEST(PackageEntryName, DirectoriesEndWithASlashOrBackslash) {
  EXPECT_TRUE(is_directory_entry("media/"));
  EXPECT_TRUE(is_directory_entry("media\\"));
  EXPECT_FALSE(is_directory_entry("media"));
  EXPECT_FALSE(is_directory_entry(""));
}

TEST(MediaDigestPath, IsTheStoresNameForTheDigest) {
  const std::string sha(64, 'a');
  // The path is built from the digest itself: its first two digits as the folder, then all 64
  // digits, then a lower-case extension.
  const std::string good = "aa/" + sha + ".png";
  EXPECT_TRUE(is_media_digest_path(good, sha));
  EXPECT_TRUE(is_media_digest_path("aa/" + sha + ".mp4", sha));
  // Only the last digit differs, so the folder still fits and the refusal has to come from
  // comparing the whole digest.
  const std::string other = std::string(63, 'a') + "b";
  EXPECT_FALSE(is_media_digest_path(good, other));                // another digest
  EXPECT_FALSE(is_media_digest_path("ab/" + sha + ".png", sha));  // wrong shard
  EXPECT_FALSE(is_media_digest_path("aa/" + sha, sha));           // no extension
  EXPECT_FALSE(is_media_digest_path("aa/" + sha + ".PNG", sha));  // upper-case extension
  EXPECT_FALSE(is_media_digest_path("aa/" + sha + ".p/g", sha));  // a folder in it
  EXPECT_FALSE(is_media_digest_path("/aa/" + sha + ".png", sha));
  // Path and digest agree with each other here, so nothing but the rule on letter case can refuse
  // them.
  const std::string upper(64, 'A');
  EXPECT_FALSE(is_media_digest_path("AA/" + upper + ".png", upper));  // upper-case digest
}

// The central directory records of an archive: name, method, DOS time and date, host and mode.
struct CentralRecord {
  std::string name;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint8_t host = 0;
  std::uint32_t mode = 0;
};

// Finds the records by searching for their signature instead of walking from the end of the
// archive. This holds as long as those four bytes do not turn up inside a name or an entry's data,
// which matters when a test picks its contents. The fields sit at fixed offsets from the
// signature, and the name follows the 46 fixed bytes.
std::vector<CentralRecord> central_records(const std::string& bytes) {
  // The fields are little-endian, so the bytes 0x21 0x00 read as 0x0021. Each byte is made
  // unsigned first; a plain char of 0x80 or more could otherwise be sign-extended and spoil the
  // upper half.
  auto u16 = [&](std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
  };
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(u16(at)) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
  };
  std::vector<CentralRecord> out;
  for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos;
       at = bytes.find("PK\x01\x02", at + 4)) {
    CentralRecord r;
    // The upper byte of the "version made by" field names the host system; the lower byte is the
    // version and is dropped.
    r.host = static_cast<std::uint8_t>(u16(at + 4) >> 8);
    r.method = u16(at + 10);
    r.time = u16(at + 12);
    r.date = u16(at + 14);
    const std::uint16_t name_len = u16(at + 28);
    // For a Unix host the mode is in the upper half of the external attributes: 0x81A40000 gives
    // 0x81A4, which is 0100644 in octal.
    r.mode = u32(at + 38) >> 16;
    r.name = bytes.substr(at + 46, name_len);
    out.push_back(r);
  }
  return out;
}

// Every test has its own temporary folder with one package path in it. A test writes the archive,
// finishes it and then reads it through open(), or makes it from raw bytes with the test helpers.
class PackageEntriesTest : public ::testing::Test {
 protected:
  fs::path file() const { return dir_.path() / "p.velto"; }
  PackageZipReader open() {
    auto zip = PackageZipReader::open(file(), "open archive: ");
    EXPECT_TRUE(zip) << (zip ? "" : zip.error().message);
    return std::move(*zip);
  }
  TempDir dir_;
};

TEST_F(PackageEntriesTest, JsonEntriesReadBackAsWrittenWithTheFixedEntryOptions) {
  db::PackageManifest manifest{1, "0.1.6", 1700000000000, std::nullopt};
  db::PackageProgram program{"Sunday", {{0, "s1", std::nullopt}, {1, "s1", "a1"}}};
  db::ExportedMediaMeta meta{
      "m1", "image", "aa/" + std::string(64, 'a') + ".png", std::string(64, 'a'), "image/png", 3};
  {
    // The writer lives in its own scope, so it is gone before the archive is opened for reading.
    auto zip = PackageZipWriter::create(file());
    ASSERT_TRUE(zip);
    ASSERT_TRUE(write_manifest_json(*zip, manifest));
    ASSERT_TRUE(write_program_json(*zip, program));
    ASSERT_TRUE(write_stage_themes_json(*zip, {}));
    ASSERT_TRUE(write_media_index_json(*zip, {meta}));
    ASSERT_TRUE(
        zip->add_bytes("media/" + meta.rel_path, "png", PackageZipWriter::Compression::kStore));
    ASSERT_TRUE(zip->finish());
  }
  PackageZipReader zip = open();
  EXPECT_EQ(read_manifest_json(zip).value(), manifest);
  EXPECT_EQ(read_program_json(zip).value(), program);
  EXPECT_EQ(read_stage_themes_json(zip).value(), std::vector<db::ExportedStageTheme>{});
  EXPECT_EQ(read_media_index_json(zip).value(), std::vector<db::ExportedMediaMeta>{meta});
  // The key must be absent from the text, not merely present with a null value, which reading the
  // record back could not tell apart.
  EXPECT_EQ(read_json_entry(zip, kManifestEntry).value().find("activeStageThemeId"),
            std::string::npos);

  const auto records = central_records(test_support::read_file(file()));
  // Four JSON entries and the one media file.
  ASSERT_EQ(records.size(), 5u);
  for (const CentralRecord& r : records) {
    // Date and time are constants, so the records do not depend on the clock. In DOS form 0x0021
    // is year 0 (1980), month 1, day 1: the month starts at bit 5, and 1 << 5 | 1 is 0x21.
    EXPECT_EQ(r.date, 0x0021) << r.name;
    EXPECT_EQ(r.time, 0x0000) << r.name;
    EXPECT_EQ(r.host, 3) << r.name;
    EXPECT_EQ(r.mode, 0100644u) << r.name;
    // The condition is the whole `||`, since it binds tighter than `?:`. It tests for the digest
    // folder and not just for media/, because media/index.json is JSON and deflated like the other
    // entries; only the file added with kStore has method 0.
    EXPECT_EQ(r.method, r.name.starts_with("media/ab") || r.name.starts_with("media/aa") ? 0 : 8)
        << r.name;
  }
}

// Media files are deflated in pieces on several threads; the pieces must join into one stream
// that any reader inflates to the same bytes, with the right CRC (libzip checks it at the end).
TEST_F(PackageEntriesTest, FileEntriesAreDeflatedAndReadBackByteForByte) {
  std::string mixed;
  std::uint32_t x = 12345;
  // Every third byte is pseudo-random and the others are 'a', so the data shrinks but does not
  // collapse to nothing. With pieces of 1,048,576 bytes the 2,621,457 bytes make two full pieces
  // and one of 524,305.
  for (std::size_t i = 0; i < (5u << 19) + 17; ++i) {  // 2.5 MiB and a bit: three pieces
    x = x * 1103515245u + 12345u;
    mixed.push_back(i % 3 == 0 ? static_cast<char>(x >> 24) : 'a');
  }
  // The empty file yields nothing but the closing block. The second file is exactly one piece
  // long, so its end shows only in a further read that returns nothing.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"media/aa/empty.bin", ""},
      {"media/aa/one-piece.bin", std::string(1u << 20, 'z')},
      {"media/aa/mixed.bin", mixed},
  };
  {
    auto zip = PackageZipWriter::create(file());
    ASSERT_TRUE(zip);
    for (const auto& [name, bytes] : files) {
      const fs::path source = dir_.path() / "source";
      test_support::write_file(source, bytes);
      const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      std::uint64_t last = 0;
      const std::function<void(std::uint64_t)> copied = [&last](std::uint64_t n) { last = n; };
      // The outcome is kept in a variable so that the descriptor is closed before a failing
      // assertion can leave the test.
      const bool added = zip->add_file(name, fd, &copied).has_value();
      ::close(fd);
      ASSERT_TRUE(added) << name;
      // The last progress report must be the full size. For the empty file no report is needed, as
      // `last` starts at 0.
      EXPECT_EQ(last, bytes.size()) << name;
    }
    ASSERT_TRUE(zip->finish());
  }
  const auto records = central_records(test_support::read_file(file()));
  ASSERT_EQ(records.size(), files.size());
  for (const CentralRecord& r : records) EXPECT_EQ(r.method, 8) << r.name;
  // The archive holds all three files and still has to be smaller than the mixed one alone.
  EXPECT_LT(fs::file_size(file()), mixed.size()) << "the repeated bytes were compressed";

  PackageZipReader zip = open();
  for (const auto& [name, bytes] : files) {
    auto index = zip.find(name);
    ASSERT_TRUE(index) << name;
    auto stream = zip.open_entry(*index);
    ASSERT_TRUE(stream) << name;
    std::string back;
    char buffer[65536];
    // Reads on until 0 comes back, because a wrong CRC shows only at the end of the entry;
    // stopping at the expected length would miss it.
    for (;;) {
      auto n = stream->read(buffer, sizeof buffer);
      ASSERT_TRUE(n) << name << ": " << n.error().message;
      if (*n == 0) break;
      back.append(buffer, *n);
    }
    // Compared as a bool so that a failure prints the two lengths and not megabytes of data.
    EXPECT_TRUE(back == bytes) << name << ": " << back.size() << " bytes back of " << bytes.size();
  }
}

TEST_F(PackageEntriesTest, MissingAndUnreadableEntriesAreNamed) {
  using pptx::testing::stored;
  using pptx::testing::ZipEntry;
  // Only the header field changes; the data stays as stored. An entry in a method or with an
  // encryption flag that the reader does not take is reported like one that is not there.
  ZipEntry bzip2 = stored("stage_themes.json", "[]");
  bzip2.method = 12;
  ZipEntry encrypted = stored("media/index.json", "[]");
  encrypted.flags = 1;
  test_support::write_file(
      file(),
      pptx::testing::zip_bytes({stored("manifest.json", R"({"formatVersion":-1})"),
                                stored("program.json", "{\"title\":\"x\"}"), bzip2, encrypted}));
  PackageZipReader zip = open();
  EXPECT_EQ(read_stage_themes_json(zip).error(),
            PackageError::invalid("missing stage_themes.json"));
  EXPECT_EQ(read_media_index_json(zip).error(), PackageError::invalid("missing media/index.json"));
  // This entry really is absent, and its text has the same form as the two above.
  EXPECT_EQ(read_stage_look_json(zip).error(), PackageError::invalid("missing stage_look.json"));
  // Just the start of the text is checked, since the rest comes from the JSON reader. For the
  // program the text must also name the field that is lacking.
  const PackageError version = read_manifest_json(zip).error();
  EXPECT_TRUE(version.message.starts_with("invalid manifest.json: ")) << version.message;
  const PackageError program = read_program_json(zip).error();
  EXPECT_TRUE(program.message.starts_with("invalid program.json: ")) << program.message;
  EXPECT_NE(program.message.find("entries"), std::string::npos) << program.message;
}

TEST_F(PackageEntriesTest, AJsonEntryOfExactlyTheCapPassesAndOneByteMoreIsRefusedOnBothSides) {
  // Blanks are not valid JSON, so this also shows that writing and reading an entry count its
  // bytes and leave parsing to the callers.
  const std::string exact(kMaxJsonEntryBytes, ' ');
  const std::string over(kMaxJsonEntryBytes + 1, ' ');
  {
    auto zip = PackageZipWriter::create(file());
    ASSERT_TRUE(zip);
    ASSERT_TRUE(write_json_entry(*zip, "songs/exact.json", exact));
    EXPECT_EQ(write_json_entry(*zip, "songs/over.json", over).error(),
              PackageError::invalid("songs/over.json is too large"));
    // The refusal before this must leave the writer usable, so finishing still succeeds.
    ASSERT_TRUE(zip->finish());
  }
  {
    PackageZipReader zip = open();
    EXPECT_EQ(zip.entry_count(), 1u);  // the refused entry added nothing
    EXPECT_EQ(read_json_entry(zip, "songs/exact.json").value().size(), kMaxJsonEntryBytes);
  }
  // The writer refuses such an entry, so the archive is made by the test helper to reach the
  // reader's own check. The blanks deflate to far less than the cap, so it is the unpacked size
  // that counts.
  test_support::write_file(
      file(), pptx::testing::zip_bytes({pptx::testing::deflated("songs/over.json", over)}));
  PackageZipReader zip = open();
  EXPECT_EQ(read_json_entry(zip, "songs/over.json").error(),
            PackageError::invalid("songs/over.json is too large"));
}

db::ExportedSong sample_song() {
  db::ExportedSong song;
  song.id = "s1";
  song.title = "Amazing";
  song.lyrics = "[Verse]\nline";
  song.groups = {db::SlideGroupRow{"g1", "Verse", "#fff", std::string("verse"), 0, 1}};
  song.arrangements = {db::ArrangementRow{"a1", "Default", true, {"g1"}}};
  // The background is held as JSON text inside a string, which the fingerprint test below relies
  // on.
  song.slide_backgrounds = {
      db::SlidePair{0, R"({"kind":"color","ref":"#000","dim":0,"blur":0,"fit":"cover"})"}};
  return song;
}

TEST(PackageFingerprint, IgnoresUnknownKeysAndCountsEveryCharacterOfTheSlideTexts) {
  const db::ExportedSong song = sample_song();
  const std::string fingerprint = exported_song_fingerprint(song);
  EXPECT_EQ(fingerprint.size(), 64u);

  std::string text = db::write_exported_song(song);
  // Goes in right after the first brace and ends with a comma, so it becomes the first member of
  // the song object and the text stays valid JSON.
  text.insert(text.find('{') + 1, "\n  \"extra\": {\"deep\": [1, 2]},");
  auto with_extra = db::read_exported_song(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(with_extra) << with_extra.error().to_string();
  EXPECT_EQ(exported_song_fingerprint(*with_extra), fingerprint);

  db::ExportedSong spaced = song;
  // One blank after "kind": is the only change. As JSON it means the same, but the text is
  // fingerprinted as it stands, so the result must differ.
  spaced.slide_backgrounds[0].text =
      R"({"kind": "color","ref":"#000","dim":0,"blur":0,"fit":"cover"})";
  EXPECT_NE(exported_song_fingerprint(spaced), fingerprint);

  // Filled field by field: GCC 12 at -O3 reports the brace form's background as maybe used
  // uninitialised (a false warning, an error under -Werror).
  db::ExportedStageTheme theme;
  theme.id = "t1";
  theme.name = "Blue";
  theme.text_style = core::default_text_style();
  db::ExportedStageTheme renamed = theme;
  // Differs in the case of one letter only, which is enough for another fingerprint.
  renamed.name = "blue";
  EXPECT_NE(exported_stage_theme_fingerprint(theme), exported_stage_theme_fingerprint(renamed));
  EXPECT_EQ(exported_stage_theme_fingerprint(theme), exported_stage_theme_fingerprint(theme));
}

}  // namespace
}  // namespace velto::app::packages
