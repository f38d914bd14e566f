// A real download: Debian's yt-dlp and ffmpeg fetch an MP4 made by ffmpeg from a plain HTTP server
// of the test on 127.0.0.1, through the entry point that skips the address check (the check
// admits only the video service's hosts). Nothing leaves loopback: proxies are switched off for
// the downloader, and its configuration and cache live in the test's own home.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "velto/app/media/media_store.hpp"
#include "velto/app/youtube/youtube_import.hpp"
#include "youtube/youtube_test_support.hpp"

namespace velto::app {
namespace {

using namespace test_support;
using testing::ScopedEnv;

// Serves one file over HTTP/1.1 on 127.0.0.1 (a free port), one connection at a time, each
// closed after its answer; every other path is 404.
class LoopbackFileServer {
 public:
  LoopbackFileServer(std::string path, std::string body)
      : path_(std::move(path)), body_(std::move(body)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "cannot listen on loopback";
      return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~LoopbackFileServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + path_; }
  int requests() const { return requests_; }

 private:
  void run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      serve(conn);
      ::close(conn);
    }
  }
  void serve(int conn) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      pollfd p{conn, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) return;
      const ssize_t n = ::read(conn, buffer, sizeof buffer);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    ++requests_;
    const std::string line = request.substr(0, request.find("\r\n"));
    const bool head = line.starts_with("HEAD ");
    const bool found = line.find(" " + path_ + " ") != std::string::npos;
    std::string reply = found ? "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n"
                              : "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n";
    const std::string body = found ? body_ : "not found";
    reply += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    if (!head) reply += body;
    std::string_view rest = reply;
    while (!rest.empty()) {
      const ssize_t n = ::send(conn, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  std::string path_;
  std::string body_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// The whole standard output of a shell command of the test's own making.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  return out;
}

TEST(YoutubeRealDownload, DebianDownloaderFetchesAPlayableVideoFromLoopback) {
  if (!probe_tool_version("yt-dlp"))
    GTEST_SKIP() << "yt-dlp is not installed (Debian package yt-dlp)";
  if (!probe_tool_version("ffmpeg", "-version")) {
    GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg)";
  }
  MediaLibrary lib;
  // The downloader reads no configuration of the machine's user and goes through no proxy.
  const ScopedEnv home("HOME", lib.dir().string());
  const ScopedEnv config("XDG_CONFIG_HOME", (lib.dir() / "config").string());
  const ScopedEnv cache("XDG_CACHE_HOME", (lib.dir() / "cache").string());
  std::vector<std::unique_ptr<ScopedEnv>> proxies;
  for (const char* name :
       {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
    proxies.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
  }
  const ScopedEnv no_proxy("no_proxy", "*");

  const fs::path clip = lib.dir() / "clip.mp4";
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=10 "
                         "-f lavfi -i sine=frequency=440:sample_rate=22050 -t 1 -c:v libx264 "
                         "-pix_fmt yuv420p -c:a aac -shortest '" +
                         clip.string() + "'")
                            .c_str()),
            0);
  LoopbackFileServer server("/clip.mp4", read_file(clip));

  std::vector<Reported> reported;
  const YoutubeImportContext ctx{lib.db(), "w", lib.root(), {nullptr, ""}, record_into(reported),
                                 {}};
  auto imported = import_video_from_address(ctx, server.url());
  ASSERT_TRUE(imported.has_value()) << imported.error();
  EXPECT_GE(server.requests(), 1);
  EXPECT_EQ(imported->title, "clip");
  EXPECT_EQ(imported->item.kind, "video");
  EXPECT_EQ(imported->item.mime, "video/mp4");
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.front().message, "Fetching YouTube stream...");
  EXPECT_EQ(reported.back().stage, "importing");
  const bool progressed = std::any_of(reported.begin(), reported.end(), [](const Reported& r) {
    return r.message.starts_with("Downloading clip (");
  });
  EXPECT_TRUE(progressed);

  // The stored file decodes: one H.264 video stream of about a second.
  auto stored = resolve_media_path(lib.root(), imported->item.rel_path);
  ASSERT_TRUE(stored.has_value()) << stored.error().message;
  EXPECT_EQ(output_of("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name "
                      "-of csv=p=0 '" +
                      stored->string() + "'"),
            "h264\n");
  EXPECT_EQ(output_of("ffmpeg -nostdin -v error -i '" + stored->string() + "' -f null - 2>&1"), "");
}

}  // namespace
}  // namespace velto::app
