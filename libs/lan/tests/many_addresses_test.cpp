// The server against a device that uses many addresses, in a network namespace of the test's
// own: the server on 10.0.0.5, and every address of 10.0.1.0/24 a peer of its own (a local route
// on the other end of a veth pair), where all of 127/8 would count as one peer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "server_fixture.hpp"
#include "velto/lan/testing/netns.hpp"

namespace velto::lan::testing {
namespace {

#define VELTO_MANY_ADDRESSES                                                         \
  "ip link add va type veth peer name vb", "ip link set va up", "ip link set vb up", \
      "ip addr add 10.0.0.5/24 dev va", "ip route add local 10.0.1.0/24 dev vb"

constexpr const char* kRemoteKey = "r3moteKey_r3moteKey_r3";
constexpr const char* kAudienceKey = "audienceKey-audienceKe";
const asio::ip::address kServer = asio::ip::make_address("10.0.0.5");

asio::ip::address peer(int n) { return asio::ip::make_address("10.0.1." + std::to_string(n)); }

std::string upgrade_request(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 10.0.0.5:17890\r\nUpgrade: websocket\r\n" +
         "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
         "Sec-WebSocket-Version: 13\r\n\r\n";
}

class ManyAddressesTest : public LanServerTest {
 protected:
  // Starts the server on 10.0.0.5 at the LAN port, with both link keys.
  void start_here(std::function<void(LanServerOptions&)> configure = {}) {
    auto listener = open_listener(kServer, kLanPort);
    ASSERT_TRUE(listener.has_value());
    port_ = kLanPort;
    std::vector<BoundListener> listeners;
    listeners.push_back(BoundListener{kServer, std::move(*listener)});
    start_on(std::move(listeners), [configure](LanServerOptions& o) {
      o.remote_key = kRemoteKey;
      o.audience_key = kAudienceKey;
      if (configure) configure(o);
    });
  }

  HttpAnswer get_from(int n, const std::string& target) {
    HttpRequest r{target};
    r.to = kServer;
    r.from = peer(n);
    return fetch(kLanPort, r);
  }

  // A phone opening "/ws" from `n`: true when the handshake is answered 101. The limit is
  // generous for a loaded machine; the benchmark holds the 2 s a person waits.
  bool joins_from(int n, const std::string& key) {
    HttpRequest r{"/ws?pin=" + key,
                  http::verb::get,
                  {{"Upgrade", "websocket"},
                   {"Connection", "Upgrade"},
                   {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
                   {"Sec-WebSocket-Version", "13"}}};
    r.to = kServer;
    r.from = peer(n);
    auto answer = run_for(http_exchange(kLanPort, r), 10000ms);
    return answer && answer->status == 101;
  }

  // A WebSocket client on "/ws" from `n` with the PIN.
  WsClient& session_from(int n) {
    clients_.push_back(std::make_unique<WsClient>());
    EXPECT_TRUE(clients_.back()->open(kLanPort, "/ws?pin=123456", std::nullopt, kServer, peer(n)));
    EXPECT_TRUE(clients_.back()->read().has_value()) << "the first state";
    return *clients_.back();
  }

  void TearDown() override {
    clients_.clear();
    LanServerTest::TearDown();
  }

  std::vector<std::unique_ptr<WsClient>> clients_;
};

// Holds `per_address` connections from each of `addresses`, reopening every one the server
// closes: idle, following the audience feed, or asking for a whole file and never reading.
class Holder {
 public:
  enum class Way { Idle, AudienceSession, StalledReader };

  Holder(std::vector<asio::ip::address> addresses, int per_address, Way way)
      : addresses_(std::move(addresses)), per_address_(per_address), way_(way) {
    thread_ = std::thread([this] { run(); });
  }
  ~Holder() {
    running_ = false;
    thread_.join();
  }
  int opened() const { return opened_; }

 private:
  struct Held {
    int fd;
    std::size_t address;
    bool connecting;
  };

  std::string request() const {
    switch (way_) {
      case Way::Idle: return "";
      case Way::AudienceSession:
        return upgrade_request(std::string("/audience-ws?pin=") + kAudienceKey);
      case Way::StalledReader:
        return std::string("GET /lan-media/big?pin=") + kAudienceKey +
               " HTTP/1.1\r\nHost: 10.0.0.5:17890\r\nRange: bytes=0-\r\n\r\n";
    }
    return "";
  }

  // A socket from the address whose connection is under way; -1 when that failed.
  int start_connect(const asio::ip::address& from) const {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (way_ == Way::StalledReader) {
      int small = 4096;
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from.to_v4().to_uint());
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(kLanPort);
    remote.sin_addr.s_addr = htonl(kServer.to_v4().to_uint());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 &&
         errno != EINPROGRESS)) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // The connection is up: sends the request; false when the connection failed.
  bool connected(int fd) const {
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) return false;
    const std::string req = request();
    return req.empty() ||
           ::send(fd, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size());
  }

  void run() {
    std::vector<Held> held;
    std::vector<int> count(addresses_.size(), 0);
    const short events = way_ == Way::StalledReader ? POLLRDHUP : (POLLIN | POLLRDHUP);
    while (running_) {
      for (std::size_t a = 0; a < addresses_.size(); ++a) {
        while (count[a] < per_address_) {
          int fd = start_connect(addresses_[a]);
          if (fd < 0) break;
          held.push_back({fd, a, true});
          ++count[a];
          ++opened_;
        }
      }
      std::vector<pollfd> polls;
      for (const Held& h : held) polls.push_back({h.fd, h.connecting ? short{POLLOUT} : events, 0});
      ::poll(polls.data(), polls.size(), 10);
      std::vector<Held> kept;
      for (std::size_t i = 0; i < held.size(); ++i) {
        Held h = held[i];
        const short got = polls[i].revents;
        bool gone = false;
        if (h.connecting) {
          if ((got & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            gone = !connected(h.fd);
            h.connecting = false;
          }
        } else {
          gone = (got & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
          if (!gone && (got & POLLIN) != 0) {
            char chunk[4096];
            gone = ::recv(h.fd, chunk, sizeof chunk, 0) == 0;
          }
        }
        if (gone) {
          ::close(h.fd);
          --count[h.address];
        } else {
          kept.push_back(h);
        }
      }
      held.swap(kept);
    }
    for (const Held& h : held) ::close(h.fd);
  }

  const std::vector<asio::ip::address> addresses_;
  const int per_address_;
  const Way way_;
  std::atomic<bool> running_{true};
  std::atomic<int> opened_{0};
  std::thread thread_;
};

// Whoever holds the shared audience link cannot use it to wipe out its failed PIN guesses: only
// the PIN and the remote key start an address's count again.
TEST_F(ManyAddressesTest, TheAudienceKeyDoesNotClearFailedPins) {
  VELTO_IN_NETNS(VELTO_MANY_ADDRESSES);
  start_here();
  const std::string watch = std::string("/health?pin=") + kAudienceKey;
  std::vector<unsigned> answers;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 7; ++i) answers.push_back(get_from(1, "/health?pin=000000").status);
    answers.push_back(get_from(1, watch).status);
  }
  const std::vector<unsigned> expected = {401, 401, 401, 401, 401, 401, 401, 200,  // 7 failures
                                          401, 429, 429, 429, 429, 429, 429, 429,  // the 8th locks
                                          429, 429, 429, 429, 429, 429, 429, 429};
  EXPECT_EQ(answers, expected);
  EXPECT_EQ(get_from(1, "/health?pin=123456").status, 429u);

  const std::vector<std::pair<int, std::string>> clearing = {{2, "123456"}, {3, kRemoteKey}};
  for (const auto& [from, key] : clearing) {
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 7; ++i) ASSERT_EQ(get_from(from, "/health?pin=000000").status, 401u);
      ASSERT_EQ(get_from(from, "/health?pin=" + key).status, 200u)
          << key << ": the PIN and the remote key start the count again";
    }
  }
}

// Wrong typed PINs from many addresses, each too few to lock its own, spend one budget; then the
// typed PIN is refused to everyone, while both links keep working. Logged once, without a key.
TEST_F(ManyAddressesTest, WrongTypedPinsFromManyAddressesSpendOneBudget) {
  VELTO_IN_NETNS(VELTO_MANY_ADDRESSES);
  start_here();
  int guesses = 0;
  bool refused = false;
  for (int n = 1; n <= 50 && !refused; ++n) {
    for (int i = 0; i < 5 && !refused; ++i) {
      const std::string pin = std::to_string(100000 + guesses++);
      const HttpAnswer a = get_from(n, "/health?pin=" + pin);
      refused = a.status == 429;
      if (!refused) {
        ASSERT_EQ(a.status, 401u) << pin;
      }
    }
  }
  ASSERT_TRUE(refused) << guesses << " wrong PINs from 50 addresses were all compared";
  EXPECT_EQ(guesses, 61) << "60 wrong PINs a minute from all addresses together";

  const HttpAnswer typed = get_from(100, "/health?pin=123456");
  EXPECT_EQ(typed.status, 429u) << "the right PIN is not compared either";
  EXPECT_EQ(typed.body, "too many bad PIN attempts");
  EXPECT_EQ(get_from(101, std::string("/health?pin=") + kRemoteKey).status, 200u);
  EXPECT_EQ(get_from(102, std::string("/audience?pin=") + kAudienceKey).status, 200u);
  EXPECT_TRUE(joins_from(103, kRemoteKey));
  EXPECT_EQ(get_from(104, "/health?pin=999999").status, 429u);

  const std::string logged = log_.text();
  std::size_t warnings = 0;
  for (std::size_t at = logged.find("warning"); at != std::string::npos;
       at = logged.find("warning", at + 1)) {
    ++warnings;
  }
  EXPECT_EQ(warnings, 1u) << logged;
  EXPECT_NE(logged.find("wrong PINs"), std::string::npos) << logged;
  for (const char* secret : {"123456", kRemoteKey, kAudienceKey}) {
    EXPECT_EQ(logged.find(secret), std::string::npos) << logged;
  }
}

// 40 addresses holding 40 connections each, in each of three ways, keep no phone out: the PIN and
// the remote key always find room. (Before the rooms, no phone joined in any of the three ways;
// one join in ten is let off for a machine starved of CPU.)
TEST_F(ManyAddressesTest, APhoneJoinsWhileManyAddressesHoldConnections) {
  VELTO_IN_NETNS(VELTO_MANY_ADDRESSES);
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 4096) GTEST_SKIP() << "too few file descriptors: " << files.rlim_cur;
  media_["big"] = MediaFile{write_file("big.bin", std::string(4 << 20, 'v')), "video/mp4"};
  start_here();
  std::vector<asio::ip::address> hostile;
  for (int n = 1; n <= 40; ++n) hostile.push_back(peer(n));

  const std::vector<std::pair<const char*, Holder::Way>> ways = {
      {"idle connections", Holder::Way::Idle},
      {"audience sessions", Holder::Way::AudienceSession},
      {"stalled range readers", Holder::Way::StalledReader},
  };
  for (const auto& [what, way] : ways) {
    {
      Holder holder(hostile, 40, way);
      for (int i = 0; i < 200 && holder.opened() < 40 * 40; ++i) {
        std::this_thread::sleep_for(25ms);
      }
      std::this_thread::sleep_for(3s);  // the first rush of the device is over
      int joined = 0;
      for (int i = 0; i < 10; ++i) joined += joins_from(200, i % 2 == 0 ? "123456" : kRemoteKey);
      EXPECT_GE(joined, 9) << what << " (" << holder.opened() << " opened, "
                           << server_->connections() << " held by the server)";
    }
    for (int i = 0; i < 200 && server_->connections() > 16; ++i) std::this_thread::sleep_for(25ms);
  }
}

// However many sessions an address opens, they pass one person's pace together; and all
// addresses together pass no more than the ceiling. The bounds count from the first command sent
// until the server has read the last one (each session's echo of a text sent after them), so a
// slow machine only loosens them.
TEST_F(ManyAddressesTest, CommandsArePacedPerAddressAndForAllTogether) {
  VELTO_IN_NETNS(VELTO_MANY_ADDRESSES);
  start_here();
  // Seconds from the first command until the server had read them all.
  const auto send_all = [](const std::vector<WsClient*>& sessions, int each) {
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < each; ++i) {
      for (WsClient* s : sessions) EXPECT_TRUE(s->write(R"({"type":"next"})"));
    }
    for (WsClient* s : sessions) {
      EXPECT_TRUE(s->write("read"));
      bool echoed = false;
      while (!echoed) {
        const auto message = s->read(30000ms);
        if (!message) break;
        echoed = message->find(R"("type":"echo")") != std::string::npos;
      }
      EXPECT_TRUE(echoed);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  };
  std::vector<WsClient*> one_address;
  for (int i = 0; i < 20; ++i) one_address.push_back(&session_from(1));
  double seconds = send_all(one_address, 10);
  std::size_t passed = drain_commands().size();
  EXPECT_GE(passed, 6u);
  EXPECT_LE(passed, 6 + static_cast<std::size_t>(3 * seconds) + 1)
      << "200 commands from 20 sessions of one address within " << seconds << " s";

  std::vector<WsClient*> many_addresses;
  for (int n = 10; n < 42; ++n) many_addresses.push_back(&session_from(n));
  std::this_thread::sleep_for(2s);  // the ceiling fills again
  seconds = send_all(many_addresses, 6);
  passed = drain_commands().size();
  EXPECT_GE(passed, 6u);
  EXPECT_LE(passed, 6 + static_cast<std::size_t>(4 * seconds) + 1)
      << "192 commands from 32 addresses within " << seconds << " s";
}

// A request with two Host fields names two servers; it is refused like a malformed one, even
// when the first is the server's own.
TEST_F(ManyAddressesTest, TwoHostFieldsAreABadRequest) {
  VELTO_IN_NETNS(VELTO_MANY_ADDRESSES);
  start_here();
  const std::vector<std::string> hosts = {
      "Host: 10.0.0.5:17890\r\nHost: evil.example\r\n",
      "Host: 10.0.0.5:17890\r\nHost: 10.0.0.5:17890\r\n",
      "Host: 10.0.0.5:17890\r\nhost: localhost\r\n",
  };
  for (const std::string& host : hosts) {
    RawConnection c(kLanPort, kServer);
    ASSERT_TRUE(c.send("GET /health?pin=123456 HTTP/1.1\r\n" + host + "\r\n"));
    const std::string answer = c.read_for(10000ms);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 Bad Request\r\n")) << host << answer;
    EXPECT_TRUE(c.closed_within(5000ms)) << host;
  }
}

}  // namespace
}  // namespace velto::lan::testing
