// Export and import together: a library with songs, stage themes, media and a PowerPoint deck
// goes into a package and comes out in a fresh library with the same content; importing the
// package again adds nothing.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "package_fingerprints.hpp"
#include "package_test_support.hpp"
#include "velto/app/packages/package_export.hpp"
#include "velto/app/packages/package_format.hpp"
#include "velto/app/packages/package_import.hpp"
#include "velto/app/packages/package_import_records.hpp"
#include "velto/app/packages/package_zip.hpp"
#include "velto/db/look_json.hpp"
#include "velto/db/repo/media.hpp"
#include "velto/db/repo/song_looks.hpp"
#include "velto/db/repo/songs.hpp"

namespace velto::app::packages {
namespace {

namespace fs = std::filesystem;
using test_support::content_fingerprints;
using test_support::files_below;
using test_support::Package;
using test_support::PackageLibrary;
using test_support::read_package;

// Keys are paths relative to `root` and values are whole file contents, so comparing two of these
// maps with one EXPECT_EQ catches a missing, an extra and a changed file alike.
std::map<std::string, std::string> file_contents(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const std::string& rel : files_below(root)) out[rel] = test_support::read_file(root / rel);
  return out;
}

// GoogleTest builds a new fixture object for each test, so a test may change `a_`, even import
// into it or move its files, without touching the others. The three media items are reached by
// different routes: the PNG through a song background, the JPEG through a slide scene and a theme,
// the video through a slide background.
class PackageRoundTripTest : public ::testing::Test {
 protected:
  // The order matters: media come first because backgrounds and the scene embed their ids, and
  // songs come before the programs that list them.
  void SetUp() override {
    png_ = a_.add_media("cover.png", test_support::patterned(test_support::kPngHead, 5000));
    jpg_ = a_.add_media("photo.jpg", test_support::patterned(test_support::kJpegHead, 7000));
    video_ = a_.add_media("clip.mp4", test_support::patterned(test_support::kMp4Head, 300000));
    grace_ = a_.add_song("Amazing Grace");
    ASSERT_TRUE(
        db::set_song_background(a_.db(), grace_.id, test_support::media_background(png_.id)));
    great_ = a_.add_song("How Great");
    // A scene that names media, and a slide background that does, for the rewriting.
    ASSERT_TRUE(db::upsert_slide_scene(a_.db(), great_.id, 0,
                                       R"({"elements":[{"src":"media:)" + jpg_.id +
                                           R"("},{"src":"media:)" + jpg_.id + R"(x"}]})"));
    {
      // The braces end the guard's life before the helpers below use the same database again.
      auto guard = db::lock_connection(a_.db());
      // This row, for slide index 1, is the only reference to the video, so a one-program export
      // carries the video only if slide backgrounds are searched for media.
      ASSERT_TRUE(db::execute(
          guard.connection(),
          "INSERT INTO slide_backgrounds (song_id, slide_index, "
          "background_json) VALUES (?1, 1, ?2)",
          great_.id, db::serialize_song_background(test_support::media_background(video_.id))));
    }
    // The deck becomes a song titled "Welcome", the file name without its extension, and counts as
    // the third song in the checks below.
    deck_ = a_.add_deck("Welcome.pptx", test_support::patterned(test_support::kPngHead, 4000));
    a_.add_theme("Blue", test_support::media_background(jpg_.id));
    a_.add_theme("Plain", core::SongBackground{});
    // Amazing Grace is listed twice on purpose: the program has four entries but only three
    // distinct songs, so tests can tell whether entries are kept and songs are stored once.
    sunday_ = a_.add_program("Sunday Service", {grace_.id, great_.id, deck_.id, grace_.id});
    a_.add_program("Evening", {great_.id});
  }

  // Exports everything in `lib` with `program_id` as the package's main program. The check is
  // EXPECT because ASSERT cannot be used in a function that returns a value, so after a failed
  // export the test goes on with the returned path.
  fs::path export_whole(const PackageLibrary& lib, const std::string& program_id,
                        const std::string& name) {
    PackageExportRequest request;
    request.workspace_id = lib.workspace();
    request.program_id = program_id;
    request.app_version = "0.1.6";
    request.whole_library = true;
    // The package is written to `dir()`, not `root()`, because the tests compare the files below
    // `root()` and a package there would count as a difference.
    fs::path out = lib.dir() / name;
    auto r = write_program_package(lib.db(), lib.root(), request, out);
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return out;
  }

  PackageLibrary a_;
  db::MediaItemRow png_, jpg_, video_;
  db::SongRow grace_, great_, deck_;
  db::ProgramRow sunday_;
};

TEST_F(PackageRoundTripTest, AFreshLibraryGetsTheSameContentAndASecondImportAddsNothing) {
  const fs::path package = export_whole(a_, sunday_.id, "library.velto");
  PackageLibrary b;
  auto imported = import_program_package(b.db(), b.root(), b.workspace(), package);
  ASSERT_TRUE(imported) << imported.error().message;
  EXPECT_EQ(imported->title, "Sunday Service");

  // Every media file and slide image arrived byte for byte, and nothing else.
  EXPECT_EQ(file_contents(b.root()), file_contents(a_.root()));

  // The imported program is addressed by the id the import returned, since the second library
  // gives its records ids of its own. Exporting it again lets both libraries be compared in the
  // same form.
  const fs::path again = export_whole(b, imported->program_id, "again.velto");
  const Package from_a = read_package(package);
  const Package from_b = read_package(again);
  EXPECT_EQ(content_fingerprints(from_b), content_fingerprints(from_a));
  // The fixed count keeps the comparison above from passing on two empty results.
  EXPECT_EQ(content_fingerprints(from_a).size(), 5u);  // three songs, two themes
  EXPECT_EQ(from_b.program.entries.size(), 4u);
  // `programs` holds the programs besides the main one, so only Evening is expected here.
  ASSERT_EQ(from_b.programs.size(), 1u);
  EXPECT_EQ(from_b.programs[0].title, "Evening");

  // The references were rewritten whole: the longer identifier that starts like a media id stays.
  const db::ExportedSong* great = nullptr;
  for (const auto& song : from_b.songs) {
    if (song.title == "How Great") great = &song;
  }
  ASSERT_NE(great, nullptr);
  ASSERT_EQ(great->slide_scenes.size(), 1u);
  const std::string& scene = great->slide_scenes[0].text;
  // The closing quote marks where the identifier ends. With an id of m1, `media:m1"` must be gone
  // while `media:m1x"` must remain; a search without the quote would find the second one too and
  // fail.
  EXPECT_EQ(scene.find("media:" + jpg_.id + "\""), std::string::npos) << scene;
  EXPECT_NE(scene.find("media:" + jpg_.id + "x\""), std::string::npos) << scene;

  // Counts and file list are taken before the second import, so a record or file it adds shows up
  // as a difference.
  const auto counts = b.counts();
  const auto files = files_below(b.root());
  auto twice = import_program_package(b.db(), b.root(), b.workspace(), package);
  ASSERT_TRUE(twice) << twice.error().message;
  // The same id shows that the import found the program already there and did not create a twin.
  EXPECT_EQ(twice->program_id, imported->program_id);
  EXPECT_EQ(twice->title, "Sunday Service");
  EXPECT_EQ(b.counts(), counts);
  EXPECT_EQ(files_below(b.root()), files);

  // And into the library it came from: nothing new either.
  const auto a_counts = a_.counts();
  auto home = import_program_package(a_.db(), a_.root(), a_.workspace(), package);
  ASSERT_TRUE(home) << home.error().message;
  EXPECT_EQ(home->program_id, sunday_.id);
  EXPECT_EQ(a_.counts(), a_counts);
}

TEST_F(PackageRoundTripTest, AOneProgramExportCarriesItsSongsAndWhatTheyUseOnly) {
  const fs::path out = a_.dir() / "one.velto";
  ASSERT_TRUE(export_program_package(a_.db(), a_.root(), a_.workspace(), sunday_.id, "0.1.6",
                                     std::nullopt, out));
  const Package package = read_package(out);
  // Evening shares How Great with this program, but sharing a song does not bring another program
  // along.
  EXPECT_TRUE(package.programs.empty());
  std::vector<std::string> titles;
  for (const auto& song : package.songs) titles.push_back(song.title);
  // In entry order, each song once.
  EXPECT_EQ(titles, (std::vector<std::string>{"Amazing Grace", "How Great", "Welcome"}));
  std::set<std::string> media;
  for (const auto& meta : package.media) media.insert(meta.id);
  // The PNG comes from Amazing Grace's background, the JPEG from How Great's scene and the video
  // from its slide background.
  EXPECT_EQ(media, (std::set<std::string>{png_.id, jpg_.id, video_.id}));
  // Both stage themes travel even with a single program.
  EXPECT_EQ(package.themes.size(), 2u);
}

TEST_F(PackageRoundTripTest, AFailedExportLeavesTheEarlierFileAndNoTemporaryFile) {
  // The export gets a directory of its own, so the listing further down would reveal a leftover
  // temporary file under whatever name.
  const fs::path out = a_.dir() / "out" / "Sunday.velto";
  test_support::write_file(out, "the earlier export");
  // A media file that is no longer a file of the store but a link to one: never opened.
  const fs::path stored = a_.root() / png_.rel_path;
  // The picture stays readable through the link, so an export that followed links would succeed
  // here; the expected error shows that the link itself is refused.
  fs::rename(stored, a_.dir() / "moved.png");
  fs::create_symlink(a_.dir() / "moved.png", stored);
  auto r = export_program_package(a_.db(), a_.root(), a_.workspace(), sunday_.id, "0.1.6",
                                  std::nullopt, out);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), PackageError::io("open media media/" + png_.rel_path +
                                        ": Too many levels of symbolic links"));
  EXPECT_EQ(test_support::read_file(out), "the earlier export");
  EXPECT_EQ(files_below(out.parent_path()), std::vector<std::string>{"Sunday.velto"});

  // The link is still in place, yet the error names the missing directory: the destination fails
  // before the media file is reached.
  auto missing_dir = export_program_package(a_.db(), a_.root(), a_.workspace(), sunday_.id, "0.1.6",
                                            std::nullopt, a_.dir() / "nope" / "x.velto");
  ASSERT_FALSE(missing_dir);
  EXPECT_EQ(missing_dir.error(), PackageError::io("No such file or directory"));
}

// An audio track in a program, and an audio file no record uses: both travel like any medium,
// also when videos are left out, and arrive as audio items that the imported song still plays.
TEST(PackageAudio, AudioItemsTravelWithAndWithoutVideos) {
  PackageLibrary a;
  const std::string mp3 = test_support::patterned("ID3\x04", 40000);
  const db::MediaItemRow track = a.add_media("hymn.mp3", mp3);
  // No song or program refers to this item, so only a whole-library export can carry it.
  const db::MediaItemRow loose = a.add_media("organ.flac", "fLaC stream of its own");
  const db::MediaItemRow video =
      a.add_media("clip.mp4", test_support::patterned(test_support::kMp4Head, 3000));
  // These checks make sure that the store classed the items as audio; otherwise the kinds compared
  // below would prove nothing.
  ASSERT_EQ(track.kind, "audio");
  ASSERT_EQ(loose.mime, "audio/flac");
  const db::SongRow song = a.add_song("Audio Track", "[Media]");
  ASSERT_TRUE(db::set_song_background(a.db(), song.id, test_support::media_background(track.id)));
  const db::ProgramRow program = a.add_program("Evening", {song.id});

  struct Export {
    const char* what;
    bool whole_library;
    bool include_videos;
    std::set<std::string> kinds;  // of the media carried
  };
  // The first case allows videos and still expects only audio, because nothing in the program uses
  // the clip. The second leaves the clip out by the flag, the third carries it.
  for (const Export& e : {Export{"the program", false, true, {"audio"}},
                          Export{"the library without videos", true, false, {"audio"}},
                          Export{"the library", true, true, {"audio", "video"}}}) {
    SCOPED_TRACE(e.what);
    PackageExportRequest request;
    request.workspace_id = a.workspace();
    request.program_id = program.id;
    request.app_version = "0.1.6";
    request.whole_library = e.whole_library;
    request.include_videos = e.include_videos;
    const fs::path out = a.dir() / "out.velto";
    auto written = write_program_package(a.db(), a.root(), request, out);
    ASSERT_TRUE(written) << written.error().message;
    std::set<std::string> kinds;
    // A set of kinds cannot tell one audio item from two, so the unused FLAC file is checked by
    // its hash after the import.
    for (const auto& meta : read_package(out).media) kinds.insert(meta.kind);
    EXPECT_EQ(kinds, e.kinds);

    // A new library each round keeps items imported in an earlier round from satisfying the
    // checks.
    PackageLibrary b;
    auto imported = import_program_package(b.db(), b.root(), b.workspace(), out);
    ASSERT_TRUE(imported) << imported.error().message;
    auto items = db::list_media_items(b.db(), b.workspace());
    ASSERT_TRUE(items);
    // Items are looked up by content hash because the hash stays the same across an import, while
    // ids may change.
    std::map<std::string, db::MediaItemRow> by_sha;
    for (const db::MediaItemRow& item : *items) by_sha[item.sha256] = item;
    ASSERT_EQ(by_sha.count(track.sha256), 1u);
    const db::MediaItemRow& arrived = by_sha[track.sha256];
    EXPECT_EQ(arrived.kind, "audio");
    EXPECT_EQ(arrived.mime, "audio/mpeg");
    EXPECT_EQ(arrived.bytes, static_cast<std::int64_t>(mp3.size()));
    EXPECT_EQ(test_support::read_file(b.root() / arrived.rel_path), mp3);
    EXPECT_EQ(by_sha.count(loose.sha256), e.whole_library ? 1u : 0u);
    // `kinds.count` gives 0 or 1, which is also the number of copies of the clip expected.
    EXPECT_EQ(by_sha.count(video.sha256), e.kinds.count("video"));
    auto songs = db::list_songs(b.db(), b.workspace());
    ASSERT_TRUE(songs);
    // Stays empty when no song has the title, so the check after the loop also catches a song that
    // did not arrive.
    std::optional<core::SongBackground> background;
    for (const auto& s : *songs) {
      if (s.title == "Audio Track") background = db::get_song_background(b.db(), s.id).value();
    }
    ASSERT_TRUE(background);
    // The reference must name the item's id in the new library, not the id it had in the source.
    EXPECT_EQ(background->ref, arrived.id);
  }
}

// The input covers the edges: hyphen and underscore belong to an identifier, a leading slash is
// dropped from a path, an empty identifier and a path with ".." are skipped, and "]" ends a path.
TEST(PackageMediaRefs, CollectsWholeIdentifiersAndCleanPptxPaths) {
  std::set<std::string> media;
  std::set<std::string> pptx;
  collect_media_refs(R"({"a":"media:abc-12_Z","b":"pptx:/song-1/ab12.png","c":"media:",)"
                     R"("d":"pptx:song-1/a..png","e":"pptx:song-2/x.png]"})",
                     media, pptx);
  EXPECT_EQ(media, std::set<std::string>{"abc-12_Z"});
  EXPECT_EQ(pptx, (std::set<std::string>{"song-1/ab12.png", "song-2/x.png"}));
}

// The map chains a to b and b to c, so a second pass over the result would turn `media:a` into
// `media:c` instead of `media:b`. `media:ab` must become zz by its own entry, not by replacing its
// first letter, and `media:abc` has no entry and stays.
TEST(PackageMediaRefs, RewritesIdentifiersWholeInOnePass) {
  const MediaIdMap map = {{"a", "b"}, {"b", "c"}, {"ab", "zz"}, {"same", "same"}};
  EXPECT_EQ(remap_media_refs(
                R"(["media:a","media:ab","media:abc","media:b","pptx:a","media:same"])", map),
            R"(["media:b","media:zz","media:abc","media:c","pptx:a","media:same"])");
  // The ref "a" is a key of the map, but this background is a colour and not media, so it must
  // come back unchanged.
  core::SongBackground color;
  color.kind = core::BackgroundKind::color;
  color.ref = "a";
  EXPECT_EQ(remap_background_media_ref(color, map).ref, "a");
  EXPECT_EQ(remap_background_media_ref(test_support::media_background("a"), map).ref, "b");
  EXPECT_EQ(remap_background_media_ref(test_support::media_background("q"), map).ref, "q");
}

}  // namespace
}  // namespace velto::app::packages

namespace velto::app::packages {
namespace {

TEST_F(PackageRoundTripTest, NamesThatClashWithOtherContentAreMarkedImported) {
  const fs::path package = export_whole(a_, sunday_.id, "library.velto");
  PackageLibrary b;
  // The names differ from the package's only in letter case and the content differs as well, so
  // this is a clash and not the same song arriving again.
  b.add_song("amazing grace", "[Verse]\nanother text");
  b.add_theme("blue", core::SongBackground{});
  b.add_program("sunday service", {});
  auto imported = import_program_package(b.db(), b.root(), b.workspace(), package);
  ASSERT_TRUE(imported) << imported.error().message;
  EXPECT_EQ(imported->title, "Sunday Service (imported)");
  const auto songs = db::list_songs(b.db(), b.workspace());
  ASSERT_TRUE(songs);
  std::set<std::string> titles;
  for (const auto& song : *songs) titles.insert(song.title);
  // The song already there keeps its title and the arriving one gets the suffix; How Great and
  // Welcome meet no namesake and keep theirs.
  EXPECT_EQ(titles, (std::set<std::string>{"amazing grace", "Amazing Grace (imported)", "How Great",
                                           "Welcome"}));
  const auto stored_themes = db::list_stage_themes(b.db(), b.workspace());
  ASSERT_TRUE(stored_themes);
  std::set<std::string> themes;
  for (const auto& theme : *stored_themes) themes.insert(theme.name);
  EXPECT_EQ(themes, (std::set<std::string>{"blue", "Blue (imported)", "Plain"}));
}

}  // namespace
}  // namespace velto::app::packages
