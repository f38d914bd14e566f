/*
 * Checks where yt-dlp and ffmpeg are looked for, how a copy is probed, and how yt-dlp is fetched
 * from a release, verified and put in place. Scripts stand in for the programs, and their exit
 * codes steer the probe. The fixture tests work in a temporary data folder, with PATH cut down to
 * one folder and a release server on loopback, so the tools of the machine do not affect them.
 * Besides the returned value, the installation tests look at what is left in the tools folder,
 * since a partial or temporary file there would be a failure too.
 */
#include "velto/app/youtube/downloader_tools.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "velto/app/net/curl_connector.hpp"
#include "velto/app/net/http_client.hpp"
#include "velto/app/net/testing/https_stand_in.hpp"
#include "velto/base/sha256.hpp"
#include "youtube/youtube_test_support.hpp"

namespace velto::app {
namespace {

using namespace test_support;
using net::testing::HttpsStandIn;
using net::testing::StandInReply;
using net::testing::StandInRequest;
using testing::ScopedEnv;

// With the trailing slash, a plain parent_path() would give the media folder itself and put bin
// inside it. "/data/x/../media" has to be reduced to "/data/media" before its parent is taken. The
// root has nothing beside it, and a relative or empty path has no fixed place, so those give
// nothing.
TEST(DownloaderToolsDir, IsBinBesideTheMediaFolderAndNeverInsideIt) {
  struct Case {
    std::string media_root;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"/data/app.velto.desktop/media", "/data/app.velto.desktop/bin"},
      {"/data/app.velto.desktop/media/", "/data/app.velto.desktop/bin"},
      {"/data/x/../media", "/data/bin"},
      {"/media", "/bin"},
      {"/", std::nullopt},
      {"media", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto dir = downloader_tools_dir(c.media_root);
    EXPECT_EQ(dir ? std::optional<std::string>(dir->string()) : std::nullopt, c.expected)
        << c.media_root;
  }
}

TEST(ProbeToolVersion, TrueOnlyForAProgramThatStartsAndExitsWithZero) {
  TempDir dir;
  // Exits with 0 only when its first argument is --version and with 3 otherwise, so the probe's
  // result also shows which flag was passed.
  write_script(dir.path() / "ok", "[ \"$1\" = --version ] && exit 0; exit 3\n");
  write_script(dir.path() / "fails", "exit 1\n");
  // Its content would succeed if run; what makes the probe fail is the missing execute permission.
  write_file(dir.path() / "not-executable", "#!/bin/sh\nexit 0\n");
  EXPECT_TRUE(probe_tool_version(dir.path() / "ok"));
  EXPECT_FALSE(probe_tool_version(dir.path() / "ok", "-version"));
  EXPECT_FALSE(probe_tool_version(dir.path() / "fails"));
  EXPECT_FALSE(probe_tool_version(dir.path() / "not-executable"));
  EXPECT_FALSE(probe_tool_version(dir.path() / "missing"));
  // From here on a bare name is looked up through PATH, which holds just this folder.
  const ScopedEnv path("PATH", dir.path().string());
  EXPECT_TRUE(probe_tool_version("ok"));
  EXPECT_FALSE(probe_tool_version("missing"));
}

// A media folder inside a data folder, a program search holding only the test's folder, and a
// stand-in release server on loopback.
class DownloaderToolsTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared below, not in the order of this list. path_
  // needs search_, and connector_ needs runtime_ and the certificate of server_, so moving a
  // declaration can make one use another before it exists.
  DownloaderToolsTest()
      : media_root_(root_.path() / "data" / "media"),
        tools_(root_.path() / "data" / "bin"),
        search_(root_.path() / "search"),
        path_("PATH", search_.string()),
        connector_(net::make_curl_connector(runtime_, {server_.ca_pem(), true})) {
    // The tools folder is not made here, so a first installation has to create it.
    fs::create_directories(media_root_);
    fs::create_directories(search_);
  }

  // The connector is lent as a raw pointer that the fixture owns, so the returned source must not
  // outlive the fixture.
  DownloaderSource source() const { return {connector_.get(), server_.origin()}; }

  // The release serves `binary` and a checksum list with `listed` as the entry for yt-dlp.
  void serve_release(std::string binary, std::string listed) {
    // Both texts are moved into the handler, because it answers requests after this method has
    // returned.
    server_.set_handler([binary = std::move(binary),
                         listed = std::move(listed)](const StandInRequest& r) -> StandInReply {
      if (r.target == kDownloaderReleasePath) return {200, binary, {}};
      if (r.target == kDownloaderChecksumsPath) {
        // The entry for yt-dlp.exe comes first with a digest that is wrong for the program, so
        // matching names by their beginning would fail the verification.
        return {200, std::string(64, 'e') + "  yt-dlp.exe\n" + listed + "  yt-dlp\n", {}};
      }
      return {404, "", {}};
    });
  }

  TempDir root_;
  fs::path media_root_;
  fs::path tools_;
  fs::path search_;
  ScopedEnv path_;
  shell::Runtime runtime_{1, 2};
  HttpsStandIn server_{[](const StandInRequest&) { return StandInReply{404, "", {}}; }};
  std::shared_ptr<const net::HttpConnector> connector_;
};

TEST_F(DownloaderToolsTest, TheToolsFolderComesBeforeTheProgramSearch) {
  // A working copy on the search path (an old packaged one) does not hide the tools folder's.
  write_fake_downloader(search_ / "yt-dlp", root_.path() / "args", "");
  write_fake_downloader(tools_ / "yt-dlp", root_.path() / "args", "");
  std::vector<Reported> reported;
  auto found = locate_downloader(media_root_, source(), record_into(reported));
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_EQ(*found, tools_ / "yt-dlp");

  // A copy in the tools folder that fails its probe is passed over for the search path's, and
  // stays where it is.
  write_fake_downloader(tools_ / "yt-dlp", root_.path() / "args", "", 1);
  found = locate_downloader(media_root_, source(), record_into(reported));
  ASSERT_TRUE(found.has_value()) << found.error();
  // The search path's copy is returned by its bare name, not as a path under search_.
  EXPECT_EQ(*found, fs::path("yt-dlp"));
  EXPECT_TRUE(fs::exists(tools_ / "yt-dlp"));
  // No progress report and no request together show that neither lookup began an installation.
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(server_.requests().size(), 0u);
}

// The search folder stays empty here, so once the copy in the tools folder is rejected, installing
// is the only way left.
TEST_F(DownloaderToolsTest, AFailingOrMisplacedCopyIsReplacedByAVerifiedInstallation) {
  const std::string binary = "#!/bin/sh\nexit 0\n";
  serve_release(binary, sha256_hex(binary));
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "an empty folder named yt-dlp" : "a copy that exits with 1");
    // Without this the good copy installed in the first round would be found in the second, and
    // nothing would be installed.
    fs::remove_all(tools_);
    if (folder) {
      // A file cannot be renamed over a folder, so the installation has to deal with the folder
      // before the new program can take its name.
      fs::create_directories(tools_ / "yt-dlp");
    } else {
      write_fake_downloader(tools_ / "yt-dlp", root_.path() / "args", "", 1);
    }
    std::vector<Reported> reported;
    auto found = locate_downloader(media_root_, source(), record_into(reported));
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_EQ(*found, tools_ / "yt-dlp");
    // The installation is reported once, without a percentage.
    EXPECT_EQ(
        reported,
        (std::vector<Reported>{{"preparing", std::nullopt, std::string(kInstallingMessage)}}));
    EXPECT_EQ(read_file(tools_ / "yt-dlp"), binary);
    EXPECT_EQ(names_in(tools_), std::vector<std::string>{"yt-dlp"});
  }
}

TEST_F(DownloaderToolsTest, InstallationWritesTheVerifiedProgramExecutableAndAlone) {
  const std::string binary = patterned("#!/usr/bin/env python3\n", 300000);
  serve_release(binary, sha256_hex(binary));
  ASSERT_TRUE(install_downloader(tools_, source()).has_value());
  EXPECT_EQ(read_file(tools_ / "yt-dlp"), binary);
  struct stat st {};
  ASSERT_EQ(::stat((tools_ / "yt-dlp").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: everyone may read and run the
  // program, only its owner may write it.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(names_in(tools_), std::vector<std::string>{"yt-dlp"});
  const auto requests = server_.requests();
  // Asserted before the indexing below. The program is asked for first and the checksum list
  // second, with nothing else requested.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, kDownloaderReleasePath);
  EXPECT_EQ(requests[1].target, kDownloaderChecksumsPath);

  // The release download path may redirect to where the files really are.
  server_.set_handler([&](const StandInRequest& r) -> StandInReply {
    if (r.target == kDownloaderReleasePath) {
      return {302, "", {{"location", server_.url("/files/2024.01.01/yt-dlp")}}};
    }
    if (r.target == "/files/2024.01.01/yt-dlp") return {200, "new", {}};
    // Checksum lists put " *" before the name for binary mode and two spaces for text mode;
    // serve_release covers the second form and this line the first.
    if (r.target == kDownloaderChecksumsPath) return {200, sha256_hex("new") + " *yt-dlp\n", {}};
    return {404, "", {}};
  });
  // A copy is already in place from the first half, so this also shows that an installation
  // replaces it.
  ASSERT_TRUE(install_downloader(tools_, source()).has_value());
  EXPECT_EQ(read_file(tools_ / "yt-dlp"), "new");
}

TEST_F(DownloaderToolsTest, EveryFailedInstallationLeavesNothingNewInTheToolsFolder) {
  const std::string binary = "#!/bin/sh\nexit 0\n";
  // The error is compared whole, and its prefix tells the step that failed: "failed to download
  // yt-dlp: " for the program, "verify yt-dlp binary: " for the list or the digest.
  struct Case {
    std::string name;
    StandInReply program;
    std::optional<StandInReply> list;  // nothing: the list is not asked for
    std::string error;
  };
  // In the case without an entry, the listed digests are right and only the names differ, so an
  // entry must be chosen by its exact name.
  const Case cases[] = {
      {"the release answers 404",
       {404, "gone", {}},
       std::nullopt,
       "failed to download yt-dlp: HTTP 404 Not Found"},
      {"the release answers 503",
       {503, "", {}},
       std::nullopt,
       "failed to download yt-dlp: HTTP 503 Service Unavailable"},
      {"the digest differs",
       {200, binary, {}},
       StandInReply{200, sha256_hex("other") + "  yt-dlp\n", {}},
       "verify yt-dlp binary: SHA-256 does not match the release's checksum list"},
      {"the list has no entry",
       {200, binary, {}},
       StandInReply{200,
                    sha256_hex(binary) + "  yt-dlp_linux\n" + sha256_hex(binary) + "  yt-dlp.exe\n",
                    {}},
       "verify yt-dlp binary: the checksum list has no entry for yt-dlp"},
      {"the list is missing",
       {200, binary, {}},
       StandInReply{404, "", {}},
       "verify yt-dlp binary: checksum list: HTTP 404 Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tools_);
    // The handler keeps a reference to the case, which is sound because `cases` outlives the loop
    // and the handler is replaced before the test ends.
    server_.set_handler([&c](const StandInRequest& r) -> StandInReply {
      if (r.target == kDownloaderReleasePath) return c.program;
      if (r.target == kDownloaderChecksumsPath && c.list) return *c.list;
      // A list request in a case without a list would get 500, which is not the status its
      // expected error names.
      return {500, "", {}};
    });
    const auto installed = install_downloader(tools_, source());
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error(), c.error);
    EXPECT_EQ(names_in(tools_), std::vector<std::string>{});
  }

  // A copy already in place stays as it was.
  write_file(tools_ / "yt-dlp", "old");
  server_.set_handler([](const StandInRequest&) { return StandInReply{404, "", {}}; });
  ASSERT_FALSE(install_downloader(tools_, source()).has_value());
  EXPECT_EQ(names_in(tools_), std::vector<std::string>{"yt-dlp"});
  EXPECT_EQ(read_file(tools_ / "yt-dlp"), "old");
}

TEST_F(DownloaderToolsTest, ClientAndTransportFailuresCarryTheirPrefixes) {
  auto installed = install_downloader(tools_, DownloaderSource{nullptr, server_.origin()});
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "http client: no HTTPS client available");

  // Nothing listens on this port, so the connection itself fails. The text after the prefix comes
  // from the transport, so only the prefix is compared.
  const std::string closed =
      "https://127.0.0.1:" + std::to_string(net::testing::closed_loopback_port());
  installed = install_downloader(tools_, DownloaderSource{connector_.get(), closed});
  ASSERT_FALSE(installed.has_value());
  EXPECT_TRUE(installed.error().starts_with("failed to download yt-dlp: ")) << installed.error();

  // Only https: a plain http release address is refused before anything is sent.
  installed = install_downloader(tools_, DownloaderSource{connector_.get(), "http://127.0.0.1:9"});
  ASSERT_FALSE(installed.has_value());
  EXPECT_TRUE(installed.error().starts_with("failed to download yt-dlp: ")) << installed.error();

  // A regular file where a parent folder is needed makes creating the folder fail whatever the
  // user's permissions, root included.
  write_file(root_.path() / "file", "x");
  installed = install_downloader(root_.path() / "file" / "bin", source());
  ASSERT_FALSE(installed.has_value());
  EXPECT_TRUE(installed.error().starts_with("create bin dir: ")) << installed.error();
}

TEST_F(DownloaderToolsTest, MediaToolFromTheToolsFolderFirstElseTheProgramSearchWhenItRuns) {
  // With no copy in either place the result is empty; unlike the downloader, a missing ffmpeg is
  // not an error.
  EXPECT_EQ(locate_ffmpeg(media_root_), std::nullopt);
  // The search path's copy only when it exits with 0 for "-version".
  write_script(search_ / "ffmpeg", "exit 1\n");
  EXPECT_EQ(locate_ffmpeg(media_root_), std::nullopt);
  // ffmpeg is probed with one dash, while the downloader's default flag has two; this script fails
  // for anything but the first.
  write_script(search_ / "ffmpeg", "[ \"$1\" = -version ] && exit 0; exit 1\n");
  EXPECT_EQ(locate_ffmpeg(media_root_), fs::path("ffmpeg"));
  // The tools folder's copy comes first and is taken without a probe, even when it cannot run.
  write_file(tools_ / "ffmpeg", "not a program");
  EXPECT_EQ(locate_ffmpeg(media_root_), tools_ / "ffmpeg");
  // A folder of that name is no copy.
  fs::remove(tools_ / "ffmpeg");
  fs::create_directories(tools_ / "ffmpeg");
  EXPECT_EQ(locate_ffmpeg(media_root_), fs::path("ffmpeg"));
}

}  // namespace
}  // namespace velto::app
