// The media library commands through the whole back end: importing through the file dialog
// (answered by the test), listing and deleting items, and making a media song of an item.
#include "velto/app/commands/media_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "library_commands_test_support.hpp"
#include "media_test_support.hpp"
#include "velto/app/presentation/song_presentation.hpp"
#include "velto/db/repo/song_looks.hpp"
#include "velto/db/repo/songs.hpp"

namespace velto::app {
namespace {

namespace fs = std::filesystem;
using test_support::CommandTest;
using test_support::text_at;
using Picked = shell::ShellResult<std::vector<fs::path>>;

// The import helpers write a source file, queue it as the dialog's answer and run the real
// command, so each id they return belongs to an item that went through the whole import.
class MediaCommandsTest : public CommandTest {
 protected:
  // media_import_dialog with the dialog answered `answer`.
  testing::Reply import_with(Picked answer) {
    // The answer has to be queued before the call, since the dialog takes it while the command
    // runs.
    h.shell().dialog_answers.push_back(std::move(answer));
    return call0("media_import_dialog");
  }
  testing::Reply import_file(const std::string& name, std::string_view bytes) {
    test_support::write_file(sources_.path() / name, bytes);
    return import_with(std::vector<fs::path>{sources_.path() / name});
  }
  std::string import_png(std::size_t size = 3000) {
    return text_at(
        ok(import_file("slide.png", test_support::patterned(test_support::kPngHead, size))),
        {"id"});
  }
  std::string import_video() {
    return text_at(
        ok(import_file("clip.mp4", test_support::patterned(test_support::kMp4Head, 5000))), {"id"});
  }
  // The bytes begin with an ID3 tag, so this file carries a header of its own, unlike the MP3 in
  // the audio track test.
  std::string import_mp3() {
    return text_at(ok(import_file("hymn.mp3", test_support::patterned("ID3\x04", 5000))), {"id"});
  }
  json::Value add_to_program(const std::string& media_id, std::optional<std::string> title) {
    std::string request = R"({"mediaId":)" + json::to_compact(media_id);
    // Without a title the member is left out altogether, which is a different request from one
    // with a blank title.
    if (title) request += R"(,"title":)" + json::to_compact(*title);
    return ok(call("media_add_to_program", request + "}"));
  }
  // A failed listing gives -1, which no real library can have, so it is not mistaken for an empty
  // one.
  std::int64_t song_count() {
    auto songs = db::list_songs(state->db, state->workspace_id);
    return songs ? static_cast<std::int64_t>(songs->size()) : -1;
  }

  // The chosen files lie in their own directory, so a stored item can be told from its source.
  test_support::TempDir sources_;
};

TEST_F(MediaCommandsTest, ImportOpensOneFileDialogAndAnswersTheItemView) {
  const std::string png = test_support::patterned(test_support::kPngHead, 3000);
  const testing::Reply reply = import_file("slide.png", png);
  json::Value view = ok(reply);
  ASSERT_EQ(h.shell().dialogs.size(), 1u);
  const shell::FileDialogOptions& options = h.shell().dialogs[0].options;
  EXPECT_EQ(options.kind, shell::FileDialogKind::kOpen);
  EXPECT_EQ(options.title, "");
  ASSERT_EQ(options.filters.size(), 2u);
  EXPECT_EQ(options.filters[0].name, "Media");
  EXPECT_EQ(options.filters[0].patterns,
            (std::vector<std::string>{"*.jpg", "*.jpeg", "*.png", "*.gif", "*.webp", "*.mp4",
                                      "*.webm", "*.mov", "*.mp3", "*.wav", "*.ogg", "*.m4a",
                                      "*.flac", "*.aac", "*.mkv", "*.svg", "*.bmp"}));
  EXPECT_EQ(options.filters[1].name, "All Files");
  EXPECT_EQ(options.filters[1].patterns, std::vector<std::string>{"*"});

  const std::string id = text_at(view, {"id"});
  auto row = db::get_media_item(state->db, id);
  ASSERT_TRUE(row.has_value());
  // The id and the hash differ between imports or are computed, so they are taken from the reply
  // and the row. The rest is fixed text, and member order counts.
  EXPECT_EQ(reply.json,
            R"({"id":")" + id + R"(","kind":"image","mime":"image/png","bytes":3000,"sha256":")" +
                row->sha256 + R"(","url":"http://velto-media.localhost/)" + id + R"("})");
  // The stored copy is found through the row's relative path under the media root and must equal
  // the source byte for byte.
  EXPECT_EQ(test_support::read_file(state->media_root() / row->rel_path), png);
  EXPECT_TRUE(event_names().empty());

  // The same content again answers the item it was first imported under.
  test_support::write_file(sources_.path() / "again.png", png);
  // Items are matched by content and not by file name, so importing the same bytes as again.png
  // adds no second item.
  EXPECT_EQ(text_at(ok(import_with(std::vector<fs::path>{sources_.path() / "again.png"})), {"id"}),
            id);
}

TEST_F(MediaCommandsTest, NoChoiceIsImportCancelledAndImportErrorsPassUnchanged) {
  // Closing the dialog and choosing an empty list of files end in the same message, while any
  // other dialog error keeps its own text.
  EXPECT_EQ(error(import_with(velto::unexpected(shell::ShellError::cancelled()))),
            "import cancelled");
  EXPECT_EQ(error(import_with(std::vector<fs::path>{})), "import cancelled");
  EXPECT_EQ(error(import_with(velto::unexpected(std::string("portal: no file chooser")))),
            "portal: no file chooser");
  // 25 * 1024 * 1024 is 26214400, so this file is exactly one byte over the limit for images.
  test_support::write_sparse(sources_.path() / "huge.png", test_support::kPngHead, 26214401);
  EXPECT_EQ(error(import_with(std::vector<fs::path>{sources_.path() / "huge.png"})),
            "image exceeds 25MB limit");
  EXPECT_EQ(error(import_file("notes.txt", "just text")), "unsupported or unrecognized media file");
  // None of the refused files may have left an item behind.
  EXPECT_EQ(ok(call0("media_list")).as_array().size(), 0u);
}

TEST_F(MediaCommandsTest, TheImportRunsOffTheMainThread) {
  // A pipe as the chosen file: the import waits for its bytes, and the main thread goes on
  // answering other commands meanwhile.
  const fs::path fifo = sources_.path() / "live.mp4";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  h.shell().dialog_answers.push_back(std::vector<fs::path>{fifo});
  // Starts the command without waiting for its answer. The helpers used elsewhere would wait here
  // for good, because the bytes are written only further down.
  auto pending = h.shell().call("operator", "media_import_dialog", "{}");
  h.pump();
  EXPECT_FALSE(pending->answered);
  EXPECT_TRUE(call("system_ping", R"({"message":"still here"})").ok);
  EXPECT_FALSE(pending->answered);

  const std::string video = test_support::patterned(test_support::kMp4Head, 4096);
  // Opening a pipe for writing blocks until a reader has it open, so from here on the import is
  // known to be at the file.
  const int fd = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // The import sees the end of the file only when the descriptor is closed after this write. Until
  // then it would go on waiting for more bytes.
  ASSERT_EQ(::write(fd, video.data(), video.size()), static_cast<ssize_t>(video.size()));
  ::close(fd);
  // Waits at most 500 times 20 ms, about ten seconds, so an import that hangs fails the test and
  // does not block it.
  for (int i = 0; i < 500 && !pending->answered; ++i) h.pump(std::chrono::milliseconds(20));
  ASSERT_TRUE(pending->answered);
  ASSERT_TRUE(pending->ok) << pending->json;
  json::Value view = test_support::parse_json(pending->json);
  EXPECT_EQ(text_at(view, {"kind"}), "video");
  EXPECT_EQ(text_at(view, {"bytes"}), "4096");
}

TEST_F(MediaCommandsTest, ListShowsTheWorkspacesItemsAndDeleteHidesOne) {
  const std::string image = import_png();
  const std::string video = import_video();
  json::Value list = ok(call0("media_list"));
  ASSERT_EQ(list.as_array().size(), 2u);
  // The order of the list is left open, so each item is only checked to be one of the two.
  for (const json::Value& item : list.as_array()) {
    const std::string id = text_at(item, {"id"});
    EXPECT_TRUE(id == image || id == video) << id;
    EXPECT_EQ(text_at(item, {"url"}), "http://velto-media.localhost/" + id);
  }
  EXPECT_TRUE(ok(call("media_delete", R"({"id":")" + video + R"("})")).is_null());
  list = ok(call0("media_list"));
  ASSERT_EQ(list.as_array().size(), 1u);
  EXPECT_EQ(text_at(list, {"0", "id"}), image);
  // A deleted item counts as unknown, so deleting it again is an error and not a silent success.
  EXPECT_EQ(error(call("media_delete", R"({"id":")" + video + R"("})")), "media");
}

TEST_F(MediaCommandsTest, AddToProgramMakesAOneSlideMediaSong) {
  const std::string image = import_png();
  const testing::Reply reply = call("media_add_to_program", R"({"mediaId":")" + image + R"("})");
  const std::string id = text_at(ok(reply), {"id"});
  EXPECT_EQ(reply.json, R"({"id":")" + id + R"(","title":"Image Slide","artist":"Media"})");
  auto stored = db::get_song(state->db, id);
  ASSERT_TRUE(stored.has_value());
  // The lyrics are a section header with no lines under it. The one slide expected below comes
  // from the media background, not from any text.
  EXPECT_EQ(stored->lyrics, "[Media]");
  EXPECT_EQ(stored->lines_per_slide, std::nullopt);
  core::SongBackground expected;
  expected.kind = core::BackgroundKind::media;
  expected.ref = image;
  // Compared with a background that has only kind and ref set, so all its other members must have
  // kept their defaults.
  EXPECT_EQ(db::get_song_background(state->db, id).value(), expected);

  auto presented = build_song_presentation(state->db, id, std::nullopt);
  ASSERT_TRUE(presented.has_value());
  ASSERT_EQ(presented->flatSlides.size(), 1u);
  ASSERT_TRUE(presented->flatSlides[0].background.has_value());
  EXPECT_EQ(presented->flatSlides[0].background->mediaKind, "image");
  EXPECT_TRUE(event_names().empty());
}

TEST_F(MediaCommandsTest, AnAudioFileIsImportedListedAndGoesLiveAsAnAudioTrack) {
  // The content gives no hint of its type, so the item is recognised as audio by its extension,
  // and the upper-case spelling must do as well.
  const json::Value view = ok(import_file("Hymn Of Praise.MP3", "no header of its own"));
  const std::string audio = text_at(view, {"id"});
  EXPECT_EQ(text_at(view, {"kind"}), "audio");
  EXPECT_EQ(text_at(view, {"mime"}), "audio/mpeg");
  EXPECT_EQ(text_at(view, {"url"}), "http://velto-media.localhost/" + audio);
  json::Value list = ok(call0("media_list"));
  ASSERT_EQ(list.as_array().size(), 1u);
  EXPECT_EQ(text_at(list, {"0", "kind"}), "audio");

  const std::string song = text_at(add_to_program(audio, std::nullopt), {"id"});
  auto presented = build_song_presentation(state->db, song, std::nullopt);
  ASSERT_TRUE(presented.has_value());
  ASSERT_EQ(presented->flatSlides.size(), 1u);
  ASSERT_TRUE(presented->flatSlides[0].background.has_value());
  EXPECT_EQ(presented->flatSlides[0].background->mediaKind, "audio");

  const json::Value program = ok(call("program_add_entry", R"({"songId":")" + song + R"("})"));
  const json::Value* entries = test_support::at(program, {"entries"});
  ASSERT_NE(entries, nullptr);
  // The new entry is appended, so its index is the entry count less one, whatever the program held
  // before.
  const std::size_t entry = entries->as_array().size() - 1;
  // The live engine must take in the changed program first, or go_to would aim at an entry it does
  // not know yet.
  ok(call0("live_refresh_after_program_change"));
  const json::Value live =
      ok(call("live_command", R"({"command":{"type":"go_to","entry_index":)" +
                                  std::to_string(entry) + R"(,"slide_index":0}})"));
  EXPECT_EQ(text_at(live, {"background", "mediaKind"}), "audio");
  EXPECT_EQ(text_at(live, {"background", "mediaUrl"}), "http://velto-media.localhost/" + audio);
  EXPECT_EQ(text_at(live, {"background", "source"}), "song");

  // The item can be deleted although a song uses it and it is live at this moment.
  ASSERT_TRUE(ok(call("media_delete", R"({"id":")" + audio + R"("})")).is_null());
  EXPECT_TRUE(ok(call0("media_list")).as_array().empty());
}

TEST_F(MediaCommandsTest, TheTitleIsTheTrimmedRequestTitleElseNamedByKind) {
  const std::string image = import_png();
  const std::string video = import_video();
  const std::string audio = import_mp3();
  struct Case {
    std::string media;
    std::optional<std::string> title;
    const char* expected;
  };
  // A title of blanks, tabs or line breaks is empty once trimmed and falls back to the name for
  // the item's kind. " Welcome " only loses its outer spaces.
  for (const Case& c : {Case{video, std::nullopt, "Video Slide"}, Case{image, "   ", "Image Slide"},
                        Case{video, "\t\n", "Video Slide"}, Case{image, " Welcome ", "Welcome"},
                        Case{audio, std::nullopt, "Audio Track"}, Case{audio, " ", "Audio Track"},
                        Case{audio, "Offertory", "Offertory"}}) {
    EXPECT_EQ(text_at(add_to_program(c.media, c.title), {"title"}), c.expected)
        << (c.title ? *c.title : "no title");
  }
}

TEST_F(MediaCommandsTest, AddToProgramOfAnUnknownItemFailsAndCreatesNothing) {
  const std::int64_t songs = song_count();
  EXPECT_EQ(error(call("media_add_to_program", R"({"mediaId":"no-such-item"})")), "media");
  const std::string image = import_png();
  ASSERT_TRUE(ok(call("media_delete", R"({"id":")" + image + R"("})")).is_null());
  // A deleted item is refused with the same error as an id that never existed.
  EXPECT_EQ(error(call("media_add_to_program", R"({"mediaId":")" + image + R"("})")), "media");
  // The count from before both attempts must still hold, so the item is looked up before any song
  // is created or nothing of it remains.
  EXPECT_EQ(song_count(), songs);
}

}  // namespace
}  // namespace velto::app
