/*
 * Checks the YouTube import from pasted address to library item, with shell scripts standing in
 * for the downloader so that no video is fetched. The first tests call the helpers for percent
 * parsing, progress text and downloader arguments directly. The fixture tests put a script on a
 * PATH of one folder, call run(), and compare the title and item or the error text, the recorded
 * reports, the arguments the script received and the work folders left behind. The script and any
 * changed limits must be in place before run(), because context() hands the limits over at that
 * moment.
 */
#include "velto/app/youtube/youtube_import.hpp"

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "log_capture.hpp"
#include "velto/db/repo/media.hpp"
#include "youtube/youtube_test_support.hpp"

namespace velto::app {
namespace {

using namespace test_support;
using testing::ScopedEnv;

constexpr std::string_view kAddress = "https://youtu.be/abc";

TEST(ParseDownloadPercent, ReadsTheNumberBeforeTheFirstPercentSign) {
  struct Case {
    std::string line;
    std::optional<float> expected;
  };
  // The text between the marker and the first percent sign must be one whole number from 0 to 100.
  // A plus sign and an exponent pass, so "1e1" gives 10, while "5 5" fails as two numbers. "-0" is
  // refused although it equals 0, so a range check alone is not enough. Text before the marker is
  // fine, but a percentage before it does not count.
  const Case cases[] = {
      {"[download]  42.5% of 10.00MiB at 1.00MiB/s ETA 00:05", 42.5f},
      {"[download] 100% of 10.00MiB in 00:00:03", 100.0f},
      {"[download]   0.0% of ~ 3.2MiB", 0.0f},
      {"prefix [download] 7%", 7.0f},
      {"[download] +5%", 5.0f},
      {"[download] 1e1%", 10.0f},
      {"[download] 100.1%", std::nullopt},
      {"[download] -1%", std::nullopt},
      {"[download] -0%", std::nullopt},
      {"[download] nan%", std::nullopt},
      {"[download] inf%", std::nullopt},
      {"[download] abc%", std::nullopt},
      {"[download] %", std::nullopt},
      {"[download] 5 5%", std::nullopt},
      {"[download] Destination: video.mp4", std::nullopt},
      {"42% [download]", std::nullopt},
      {"[Merger] 50%", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_download_percent(c.line), c.expected) << c.line;
}

TEST(DownloadProgressMessage, RoundsHalvesToEven) {
  // The two ties are needed together: rounding halves up would give 43 and 44, cutting off would
  // give 42 and 43, and only ties to even gives 42 and 44.
  EXPECT_EQ(download_progress_message(std::nullopt, 42.5f), "Downloading (42%)");
  EXPECT_EQ(download_progress_message(std::nullopt, 43.5f), "Downloading (44%)");
  EXPECT_EQ(download_progress_message(std::string("Hymn"), 99.6f), "Downloading Hymn (100%)");
  EXPECT_EQ(download_progress_message(std::string("Hymn"), 0.0f), "Downloading Hymn (0%)");
}

TEST(YoutubeDownloaderArgs, MergesOnlyWithAMediaToolAndNamesItsFolderOnlyForAPath) {
  // The vectors are compared whole, so order matters as well as content. --newline puts each
  // progress update on a line of its own, which line-by-line reading depends on, and --progress
  // keeps those updates coming although --print makes yt-dlp quiet. The two VELTO_ prefixes mark
  // the lines that the import reads the title and the final path from.
  const std::vector<std::string> head = {"--no-playlist",
                                         "--no-part",
                                         "--force-overwrites",
                                         "--newline",
                                         "--progress",
                                         "--print",
                                         "VELTO_TITLE:%(title)s",
                                         "--print",
                                         "after_move:VELTO_FILE:%(filepath)s"};
  // Alternatives between slashes are tried from left to right, and a plus joins separate video and
  // audio streams. H.264 in MP4 with M4A sound comes first, then looser MP4 choices, then whatever
  // is best.
  const std::string merge =
      "bv*[ext=mp4][vcodec^=avc1]+ba[ext=m4a]/bv*[ext=mp4]+ba[ext=m4a]/"
      "b[ext=mp4]/bv*+ba/b";
  // Puts the arguments that vary between the common head and the fixed tail. The tail ends with
  // the output template and then the address, the same order the import test relies on when it
  // reads the recorded arguments from the back.
  auto with = [&](std::vector<std::string> middle) {
    std::vector<std::string> all = head;
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), {"-o", "/m/.tmp-yt-1/video.%(ext)s", "https://youtu.be/x"});
    return all;
  };
  // Joining streams takes a media tool, so without one only formats that already hold both picture
  // and sound are asked for.
  EXPECT_EQ(youtube_downloader_args("https://youtu.be/x", "/m/.tmp-yt-1", std::nullopt),
            with({"-f", "b[ext=mp4]/b"}));
  // A bare program name has no folder part, so no --ffmpeg-location is passed and the downloader
  // finds the tool by its own search. With "/d/bin/ffmpeg" below, the folder "/d/bin" is passed.
  EXPECT_EQ(youtube_downloader_args("https://youtu.be/x", "/m/.tmp-yt-1", fs::path("ffmpeg")),
            with({"-f", merge, "--merge-output-format", "mp4"}));
  EXPECT_EQ(
      youtube_downloader_args("https://youtu.be/x", "/m/.tmp-yt-1", fs::path("/d/bin/ffmpeg")),
      with({"--ffmpeg-location", "/d/bin", "-f", merge, "--merge-output-format", "mp4"}));
}

// A library with a media folder, a program search (PATH) that holds only the test's stand-in
// programs, and the import's context with its reports recorded.
class YoutubeImportTest : public ::testing::Test {
 protected:
  // PATH becomes this one folder, so a yt-dlp or ffmpeg installed on the machine cannot change a
  // result. The initialisers build on each other: search_ needs lib_, and path_ needs search_, so
  // the fields must stay declared in that order.
  YoutubeImportTest() : search_(lib_.dir() / "search"), path_("PATH", search_.string()) {
    fs::create_directories(search_);
    // The clip starts with an MP4 head, which lets it pass as a video, and its 5000 bytes are the
    // size the import test expects back.
    write_file(lib_.dir() / "clip.mp4", patterned(kMp4Head, 5000));
  }

  YoutubeImportContext context() {
    // The null client leaves no way to fetch a downloader, so a test that places none fails at the
    // installing step. The "w" must match the one media_items() lists, or its counts would miss
    // the imported items.
    return {lib_.db(), "w", lib_.root(), {nullptr, ""}, record_into(reported_), limits_};
  }
  // A downloader on the search path running `body` (see write_fake_downloader).
  void downloader(std::string_view body) {
    write_fake_downloader(search_ / "yt-dlp", args_file(), body);
  }
  fs::path args_file() const { return lib_.dir() / "args"; }
  std::string clip() const { return (lib_.dir() / "clip.mp4").string(); }
  // The work folders left in the media folder.
  std::vector<std::string> work_dirs() const {
    std::vector<std::string> out;
    for (const std::string& name : names_in(lib_.root())) {
      if (name.starts_with(kWorkDirPrefix)) out.push_back(name);
    }
    return out;
  }
  std::size_t media_items() const {
    auto rows = db::list_media_items(lib_.db(), "w");
    // A failed listing gives 999, so a database error cannot pass for the 0 or 1 items the tests
    // expect.
    return rows ? rows->size() : 999;
  }
  velto::Result<YoutubeImport, std::string> run(std::string_view url = kAddress) {
    return import_youtube_video(context(), url);
  }

  MediaLibrary lib_;
  fs::path search_;
  ScopedEnv path_;
  YoutubeLimits limits_;
  std::vector<Reported> reported_;
};

TEST_F(YoutubeImportTest, ReportsProgressAndImportsTheFileTheDownloaderNamed) {
  // The script mixes usable lines with ones that must send no report: a destination line, 150%,
  // -1%, "abc%", a merger line and a warning on the error output. One percentage comes before the
  // title and two after it, which shows the message changing from "Downloading (12%)" to one that
  // carries the title. In printf, "%%" prints a single percent sign.
  downloader(R"(printf '[download] Destination: x\n[download]  12.5%% of 1MiB\n'
printf 'VELTO_TITLE:  Sunday Hymn  \r\n'
printf '[download]   0.0%% of 1MiB\n[download]  42.5%% of 1MiB\n[download] 150%%\n'
printf '[download] -1%%\n[download] abc%%\n[Merger] Merging formats\n'
cp ')" + clip() +
             R"(' "$OUT/video.mp4"
echo "some warning" >&2
printf 'VELTO_FILE:  %s  \n' "$OUT/video.mp4"
)");
  // Spaces around the address and capitals in its scheme and host are accepted. The recorded
  // arguments further down show it handed on trimmed and in lower case, with its path and query
  // kept.
  auto imported = run("  HTTPS://YOUTU.BE/abc?t=1  ");
  ASSERT_TRUE(imported.has_value()) << imported.error();
  EXPECT_EQ(imported->title, "Sunday Hymn");
  EXPECT_EQ(imported->item.kind, "video");
  EXPECT_EQ(imported->item.mime, "video/mp4");
  EXPECT_EQ(imported->item.bytes, 5000);
  EXPECT_EQ(media_items(), 1u);
  // The whole list is compared, so an extra, missing or reordered report fails. The title line
  // resets the percentage to 0, and 12.5 shows as 12 because halves go to even.
  EXPECT_EQ(reported_, (std::vector<Reported>{
                           {"downloading", 0.0f, "Fetching YouTube stream..."},
                           {"downloading", 12.5f, "Downloading (12%)"},
                           {"downloading", 0.0f, "Downloading: Sunday Hymn"},
                           {"downloading", 0.0f, "Downloading Sunday Hymn (0%)"},
                           {"downloading", 42.5f, "Downloading Sunday Hymn (42%)"},
                           {"importing", 100.0f, "Importing video into Velto library..."},
                       }));
  // The downloader got the parsed address and an output template inside a work folder of its
  // own in the media folder, which is gone now.
  const std::vector<std::string> args = read_lines(args_file());
  // Guards the index arithmetic below, which takes the second argument from the end.
  ASSERT_GE(args.size(), 3u);
  EXPECT_EQ(args.back(), "https://youtu.be/abc?t=1");
  const fs::path output_template = args[args.size() - 2];
  EXPECT_EQ(output_template.filename(), "video.%(ext)s");
  EXPECT_EQ(output_template.parent_path().parent_path(), fs::canonical(lib_.root()));
  EXPECT_TRUE(output_template.parent_path().filename().string().starts_with(".tmp-yt-"));
  EXPECT_EQ(std::count(args.begin(), args.end(), "b[ext=mp4]/b"), 1);  // no media tool here
  EXPECT_EQ(work_dirs(), std::vector<std::string>{});
}

TEST_F(YoutubeImportTest, WithoutUsableMarkersTheFirstFileOfTheWorkFolderIsImported) {
  // The title is blank, one file line names a file that was never made, and the other gives a bare
  // name without a folder. The import still succeeds with the default title and the video copied
  // into the work folder.
  downloader(R"(printf 'VELTO_TITLE:   \n'
cp ')" + clip() +
             R"(' "$OUT/video.mp4"
printf 'VELTO_FILE:%s\n' "$OUT/missing.mp4"
printf 'VELTO_FILE:video.mp4\n'
)");
  auto imported = run();
  ASSERT_TRUE(imported.has_value()) << imported.error();
  EXPECT_EQ(imported->title, "YouTube Video");
  EXPECT_EQ(imported->item.kind, "video");
  EXPECT_EQ(reported_.size(), 2u);  // fetching and importing: the blank title sent nothing
}

TEST_F(YoutubeImportTest, FileLinesOutsideTheWorkFolderOrThroughLinksAreRefused) {
  struct Case {
    std::string name;
    std::string body;
  };
  // The clip is a valid video, so following a path to it would make the import succeed; the
  // refusal therefore rests on where the file lies. In the two link cases the work folder holds
  // nothing but the link, so the fallback search of that folder must pass over links too.
  const Case cases[] = {
      {"a file elsewhere", "printf 'VELTO_FILE:%s\\n' '" + clip() + "'"},
      {"a path climbing out", "printf 'VELTO_FILE:%s\\n' \"$OUT/../../clip.mp4\""},
      {"a link in the work folder",
       "ln -s '" + clip() + "' \"$OUT/video.mp4\"; printf 'VELTO_FILE:%s\\n' \"$OUT/video.mp4\""},
      {"a linked folder in the work folder", "ln -s '" + lib_.dir().string() +
                                                 "' \"$OUT/sub\"; "
                                                 "printf 'VELTO_FILE:%s\\n' \"$OUT/sub/clip.mp4\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    downloader(c.body);
    auto imported = run();
    ASSERT_FALSE(imported.has_value());
    EXPECT_EQ(imported.error(), "Downloaded video file was not created.");
    EXPECT_EQ(media_items(), 0u);
    EXPECT_EQ(work_dirs(), std::vector<std::string>{});
  }
}

TEST_F(YoutubeImportTest, EachFailureEndsWithItsText) {
  struct Case {
    std::string name;
    std::string body;
    std::string error;
  };
  // With a non-zero exit, the last error line that is not blank becomes the message, its trailing
  // spaces kept; without one, or after a signal, a general text is used. The file cases go by
  // content, not by extension: a PNG named video.mp4 is recognised but is no video, while HTML is
  // not recognised at all and gets a different text.
  const Case cases[] = {
      {"exit 1 after error lines, the last blank",
       "printf 'ERROR: first\\nERROR: second  \\n   \\n\\n' >&2; exit 1", "ERROR: second  "},
      {"exit 2 without error output", "exit 2", "YouTube download failed"},
      {"ended by a signal", "kill -9 $$", "YouTube download failed"},
      {"exit 0 without a file", "printf 'VELTO_TITLE:x\\n'",
       "Downloaded video file was not created."},
      {"an image instead of a video", "printf '\\211PNG\\r\\n\\032\\n0000' > \"$OUT/video.mp4\"",
       "Downloaded stream was not a supported video format."},
      {"an audio file", "printf 'ID3xxxxxxxx' > \"$OUT/video.mp3\"",
       "Downloaded stream was not a supported video format."},
      {"an unrecognised file", "printf '<html>' > \"$OUT/video.mp4\"",
       "unsupported or unrecognized media file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    downloader(c.body);
    auto imported = run();
    ASSERT_FALSE(imported.has_value());
    EXPECT_EQ(imported.error(), c.error);
    EXPECT_EQ(media_items(), 0u);  // nothing but a video ever reaches the library
    EXPECT_EQ(work_dirs(), std::vector<std::string>{});
  }
}

TEST_F(YoutubeImportTest, OfflineTheOperatorReadsAPlainSentenceAndTheLogKeepsTheDownloaders) {
  struct Case {
    std::string name;
    std::string line;
  };
  const Case cases[] = {
      {"no name resolution (Linux)",
       "ERROR: [youtube] abc: Unable to download API page: <urlopen error [Errno -2] Name or "
       "service not known> (caused by URLError(gaierror(-2, 'Name or service not known')))"},
      {"resolver not ready",
       "ERROR: [youtube] abc: Unable to download webpage: <urlopen error "
       "[Errno -3] Temporary failure in name resolution>"},
      {"no name resolution (Windows)",
       "ERROR: [youtube] abc: Unable to download webpage: <urlopen error [Errno 11001] "
       "getaddrinfo failed>"},
      {"the HTTP library's resolution failure",
       "ERROR: [youtube] abc: Unable to download webpage: Failed to resolve 'www.youtube.com'"},
      {"no network",
       "ERROR: [youtube] abc: Unable to download webpage: <urlopen error [Errno "
       "101] Network is unreachable>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The capture must exist before run() to see the warning. Its pattern writes level and message
    // with a bar between them, which is the form the expected text below takes.
    testing::LogCapture log({std::string(kYoutubeLogTarget)}, "%l|%v");
    // Some of these lines contain single quotes, which would end the quoting inside the script, so
    // the line goes into a file that the script prints.
    const std::string line_file = (lib_.dir() / "line").string();
    write_file(lib_.dir() / "line", c.line + "\n");
    downloader("cat '" + line_file + "' >&2; exit 1");
    auto imported = run();
    ASSERT_FALSE(imported.has_value());
    EXPECT_EQ(imported.error(), kOfflineMessage);
    EXPECT_TRUE(log.contains("warning|youtube_download_offline downloader_error=" + c.line))
        << ::testing::PrintToString(log.lines());
    EXPECT_EQ(work_dirs(), std::vector<std::string>{});
  }
  // Other failures keep the downloader's own line.
  EXPECT_FALSE(is_offline_error("ERROR: [youtube] abc: Video unavailable"));
  // A 403 is an answer from a server, so the network was there and the message must not claim
  // otherwise.
  EXPECT_FALSE(is_offline_error("ERROR: [youtube] abc: HTTP Error 403: Forbidden"));
}

TEST_F(YoutubeImportTest, AddressErrorsComeBeforeAnythingElse) {
  auto imported = run("   ");
  ASSERT_FALSE(imported.has_value());
  EXPECT_EQ(imported.error(), "Please paste a YouTube URL.");
  imported = run("https://vimeo.com/1");
  ASSERT_FALSE(imported.has_value());
  EXPECT_EQ(imported.error(), "Please enter a valid YouTube URL (youtube.com or youtu.be).");
  // No report and no tools folder: a bad address is turned away before the import looks for or
  // installs a downloader.
  EXPECT_TRUE(reported_.empty());
  EXPECT_FALSE(fs::exists(lib_.dir() / "bin"));
}

TEST_F(YoutubeImportTest, NoDownloaderAndNoWayToInstallOneEndsBeforeTheWorkFolder) {
  auto imported = run();
  ASSERT_FALSE(imported.has_value());
  EXPECT_EQ(imported.error(), "http client: no HTTPS client available");
  // The only report is the installing one, without a percentage; "Fetching YouTube stream..." is
  // not reached.
  EXPECT_EQ(reported_,
            (std::vector<Reported>{{"preparing", std::nullopt, std::string(kInstallingMessage)}}));
  EXPECT_EQ(work_dirs(), std::vector<std::string>{});
}

TEST_F(YoutubeImportTest, ADownloaderThatCannotStartIsReported) {
  // It answers its probe, then is gone.
  write_script(search_ / "yt-dlp", "rm -f \"$0\"; exit 0\n");
  auto imported = run();
  ASSERT_FALSE(imported.has_value());
  // The ending is the system's text for a missing file, because the script deleted itself after
  // its successful probe.
  EXPECT_EQ(imported.error(), "failed to start YouTube downloader: No such file or directory");
  EXPECT_EQ(work_dirs(), std::vector<std::string>{});
}

TEST_F(YoutubeImportTest, AWorkFolderThatCannotBeMadeIsReported) {
  // The downloader is looked for before the work folder is made, so a working one must be present
  // to get that far. A regular file in place of the media folder makes the creation fail even when
  // the tests run as root, which missing permissions would not.
  downloader("exit 0");
  fs::remove_all(lib_.root());
  write_file(lib_.root(), "a file where the media folder belongs");
  auto imported = run();
  ASSERT_FALSE(imported.has_value());
  EXPECT_TRUE(imported.error().starts_with("create temp dir: ")) << imported.error();
}

TEST_F(YoutubeImportTest, ASilentDownloaderIsEndedWithEverythingItStarted) {
  // The script prints one line and then falls silent for 60 seconds, while its background child
  // would create the marker after 4. The import should end after about 2 seconds, and the
  // 30-second bound below shows that it did not wait for the script.
  limits_.stall_timeout = std::chrono::seconds(2);
  const fs::path marker = lib_.dir() / "still-running";
  downloader("printf 'VELTO_TITLE:x\\n'; (sleep 4; touch '" + marker.string() + "') & sleep 60");
  const auto start = std::chrono::steady_clock::now();
  auto imported = run();
  ASSERT_FALSE(imported.has_value());
  EXPECT_EQ(imported.error(), "YouTube download stalled: no output for 2 seconds");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(work_dirs(), std::vector<std::string>{});
  // About 2 seconds of stall plus these 3 make 5, which is past the child's 4, so a surviving
  // child would have created the marker by now. Shortening this wait or lengthening the child's
  // sleep would make the check prove nothing.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_FALSE(fs::exists(marker)) << "a process of the download outlived it";
}

// Whether the process `pid` has ended (gone, or a zombie nobody has reaped yet).
bool process_ended(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The program name stands in parentheses and may itself contain spaces or a closing one, so the
  // last one is searched for. The state letter follows after a space: in "123 (sleep) Z 1" the
  // parenthesis is at index 10 and the Z at 12.
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST_F(YoutubeImportTest, AFinishedDownloaderDecidesAndWhatItLeftRunningIsEnded) {
  // The downloader writes the file and its file line, starts a child that keeps both outputs
  // open, and exits: its outcome decides at once, and the child goes with it. Were the open
  // output waited for, the stall would end the import long before the child does.
  limits_.stall_timeout = std::chrono::seconds(5);
  // Kept outside the work folder, so the process id can still be read after the import has removed
  // that folder.
  const fs::path pid_file = lib_.dir() / "left-running";
  downloader("cp '" + clip() +
             "' \"$OUT/video.mp4\"\n"
             "printf 'VELTO_TITLE:Left Behind\\n'\n"
             "printf 'VELTO_FILE:%s\\n' \"$OUT/video.mp4\"\n"
             "sleep 30 &\n"
             "echo $! > '" +
             pid_file.string() + "'\nexit 0");
  auto imported = run();
  ASSERT_TRUE(imported.has_value()) << imported.error();
  EXPECT_EQ(imported->title, "Left Behind");
  EXPECT_EQ(imported->item.kind, "video");
  EXPECT_EQ(work_dirs(), std::vector<std::string>{});
  const std::vector<std::string> pid = read_lines(pid_file);
  ASSERT_EQ(pid.size(), 1u);
  // A killed process may take a moment to disappear, so it is polled for. The 10 seconds stay well
  // under the child's own 30, so a child that simply finished its sleep cannot pass as one that
  // was ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!process_ended(pid[0]) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(process_ended(pid[0])) << "the child the downloader left running outlived it";
  // Reached only when the check above has failed; it keeps the stray sleep from outliving the
  // test.
  if (!process_ended(pid[0])) ::kill(std::stoi(pid[0]), SIGKILL);

  // Its exit code decides as well: a failure is reported at once, with its last error line.
  downloader("echo 'ERROR: no such video' >&2\nsleep 30 &\nexit 1");
  auto failed = run();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "ERROR: no such video");
}

TEST_F(YoutubeImportTest, AFileGrowingPastTheLimitEndsTheDownload) {
  // The file has 5000 bytes against a limit of 4096. The script never exits and prints every 0.2
  // seconds, so neither its end nor a stall can stop it: the size has to be checked while the
  // download runs.
  limits_.max_file_bytes = 4096;
  downloader(
      "head -c 5000 /dev/zero > \"$OUT/video.mp4\"; "
      "while true; do printf '[download] 1%%\\n'; sleep 0.2; done");
  auto imported = run();
  ASSERT_FALSE(imported.has_value());
  EXPECT_EQ(imported.error(), "video exceeds 2GB limit");
  EXPECT_EQ(media_items(), 0u);
  EXPECT_EQ(work_dirs(), std::vector<std::string>{});
}

TEST_F(YoutubeImportTest, OutputThatIsNotUtf8EndsTheReading) {
  // One write: the lines after the bad one are in the pipe, and are not read.
  downloader("cp '" + clip() +
             "' \"$OUT/video.mp4\"\n"
             "printf 'VELTO_TITLE:First\\n\\377\\nVELTO_TITLE:Second\\n'");
  // The byte 377 (octal) never occurs in valid UTF-8. Reading stops there, but the import goes on:
  // the exit code is 0 and the video is found without a file line.
  auto imported = run();
  ASSERT_TRUE(imported.has_value()) << imported.error();
  EXPECT_EQ(imported->title, "First");
}

TEST_F(YoutubeImportTest, AnOverlongLineIsDroppedWhole) {
  // The first title line is 200,012 characters long with its prefix. None of it may turn up as a
  // shortened title, and unlike a line that is not UTF-8 it does not stop the reading, so the next
  // title counts.
  downloader("cp '" + clip() +
             "' \"$OUT/video.mp4\"\n"
             "printf 'VELTO_TITLE:'; head -c 200000 /dev/zero | tr '\\0' a; printf '\\n'\n"
             "printf 'VELTO_TITLE:Short\\n'");
  auto imported = run();
  ASSERT_TRUE(imported.has_value()) << imported.error();
  EXPECT_EQ(imported->title, "Short");
}

TEST_F(YoutubeImportTest, AMediaToolIsHandedToTheDownloader) {
  // Only the recorded arguments matter here, so the script fails at once and the results of both
  // runs are ignored.
  downloader("exit 1");
  // The operator's copy in the tools folder comes before one the program search finds.
  write_file(lib_.dir() / "bin" / "ffmpeg", "placed by the operator");
  write_script(search_ / "ffmpeg", "exit 0\n");
  (void)run();
  std::vector<std::string> args = read_lines(args_file());
  auto at = std::find(args.begin(), args.end(), "--ffmpeg-location");
  ASSERT_NE(at, args.end());
  // The operator's copy is chosen although it holds plain text, and its folder is what gets
  // passed.
  EXPECT_EQ(*(at + 1), (lib_.dir() / "bin").string());
  EXPECT_NE(std::find(args.begin(), args.end(), "--merge-output-format"), args.end());

  fs::remove(lib_.dir() / "bin" / "ffmpeg");
  (void)run();
  args = read_lines(args_file());
  // With that copy gone, the ffmpeg on the PATH is used: merging stays on, but no folder is named.
  // This check needs the arguments file to be written afresh for each run, or the first run's
  // option would still be found.
  EXPECT_EQ(std::find(args.begin(), args.end(), "--ffmpeg-location"), args.end());
  EXPECT_NE(std::find(args.begin(), args.end(), "--merge-output-format"), args.end());
}

}  // namespace
}  // namespace velto::app
