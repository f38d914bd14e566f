// The media player's way to the shell's schemes: the request and answer framing of the player
// socket, and the GStreamer source (the built plugin, loaded here) reading a file through the
// socket in byte ranges, as WebKit's player does.
#include "gtk/player_socket.hpp"

#include <gst/gst.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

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

// A file of `size` bytes whose values follow their position, served with ranges of at most
// 4 MiB from a streamed body, on a GLib main loop of its own thread.
class PlayerSource : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kSize = 10485760;
  static constexpr std::uint64_t kCap = 4194304;

  static void SetUpTestSuite() {
    g_setenv("VELTO_PLAYER_SCHEMES", "velto-media", TRUE);
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    GstPlugin* plugin = gst_plugin_load_file(VELTO_GST_MEDIA_PLUGIN, &error);
    ASSERT_NE(plugin, nullptr) << (error ? error->message : "");
    gst_object_unref(plugin);
  }

  void SetUp() override {
    std::mutex mu;
    std::condition_variable cv;
    bool ready = false;
    loop_thread_ = std::thread([&] {
      GMainContext* context = g_main_context_new();
      g_main_context_push_thread_default(context);
      loop_ = g_main_loop_new(context, FALSE);
      auto socket = PlayerSocket::start([this](const SchemeRequest& r) { return answer(r); });
      {
        std::lock_guard lock(mu);
        if (socket) {
          socket_ = std::move(*socket);
          g_setenv("VELTO_PLAYER_SOCKET", socket_->path().c_str(), TRUE);
        }
        ready = true;
      }
      cv.notify_all();
      g_main_loop_run(loop_);
      socket_.reset();
      g_main_loop_unref(loop_);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return ready; });
    ASSERT_NE(socket_, nullptr);
  }

  void TearDown() override {
    if (source_) {
      gst_pad_activate_mode(pad_, GST_PAD_MODE_PULL, FALSE);
      gst_object_unref(pad_);
      gst_object_unref(source_);
    }
    g_main_loop_quit(loop_);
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
    out.reader = [next, end](char* buffer, std::size_t capacity) -> ShellResult<std::size_t> {
      std::size_t n = 0;
      while (n < capacity && *next <= end) buffer[n++] = byte_at((*next)++);
      return n;
    };
    return out;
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

  static std::string expected(std::uint64_t offset, std::uint64_t length) {
    std::string out;
    for (std::uint64_t i = offset; i < offset + length && i < kSize; ++i) out += byte_at(i);
    return out;
  }

  std::thread loop_thread_;
  GMainLoop* loop_ = nullptr;
  std::unique_ptr<PlayerSocket> socket_;
  std::vector<std::string> requests_;  // touched on the loop's thread only while reads run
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

TEST_F(PlayerSource, ARefusedAddressDoesNotStart) {
  EXPECT_FALSE(open("velto-media://localhost/missing"));
  EXPECT_EQ(requests_, std::vector<std::string>{"/missing bytes=0-"});
}

}  // namespace
}  // namespace velto::shell
