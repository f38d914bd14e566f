// Every status, header and text the server answers over HTTP, through a real loopback
// connection: the gate, the routes, the Host and Origin checks, the security headers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "router.hpp"
#include "server_fixture.hpp"
#include "velto/lan/testing/netns.hpp"

namespace velto::lan::testing {
namespace {

void expect_security_headers(const HttpAnswer& a) {
  EXPECT_EQ(a.header("content-security-policy"),
            "default-src 'self'; connect-src 'self' ws: wss:; img-src 'self' data: blob:; "
            "media-src 'self' blob:; script-src 'self' 'unsafe-inline'; style-src 'self' "
            "'unsafe-inline'");
  EXPECT_EQ(a.header("content-security-policy").size(), 168u);
  EXPECT_EQ(a.header("x-content-type-options"), "nosniff");
}

TEST_F(LanServerTest, HealthAnswersItsJsonWithTheSecurityHeaders) {
  start();
  HttpAnswer a = get("/health?pin=123456");
  EXPECT_EQ(a.status, 200u);
  EXPECT_EQ(a.body, R"({"status":"ok","service":"velto-lan"})");
  EXPECT_EQ(a.header("content-type"), "application/json");
  expect_security_headers(a);
}

TEST_F(LanServerTest, TheGateAnswersBeforeAnyRoute) {
  start();
  struct Case {
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    unsigned status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"/health", {}, 401, ""},
      {"/health?pin=000000", {}, 401, ""},
      {"/health?pin=", {{"x-velto-pin", "123456"}}, 401, ""},  // the query wins
      {"/health", {{"x-velto-pin", "123456"}}, 200, R"({"status":"ok","service":"velto-lan"})"},
      {"/no-such-route", {}, 401, ""},
      {"/no-such-route?pin=123456", {}, 404, ""},
      {"/favicon.ico", {}, 401, ""},
      {"/health?pin=1&pin=2", {}, 400, "Failed to deserialize query string: duplicate field `pin`"},
  };
  for (const Case& c : cases) {
    HttpAnswer a = fetch(port_, HttpRequest{c.target, http::verb::get, c.headers});
    EXPECT_EQ(a.status, c.status) << c.target;
    EXPECT_EQ(a.body, c.body) << c.target;
    EXPECT_FALSE(a.has("www-authenticate")) << c.target;
    EXPECT_FALSE(a.has("retry-after")) << c.target;
    expect_security_headers(a);
  }
}

TEST_F(LanServerTest, EightFailuresAreAnsweredTooManyRequests) {
  start();
  for (int i = 0; i < 8; ++i) ASSERT_EQ(get("/health?pin=999999").status, 401u) << i;
  HttpAnswer a = get("/health?pin=123456");
  EXPECT_EQ(a.status, 429u);
  EXPECT_EQ(a.body, "too many bad PIN attempts");
  EXPECT_EQ(a.header("content-type"), "text/plain; charset=utf-8");
  expect_security_headers(a);
}

TEST_F(LanServerTest, KnownPathsAnswerGetAndHeadOnly) {
  start();
  for (const char* target :
       {"/?pin=123456", "/health?pin=123456", "/ws?pin=123456", "/lan-media/x?pin=123456"}) {
    HttpAnswer a = fetch(port_, HttpRequest{target, http::verb::post, {}, {}, "{}"});
    EXPECT_EQ(a.status, 405u) << target;
    EXPECT_EQ(a.header("allow"), "GET, HEAD") << target;
    EXPECT_EQ(a.body, "");
    expect_security_headers(a);
  }
}

TEST_F(LanServerTest, HeadSendsTheHeadersOfGetWithoutTheBody) {
  start();
  HttpAnswer get_answer = get("/?pin=123456");
  EXPECT_EQ(get_answer.status, 200u);
  EXPECT_EQ(get_answer.body, "<!doctype html><title>remote</title>");
  EXPECT_EQ(get_answer.header("content-type"), "text/html; charset=utf-8");
  HttpAnswer head = fetch(port_, HttpRequest{"/?pin=123456", http::verb::head});
  EXPECT_EQ(head.status, 200u);
  EXPECT_EQ(head.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(head.header("content-length"), std::to_string(get_answer.body.size()));
  EXPECT_EQ(head.body, "");
  HttpAnswer audience = get("/audience?pin=123456");
  EXPECT_EQ(audience.body, "<p>audience</p>");
}

TEST_F(LanServerTest, WebSocketPathsRefuseRequestsThatAreNoUpgrade) {
  start();
  for (http::verb method : {http::verb::get, http::verb::head}) {
    for (const char* target : {"/ws?pin=123456", "/audience-ws?pin=123456"}) {
      HttpAnswer a = fetch(port_, HttpRequest{target, method});
      EXPECT_EQ(a.status, 400u) << target;
      expect_security_headers(a);
    }
  }
}

TEST_F(LanServerTest, AForeignHostIsRefusedBeforeTheGateCounts) {
  start();
  for (const char* host : {"evil.example", "evil.example:", "10.1.2.3:1", ""}) {
    for (int i = 0; i < 9; ++i) {
      HttpAnswer a = fetch(port_, HttpRequest{"/health?pin=000000", http::verb::get, {}, host});
      ASSERT_EQ(a.status, 403u) << host;
      ASSERT_EQ(a.body, "host not allowed");
    }
  }
  HttpRequest local{"/health?pin=123456"};
  local.host = "localhost:" + std::to_string(port_);
  EXPECT_EQ(fetch(port_, local).status, 200u) << "no failure was counted";
  local.host = "127.0.0.1";
  EXPECT_EQ(fetch(port_, local).status, 200u);
}

TEST_F(LanServerTest, AnUpgradeFromAForeignOriginIsRefused) {
  start();
  WsClient foreign;
  EXPECT_FALSE(foreign.open(port_, "/ws?pin=123456", "http://evil.example"));
  EXPECT_EQ(foreign.handshake_response().result_int(), 403u);
  WsClient own;
  EXPECT_TRUE(own.open(port_, "/ws?pin=123456", "http://127.0.0.1:" + std::to_string(port_)));
  EXPECT_EQ(own.handshake_response()["content-security-policy"],
            std::string(kContentSecurityPolicy));
  WsClient command_line;
  EXPECT_TRUE(command_line.open(port_, "/audience-ws?pin=123456"));
  WsClient no_pin;
  EXPECT_FALSE(no_pin.open(port_, "/ws"));
  EXPECT_EQ(no_pin.handshake_response().result_int(), 401u);
}

// Real peers on other addresses: the server on 10.0.0.5 in a namespace, curl from addresses of
// the same link.
TEST_F(LanServerTest, PeersOutsideTheLocalRangesAreForbidden) {
  VELTO_IN_NETNS("ip link add va type veth peer name vb", "ip link set va up", "ip link set vb up",
                 "ip addr add 10.0.0.5/8 dev va", "ip addr add 10.0.0.6/8 dev vb",
                 "ip addr add 203.0.113.7/24 dev vb", "ip addr add 172.32.0.1/16 dev vb",
                 "ip addr add 169.254.1.1/16 dev vb");
  if (run_command("curl --version").exit_code != 0) GTEST_SKIP() << "curl is not installed";
  auto bound = bind_private_interfaces(kLanPort, log_.logger());
  ASSERT_TRUE(bound.has_value());
  start_on(std::move(*bound));
  struct Case {
    const char* source;
    const char* status;
  };
  for (const Case& c : {Case{"203.0.113.7", "403"}, Case{"172.32.0.1", "403"},
                        Case{"10.0.0.6", "200"}, Case{"169.254.1.1", "200"}}) {
    NetnsRun r = run_command(std::string("curl -s -o /dev/null -w '%{http_code}' --interface ") +
                             c.source + " 'http://10.0.0.5:17890/health?pin=123456'");
    EXPECT_EQ(r.output, c.status) << c.source;
  }
}

TEST_F(LanServerTest, MediaWithoutResolverIsUnavailable) {
  start([](LanServerOptions& o) { o.media = nullptr; });
  HttpAnswer a = get("/lan-media/anything?pin=123456");
  EXPECT_EQ(a.status, 404u);
  EXPECT_EQ(a.body, "media unavailable");
  EXPECT_EQ(a.header("content-type"), "text/plain; charset=utf-8");
}

TEST_F(LanServerTest, AMalformedRequestIsABadRequest) {
  start();
  auto answer = run_for([](std::uint16_t port) -> asio::awaitable<std::string> {
    asio::ip::tcp::socket s(co_await asio::this_coro::executor);
    co_await s.async_connect({asio::ip::address_v4::loopback(), port}, asio::use_awaitable);
    std::string junk = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nBad Header\r\n\r\n";
    co_await asio::async_write(s, asio::buffer(junk), asio::use_awaitable);
    std::string out;
    // Read to the end: the server closes after its answer.
    (void)co_await asio::async_read(s, asio::dynamic_buffer(out),
                                    asio::as_tuple(asio::use_awaitable));
    co_return out;
  }(port_));
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->starts_with("HTTP/1.1 400 Bad Request\r\n")) << *answer;
}

TEST_F(LanServerTest, TooManyConnectionsAreClosedAtOnce) {
  start([](LanServerOptions& o) { o.limits.max_connections = 2; });
  asio::io_context io;
  std::vector<asio::ip::tcp::socket> held;
  for (int i = 0; i < 2; ++i) {
    held.emplace_back(io);
    held.back().connect({asio::ip::address_v4::loopback(), port_});
  }
  for (int i = 0; i < 50 && server_->connections() < 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server_->connections(), 2u);
  asio::ip::tcp::socket third(io);
  third.connect({asio::ip::address_v4::loopback(), port_});
  char byte;
  boost::system::error_code ec;
  third.read_some(asio::buffer(&byte, 1), ec);
  EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
  held.clear();
  for (int i = 0; i < 100 && server_->connections() > 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(get("/health?pin=123456").status, 200u) << "room again once they closed";
}

}  // namespace
}  // namespace velto::lan::testing
