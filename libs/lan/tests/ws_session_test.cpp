// The two WebSocket sessions over loopback: the state feed, the commands, the fixed answers.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "server_fixture.hpp"

namespace velto::lan::testing {
namespace {

// State message of a server to which nothing has been published. The feed sends it first on a new
// session, so most tests read it right after connecting, before they check a reply, a drop or
// silence. Comparisons are on the exact text, so the alphabetical key order and the explicit nulls
// are part of what is checked.
const std::string kEmptyState =
    R"({"payload":{"audienceJson":null,"bgKind":null,"bgRef":null,"blackout":false,)"
    R"("liveText":null,"nextGroup":null,"nextText":null,"slideCleared":false},)"
    R"("type":"state","v":1})";

// Sets the same background each time and varies only the text. Tests call it once for the
// published state and again for the expected message, so both sides carry equal fields.
LanRemoteState live(const std::string& text) {
  LanRemoteState s;
  s.liveText = text;
  s.bgKind = "preset";
  s.bgRef = "void";
  return s;
}

class WsSessionTest : public LanServerTest {
 protected:
  void TearDown() override {
    clients_.clear();  // gone clients let the stop end at once
    LanServerTest::TearDown();
  }
  // Opens a session with the PIN and keeps the client until TearDown. A failed open is recorded
  // but doesn't stop the test, so the first ASSERT on a read is what ends it.
  WsClient& connect(const std::string& path = "/ws") {
    clients_.push_back(std::make_unique<WsClient>());
    EXPECT_TRUE(clients_.back()->open(port_, path + "?pin=123456"));
    return *clients_.back();
  }
  // Held by pointer so that references returned by connect() stay valid when a later connect()
  // makes the vector grow.
  std::vector<std::unique_ptr<WsClient>> clients_;
};

TEST_F(WsSessionTest, BothEndpointsSendTheStateFirst) {
  start();
  for (const char* path : {"/ws", "/audience-ws"}) {
    WsClient& c = connect(path);
    EXPECT_EQ(c.read(), kEmptyState) << path;
    // Silence after the first read shows that the state came exactly once.
    EXPECT_TRUE(c.quiet()) << path;
  }
}

TEST_F(WsSessionTest, EveryPublicationReachesEverySession) {
  start();
  WsClient& remote = connect("/ws");
  WsClient& audience = connect("/audience-ws");
  ASSERT_EQ(remote.read(), kEmptyState);
  ASSERT_EQ(audience.read(), kEmptyState);
  channel_.publish(live("Amazing grace"));
  const std::string expected = state_message(live("Amazing grace"));
  EXPECT_EQ(remote.read(), expected);
  EXPECT_EQ(audience.read(), expected);
}

TEST_F(WsSessionTest, AClientConnectingAfterAPublicationGetsTheStateTwice) {
  start();
  channel_.publish(live("one"));
  // Let the server take the publication in before the client connects.
  WsClient& probe = connect();
  // Only the arrival is checked: this first message may hold the empty state or the published one,
  // depending on whether the server has taken the publication in yet. The second read settles it.
  ASSERT_TRUE(probe.read().has_value());
  ASSERT_EQ(probe.read(), state_message(live("one")));
  WsClient& c = connect();
  EXPECT_EQ(c.read(), state_message(live("one")));
  EXPECT_EQ(c.read(), state_message(live("one")));
  EXPECT_TRUE(c.quiet());
}

TEST_F(WsSessionTest, ABusyClientGetsTheLatestState) {
  start();
  WsClient& c = connect();
  ASSERT_EQ(c.read(), kEmptyState);
  // Three publications with no read in between. How many messages arrive is left open, since
  // states may be skipped; only the last one is fixed.
  channel_.publish(live("1"));
  channel_.publish(live("2"));
  channel_.publish(live("3"));
  // Reads until 500 ms pass without a message, keeping the newest.
  std::optional<std::string> last;
  while (auto m = c.read(500ms)) last = m;
  EXPECT_EQ(last, state_message(live("3")));
}

TEST_F(WsSessionTest, CommandsGoToTheQueueWithoutReply) {
  start();
  WsClient& c = connect();
  ASSERT_EQ(c.read(), kEmptyState);
  // A version of 99, a missing version and whitespace around the object are all accepted; the type
  // alone picks the command.
  for (const char* text : {R"({"v":1,"type":"next"})", R"({"type":"prev","v":99})",
                           R"({"type":"blackout"})", " {\"type\":\"next\"}\n"}) {
    ASSERT_TRUE(c.write(text));
  }
  EXPECT_TRUE(c.quiet());
  EXPECT_EQ(drain_commands(), (std::vector<LanCommand>{LanCommand::Next, LanCommand::Prev,
                                                       LanCommand::Blackout, LanCommand::Next}));
}

TEST_F(WsSessionTest, AnythingElseIsEchoedAsReceived) {
  start();
  WsClient& c = connect();
  ASSERT_EQ(c.read(), kEmptyState);
  // In turn: wrong case, no type, a JSON string instead of an object, text after the object, and
  // plain text whose quotes, newline and UTF-8 bytes must survive the echo.
  for (const std::string text : {R"({"type":"NEXT"})", R"({"v":1})", R"("next")",
                                 R"({"type":"next"}tail)", "caf\xc3\xa9 \"q\"\n"}) {
    ASSERT_TRUE(c.write(text));
    EXPECT_EQ(c.read(), echo_message(text)) << text;
  }
  EXPECT_TRUE(drain_commands().empty());
}

TEST_F(WsSessionTest, TextOf8193BytesIsTooLargeAnd8192IsRead) {
  start();
  WsClient& c = connect();
  ASSERT_EQ(c.read(), kEmptyState);
  std::string command = R"({"type":"next"})";
  // The command is 15 bytes, so 8177 spaces bring it to exactly 8192. Trailing whitespace keeps it
  // a valid command, so size is the only thing under test.
  command.append(8192 - command.size(), ' ');
  ASSERT_EQ(command.size(), 8192u);
  ASSERT_TRUE(c.write(command));
  EXPECT_TRUE(c.quiet());
  EXPECT_EQ(drain_commands(), std::vector<LanCommand>{LanCommand::Next});
  // One more space makes 8193 bytes, and the same command now gets the fixed answer instead of
  // reaching the queue.
  command += ' ';
  ASSERT_TRUE(c.write(command));
  EXPECT_EQ(c.read(), std::string(kTooLargeMessage));
  ASSERT_TRUE(c.write(R"({"type":"prev"})")) << "the session goes on";
  EXPECT_TRUE(c.quiet());
  EXPECT_EQ(drain_commands(), std::vector<LanCommand>{LanCommand::Prev});
}

TEST_F(WsSessionTest, BinaryFramesAndAudienceTextAreDropped) {
  start();
  WsClient& remote = connect("/ws");
  WsClient& audience = connect("/audience-ws");
  ASSERT_EQ(remote.read(), kEmptyState);
  ASSERT_EQ(audience.read(), kEmptyState);
  // The payload would be a valid command as text on /ws, so only the frame type can be the reason
  // it is dropped.
  ASSERT_TRUE(remote.write(R"({"type":"next"})", /*binary=*/true));
  ASSERT_TRUE(audience.write(R"({"type":"next"})"));
  ASSERT_TRUE(audience.write("anything"));
  EXPECT_TRUE(remote.quiet());
  EXPECT_TRUE(audience.quiet());
  EXPECT_TRUE(drain_commands().empty());
}

TEST_F(WsSessionTest, WithoutCommandQueueCommandsAreEchoed) {
  // With no queue, command text falls through to the echo. A closed queue behaves differently: the
  // command is still recognised and gets no reply.
  start([](LanServerOptions& o) { o.commands = nullptr; });
  WsClient& c = connect();
  ASSERT_EQ(c.read(), kEmptyState);
  ASSERT_TRUE(c.write(R"({"type":"next"})"));
  EXPECT_EQ(c.read(), echo_message(R"({"type":"next"})"));
}

TEST_F(WsSessionTest, AClosedQueueDropsCommandsSilently) {
  start();
  WsClient& c = connect();
  ASSERT_EQ(c.read(), kEmptyState);
  commands_->close();
  ASSERT_TRUE(c.write(R"({"type":"next"})"));
  EXPECT_TRUE(c.quiet());
}

TEST_F(WsSessionTest, TheCommandQueueIsBounded) {
  // Raises the per-address and overall pace so that the queue's capacity is the limit reached, not
  // the rate.
  start([](LanServerOptions& o) {
    o.limits.commands_per_second = 1000;
    o.limits.command_burst = 1000;
    o.limits.all_commands_per_second = 1000;
    o.limits.all_command_burst = 1000;
  });
  WsClient& c = connect();
  ASSERT_EQ(c.read(), kEmptyState);
  // Nothing is drained while sending, so the last ten commands find the queue full and are dropped
  // without a reply.
  for (std::size_t i = 0; i < CommandQueue::kDefaultCapacity + 10; ++i) {
    ASSERT_TRUE(c.write(R"({"type":"next"})"));
  }
  EXPECT_TRUE(c.quiet());
  EXPECT_EQ(drain_commands().size(), CommandQueue::kDefaultCapacity);
}

// A phone that floods commands gets a person's pace through: a burst, then a few a second. The
// pace belongs to the address: a second session of it adds nothing, another address has its own.
TEST_F(WsSessionTest, AnAddressPassesOnAFewCommandsASecond) {
  // IPv6 is needed for the second client address used at the end of the test.
  start_with_v6();
  WsClient& c = connect();
  WsClient& same = connect();
  ASSERT_EQ(c.read(), kEmptyState);
  ASSERT_EQ(same.read(), kEmptyState);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(c.write(R"({"type":"next"})"));
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(same.write(R"({"type":"next"})"));
  EXPECT_TRUE(c.quiet()) << "dropped commands get no reply";
  const std::size_t burst = drain_commands().size();
  EXPECT_GE(burst, 6u);
  // The upper bound leaves room for a little refill while the 80 messages are sent. Separate paces
  // would let through at least 6 + 6 = 12.
  EXPECT_LE(burst, 8u) << "two sessions of one address, one pace";
  std::this_thread::sleep_for(1000ms);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(c.write(R"({"type":"prev"})"));
  const std::vector<LanCommand> later = drain_commands();
  EXPECT_GE(later.size(), 2u);
  EXPECT_LE(later.size(), 5u) << "a second refills about three";
  // Opened directly because connect() has no way to choose the address. As a local it is gone
  // before TearDown runs.
  WsClient other;
  ASSERT_TRUE(other.open(port_, "/ws?pin=123456", std::nullopt, asio::ip::address_v6::loopback()));
  ASSERT_EQ(other.read(), kEmptyState);
  ASSERT_TRUE(other.write(R"({"type":"blackout"})"));
  EXPECT_EQ(drain_commands(), std::vector<LanCommand>{LanCommand::Blackout})
      << "another address has its own pace";
}

// The shareable audience link's key follows the picture; it never controls it.
TEST_F(WsSessionTest, TheAudienceKeyFollowsTheStateButCannotCommand) {
  constexpr const char* kAudience = "audienceKey-audienceKe";
  constexpr const char* kRemote = "r3moteKey_r3moteKey_r3";
  media_["m1"] = MediaFile{write_file("m1.png", "png"), "image/png"};
  start([&](LanServerOptions& o) {
    o.audience_key = kAudience;
    o.remote_key = kRemote;
  });
  // The audience key travels in the same query parameter as the PIN.
  const std::string watch = std::string("?pin=") + kAudience;
  EXPECT_EQ(get("/audience" + watch).status, 200u);
  EXPECT_EQ(get("/health" + watch).status, 200u);
  EXPECT_EQ(get("/lan-media/m1" + watch).body, "png");
  HttpAnswer remote_page = get("/" + watch);
  EXPECT_EQ(remote_page.status, 403u);
  EXPECT_EQ(remote_page.body, "view only");

  WsClient audience;
  ASSERT_TRUE(audience.open(port_, "/audience-ws" + watch));
  EXPECT_EQ(audience.read(), kEmptyState);
  WsClient control;
  // The refusal comes as an HTTP 403 to the handshake, so no session is opened.
  EXPECT_FALSE(control.open(port_, "/ws" + watch));
  EXPECT_EQ(control.handshake_response().result_int(), 403u);

  WsClient phone;
  ASSERT_TRUE(phone.open(port_, std::string("/ws?pin=") + kRemote));
  ASSERT_EQ(phone.read(), kEmptyState);
  ASSERT_TRUE(phone.write(R"({"type":"blackout"})"));
  EXPECT_EQ(drain_commands(), std::vector<LanCommand>{LanCommand::Blackout});
  EXPECT_EQ(get("/?pin=123456").status, 200u) << "the PIN keeps full control";
}

TEST_F(WsSessionTest, ACloseFrameIsAnsweredAndEndsTheSession) {
  start();
  WsClient& c = connect();
  ASSERT_EQ(c.read(), kEmptyState);
  EXPECT_TRUE(c.close());
  // The session ends on the server some time after the close handshake, so the count is polled for
  // up to 100 × 10 ms, about a second.
  for (int i = 0; i < 100 && server_->connections() > 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(server_->connections(), 0u);
}

}  // namespace
}  // namespace velto::lan::testing
