// The media player's way to the shell's schemes: the request and answer framing of the player
// socket, the socket's server as a plain client sees it, and the GStreamer source (the built
// plugin, loaded here) reading a file through the socket in byte ranges, as WebKit's player does.
#include "gtk/player_socket.hpp"

#include <gst/gst.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "velto/base/mutex.hpp"

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer. GLib allocates its quark table in its library constructor and, once
// the table holds 2,048 quarks (loading GStreamer registers more), replaces it with a bigger one
// and leaves the old one allocated on purpose, so that lookups need no lock. That block is the
// one leak LeakSanitizer finds in these tests. It is left out by where it was allocated: in a
// shared library's constructor (_dl_init), which only the full unwinder can see through GLib's
// frames. Every other leak, the GStreamer source's own included, is still reported.
extern "C" const char* __asan_default_options();       // NOLINT(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions();  // NOLINT(bugprone-reserved-identifier)
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:_dl_init\n"; }
#endif

namespace velto::shell {
namespace {

TEST(PlayerRequest, IsARequestLineAndHeaders) {
  auto r = parse_player_request(
      {"GET velto-media://localhost/abc/x?y=1 HTTP/1.1", "Range: bytes=5-", "Connection:close"});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->method, "GET");
  EXPECT_EQ(r->uri, "velto-media://localhost/abc/x?y=1");
  EXPECT_EQ(r->path, "/abc/x");
  EXPECT_EQ(r->header("range"), "bytes=5-");
  EXPECT_EQ(r->header("Connection"), "close");

  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{},
                                             {"GET velto-media://localhost/a"},
                                             {"GET velto-media://localhost/a FTP/1.0"},
                                             {"GET HTTP/1.1"},
                                             {"GET velto-media://localhost/a HTTP/1.1", "no colon"},
                                             {"GET :::: HTTP/1.1"}}) {
    EXPECT_FALSE(parse_player_request(bad).has_value()) << (bad.empty() ? "" : bad[0]);
  }
}

TEST(PlayerAnswerHead, CarriesStatusTypeHeadersAndLength) {
  SchemeResponse r;
  r.status = 206;
  r.content_type = "video/mp4";
  r.headers = {{"Accept-Ranges", "bytes"}, {"Content-Range", "bytes 0-9/100"}};
  r.length = 10;
  EXPECT_EQ(player_answer_head(r),
            "HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\n"
            "Content-Range: bytes 0-9/100\r\nContent-Length: 10\r\nConnection: close\r\n\r\n");
  SchemeResponse refused;
  refused.status = 416;
  refused.content_type.clear();
  refused.headers = {{"Content-Range", "bytes */100"}};
  refused.length = 0;
  EXPECT_EQ(player_answer_head(refused),
            "HTTP/1.1 416 Requested Range Not Satisfiable\r\nContent-Range: bytes */100\r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n");
}

// The player socket on a GLib main loop of its own thread, answering "/clip": a file of kSize
// bytes whose values follow their position, served with ranges of at most 4 MiB from a streamed
// body.
class PlayerServer : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kSize = 10485760;
  static constexpr std::uint64_t kCap = 4194304;

  void SetUp() override {
    struct Start {
      velto::Mutex mu;
      velto::CondVar cv;
      bool ready GUARDED_BY(mu) = false;
    } start;
    loop_thread_ = std::thread([&] {
      GMainContext* context = g_main_context_new();
      g_main_context_push_thread_default(context);
      loop_ = g_main_loop_new(context, FALSE);
      auto socket = PlayerSocket::start([this](const SchemeRequest& r) { return answer(r); });
      {
        velto::MutexLock lock(start.mu);
        if (socket) {
          socket_ = std::move(*socket);
          g_setenv("VELTO_PLAYER_SOCKET", socket_->path().c_str(), TRUE);
        }
        start.ready = true;
      }
      start.cv.notify_all();
      g_main_loop_run(loop_);
      socket_.reset();
      g_main_loop_unref(loop_);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
    {
      velto::MutexLock lock(start.mu);
      while (!start.ready) start.cv.wait(start.mu);
    }
    ASSERT_NE(socket_, nullptr);
  }

  void TearDown() override { stop(); }

  // Stops the loop; the socket goes with it. The quit is made from inside the loop: one made
  // before the thread has entered g_main_loop_run would be forgotten and the join would hang.
  void stop() {
    if (!loop_thread_.joinable()) return;
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_, nullptr);
    g_source_attach(quit, g_main_loop_get_context(loop_));
    g_source_unref(quit);
    loop_thread_.join();
  }

  static char byte_at(std::uint64_t i) { return static_cast<char>(i % 251); }

  SchemeResponse answer(const SchemeRequest& r) {
    requests_.push_back(r.path + " " + r.header("Range").value_or(""));
    if (r.path != "/clip") return SchemeResponse::text(404, "media not found");
    std::uint64_t start = 0;
    if (auto range = r.header("Range")) start = std::strtoull(range->c_str() + 6, nullptr, 10);
    SchemeResponse out;
    if (start >= kSize) {
      out.status = 416;
      out.headers = {{"Content-Range", "bytes */" + std::to_string(kSize)}};
      return out;
    }
    const std::uint64_t end = std::min(kSize - 1, start + kCap - 1);
    out.status = 206;
    out.headers = {{"Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(end) +
                                         "/" + std::to_string(kSize)}};
    out.length = static_cast<std::int64_t>(end - start + 1);
    auto next = std::make_shared<std::uint64_t>(start);
    out.reader = [this, next, end](char* buffer, std::size_t capacity) -> ShellResult<std::size_t> {
      {
        velto::MutexLock lock(reader_mu_);
        reader_threads_.insert(std::this_thread::get_id());
      }
      std::size_t n = 0;
      while (n < capacity && *next <= end) buffer[n++] = byte_at((*next)++);
      return n;
    };
    return out;
  }

  static std::string expected(std::uint64_t offset, std::uint64_t length) {
    std::string out;
    for (std::uint64_t i = offset; i < offset + length && i < kSize; ++i) out += byte_at(i);
    return out;
  }

  std::thread loop_thread_;
  GMainLoop* loop_ = nullptr;
  std::unique_ptr<PlayerSocket> socket_;
  std::vector<std::string> requests_;  // touched on the loop's thread only while reads run
  velto::Mutex reader_mu_;
  std::set<std::thread::id> reader_threads_ GUARDED_BY(reader_mu_);  // where body reads ran
};

// What a client of the socket sends and receives: `request` written whole, then everything the
// server writes until it closes the connection.
std::string send_request(const std::string& socket_path, const std::string& request) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval patience{10, 0};  // a server that never closes fails the test, not the run
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "connect failed";
  }
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may close before it has read everything
    sent += static_cast<std::size_t>(n);
  }
  std::string out;
  char buffer[65536];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, n);
  ::close(fd);
  return out;
}

TEST_F(PlayerServer, ListensInAFolderOnlyTheUserCanOpenAndRemovesItWhenItStops) {
  const std::filesystem::path socket = socket_->path();
  struct stat st {};
  ASSERT_EQ(::stat(socket.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
  stop();
  EXPECT_FALSE(std::filesystem::exists(socket.parent_path()));
}

TEST_F(PlayerServer, AnswersOneRequestWithItsBodyReadOffTheLoopThreadThenCloses) {
  const std::string answer =
      send_request(socket_->path(),
                   "GET velto-media://localhost/clip HTTP/1.1\r\nRange: bytes=4194000-\r\n\r\n");
  const std::size_t head_end = answer.find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos) << answer.substr(0, 200);
  EXPECT_EQ(answer.substr(0, head_end + 4),
            "HTTP/1.1 206 Partial Content\r\nContent-Type: application/octet-stream\r\n"
            "Content-Range: bytes 4194000-8388303/10485760\r\nContent-Length: 4194304\r\n"
            "Connection: close\r\n\r\n");
  EXPECT_TRUE(answer.compare(head_end + 4, std::string::npos, expected(4194000, kCap)) == 0);
  EXPECT_EQ(requests_, std::vector<std::string>{"/clip bytes=4194000-"});
  std::thread::id loop_id = loop_thread_.get_id();
  stop();
  velto::MutexLock lock(reader_mu_);
  EXPECT_FALSE(reader_threads_.empty());
  EXPECT_EQ(reader_threads_.count(loop_id), 0u);
}

TEST_F(PlayerServer, RefusesWhatIsNotOneShortRequest) {
  const std::string bad_request = send_request(socket_->path(), "HELLO\r\n\r\n");
  EXPECT_EQ(bad_request.substr(0, bad_request.find("\r\n")), "HTTP/1.1 400 Bad Request");
  EXPECT_TRUE(bad_request.ends_with("\r\n\r\nmalformed request")) << bad_request;

  std::string many_lines = "GET velto-media://localhost/clip HTTP/1.1\r\n";
  for (int i = 0; i < 100; ++i) many_lines += "X-Filler: " + std::to_string(i) + "\r\n";
  std::string long_line = "GET velto-media://localhost/clip HTTP/1.1\r\nX-Filler: ";
  long_line += std::string(20000, 'x') + "\r\n";
  for (const std::string& request : {many_lines + "\r\n", long_line + "\r\n", many_lines}) {
    EXPECT_EQ(send_request(socket_->path(), request), "") << request.size() << " bytes";
  }
  EXPECT_TRUE(requests_.empty());
}

// The GStreamer source (the built plugin) reading "/clip" through the socket.
class PlayerSource : public PlayerServer {
 protected:
  static void SetUpTestSuite() {
    g_setenv("VELTO_PLAYER_SCHEMES", "velto-media", TRUE);
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    GstPlugin* plugin = gst_plugin_load_file(VELTO_GST_MEDIA_PLUGIN, &error);
    ASSERT_NE(plugin, nullptr) << (error ? error->message : "");
    gst_object_unref(plugin);
  }

  void TearDown() override {
    if (source_) {
      gst_pad_activate_mode(pad_, GST_PAD_MODE_PULL, FALSE);
      gst_object_unref(pad_);
      gst_object_unref(source_);
    }
    PlayerServer::TearDown();
  }

  // The source for `address`, activated for random access; false when it refuses to start.
  bool open(const char* address) {
    source_ = gst_element_make_from_uri(GST_URI_SRC, address, "source", nullptr);
    if (source_ == nullptr) return false;
    gst_object_ref_sink(source_);
    pad_ = gst_element_get_static_pad(source_, "src");
    return gst_pad_activate_mode(pad_, GST_PAD_MODE_PULL, TRUE);
  }

  // `length` bytes from `offset` as the source gives them, or the flow that ended the read.
  std::variant<std::string, GstFlowReturn> read(std::uint64_t offset, guint length) {
    GstBuffer* buffer = nullptr;
    const GstFlowReturn flow = gst_pad_get_range(pad_, offset, length, &buffer);
    if (flow != GST_FLOW_OK) return flow;
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_READ);
    std::string out(reinterpret_cast<const char*>(map.data), map.size);
    gst_buffer_unmap(buffer, &map);
    gst_buffer_unref(buffer);
    return out;
  }

  GstElement* source_ = nullptr;
  GstPad* pad_ = nullptr;
};

TEST_F(PlayerSource, ReadsAnyPieceOfTheFileThroughRangeRequests) {
  ASSERT_TRUE(open("velto-media://localhost/clip"));
  EXPECT_EQ(std::get<std::string>(read(0, 100)), expected(0, 100));
  // Across the end of the first 4 MiB answer.
  EXPECT_EQ(std::get<std::string>(read(kCap - 1000, 200000)), expected(kCap - 1000, 200000));
  // The last bytes, and past the end.
  EXPECT_EQ(std::get<std::string>(read(kSize - 10, 4096)), expected(kSize - 10, 10));
  EXPECT_EQ(std::get<GstFlowReturn>(read(kSize, 10)), GST_FLOW_EOS);
  // Back to the head: read again from the pieces kept, without asking.
  const std::size_t asked = requests_.size();
  EXPECT_EQ(std::get<std::string>(read(50, 4000)), expected(50, 4000));
  EXPECT_EQ(requests_.size(), asked);
  // The start asks from 0 (and learns the size); then one request per jump, in whole blocks.
  EXPECT_EQ(requests_, (std::vector<std::string>{"/clip bytes=0-", "/clip bytes=4128768-",
                                                 "/clip bytes=10420224-"}));
}

// The demuxer goes back and forth over the pieces it read last (the head, the index, the frames
// around the position): every one of those reads is answered from the kept blocks, whatever
// their order, without asking again.
TEST_F(PlayerSource, KeptBlocksAreReadAgainInAnyOrder) {
  constexpr std::uint64_t kBlock = 64 * 1024;
  ASSERT_TRUE(open("velto-media://localhost/clip"));
  for (std::uint64_t b = 0; b < 8; ++b) {
    ASSERT_EQ(std::get<std::string>(read(b * kBlock, 16)), expected(b * kBlock, 16));
  }
  const std::size_t asked = requests_.size();
  for (std::uint64_t i = 0; i < 5000; ++i) {
    const std::uint64_t at = ((i * 5) % 8) * kBlock + (i * 7919) % (kBlock - 64);
    const auto got = read(at, 64);
    ASSERT_TRUE(std::holds_alternative<std::string>(got)) << "read " << i;
    ASSERT_EQ(std::get<std::string>(got), expected(at, 64)) << "read " << i;
  }
  EXPECT_EQ(requests_.size(), asked);
}

TEST_F(PlayerSource, ARefusedAddressDoesNotStart) {
  EXPECT_FALSE(open("velto-media://localhost/missing"));
  EXPECT_EQ(requests_, std::vector<std::string>{"/missing bytes=0-"});
}

}  // namespace
}  // namespace velto::shell
