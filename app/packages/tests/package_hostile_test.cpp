// Packages come from other people. Archives made here byte by byte — names that climb out of the
// media folder, too many entries, other compression methods, encryption, a bomb, bytes that are
// not what the index says — are refused with their texts, and leave the library and the media
// folder exactly as they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "package_test_support.hpp"
#include "velto/app/packages/package_import.hpp"
#include "velto/base/sha256.hpp"
#include "velto/db/package_records.hpp"
#include "velto/db/package_records_songs.hpp"

namespace velto::app::packages {
namespace {

namespace fs = std::filesystem;
using pptx::testing::deflated;
using pptx::testing::stored;
using pptx::testing::zip_bytes;
using pptx::testing::ZipEntry;
using test_support::files_below;
using test_support::PackageLibrary;

// Only the head makes this a picture: the import judges a file by its leading bytes, so filler
// serves for the rest. The digest case below counts on the length of 2,000 bytes.
const std::string kPng = test_support::patterned(test_support::kPngHead, 2000);

// Digest, path and size are all worked out from kPng, so the record fits the bytes until a test
// changes one side.
db::ExportedMediaMeta png_meta() {
  const std::string sha = sha256_hex(kPng);
  return db::ExportedMediaMeta{"m1", "image",     sha.substr(0, 2) + "/" + sha + ".png",
                               sha,  "image/png", static_cast<std::int64_t>(kPng.size())};
}

db::ExportedSong song() {
  db::ExportedSong s;
  s.id = "s1";
  s.title = "Hostile Hymn";
  s.lyrics = "[Verse]\nline one";
  s.background.kind = core::BackgroundKind::media;
  // Must be the id that png_meta() gives its record, since the song finds its background through
  // it.
  s.background.ref = "m1";
  return s;
}

// A package that imports cleanly: one song on a media background, one program.
struct Parts {
  db::PackageManifest manifest{1, "0.1.6", 1, std::nullopt};
  db::PackageProgram program{"Hostile", {{0, "s1", std::nullopt}}};
  std::vector<db::PackageProgram> programs;  // "programs.json" when not empty
  std::vector<db::ExportedStageTheme> themes;
  std::vector<db::ExportedMediaMeta> media{png_meta()};
  // Kept apart from `media`, so a test can make index and archive disagree by changing one of
  // them. A test that wants a valid package around another file has to set `media`, `media_entry`
  // and `media_bytes` together.
  std::string media_entry = "media/" + png_meta().rel_path;
  std::string media_bytes = kPng;  // the bytes of `media_entry`
  db::ExportedSong s1 = song();
  std::vector<ZipEntry> extra;  // after the others
  // Runs last, over the finished list, so it can replace or drop entries that the fields above
  // have made.
  std::function<void(std::vector<ZipEntry>&)> edit;

  std::string bytes() const {
    // Six entries are there in every package before `programs`, `extra` and `edit` come in; the
    // tests that count entries subtract this 6.
    std::vector<ZipEntry> entries = {
        deflated("manifest.json", db::write_package_manifest(manifest)),
        deflated("program.json", db::serialize_package_program(program)),
        deflated("stage_themes.json", db::write_exported_stage_themes(themes)),
        deflated("media/index.json", db::write_media_index(media)),
        deflated("songs/s1.json", db::write_exported_song(s1)),
        stored(media_entry, media_bytes),
    };
    if (!programs.empty()) {
      entries.push_back(deflated("programs.json", db::write_package_programs(programs)));
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    if (edit) edit(entries);
    return zip_bytes(entries);
  }
};

// The index record of `bytes` stored under the extension `ext`, declared as `kind` and `mime`.
db::ExportedMediaMeta meta_for(std::string_view bytes, const std::string& ext,
                               const std::string& kind, const std::string& mime) {
  const std::string sha = sha256_hex(bytes);
  // The id stays "m1", so the song's background still finds its record whichever file is
  // described.
  return db::ExportedMediaMeta{"m1", kind, sha.substr(0, 2) + "/" + sha + "." + ext,
                               sha,  mime, static_cast<std::int64_t>(bytes.size())};
}

class PackageHostileTest : public ::testing::Test {
 protected:
  // Some tests call this again after they have changed the library, so that the comparison starts
  // from the new state.
  void SetUp() override {
    // Something in the store already, which no refusal may touch.
    lib_.add_media("old.jpg", test_support::patterned(test_support::kJpegHead, 999));
    counts_ = lib_.counts();
    files_ = files_below(lib_.root());
    // Folders are recorded apart from files, because an empty folder left behind would not show in
    // the list of files.
    folders_ = test_support::folders_below(lib_.root());
  }
  PackageResult<ImportedProgram> import(const std::string& bytes,
                                        const PackageImportOptions& options = {}) {
    // The package lies outside root(), and the snapshots look only below root(), so writing it
    // does not count as a change.
    const fs::path file = lib_.dir() / "in.velto";
    test_support::write_file(file, bytes);
    return import_program_package(lib_.db(), lib_.root(), lib_.workspace(), file, options);
  }
  // Compares with the last snapshot: the row counts in the database, then the files and folders of
  // the store. A test that alters the store itself has to renew the snapshot first.
  void expect_untouched(const std::string& what) {
    EXPECT_EQ(lib_.counts(), counts_) << what;
    EXPECT_EQ(files_below(lib_.root()), files_) << what;
    EXPECT_EQ(test_support::folders_below(lib_.root()), folders_) << what;
  }

  PackageLibrary lib_;
  std::map<std::string, std::int64_t> counts_;
  std::vector<std::string> files_;
  std::vector<std::string> folders_;
};

// The baseline for the refusals below: as the unchanged parts import, each refusal can be put down
// to the one thing its case changes.
TEST_F(PackageHostileTest, TheCleanPackageImports) {
  auto r = import(Parts{}.bytes());
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->title, "Hostile");
  EXPECT_TRUE(fs::exists(lib_.root() / png_meta().rel_path));
}

TEST_F(PackageHostileTest, RefusesEveryCraftedArchiveAndLeavesEverythingAsItWas) {
  const std::string rel = png_meta().rel_path;
  // 64 << 20 is 67,108,864 zero bytes, which deflate to a tiny fraction of that, while the index
  // still says 2,000.
  ZipEntry bomb = deflated("media/" + rel, std::string(64 << 20, '\0'));
  ZipEntry encrypted = stored("media/" + rel, kPng);
  // Sets the encryption flag alone; the data stays plain, so the refusal rests on the header.
  encrypted.flags = 1;
  ZipEntry bzip2 = stored("media/" + rel, kPng);
  bzip2.method = 12;
  // Makes an edit that swaps the media entry in place, leaving the number and order of entries as
  // they were. Entry and path are captured by value, because the edit is stored in a Parts and
  // runs later, when the case is imported.
  auto replace_media = [rel](ZipEntry entry) {
    return [entry, rel](std::vector<ZipEntry>& entries) {
      for (ZipEntry& e : entries) {
        if (e.name == "media/" + rel) e = entry;
      }
    };
  };
  struct Case {
    std::string what;
    Parts parts;
    std::string message;
  };
  std::vector<Case> cases;
  auto add = [&](std::string what, Parts parts, std::string message) {
    cases.push_back(Case{std::move(what), std::move(parts), std::move(message)});
  };
  // Each name breaks the entry-name rule in some way: climbing out, an absolute path, an empty
  // folder name, a backslash, a drive letter, a place outside the known folders, a control
  // character, a device name. The text must give the name back unchanged.
  const std::vector<std::string> names = {"media/../../evil.png",
                                          "../evil.png",
                                          "/tmp/evil.png",
                                          "media//evil.png",
                                          "pptx/s1\\..\\evil.png",
                                          "C:evil.png",
                                          "evil.png",
                                          std::string("pptx/s1/a\x01.png"),
                                          std::string("pptx/s1/CON.png")};
  for (const std::string& name : names) {
    Parts p;
    p.extra = {stored(name, "x")};
    add("name " + name, p, "unexpected archive entry: " + name);
  }
  {
    Parts p;
    // The content is the same as that of the first songs/s1.json, so it is the repeated name that
    // is refused and not a difference between the two.
    p.extra = {stored("songs/s1.json", db::write_exported_song(song()))};
    add("a name twice", p, "duplicate archive entry: songs/s1.json");
  }
  {
    Parts p;
    // 19,995 folders and the six regular entries make 20,001, one too many. Folders count towards
    // the limit although they hold nothing.
    for (int i = 0; i < 20001 - 6; ++i)
      p.extra.push_back(stored("pptx/d" + std::to_string(i) + "/", ""));
    add("20,001 entries", p, "archive has too many entries");
  }
  {
    Parts p;
    p.edit = replace_media(bzip2);
    add("a bzip2 entry", p, "read zip entry: media/" + rel + ": unsupported compression method");
  }
  {
    Parts p;
    p.edit = replace_media(encrypted);
    add("an encrypted entry", p,
        "read zip entry: media/" + rel + ": encrypted entries are not supported");
  }
  {
    Parts p;
    p.edit = replace_media(bomb);
    add("a bomb", p, "media file too large");
  }
  {
    Parts p;
    // The last byte is exchanged and the length stays 2,000, so a check of the size would pass and
    // only the digest can tell.
    p.edit = replace_media(stored("media/" + rel, kPng.substr(0, 1999) + "!"));
    add("a digest mismatch", p, "media checksum mismatch");
  }
  {
    Parts p;
    // The path no longer fits this digest either, yet the text expected is the one about the
    // checksum and not the one about the path.
    p.media[0].sha256 = std::string(64, 'A');
    add("an upper-case digest", p, "media checksum mismatch");
  }
  {
    Parts p;
    p.media[0].rel_path = "aa/evil.png";
    add("a path that is not the digest's", p, "invalid media index path");
  }
  {
    Parts p;
    p.media[0].rel_path = "/" + rel;
    add("an absolute path", p, "invalid media index path");
  }
  {
    Parts p;
    // The name itself follows the entry-name rule; it is refused because no record in the index
    // points to it, with the same text as a bad name.
    p.extra = {stored("media/zz/unlisted.png", "x")};
    add("an entry the index does not list", p, "unexpected archive entry: media/zz/unlisted.png");
  }
  {
    Parts p;
    // The file is taken out of the archive, and the store does not hold it either, so there is
    // nowhere to get it from.
    p.edit = [rel](std::vector<ZipEntry>& entries) {
      std::erase_if(entries, [&](const ZipEntry& e) { return e.name == "media/" + rel; });
    };
    add("a listed file that is nowhere", p, "missing media file " + rel);
  }
  {
    Parts p;
    p.manifest.format_version = 2;
    add("another format", p, "unsupported format version 2");
  }
  {
    Parts p;
    // The program names a song id for which the archive has no entry, and the text gives the entry
    // that was looked for.
    p.program.entries.push_back({1, "gone", std::nullopt});
    add("a song the package lacks", p, "missing songs/gone.json");
  }
  {
    Parts p;
    // This kind gets as far as the database, whose constraint refuses the row. By then the picture
    // and the slide image are in the store, so the case shows that a late failure takes the files
    // and folders away again.
    p.media[0].kind = "document";
    p.extra = {stored("pptx/s1/slide.png", "picture")};
    add("a row the library refuses, after the files were placed", p,
        "CHECK constraint failed: kind IN ('image', 'video', 'audio')");
  }
  {
    Parts p;
    // The entry is required even in a package without themes, where Parts writes an empty list.
    p.edit = [](std::vector<ZipEntry>& entries) {
      std::erase_if(entries, [](const ZipEntry& e) { return e.name == "stage_themes.json"; });
    };
    add("no stage themes", p, "missing stage_themes.json");
  }

  // The cases share one library and no new snapshot is taken between them, so each import must
  // leave the state in which the next one starts.
  for (const Case& c : cases) {
    auto r = import(c.parts.bytes());
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().message, c.message) << c.what;
    expect_untouched(c.what);
    // Two of the places that the climbing and absolute names would reach if they were followed;
    // both lie where the snapshots do not look.
    EXPECT_FALSE(fs::exists(lib_.dir() / "evil.png")) << c.what;
    EXPECT_FALSE(fs::exists("/tmp/evil.png")) << c.what;
  }
}

TEST_F(PackageHostileTest, TwentyThousandEntriesPassAndDirectoriesArePassedOver) {
  Parts p;
  // 19,993 folders, the six regular entries and the one added below make exactly 20,000, the
  // largest number that passes.
  for (int i = 0; i < 20000 - 6 - 1; ++i)
    p.extra.push_back(stored("pptx/d" + std::to_string(i) + "/", ""));
  p.extra.push_back(stored("media\\", ""));  // a directory, although the name rule refuses it
  auto r = import(p.bytes());
  EXPECT_TRUE(r) << r.error().message;
}

TEST_F(PackageHostileTest, AnArchiveOverTheSizeLimitIsRefusedBeforeItIsOpened) {
  const std::string bytes = Parts{}.bytes();
  PackageImportOptions options;
  options.limits.max_archive_bytes = bytes.size();
  EXPECT_TRUE(import(bytes, options)) << "exactly the limit passes";
  // The import just made has added rows and files, so the snapshot is renewed before the refusal
  // is measured against it.
  SetUp();
  // One byte below the size of the archive; together with the import above this pins the limit as
  // inclusive.
  options.limits.max_archive_bytes = bytes.size() - 1;
  auto r = import(bytes, options);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "archive exceeds size limit");
  expect_untouched("over the limit");
}

TEST_F(PackageHostileTest, AStoredFileIsNeverReplacedAndMustMatchItsRecord) {
  const fs::path target = lib_.root() / png_meta().rel_path;
  // Puts other bytes where the package's picture would go. The import has to check the file it
  // finds there against the digest, neither writing over it nor accepting it for its name.
  test_support::write_file(target, "not the picture");
  // The file came after SetUp took its snapshot. No rows have changed, so renewing the two lists
  // is enough.
  files_ = files_below(lib_.root());
  folders_ = test_support::folders_below(lib_.root());
  auto r = import(Parts{}.bytes());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "media checksum mismatch");
  EXPECT_EQ(test_support::read_file(target), "not the picture");
  expect_untouched("existing file");
}

TEST_F(PackageHostileTest, ClaimedSizesBeyondTheBudgetAreRefusedBeforeAnythingIsUnpacked) {
  Parts p;
  ZipEntry big = stored("pptx/s1/big.png", "tiny");
  // Claims 4,294,967,280 bytes for an entry of four. The limit set below is 1,073,741,824, so the
  // refusal can only come from adding up the stated sizes; unpacking would never reach it.
  big.size = 0xFFFFFFF0u;  // what the archive claims, not what it holds
  p.extra = {big};
  PackageImportOptions options;
  options.limits.max_unpacked_bytes = 1u << 30;
  auto r = import(p.bytes(), options);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "archive unpacks to more than 1073741824 bytes");
  expect_untouched("claimed sizes");
}

TEST_F(PackageHostileTest, RecordsThatBreakTheLibrarysRulesAreRefusedByName) {
  auto theme = [](std::string name) {
    return db::ExportedStageTheme{"t1", std::move(name), core::SongBackground{},
                                  core::default_text_style()};
  };
  struct Case {
    std::string what;
    Parts parts;
    std::string message;
    std::function<void()> before;  // puts something in the library first
  };
  std::vector<Case> cases;
  // Each case starts from fresh, importable parts and changes them through `edit`, so the text
  // expected belongs to that one change.
  auto add = [&](std::string what, std::function<void(Parts&)> edit, std::string message,
                 std::function<void()> before = {}) {
    Parts p;
    edit(p);
    cases.push_back(Case{std::move(what), std::move(p), std::move(message), std::move(before)});
  };
  const std::string program_rule = "program title must be 1 to 80 characters";
  const std::string theme_rule = "theme name must be 1 to 80 characters";
  // Three blanks are within 1 to 80 characters as they stand, so this shows that blanks alone do
  // not count as a title.
  add(
      "a blank program title", [](Parts& p) { p.program.title = "   "; },
      "invalid program.json: " + program_rule);
  add(
      "a program title of 100,000 characters",
      [](Parts& p) { p.program.title = std::string(100000, 'p'); },
      "invalid program.json: " + program_rule);
  add(
      "an empty title among the other programs",
      [](Parts& p) {
        // The first program is valid, so the number in the text shows that positions are counted
        // from 1.
        p.programs = {{"Evening", {}}, {"", {}}};
      },
      "invalid programs.json, program 2: " + program_rule);
  add(
      "an empty theme name", [&](Parts& p) { p.themes = {theme("")}; },
      "invalid stage_themes.json, theme 1: " + theme_rule);
  add(
      "a theme name of 5,000 characters",
      [&](Parts& p) {
        // As with the programs, a valid theme comes first so that the text has to point to the
        // second one.
        p.themes = {theme("Plain"), theme(std::string(5000, 't'))};
      },
      "invalid stage_themes.json, theme 2: " + theme_rule);
  add(
      "an artist of 1,000,000 characters",
      [](Parts& p) { p.s1.artist = std::string(1000000, 'a'); },
      "invalid songs/s1.json: artist too long");
  add(
      "a blank song title", [](Parts& p) { p.s1.title = " \t "; },
      "invalid songs/s1.json: validation failed: title must not be empty");
  add(
      "13 lines per slide", [](Parts& p) { p.s1.lines_per_slide = 13; },
      "invalid songs/s1.json: validation failed: lines per slide must be 1 to 12");
  // The text expected here has no entry name in front, unlike that of the other song rules.
  add(
      "lyrics of only blanks", [](Parts& p) { p.s1.lyrics = "  \n "; },
      "validation failed: lyrics must not be empty");  // the lyrics parser's own text
  add(
      "a slide group name of 41 characters",
      [](Parts& p) {
        // 41 is one past the 40 that the constraint allows. The database refuses this row, so the
        // text is the constraint's and does not name the entry.
        p.s1.groups = {{"g1", std::string(41, 'g'), "#fff", "verse", 0, 1}};
      },
      "CHECK constraint failed: length(name) BETWEEN 1 AND 40");
  add(
      "an arrangement name of 81 characters",
      [](Parts& p) {
        // Also refused by a constraint, but the text expected starts with "sqlite: ", which the
        // group's does not; the two must be kept apart when either message changes.
        p.s1.arrangements = {{"a1", std::string(81, 'n'), true, {}}};
      },
      "sqlite: CHECK constraint failed: length(name) BETWEEN 1 AND 80");
  add(
      "a background dimmed past 80", [](Parts& p) { p.s1.background.dim = 90; },
      "CHECK constraint failed: bg_dim BETWEEN 0 AND 80");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) {
      c.before();
      SetUp();
    }
    auto r = import(c.parts.bytes());
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().message, c.message);
    expect_untouched(c.what);
  }
}

// The rules hold for the records as packaged; a program title at its limit that clashes in the
// library is still stored whole with its mark, as the import's naming rule has it.
TEST_F(PackageHostileTest, AClashingProgramTitleAtItsLimitIsStoredWholeWithItsMark) {
  const std::string title(80, 'q');
  // The title has to be in the library before the import, or there would be no clash and no mark.
  ASSERT_TRUE(db::create_program(lib_.db(), lib_.workspace(), title));
  Parts p;
  p.program.title = title;
  auto r = import(p.bytes());
  ASSERT_TRUE(r) << r.error().message;
  // The mark adds 11 characters, so the stored title has 91. The limit of 80 applies to the title
  // in the package and not to the one the import makes from it.
  EXPECT_EQ(r->title, title + " (imported)");
}

TEST_F(PackageHostileTest, AMediaFileIsWhatItsBytesAreNotWhatItsRecordSays) {
  const std::string page = "<html><script>parent.postMessage(document.cookie, '*')</script>";
  const std::string mp4 = test_support::patterned(test_support::kMp4Head, 3000);
  const std::string mp3 = test_support::patterned("ID3\x04", 3000);
  struct Case {
    std::string what;
    std::string bytes;
    db::ExportedMediaMeta meta;
    std::string message;
  };
  // In every row digest, path and size fit the bytes, so the refusal can only come from what the
  // bytes are. An extension or type that fits the declared kind does not help, as the page named
  // .png shows.
  const Case refused[] = {
      {"a page declared a picture", page, meta_for(page, "html", "image", "text/html"),
       "is not an image file"},
      {"a page named as a picture", page, meta_for(page, "png", "image", "image/png"),
       "is not an image file"},
      {"a video declared a picture", mp4, meta_for(mp4, "png", "image", "image/png"),
       "is not an image file"},
      {"a picture declared a video", kPng, meta_for(kPng, "png", "video", "video/mp4"),
       "is not a video file"},
      {"a page declared audio", page, meta_for(page, "html", "audio", "audio/mpeg"),
       "is not an audio file"},
      {"a video declared audio", mp4, meta_for(mp4, "m4a", "audio", "audio/mp4"),
       "is not an audio file"},
      {"audio declared a video", mp3, meta_for(mp3, "mp4", "video", "video/mp4"),
       "is not a video file"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    Parts p;
    // Index, entry name and bytes change together; changing one alone would bring a refusal for
    // another reason.
    p.media = {c.meta};
    p.media_entry = "media/" + c.meta.rel_path;
    p.media_bytes = c.bytes;
    auto r = import(p.bytes());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message,
              "invalid media/index.json, item 1: the file " + c.meta.rel_path + " " + c.message);
    expect_untouched(c.what);
  }

  // A picture or a track whose record names another type is kept with the type of its bytes.
  for (const auto& [bytes, meta, mime] :
       {std::tuple{kPng, meta_for(kPng, "png", "image", "text/html"), "image/png"},
        std::tuple{mp3, meta_for(mp3, "mp3", "audio", "text/html"), "audio/mpeg"}}) {
    SCOPED_TRACE(mime);
    Parts p;
    p.media = {meta};
    p.media_entry = "media/" + p.media[0].rel_path;
    p.media_bytes = bytes;
    auto r = import(p.bytes());
    ASSERT_TRUE(r) << r.error().message;
    auto item = db::find_media_item_by_sha256(lib_.db(), lib_.workspace(), sha256_hex(bytes));
    // The first test is for a lookup that worked, the second for a row that was found.
    ASSERT_TRUE(item && *item);
    EXPECT_EQ((*item)->kind, meta.kind);
    // The record said text/html; what is stored is the type read from the bytes, so the record's
    // claim does not reach the library.
    EXPECT_EQ((*item)->mime, mime);
  }
}

TEST_F(PackageHostileTest, AnEntryIsUnpackedNoFurtherThanTheSizeItsHeaderStates) {
  struct Case {
    std::string what;
    ZipEntry entry;
    bool replaces_song = false;
  };
  // Holds 8,388,608 zero bytes while its header is set to 1,000. This is the reverse of the test
  // of claimed sizes: a header that says too little passes the budget, so the limit must hold
  // while unpacking.
  ZipEntry picture = deflated("pptx/s1/slide.png", std::string(8 << 20, '\0'));
  picture.size = 1000;
  ZipEntry song_entry = deflated("songs/s1.json", db::write_exported_song(song()));
  song_entry.size = 10;
  const Case cases[] = {{"a slide image", picture}, {"a song", song_entry, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Parts p;
    // The song takes the place of the regular entry; added as a further one it would be refused as
    // a duplicate name.
    if (c.replaces_song) {
      p.edit = [&c](std::vector<ZipEntry>& entries) {
        for (ZipEntry& e : entries) {
          if (e.name == c.entry.name) e = c.entry;
        }
      };
    } else {
      p.extra = {c.entry};
    }
    auto r = import(p.bytes());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "read zip entry: " + c.entry.name + ": unpacks to more than the " +
                                     std::to_string(c.entry.size) + " bytes its header states");
    expect_untouched(c.what);
  }
}

TEST_F(PackageHostileTest, ASongOverALimitFailsTheImportBeforeTheNextSongIsRead) {
  // The second song entry is not JSON at all: had every song been read before any was checked,
  // that would be the refusal.
  Parts p;
  p.s1.lyrics = std::string(20001, 'l');
  p.extra = {deflated("songs/s2.json", "{")};
  auto r = import(p.bytes());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "invalid songs/s1.json: lyrics too long");
  expect_untouched("lyrics over the limit");
}

TEST_F(PackageHostileTest, NothingIsWrittenThroughAFolderOfTheStoreThatIsALink) {
  const fs::path outside = lib_.dir() / "outside";
  fs::create_directories(outside);
  struct Case {
    std::string what;
    std::string folder;  // replaced by a link to `outside`
    std::vector<ZipEntry> extra;
  };
  // The first folder is the one the picture's digest leads to, its first two digits. The second is
  // reached only by the slide image, so each way of placing files is tried on its own.
  const Case cases[] = {
      {"a shard folder", png_meta().rel_path.substr(0, 2), {}},
      {"the slide image folder", "pptx", {stored("pptx/s1/slide.png", kPng)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directory_symlink(outside, lib_.root() / c.folder);
    // Called after the link is made, so that the snapshot includes it.
    SetUp();
    Parts p;
    p.extra = c.extra;
    auto r = import(p.bytes());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "create media dir: " + c.folder + " is a symbolic link");
    expect_untouched(c.what);
    // The snapshots cover the store only, so the folder behind the link is checked by itself.
    EXPECT_EQ(files_below(outside), std::vector<std::string>{});
    // Removes the link and not the folder it points to, so the next case begins without it.
    fs::remove(lib_.root() / c.folder);
  }
}

TEST_F(PackageHostileTest, AnEntryWithABadChecksumLeavesNoFolderBehind) {
  ZipEntry damaged = stored("media/" + png_meta().rel_path, kPng);
  // Flips one bit of the stated checksum and leaves the data whole. The bytes would still match
  // their digest, so it is the archive's own check that fails, and the folder meant for the
  // picture must not stay behind.
  damaged.crc ^= 1;
  Parts p;
  p.edit = [&](std::vector<ZipEntry>& entries) {
    for (ZipEntry& e : entries) {
      if (e.name == damaged.name) e = damaged;
    }
  };
  auto r = import(p.bytes());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "CRC error");
  expect_untouched("a CRC error");
}

}  // namespace
}  // namespace velto::app::packages
