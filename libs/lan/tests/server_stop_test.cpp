// Stopping a server: ports freed, sessions closed, commands cut off, and all of it within two
// seconds even when a client stalls.
#include <gtest/gtest.h>

#include <string>

#include "server_fixture.hpp"

namespace velto::lan::testing {
namespace {

// A feed that always has a newer state: its wait completes at once, every time.
class EverNewerFeed final : public StateFeed {
 public:
  LanRemoteState current() const override { return {}; }
  asio::awaitable<std::optional<LanRemoteState>> changed() override {
    LanRemoteState next;
    next.liveText = std::to_string(++serial_);
    co_return next;
  }

 private:
  std::uint64_t serial_ = 0;
};

bool port_open(std::uint16_t port) {
  asio::io_context io;
  asio::ip::tcp::socket s(io);
  boost::system::error_code ec;
  s.connect({asio::ip::address_v4::loopback(), port}, ec);
  return !ec;
}

TEST_F(LanServerTest, StopFreesThePortAndClosesEverySession) {
  start();
  WsClient a;
  WsClient b;
  ASSERT_TRUE(a.open(port_, "/ws?pin=123456"));
  ASSERT_TRUE(b.open(port_, "/audience-ws?pin=123456"));
  ASSERT_TRUE(a.read().has_value());
  ASSERT_TRUE(b.read().has_value());
  // Both clients read on while the server stops: each gets the server's Close frame.
  auto a_end = std::async(std::launch::async, [&] { return a.read(3000ms); });
  auto b_end = std::async(std::launch::async, [&] { return b.read(3000ms); });
  std::this_thread::sleep_for(100ms);
  stop();
  EXPECT_FALSE(port_open(port_));
  EXPECT_FALSE(a_end.get().has_value());
  EXPECT_EQ(a.last_error(), websocket::error::closed) << a.last_error().message();
  EXPECT_FALSE(b_end.get().has_value());
  EXPECT_EQ(b.last_error(), websocket::error::closed) << b.last_error().message();
  EXPECT_EQ(a.stream().reason().code, websocket::close_code::none);
  EXPECT_TRUE(commands_->closed()) << "no command of this server reaches the pump any more";
}

// A normal stop (the operator's "Stop Remote", or "New PIN", which stops the server first) is no
// fault: nothing is logged at error level.
TEST_F(LanServerTest, AStopLogsNoError) {
  start();
  WsClient phone;
  ASSERT_TRUE(phone.open(port_, "/ws?pin=123456"));
  ASSERT_TRUE(phone.read().has_value());
  std::this_thread::sleep_for(100ms);  // the feed task waits for the next state
  stop();
  EXPECT_EQ(log_.text().find("error"), std::string::npos) << log_.text();
}

TEST_F(LanServerTest, StopWithoutClientsIsQuickAndIdempotent) {
  start();
  EXPECT_EQ(get("/health?pin=123456").status, 200u);
  for (int i = 0; i < 2; ++i) {
    std::promise<void> done;
    asio::co_spawn(io_, server_->stop(), [&](std::exception_ptr) { done.set_value(); });
    EXPECT_EQ(done.get_future().wait_for(500ms), std::future_status::ready) << i;
  }
  EXPECT_FALSE(port_open(port_));
}

// The stop and a new state can arrive together; the stop must not be lost to the state.
TEST_F(LanServerTest, StopEndsWhileTheFeedKeepsChanging) {
  start([](LanServerOptions& options) { options.feed = std::make_unique<EverNewerFeed>(); });
  std::promise<void> done;
  asio::co_spawn(io_, server_->stop(), [&](std::exception_ptr) { done.set_value(); });
  ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
  server_.reset();
}

// A stop can reach the feed task at any point of its round: while it takes a new state, between
// two waits, while it waits. At every point the stop ends the task. (The points are hit by
// chance, on two threads, so there are many rounds.)
TEST_F(LanServerTest, StopEndsTheFeedTaskAtAnyPointOfItsRound) {
  for (int round = 0; round < 2000; ++round) {
    start();
    LanRemoteState state;
    state.liveText = std::to_string(round);
    if (round % 2 == 0) channel_.publish(state);
    std::promise<void> done;
    asio::co_spawn(io_, server_->stop(), [&](std::exception_ptr) { done.set_value(); });
    if (round % 4 == 1) channel_.publish(state);
    ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready) << "round " << round;
    server_.reset();
  }
}

TEST_F(LanServerTest, StopEndsWithinTwoSecondsWithStalledClients) {
  media_["big"] = MediaFile{write_file("big.bin", std::string(64 << 20, 'x')), "video/mp4"};
  start();
  asio::io_context io;
  // A client that asks for a big file and never reads the answer.
  asio::ip::tcp::socket downloader(io);
  downloader.connect({asio::ip::address_v4::loopback(), port_});
  std::string request = "GET /lan-media/big?pin=123456 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  asio::write(downloader, asio::buffer(request));
  // A client that sends half a request.
  asio::ip::tcp::socket half(io);
  half.connect({asio::ip::address_v4::loopback(), port_});
  asio::write(half, asio::buffer(std::string("GET /health?pin=123456 HTTP/1.1\r\nHo")));
  // A WebSocket client that stops reading while states pile up.
  WsClient session;
  ASSERT_TRUE(session.open(port_, "/ws?pin=123456"));
  for (int i = 0; i < 200; ++i) {
    LanRemoteState s;
    s.liveText = std::string(64 * 1024, static_cast<char>('a' + i % 26));
    channel_.publish(s);
  }
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(server_->connections(), 3u);
  EXPECT_LT(stop(), 2000ms);
  EXPECT_FALSE(port_open(port_));
}

}  // namespace
}  // namespace velto::lan::testing
