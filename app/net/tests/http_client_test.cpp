#include "velto/app/net/http_client.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>

#include "velto/app/net/curl_connector.hpp"
#include "velto/app/net/testing/https_stand_in.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app::net {
namespace {

using testing::closed_loopback_port;
using testing::HttpsStandIn;
using testing::json_reply;
using testing::StandInReply;
using testing::StandInRequest;
using Behaviour = StandInReply::Behaviour;

// Carries a task's result out of the runtime to a thread that waits on the future. The task is
// taken by value, so it lives in this coroutine's frame; the promise is borrowed.
shell::Task<void> deliver(shell::Task<HttpResult> task, std::promise<HttpResult>* out) {
  out->set_value(co_await std::move(task));
}

// Sends through the client's asynchronous path on `runtime` and waits for the outcome.
HttpResult send_on(shell::Runtime& runtime, HttpClient& client, HttpRequest request) {
  // The promise lives on this stack, and the wait on its future keeps it there until deliver() has
  // set the value. The wait blocks, so this must run outside the runtime's workers.
  std::promise<HttpResult> promise;
  auto future = promise.get_future();
  runtime.spawn(deliver(client.send(std::move(request)), &promise));
  return future.get();
}

HttpRequest get(std::string url) {
  HttpRequest r;
  r.url = std::move(url);
  return r;
}

// The connector's settings need the server's certificate and the runtime, so connector_ is
// declared last: members are built in that order and destroyed in reverse. The `true` limits it to
// loopback addresses.
class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest()
      : server_([](const StandInRequest&) { return json_reply(R"({"ok":true})"); }),
        connector_(make_curl_connector(runtime_, {server_.ca_pem(), true})) {}

  std::unique_ptr<HttpClient> client(ClientOptions options = {}) {
    auto made = connector_->make_client(options);
    EXPECT_TRUE(made.has_value());
    // A failed make_client() marks the test as failed and gives null, as EXPECT does not end the
    // test.
    return made ? std::move(*made) : nullptr;
  }
  HttpResult send(HttpRequest request, ClientOptions options = {}) {
    // Held in a local so that the client outlives the exchange send_on() waits for.
    auto c = client(options);
    return send_on(runtime_, *c, std::move(request));
  }

  shell::Runtime runtime_{2, 2};
  HttpsStandIn server_;
  std::shared_ptr<const HttpConnector> connector_;
};

// The escapes %20 and %C3%A9 must reach the server exactly as written, neither decoded nor escaped
// a second time.
TEST_F(HttpClientTest, RequestCarriesPathQueryUserAgentAndHeaders) {
  server_.set_handler([](const StandInRequest&) {
    StandInReply r = json_reply(R"([{"id":1}])");
    r.headers.emplace_back("X-Total", "7");
    return r;
  });
  HttpRequest request = get(server_.url("/api/search?q=a%20b&artist_name=%C3%A9"));
  request.headers = {{"Accept", "application/json"}, {"apikey", "k"}};
  ClientOptions options;
  options.user_agent = "Velto (https://www.example.test)";
  auto r = send(request, options);
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, R"([{"id":1}])");
  // The server sends "X-Total"; the client stores it in lower case and header() ignores case, so
  // both spellings find it.
  EXPECT_EQ(r->header("x-total"), "7");
  EXPECT_EQ(r->header("X-TOTAL"), "7");
  EXPECT_EQ(r->header("content-type"), "application/json");
  EXPECT_EQ(r->header("x-missing"), std::nullopt);

  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/api/search?q=a%20b&artist_name=%C3%A9");
  EXPECT_EQ(seen[0].header("user-agent"), "Velto (https://www.example.test)");
  EXPECT_EQ(seen[0].header("accept"), "application/json");
  EXPECT_EQ(seen[0].header("apikey"), "k");
  EXPECT_EQ(seen[0].body, "");
}

TEST_F(HttpClientTest, EachMethodSendsItsBody) {
  struct Case {
    HttpMethod method;
    std::string body;
    std::string expected_method;
  };
  const Case cases[] = {
      {HttpMethod::kPost, R"({"a":1})", "POST"}, {HttpMethod::kPatch, "chunk", "PATCH"},
      {HttpMethod::kPut, "whole", "PUT"},        {HttpMethod::kDelete, "", "DELETE"},
      {HttpMethod::kPost, "", "POST"},           {HttpMethod::kHead, "", "HEAD"},
  };
  for (const Case& c : cases) {
    HttpRequest request = get(server_.url("/rest/v1/items"));
    request.method = c.method;
    request.body = c.body;
    auto r = send(request);
    ASSERT_TRUE(r.has_value()) << c.expected_method << ": " << r.error().message;
    EXPECT_EQ(r->status, 200) << c.expected_method;
    // send() returns after the reply has come, so the last recorded request is the one just made.
    const StandInRequest seen = server_.requests().back();
    EXPECT_EQ(seen.method, c.expected_method);
    EXPECT_EQ(seen.body, c.body) << c.expected_method;
  }
}

// Without CURLOPT_PATH_AS_IS libcurl would resolve the dots and ask for "/storage/b/c".
TEST_F(HttpClientTest, DotSegmentsAreSentAsWritten) {
  auto r = send(get(server_.url("/storage/a/../b/./c")));
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(server_.requests().back().target, "/storage/a/../b/./c");
}

// Covers both limits and the rule that picks between them: a 2xx body goes to the sink under the
// sink's cap, any other body to memory under the client's cap.
TEST_F(HttpClientTest, ASinkTakesTheBodyOfASuccessOnlyAndHoldsItsOwnCap) {
  const std::string big(3u << 20, 'x');  // past the client's 1 MiB cap below
  ClientOptions small;
  small.max_response_bytes = 1u << 20;
  struct Case {
    int status;
    std::uint64_t sink_cap;
    bool ok;
    std::size_t sunk;        // bytes the sink saw
    std::size_t body_bytes;  // bytes left in HttpResponse::body
  };
  // The body has 3145728 bytes and the client's cap is 1048576. The second case sets the sink's
  // cap to 3145727, so the announced length alone stops it. In the third the length passes the
  // larger cap of 3145728, and on_body() stops the 404 body at the client's cap.
  const Case cases[] = {
      {200, big.size(), true, big.size(), 0},  // the sink's cap, not the client's
      {200, big.size() - 1, false, 0, 0},      // one byte over the sink's cap
      {404, big.size(), false, 0, 0},          // a refusal's body stays under the client's cap
  };
  for (const Case& c : cases) {
    server_.set_handler([&](const StandInRequest&) { return json_reply(big, c.status); });
    std::string sunk;
    HttpRequest request = get(server_.url("/object"));
    request.body_sink = [&sunk](std::string_view piece) {
      sunk.append(piece);
      return true;
    };
    request.sink_max_bytes = c.sink_cap;
    auto r = send(request, small);
    EXPECT_EQ(r.has_value(), c.ok) << c.status << " cap " << c.sink_cap;
    if (r) {
      EXPECT_EQ(sunk.size(), c.sunk);
      EXPECT_EQ(r->body.size(), c.body_bytes);
    } else {
      EXPECT_EQ(r.error().kind, HttpErrorKind::kTooLarge) << r.error().message;
    }
  }
  // A small refusal's body is read as text, and the sink sees nothing of it.
  server_.set_handler([](const StandInRequest&) { return json_reply("no such object", 404); });
  std::string sunk;
  HttpRequest request = get(server_.url("/object"));
  request.body_sink = [&sunk](std::string_view piece) {
    sunk.append(piece);
    return true;
  };
  request.sink_max_bytes = 100;
  auto r = send(request);
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, "no such object");
  EXPECT_EQ(sunk, "");
  // A sink that cannot keep the bytes stops the exchange.
  server_.set_handler([](const StandInRequest&) { return json_reply("payload"); });
  // The cap of 100 still stands and "payload" has 7 bytes, so the piece gets as far as the sink.
  // Its refusal, not a cap, ends the exchange, hence kTransfer.
  request.body_sink = [](std::string_view) { return false; };
  auto stopped = send(request);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().kind, HttpErrorKind::kTransfer);
}

// A status outside 2xx must not turn into an error. The 301 comes back as it is because the
// default options follow no redirect; success() holds for the 201 alone.
TEST_F(HttpClientTest, AnyStatusIsAReply) {
  for (int status : {201, 301, 404, 429, 500, 503}) {
    server_.set_handler([status](const StandInRequest&) { return json_reply("{}", status); });
    auto r = send(get(server_.url("/x")));
    ASSERT_TRUE(r.has_value()) << status << ": " << r.error().message;
    EXPECT_EQ(r->status, status);
    EXPECT_EQ(r->success(), status < 300);
  }
}

TEST_F(HttpClientTest, RedirectsAreNotFollowedUnlessAskedAndNeverToPlainHttp) {
  const std::string target = server_.url("/moved");
  const std::string plain = "http://127.0.0.1:" + std::to_string(server_.port()) + "/moved";
  // "/old" redirects to the https address of "/moved" and "/to-http" to a plain http one, so a
  // single handler serves all three parts of the test.
  server_.set_handler([&](const StandInRequest& req) {
    if (req.target == "/moved") return json_reply(R"("here")");
    StandInReply r;
    r.status = 302;
    r.headers = {{"Location", req.target == "/to-http" ? plain : target}};
    return r;
  });
  auto as_is = send(get(server_.url("/old")));
  ASSERT_TRUE(as_is.has_value()) << as_is.error().message;
  EXPECT_EQ(as_is->status, 302);
  EXPECT_EQ(as_is->header("location"), target);
  EXPECT_EQ(server_.count("/moved"), 0u);

  ClientOptions follow;
  // Any value above 0 turns following on; 1 allows the single hop needed here.
  follow.max_redirects = 1;
  auto followed = send(get(server_.url("/old")), follow);
  ASSERT_TRUE(followed.has_value()) << followed.error().message;
  EXPECT_EQ(followed->status, 200);
  EXPECT_EQ(followed->body, R"("here")");

  auto downgraded = send(get(server_.url("/to-http")), follow);
  ASSERT_FALSE(downgraded.has_value());
  // The one request counted is from the followed redirect before; the downgraded one added none.
  EXPECT_EQ(server_.count("/moved"), 1u);
}

TEST_F(HttpClientTest, RequestsOutsideHttpsOrLoopbackAreRefusedBeforeSending) {
  const std::string port = std::to_string(server_.port());
  HttpRequest bad_header = get(server_.url("/x"));
  // Sent as it stands, this value would put a second header line into the request.
  bad_header.headers = {{"X-A", "1\r\nX-Injected: 2"}};
  struct Case {
    std::string name;
    HttpRequest request;
  };
  // The first five fail the address check: two by scheme, one because it has no scheme to parse,
  // and two because the host is not a literal loopback address. The last has a good address and
  // fails the header check.
  const Case cases[] = {
      {"plain http", get("http://127.0.0.1:" + port + "/x")},
      {"another scheme", get("ftp://127.0.0.1:" + port + "/x")},
      {"not a URL", get("127.0.0.1/x")},
      {"a host outside loopback", get("https://example.com/x")},
      {"a name, not an address", get("https://localhost:" + port + "/x")},
      {"a header with a line break", bad_header},
  };
  for (const Case& c : cases) {
    auto r = send(c.request);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error().kind, HttpErrorKind::kRefused) << c.name << ": " << r.error().message;
    EXPECT_EQ(r.error().status, std::nullopt) << c.name;
  }
  EXPECT_TRUE(server_.requests().empty());
}

// Three ways to fail before HTTP begins: nothing listens on the port, the certificate's issuer is
// unknown, or the certificate names another address. All must be reported as connect errors.
TEST_F(HttpClientTest, ConnectionFailuresAreConnectErrors) {
  auto refused = send(get("https://127.0.0.1:" + std::to_string(closed_loopback_port()) + "/x"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().is_connect()) << refused.error().message;

  // Without the stand-in's certificate authority, its certificate is not trusted.
  auto system_trust = make_curl_connector(runtime_, {"", true});
  auto untrusting = system_trust->make_client({});
  ASSERT_TRUE(untrusting.has_value());
  auto untrusted = send_on(runtime_, **untrusting, get(server_.url("/x")));
  ASSERT_FALSE(untrusted.has_value());
  EXPECT_TRUE(untrusted.error().is_connect()) << untrusted.error().message;

  // A trusted certificate made out to another address fails the host name check.
  HttpsStandIn elsewhere([](const StandInRequest&) { return json_reply("{}"); },
                         {.certificate_ip = "127.0.0.2", .certificate_dns = ""});
  // The connector is a temporary and is gone after this line; the client goes on working with its
  // own copy of the settings.
  auto trusting = make_curl_connector(runtime_, {elsewhere.ca_pem(), true})->make_client({});
  ASSERT_TRUE(trusting.has_value());
  auto wrong_host = send_on(runtime_, **trusting, get(elsewhere.url("/x")));
  ASSERT_FALSE(wrong_host.has_value());
  EXPECT_TRUE(wrong_host.error().is_connect()) << wrong_host.error().message;

  // Both TLS failures end the connection before a request is read, so neither server has recorded
  // one.
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(elsewhere.requests().empty());
}

// The connection succeeds and the request is read, so this is no connect error. With no status
// line received, the error has no status either.
TEST_F(HttpClientTest, HangUpWithoutReplyIsATransferError) {
  server_.set_handler([](const StandInRequest&) {
    StandInReply r;
    r.behaviour = Behaviour::kHangUp;
    return r;
  });
  auto r = send(get(server_.url("/x")));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, HttpErrorKind::kTransfer) << r.error().message;
  EXPECT_EQ(r.error().status, std::nullopt);
}

TEST_F(HttpClientTest, TimeoutCoversTheWholeExchangeAndTellsWhereItStruck) {
  ClientOptions quick;
  quick.timeout = std::chrono::milliseconds(400);
  // Half of the 4000 bytes arrive in the second part of the test, so the time limit strikes in the
  // middle of the body.
  StandInReply stall = json_reply(std::string(4000, 'x'));

  stall.behaviour = Behaviour::kStallBeforeHeaders;
  // Captured by value, because `stall` is changed below while this handler is still installed.
  server_.set_handler([stall](const StandInRequest&) { return stall; });
  auto before = send(get(server_.url("/x")), quick);
  ASSERT_FALSE(before.has_value());
  EXPECT_TRUE(before.error().is_timeout()) << before.error().message;
  EXPECT_EQ(before.error().status, std::nullopt);

  stall.behaviour = Behaviour::kStallInBody;
  // The status line arrives before the stall, so the timeout error must carry it. 429 shows that
  // it is the server's status and not the reply's default of 200.
  stall.status = 429;
  server_.set_handler([stall](const StandInRequest&) { return stall; });
  auto inside = send(get(server_.url("/x")), quick);
  ASSERT_FALSE(inside.has_value());
  EXPECT_TRUE(inside.error().is_timeout()) << inside.error().message;
  EXPECT_EQ(inside.error().status, std::optional<int>(429));
}

// Tests the exact boundary: 1000 bytes fit a cap of 1000 and 1001 do not. With a Content-Length
// the announced size stops the exchange; a chunked body is stopped by on_body() as the bytes come
// in. Both must report kTooLarge with status 200.
TEST_F(HttpClientTest, BodyLargerThanTheCapIsRefusedWithOrWithoutALength) {
  ClientOptions capped;
  capped.max_response_bytes = 1000;
  for (Behaviour behaviour : {Behaviour::kAnswer, Behaviour::kChunked}) {
    const bool chunked = behaviour == Behaviour::kChunked;
    StandInReply fits = json_reply(std::string(1000, 'a'));
    fits.behaviour = behaviour;
    server_.set_handler([fits](const StandInRequest&) { return fits; });
    auto ok = send(get(server_.url("/x")), capped);
    ASSERT_TRUE(ok.has_value()) << chunked << ": " << ok.error().message;
    EXPECT_EQ(ok->body.size(), 1000u);

    StandInReply over = json_reply(std::string(1001, 'a'));
    over.behaviour = behaviour;
    server_.set_handler([over](const StandInRequest&) { return over; });
    auto big = send(get(server_.url("/x")), capped);
    ASSERT_FALSE(big.has_value()) << chunked;
    EXPECT_EQ(big.error().kind, HttpErrorKind::kTooLarge) << chunked << ": " << big.error().message;
    EXPECT_EQ(big.error().status, std::optional<int>(200)) << chunked;
  }
}

// The request runs on the test's own thread and does not pass through the runtime.
TEST_F(HttpClientTest, BlockingSendGivesTheSameExchange) {
  auto c = client();
  auto r = c->send_blocking(get(server_.url("/blocking")));
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(r->body, R"({"ok":true})");
  EXPECT_EQ(server_.count("/blocking"), 1u);
}

// Notes its place in the running order: the first task to add to `order` gets 1, the next 2.
shell::Task<void> mark(std::atomic<int>* order, std::atomic<int>* at) {
  *at = ++*order;
  co_return;
}

// Takes its place only once the reply or the error is in. The pointers are borrowed, and the test
// keeps their targets alive by waiting on `done`, which is set last.
shell::Task<void> send_then_mark(HttpClient* client, HttpRequest request, std::atomic<int>* order,
                                 std::atomic<int>* at, std::promise<void>* done) {
  (void)co_await client->send(std::move(request));
  *at = ++*order;
  done->set_value();
}

// With a single worker, a send that held it would take place 1 and leave 2 to the other task. As
// the worker is free during the wait, mark() takes 1 and the send comes second.
TEST(HttpClientRuntime, WaitingForAReplyLeavesTheOnlyWorkerFree) {
  shell::Runtime runtime(1, 1);
  HttpsStandIn server([](const StandInRequest&) {
    StandInReply r;
    r.behaviour = Behaviour::kStallBeforeHeaders;
    return r;
  });
  auto connector = make_curl_connector(runtime, {server.ca_pem(), true});
  ClientOptions options;
  options.timeout = std::chrono::seconds(2);
  auto client = connector->make_client(options);
  ASSERT_TRUE(client.has_value());

  std::atomic<int> order{0}, sent_at{0}, other_at{0};
  std::promise<void> done;
  runtime.spawn(send_then_mark(client->get(), get(server.url("/slow")), &order, &sent_at, &done));
  runtime.spawn(mark(&order, &other_at));
  done.get_future().wait();
  // The second task ran while the first one's request was still waiting on the blocking pool.
  EXPECT_EQ(other_at.load(), 1);
  EXPECT_EQ(sent_at.load(), 2);
}

}  // namespace
}  // namespace velto::app::net
