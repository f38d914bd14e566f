// Every status, header and text the server answers over HTTP, through a real loopback
// connection: the gate, the routes, the Host and Origin checks, the security headers.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <zlib.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "router.hpp"
#include "server_fixture.hpp"
#include "velto/lan/testing/netns.hpp"

namespace velto::lan::testing {
namespace {

// Used for refusals as well as for pages, since an error answer has to carry the same two headers.
// The checks do not abort, so one run reports every header that differs.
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
  // Without a valid PIN an unknown path answers 401 like a known one, so 404 is seen only by those
  // who have passed the gate. An empty `pin=` still counts as given, and the right PIN in the
  // header is then not used. All requests come from loopback and share one count, but an accepted
  // PIN comes after at most three failures, so the eighth is never reached.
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
    // A browser opens its own sign-in dialog when a 401 carries this header.
    EXPECT_FALSE(a.has("www-authenticate")) << c.target;
    EXPECT_FALSE(a.has("retry-after")) << c.target;
    expect_security_headers(a);
  }
}

TEST_F(LanServerTest, EightFailuresAreAnsweredTooManyRequests) {
  start();
  for (int i = 0; i < 8; ++i) ASSERT_EQ(get("/health?pin=999999").status, 401u) << i;
  // The ninth request has the right PIN and is refused all the same, because the lock is checked
  // before the PIN.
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
    // The PIN is valid, so that the answer comes from the route and not from the gate.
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
  // The length of the body that GET would send is announced although no body follows.
  EXPECT_EQ(head.header("content-length"), std::to_string(get_answer.body.size()));
  EXPECT_EQ(head.body, "");
  HttpAnswer audience = get("/audience?pin=123456");
  EXPECT_EQ(audience.body, "<p>audience</p>");
}

// Returns the unpacked text, or a marker in angle brackets on failure, which then shows up in the
// failed comparison.
std::string gunzip(const std::string& data) {
  // Zeroed allocator fields make zlib use its default memory functions.
  z_stream z{};
  // 15 is the largest window size, and adding 16 makes zlib accept only the gzip format, so a bare
  // zlib stream would fail.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "<inflateInit2 failed>";
  std::string out;
  // zlib declares its input pointer as non-const in the usual configuration but only reads from
  // it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  // Runs as long as zlib reports progress. Input that is cut short ends in an error code once
  // nothing more can be read or written, so the loop cannot spin.
  while (rc == Z_OK) {
    char chunk[4096];
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    // Only the part that was filled is appended: a page of 4,036 characters leaves 60 of the 4,096
    // bytes free.
    out.append(chunk, sizeof chunk - z.avail_out);
  }
  // Has to run on the failing paths too, since it releases the memory that `inflateInit2` took.
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "<not gzip>";
}

// A phone that reloads a page it still holds gets a 304; one that loads it gets it compressed.
TEST_F(LanServerTest, PagesAreSentCompressedWithAValidator) {
  // The long run of equal characters compresses very well. The page has 36 + 4,000 = 4,036
  // characters, so the check below demands fewer than 403 bytes.
  const std::string page = "<!doctype html><title>remote</title>" + std::string(4000, 'x');
  start([&](LanServerOptions& o) { o.pages.remote = page; });
  using Headers = HttpRequest::Headers;
  auto load = [&](Headers headers, http::verb method = http::verb::get) {
    return fetch(port_, HttpRequest{"/?pin=123456", method, std::move(headers)});
  };
  HttpAnswer zipped = load({{"Accept-Encoding", "gzip, deflate"}});
  EXPECT_EQ(zipped.status, 200u);
  EXPECT_EQ(zipped.header("content-encoding"), "gzip");
  EXPECT_EQ(zipped.header("content-type"), "text/html; charset=utf-8");
  // Tells caches that the answer depends on this request header, so a compressed copy is not
  // handed to a client that cannot unpack it.
  EXPECT_EQ(zipped.header("vary"), "Accept-Encoding");
  // A client may keep the page but has to ask before using it again, and that question is what
  // leads to the 304.
  EXPECT_EQ(zipped.header("cache-control"), "no-cache");
  EXPECT_LT(zipped.body.size(), page.size() / 10);
  EXPECT_EQ(gunzip(zipped.body), page);
  const std::string etag = zipped.header("etag");
  // The tag has to start with a quote, which excludes the weak form beginning with `W/`.
  ASSERT_TRUE(etag.starts_with("\"") && etag.ends_with("\"")) << etag;
  expect_security_headers(zipped);

  HttpAnswer again = load({{"Accept-Encoding", "gzip, deflate"}, {"If-None-Match", etag}});
  EXPECT_EQ(again.status, 304u);
  EXPECT_EQ(again.body, "");
  EXPECT_EQ(again.header("etag"), etag);

  HttpAnswer plain = load({});
  EXPECT_EQ(plain.status, 200u);
  EXPECT_FALSE(plain.has("content-encoding"));
  EXPECT_EQ(plain.body, page);
  EXPECT_NE(plain.header("etag"), etag) << "each form has its own validator";
  EXPECT_EQ(load({{"If-None-Match", etag}}).status, 200u) << "the other form's tag does not match";
  // A quality of 0 means that the client refuses gzip, so finding the word in the header is not
  // enough to choose it.
  EXPECT_EQ(load({{"Accept-Encoding", "gzip;q=0, identity"}}).body, page);

  HttpAnswer head = load({{"Accept-Encoding", "gzip"}}, http::verb::head);
  EXPECT_EQ(head.header("content-length"), std::to_string(zipped.body.size()));
  EXPECT_EQ(head.header("etag"), etag);
}

TEST_F(LanServerTest, BrotliIsSentToClientsThatAcceptIt) {
  // The text is no real Brotli data. Getting it back unchanged shows that the server sends the
  // form it was given and does not compress the page itself.
  start([](LanServerOptions& o) { o.pages.audience_brotli = "brotli bytes"; });
  auto load = [&](const std::string& accept) {
    return fetch(
        port_, HttpRequest{"/audience?pin=123456", http::verb::get, {{"Accept-Encoding", accept}}});
  };
  // Brotli wins although gzip stands earlier in the list, and the unknown `zstd` is passed over.
  HttpAnswer br = load("gzip, deflate, br, zstd");
  EXPECT_EQ(br.header("content-encoding"), "br");
  EXPECT_EQ(br.body, "brotli bytes");
  EXPECT_EQ(load("br;q=0, gzip").header("content-encoding"), "gzip");
  EXPECT_EQ(load("*").header("content-encoding"), "br");
  // This client names only Brotli, so the page goes out uncompressed rather than as gzip, which
  // the client did not offer to accept.
  HttpAnswer remote =
      fetch(port_, HttpRequest{"/?pin=123456", http::verb::get, {{"Accept-Encoding", "br"}}});
  EXPECT_FALSE(remote.has("content-encoding")) << "no Brotli form of that page was given";
}

TEST_F(LanServerTest, WebSocketPathsRefuseRequestsThatAreNoUpgrade) {
  start();
  // The PIN is valid, so the request passes the gate and is refused only because it asks for no
  // upgrade.
  for (http::verb method : {http::verb::get, http::verb::head}) {
    for (const char* target : {"/ws?pin=123456", "/audience-ws?pin=123456"}) {
      HttpAnswer a = fetch(port_, HttpRequest{target, method});
      EXPECT_EQ(a.status, 400u) << target;
      expect_security_headers(a);
    }
  }
}

TEST_F(LanServerTest, AForeignHostIsRefusedAndCountsAgainstThePeer) {
  start();
  const std::vector<std::string> hosts = {"evil.example", "evil.example:", "10.1.2.3:1", ""};
  // The four hosts are used twice each, which makes the eight refusals that lock a peer. The PIN
  // is right every time, so only the Host can be the reason for the 403.
  for (int i = 0; i < 8; ++i) {
    const std::string& host = hosts[i % hosts.size()];
    HttpAnswer a = fetch(port_, HttpRequest{"/health?pin=123456", http::verb::get, {}, host});
    ASSERT_EQ(a.status, 403u) << host;
    ASSERT_EQ(a.body, "host not allowed");
  }
  // Both Host and PIN are right here, so only the lock can explain the 429.
  HttpRequest local{"/health?pin=123456"};
  local.host = "localhost:" + std::to_string(port_);
  EXPECT_EQ(fetch(port_, local).status, 429u) << "eight refusals lock the peer like wrong PINs";
}

// Every refusal before a route ends its connection: a device cannot keep a connection open by
// sending a refused request now and then.
TEST_F(LanServerTest, ARefusedRequestEndsItsConnection) {
  start();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"foreign Host", "GET /health?pin=123456 HTTP/1.1\r\nHost: evil.example\r\n\r\n"},
      {"wrong PIN", "GET /health?pin=000000 HTTP/1.1\r\n" + host + "\r\n"},
      {"PIN twice", "GET /health?pin=1&pin=2 HTTP/1.1\r\n" + host + "\r\n"},
      {"cross-site", "GET /health?pin=123456 HTTP/1.1\r\n" + host +
                         "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Dest: image\r\n\r\n"},
  };
  for (const auto& [what, request] : cases) {
    RawConnection c(port_);
    ASSERT_TRUE(c.send(request)) << what;
    std::string answer = c.read_for(2000ms);
    // The client is told of the close in the header, and the next check makes sure that the socket
    // is really closed.
    EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << what << ": " << answer;
    EXPECT_TRUE(c.closed_within(1000ms)) << what;
  }
  RawConnection kept(port_);
  ASSERT_TRUE(kept.send("GET /health?pin=123456 HTTP/1.1\r\n" + host + "\r\n"));
  EXPECT_FALSE(kept.closed_within(300ms)) << "an answered request keeps its connection";
}

TEST_F(LanServerTest, AConnectionThatShowsNoKeyIsClosedAtTheDeadline) {
  // The header timeout is far longer than the deadline, so a close within the test can only come
  // from the deadline.
  start([](LanServerOptions& o) {
    o.limits.unproven_deadline = 400ms;
    o.limits.header_timeout = 10s;
  });
  const auto begin = std::chrono::steady_clock::now();
  RawConnection idle(port_);
  RawConnection trickling(port_);
  std::string request = "GET /health?pin=123456 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // One byte at a time, each in time for the header timeout: the deadline still holds.
  for (std::size_t i = 0; i < 8; ++i) {
    (void)trickling.send(request.substr(i, 1));
    // Eight pauses take 640 ms and so run past the 400 ms deadline. The eight characters sent by
    // then, `GET /hea`, are not yet a complete request.
    std::this_thread::sleep_for(80ms);
  }
  EXPECT_TRUE(idle.closed_within(3000ms));
  EXPECT_TRUE(trickling.closed_within(3000ms));
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 350ms);

  RawConnection proven(port_);
  ASSERT_TRUE(proven.send(request));
  // The predicate ends the wait at the closing brace of the JSON body, so the test need not sit
  // out the full two seconds on a connection that stays open.
  EXPECT_NE(
      proven.read_for(2000ms, [](const std::string& a) { return a.ends_with("}"); }).find("200 OK"),
      std::string::npos);
  // 800 ms is twice the deadline, so a deadline still running for this connection would have
  // closed it.
  EXPECT_FALSE(proven.closed_within(800ms)) << "a connection that showed its key keeps alive";
}

// One device holding every connection it can, and opening a new one for each that the server
// drops, keeps no phone out: the server on 10.0.0.5, the device on 10.0.0.7, phones on 10.0.0.8.
TEST_F(LanServerTest, OneAddressHoldingConnectionsCannotKeepAPhoneOut) {
  VELTO_IN_NETNS("ip link add va type veth peer name vb", "ip link set va up", "ip link set vb up",
                 "ip addr add 10.0.0.5/24 dev va", "ip addr add 10.0.0.7/24 dev vb",
                 "ip addr add 10.0.0.8/24 dev vb");
  // Client and server ends live in one process, so 1,100 held connections can need about 2,200
  // descriptors. The soft limit is therefore raised to the hard one, and the test is skipped if
  // that is still below 4,096.
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 4096) GTEST_SKIP() << "too few file descriptors: " << files.rlim_cur;
  const auto server = asio::ip::make_address("10.0.0.5");
  auto listener = open_listener(server, kLanPort);
  ASSERT_TRUE(listener.has_value());
  port_ = kLanPort;
  std::vector<BoundListener> listeners;
  listeners.push_back(BoundListener{server, std::move(*listener)});
  start_on(std::move(listeners));

  // Both are shared between the two threads and need to be atomic: the test clears the flag to
  // stop the device and reads the counter while it grows.
  std::atomic<bool> holding{true};
  std::atomic<int> opened{0};
  // The thread uses the test's locals by reference and has to be joined before they go. No
  // `ASSERT` may therefore stand between here and `join()`: an early return would destroy a
  // running `std::thread`, which terminates the process.
  std::thread hostile([&] {
    asio::io_context io;
    std::vector<std::unique_ptr<asio::ip::tcp::socket>> held;
    while (holding) {
      // Drop what the server closed, and open new ones up to 1,100.
      std::erase_if(held, [](const auto& s) {
        // With a timeout of 0 this only asks for the present state. The device never sends a
        // request, so a socket that turns readable or reports an error is one the server has
        // ended.
        pollfd p{s->native_handle(), POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
      });
      // The flag is tested here as well, so that stopping does not have to wait until all 1,100
      // connections are open.
      while (held.size() < 1100 && holding) {
        auto s = std::make_unique<asio::ip::tcp::socket>(io);
        boost::system::error_code ec;
        s->open(asio::ip::tcp::v4(), ec);
        // Binding before connecting sets the source address, by which the server tells the device
        // from the phones. Port 0 lets the system pick a free one.
        s->bind({asio::ip::make_address("10.0.0.7"), 0}, ec);
        s->connect({server, kLanPort}, ec);
        // The socket that failed to connect is dropped, and the outer loop tries again after its
        // pause.
        if (ec) break;
        held.push_back(std::move(s));
        ++opened;
      }
      std::this_thread::sleep_for(5ms);
    }
  });
  // Until the device holds all the server lets it, and has had some of them dropped.
  for (int i = 0; i < 300 && server_->connections() < 1000 && opened < 3000; ++i) {
    std::this_thread::sleep_for(50ms);
  }
  int joined = 0;
  for (int i = 0; i < 10; ++i) {
    const auto begin = std::chrono::steady_clock::now();
    HttpRequest phone{"/health?pin=123456"};
    phone.to = server;
    phone.from = asio::ip::make_address("10.0.0.8");
    auto answer = run_for(http_exchange(kLanPort, phone), 2000ms);
    // A phone counts only if it connects and gets its 200 within two seconds, while the device
    // goes on reconnecting in the background.
    if (answer && answer->status == 200 && std::chrono::steady_clock::now() - begin < 2s) ++joined;
  }
  // The order matters: the thread leaves its loops only after the flag is cleared, so joining
  // first would wait forever.
  holding = false;
  hostile.join();
  EXPECT_EQ(joined, 10);
}

// A foreign page on the phone that loads images from the server with guessed PINs: refused,
// never counted, so the phone's own page still gets in.
TEST_F(LanServerTest, RequestsForAnotherSitesPageAreRefusedWithoutCounting) {
  start();
  const std::string own = "http://127.0.0.1:" + std::to_string(port_);
  using Headers = HttpRequest::Headers;
  struct Case {
    Headers headers;
    std::string body;
  };
  // The expected text shows which check refused the request. A foreign Origin gives its own answer
  // even where other fetch headers are present. The Referer made from `own` shows that matching
  // the beginning of the address is not enough.
  const std::vector<Case> foreign = {
      {{{"Sec-Fetch-Site", "cross-site"},
        {"Sec-Fetch-Mode", "no-cors"},
        {"Sec-Fetch-Dest", "image"}},
       "cross-site request"},
      {{{"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Dest", "image"}}, "cross-site request"},
      {{{"Referer", "http://evil.example/page.html"}}, "cross-site request"},
      {{{"Referer", own + ".evil.example/"}}, "cross-site request"},
      {{{"Origin", "http://evil.example"}}, "origin not allowed"},
      {{{"Origin", "null"}}, "origin not allowed"},
      // A link followed to a document does not escape a foreign Origin.
      {{{"Origin", "http://evil.example"},
        {"Sec-Fetch-Mode", "navigate"},
        {"Sec-Fetch-Dest", "document"}},
       "origin not allowed"},
  };
  // Two rounds of seven cases make 14 requests with a wrong PIN, well over the eight that lock a
  // peer. The requests that follow succeed only if none of them was counted.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : foreign) {
      HttpAnswer a = fetch(port_, HttpRequest{"/health?pin=000000", http::verb::get, c.headers});
      EXPECT_EQ(a.status, 403u) << c.body;
      EXPECT_EQ(a.body, c.body);
      expect_security_headers(a);
    }
  }
  // All of these carry the right PIN and have to pass: no headers, the page's own requests, a
  // typed address, the own origin in either letter case, and a followed link.
  const std::vector<Headers> own_requests = {
      {},
      {{"Sec-Fetch-Site", "same-origin"}, {"Referer", own + "/?pin=123456"}},
      {{"Sec-Fetch-Site", "none"}},
      {{"Origin", own}},
      {{"Origin", "HTTP://127.0.0.1:" + std::to_string(port_)}},
      // A person following a link from another site's page.
      {{"Sec-Fetch-Site", "cross-site"},
       {"Sec-Fetch-Mode", "navigate"},
       {"Sec-Fetch-Dest", "document"},
       {"Referer", "https://chat.example/room"}},
  };
  for (const Headers& headers : own_requests) {
    EXPECT_EQ(fetch(port_, HttpRequest{"/health?pin=123456", http::verb::get, headers}).status,
              200u)
        << (headers.empty() ? "no headers" : headers.front().second);
  }
}

// A client that waits for "100 Continue" before its body gets the answer at once.
TEST_F(LanServerTest, ARequestThatWaitsForContinueIsAnsweredAtOnce) {
  start();
  RawConnection c(port_);
  // The five announced body bytes are never sent, so a server that waited for them would give no
  // answer in time.
  ASSERT_TRUE(
      c.send("GET /health?pin=123456 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
             "Content-Length: 5\r\nExpect: 100-continue\r\n\r\n"));
  std::string answer =
      c.read_for(1000ms, [](const std::string& a) { return a.find("\r\n\r\n") != a.npos; });
  // The answer has to begin with the final status; an interim `100 Continue` in front of it would
  // fail here.
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
}

TEST_F(LanServerTest, MediaWithoutResolverIsUnavailable) {
  // The text sets this answer apart from the 404 of an unknown path, whose body is empty.
  start([](LanServerOptions& o) { o.media = nullptr; });
  HttpAnswer a = get("/lan-media/anything?pin=123456");
  EXPECT_EQ(a.status, 404u);
  EXPECT_EQ(a.body, "media unavailable");
  EXPECT_EQ(a.header("content-type"), "text/plain; charset=utf-8");
}

TEST_F(LanServerTest, AMalformedRequestIsABadRequest) {
  start();
  // The port is passed as a parameter because a coroutine keeps its own copy of those, while a
  // capture would live only as long as the lambda object.
  auto answer = run_for([](std::uint16_t port) -> asio::awaitable<std::string> {
    asio::ip::tcp::socket s(co_await asio::this_coro::executor);
    co_await s.async_connect({asio::ip::address_v4::loopback(), port}, asio::use_awaitable);
    // The third line has no colon and so is no header field.
    std::string junk = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nBad Header\r\n\r\n";
    co_await asio::async_write(s, asio::buffer(junk), asio::use_awaitable);
    // The end of the stream is reported as an error. `as_tuple` returns it as a value instead of
    // throwing, so the text read up to then is kept.
    std::string out;
    // Read to the end: the server closes after its answer.
    (void)co_await asio::async_read(s, asio::dynamic_buffer(out),
                                    asio::as_tuple(asio::use_awaitable));
    co_return out;
  }(port_));
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->starts_with("HTTP/1.1 400 Bad Request\r\n")) << *answer;
}

// Connections that have shown no key share a pool; a new one that finds it full takes the place
// of the oldest, so that whoever fills it cannot keep a phone's new connection out.
TEST_F(LanServerTest, AFullPoolClosesItsOldestConnection) {
  // Both timeouts are far longer than the test runs, so a connection that closes was pushed out
  // and did not expire.
  start([](LanServerOptions& o) {
    o.limits.max_unproven = 2;
    o.limits.unproven_deadline = 30s;
    o.limits.header_timeout = 30s;
  });
  RawConnection oldest(port_);
  RawConnection younger(port_);
  // A client's connect can finish before the server has taken the connection in. Waiting until
  // both are counted makes sure the pool is full before the third one arrives.
  for (int i = 0; i < 50 && server_->connections() < 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server_->connections(), 2u);
  RawConnection newest(port_);
  EXPECT_TRUE(oldest.closed_within(2000ms)) << "the oldest made room";
  EXPECT_FALSE(younger.closed_within(300ms));
  // The newcomer must not only stay open but also be served.
  ASSERT_TRUE(newest.send("GET /health?pin=123456 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  EXPECT_NE(
      newest.read_for(2000ms, [](const std::string& a) { return a.ends_with("}"); }).find("200 OK"),
      std::string::npos);
}

// One address may keep only a few connections that show no key in the pool, which is everyone's;
// a connection that shows its key makes room for another.
TEST_F(LanServerTest, AnAddressKeepsOnlyAFewConnectionsWithoutAKey) {
  start([](LanServerOptions& o) {
    o.limits.max_unproven_per_address = 2;
    o.limits.unproven_deadline = 30s;
    o.limits.header_timeout = 30s;
  });
  RawConnection first(port_);
  RawConnection second(port_);
  for (int i = 0; i < 50 && server_->connections() < 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server_->connections(), 2u);
  // At the limit per address it is the newcomer that is closed, unlike in a full pool, where the
  // oldest has to go. One address therefore cannot use its own new connections to push others out.
  RawConnection third(port_);
  EXPECT_TRUE(third.closed_within(2000ms)) << "closed at once";
  EXPECT_FALSE(first.closed_within(300ms)) << "the older ones stay";
  // Showing the PIN takes the first connection out of the pool, which leaves one connection for
  // this address, so the fourth fits in as the second.
  ASSERT_TRUE(first.send("GET /health?pin=123456 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  EXPECT_NE(
      first.read_for(2000ms, [](const std::string& a) { return a.ends_with("}"); }).find("200 OK"),
      std::string::npos);
  RawConnection fourth(port_);
  EXPECT_FALSE(fourth.closed_within(300ms)) << "the PIN took the first out of the pool";
}

// A connection that shows a key leaves the pool for the room of its key. The audience key's
// room has its own size: when it is full, its requests are answered 503, while the PIN still
// finds room.
TEST_F(LanServerTest, AFullRoomAnswersServerBusy) {
  constexpr const char* kAudience = "audienceKey-audienceKe";
  // Each limit is as small as the case allows: one connection without a key, one with the audience
  // key, and three in all.
  start([](LanServerOptions& o) {
    o.audience_key = kAudience;
    o.limits.max_unproven = 1;
    o.limits.max_watching = 1;
    o.limits.max_connections = 3;
  });
  const std::string request =
      std::string("GET /health?pin=") + kAudience + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // Accepts the end of either possible answer, the JSON body or the refusal text, so the wait is
  // short in both cases.
  const auto answered = [](const std::string& a) {
    return a.ends_with("}") || a.ends_with("busy");
  };
  RawConnection watching(port_);
  ASSERT_TRUE(watching.send(request));
  // The answer has to be read before the next connection opens. The pool has a single place, and a
  // connection still waiting in it would be pushed out by the second one.
  EXPECT_NE(watching.read_for(2000ms, answered).find("200 OK"), std::string::npos);
  RawConnection second(port_);
  ASSERT_TRUE(second.send(request));
  const std::string busy = second.read_for(2000ms, answered);
  EXPECT_TRUE(busy.starts_with("HTTP/1.1 503 Service Unavailable\r\n")) << busy;
  EXPECT_TRUE(busy.ends_with("\r\n\r\nserver busy")) << busy;
  EXPECT_TRUE(second.closed_within(1000ms));
  EXPECT_FALSE(watching.closed_within(300ms)) << "the audience connection keeps its place";
  // Two limits of one are in use or were just hit, yet a request with the PIN draws on neither the
  // audience room nor its refusal.
  EXPECT_EQ(get("/health?pin=123456").status, 200u) << "the PIN has room of its own";
}

// A process allowed fewer open files than the rooms would take keeps them in proportion.
TEST(FitToDescriptors, RoomsShrinkInProportion) {
  struct Case {
    std::size_t descriptors, connections, unproven, watching, per_address, unproven_per_address;
  };
  // Limits are never raised above their defaults, so 4,096 and 2,048 descriptors give the same
  // row. With 1,024 everything is halved. With 8 the factor is 1/256: 256 becomes 1 and 512
  // becomes 2, while 32 and 8 per address would fall to zero and are held at 1, since a limit of
  // zero would admit nobody.
  const std::vector<Case> cases = {
      {4096, 2048, 256, 512, 32, 8},
      {2048, 2048, 256, 512, 32, 8},
      {1024, 1024, 128, 256, 16, 4},
      {8, 8, 1, 2, 1, 1},
  };
  for (const Case& c : cases) {
    const LanServerLimits fitted = fit_to_descriptors(LanServerLimits{}, c.descriptors);
    EXPECT_EQ(fitted.max_connections, c.connections) << c.descriptors;
    EXPECT_EQ(fitted.max_unproven, c.unproven) << c.descriptors;
    EXPECT_EQ(fitted.max_watching, c.watching) << c.descriptors;
    EXPECT_EQ(fitted.max_connections_per_address, c.per_address) << c.descriptors;
    EXPECT_EQ(fitted.max_unproven_per_address, c.unproven_per_address) << c.descriptors;
  }
}

}  // namespace
}  // namespace velto::lan::testing
