// A LAN server on 127.0.0.1 with an ephemeral port, fakes for what the app hands it (a state
// feed the test publishes on, a media folder), and blocking clients with time limits: HTTP
// exchanges and WebSocket sessions over loopback.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "log_capture.hpp"
#include "velto/lan/server.hpp"
#include "velto/lan/testing/fake_channel.hpp"

namespace velto::lan::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using namespace std::chrono_literals;

// Tests run a real server and talk to it over sockets. The fixture's io_context runs on two
// threads and carries the server, while the HTTP and WebSocket clients drive private contexts on
// the calling thread, so a call returns with a result or after its time limit. start() opens the
// listeners, notes the port and hands them to start_on(), which fills in the options and launches
// the server; clients then connect to port_. The server must be stopped while the two threads
// still run, because its stop is itself a coroutine on them.
struct HttpAnswer {
  unsigned status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  bool has(const std::string& name) const { return headers.count(name) != 0; }
  // The marker lets a failed comparison tell a header that was not sent from one sent with an
  // empty value.
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "<absent>" : it->second;
  }
};

struct HttpRequest {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  explicit HttpRequest(std::string target = "/health?pin=123456",
                       http::verb method = http::verb::get, Headers headers = {},
                       std::optional<std::string> host = std::nullopt, std::string body = {})
      : target(std::move(target)),
        method(method),
        headers(std::move(headers)),
        host(std::move(host)),
        body(std::move(body)) {}
  std::string target;
  http::verb method;
  Headers headers;
  std::optional<std::string> host;  // default: the server's address; "" sends none
  std::string body;
  // The server's address to connect to (IPv4 loopback unless told), and the client's own.
  asio::ip::address to = asio::ip::address_v4::loopback();
  // Its family picks the socket's family, so it must match `to`: an IPv4 source cannot reach an
  // IPv6 server address.
  std::optional<asio::ip::address> from;
};

inline std::string host_of(const asio::ip::address& address, std::uint16_t port) {
  return (address.is_v6() ? "[" + address.to_string() + "]" : address.to_string()) + ":" +
         std::to_string(port);
}

// Runs `task` on a private io_context for at most `limit`; false when it did not finish.
template <class T>
std::optional<T> run_for(asio::awaitable<T> task, std::chrono::milliseconds limit = 5000ms) {
  // The context is local, so a task that outlives the limit is destroyed with it on return and
  // can't resume later.
  asio::io_context io;
  std::optional<T> out;
  asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
    // An exception leaves `out` empty, so the caller sees the same nullopt for a failed task as
    // for one that ran out of time.
    if (!e) out = std::move(value);
  });
  io.run_for(limit);
  return out;
}

// One HTTP exchange on a new connection.
inline asio::awaitable<HttpAnswer> http_exchange(std::uint16_t port, HttpRequest r) {
  auto ex = co_await asio::this_coro::executor;
  beast::tcp_stream stream(ex);
  // Binding needs an open socket, so it is opened by hand here; otherwise the connect opens it.
  // Port 0 leaves the source port to the system.
  if (r.from) {
    stream.socket().open(r.from->is_v4() ? asio::ip::tcp::v4() : asio::ip::tcp::v6());
    stream.socket().bind({*r.from, 0});
  }
  co_await stream.async_connect(asio::ip::tcp::endpoint(r.to, port), asio::use_awaitable);
  http::request<http::string_body> req{r.method, r.target, 11};
  req.set(http::field::host, r.host.value_or(host_of(r.to, port)));
  if (r.host && r.host->empty()) req.erase(http::field::host);
  // set() replaces a field of the same name, so a Host given in `headers` wins over the one above,
  // and of a repeated name only the last value is sent.
  for (auto& [k, v] : r.headers) req.set(k, v);
  req.body() = r.body;
  // This adds Content-Length. With an empty body no length is sent, whatever the method.
  if (!r.body.empty()) req.prepare_payload();
  co_await http::async_write(stream, req, asio::use_awaitable);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // Raises Beast's default limit so that media files fit. An answer above 64 MiB ends in an error,
  // which fetch() reports as no answer.
  parser.body_limit(64 * 1024 * 1024);
  // An answer to HEAD may announce a Content-Length but carries no body; without the skip the
  // parser would wait for bytes that never come.
  if (r.method == http::verb::head) parser.skip(true);
  co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
  HttpAnswer a;
  a.status = parser.get().result_int();
  for (const auto& f : parser.get()) {
    std::string name(f.name_string());
    // The cast matters because tolower is undefined for negative char values. Names that differ
    // only in case share one map key, and the last value wins.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    a.headers[name] = std::string(f.value());
  }
  a.body = parser.get().body();
  co_return a;
}

inline HttpAnswer fetch(std::uint16_t port, HttpRequest r) {
  auto answer = run_for(http_exchange(port, std::move(r)));
  // ADD_FAILURE does not end the test, so the caller goes on with an empty answer whose status is
  // 0, a value no HTTP response has.
  if (!answer) {
    ADD_FAILURE() << "no HTTP answer";
    return {};
  }
  return *answer;
}

// A plain TCP connection for requests written by hand, with time limits on every read.
class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port,
                         asio::ip::address to = asio::ip::address_v4::loopback())
      : socket_(io_) {
    boost::system::error_code ec;
    socket_.connect({to, port}, ec);
    connected_ = !ec;
  }
  bool connected() const { return connected_; }
  bool send(std::string_view bytes) {
    boost::system::error_code ec;
    asio::write(socket_, asio::buffer(bytes.data(), bytes.size()), ec);
    return !ec;
  }
  // What arrives within `limit`, stopping early once `enough` holds for it or the server closes.
  std::string read_for(std::chrono::milliseconds limit,
                       const std::function<bool(const std::string&)>& enough = {}) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The mode stays on after this call: a later send() returns false when the socket's send
    // buffer is full instead of waiting for room.
    socket_.non_blocking(true);
    // `enough` is also asked before the first read, with an empty string. It sees all the bytes of
    // this call together, so a match may span chunks, and bytes after the match are returned too.
    while (!closed_ && !(enough && enough(out))) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{socket_.native_handle(), POLLIN, 0};
      // Zero is a timeout and a negative value an interrupted or failed poll; both go back to the
      // deadline check.
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      boost::system::error_code ec;
      std::size_t n = socket_.read_some(asio::buffer(chunk), ec);
      if (ec == asio::error::would_block) continue;
      // End of stream and a reset both count as closed. The flag stays set, so later reads return
      // an empty string at once.
      if (ec) {
        closed_ = true;
        break;
      }
      out.append(chunk, n);
    }
    return out;
  }
  // True when the server closes the connection within `limit` (what it sends is dropped).
  bool closed_within(std::chrono::milliseconds limit) {
    (void)read_for(limit);
    return closed_;
  }

 private:
  // Never run, since the socket is used only with synchronous calls. It is declared first because
  // the socket needs it for its whole life.
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  bool connected_ = false;
  bool closed_ = false;
};

// A WebSocket client with time limits on every step.
class WsClient {
 public:
  using Stream = websocket::stream<beast::tcp_stream>;

  // Connects to `to` (from `from`, when given) and upgrades; `origin` none sends no Origin
  // header.
  bool open(std::uint16_t port, const std::string& target,
            std::optional<std::string> origin = std::nullopt,
            asio::ip::address to = asio::ip::address_v4::loopback(),
            std::optional<asio::ip::address> from = std::nullopt) {
    ws_ = std::make_unique<Stream>(io_);
    bool ok = false;
    bool done = false;
    asio::co_spawn(
        io_,
        [&]() -> asio::awaitable<void> {
          auto& socket = beast::get_lowest_layer(*ws_).socket();
          if (from) {
            socket.open(from->is_v4() ? asio::ip::tcp::v4() : asio::ip::tcp::v6());
            socket.bind({*from, 0});
          }
          co_await beast::get_lowest_layer(*ws_).async_connect(asio::ip::tcp::endpoint(to, port),
                                                               asio::use_awaitable);
          // The stream stores the decorator, so `origin` is captured by value and not by reference
          // to the parameter.
          ws_->set_option(websocket::stream_base::decorator([origin](websocket::request_type& r) {
            if (origin) r.set(http::field::origin, *origin);
          }));
          co_await ws_->async_handshake(response_, host_of(to, port), target, asio::use_awaitable);
          ok = true;
        },
        [&](std::exception_ptr) { done = true; });
    drive_until([&] { return done; }, 5000ms);
    return ok;
  }

  // The next message, or nullopt on timeout, close or error (a timeout closes the connection).
  std::optional<std::string> read(std::chrono::milliseconds limit = 5000ms) {
    if (!wait(limit)) {
      // Closing the socket makes the pending read fail, and its handler must run before this
      // returns. That handler leaves finished_ set, so the next read() returns nullopt at once.
      beast::get_lowest_layer(*ws_).close();
      drive_until([this] { return !pending_; }, 1000ms);
      return std::nullopt;
    }
    return take();
  }

  // True when nothing arrives within `limit`; a message that does arrive is kept for read.
  bool quiet(std::chrono::milliseconds limit = 300ms) { return !wait(limit); }

  bool write(const std::string& text, bool binary = false) {
    bool done = false;
    bool ok = false;
    ws_->binary(binary);
    // The buffer only refers to `text`, which has to live until the handler has run. A read left
    // pending by quiet() may finish during this wait; its message is kept for read().
    ws_->async_write(asio::buffer(text), [&](beast::error_code ec, std::size_t) {
      done = true;
      ok = !ec;
    });
    drive_until([&] { return done; }, 5000ms);
    return ok;
  }

  bool close() {
    bool done = false;
    bool ok = false;
    ws_->async_close(websocket::close_code::normal, [&](beast::error_code ec) {
      done = true;
      ok = !ec;
    });
    drive_until([&] { return done; }, 5000ms);
    return ok;
  }

  // Filled in even when the server refuses the upgrade, so a test can check the status after
  // open() returned false.
  const websocket::response_type& handshake_response() const { return response_; }
  beast::error_code last_error() const { return last_error_; }
  Stream& stream() { return *ws_; }

 private:
  template <class Done>
  void drive_until(Done done, std::chrono::milliseconds limit) {
    // No thread runs io_, so the client makes progress only inside this loop. Between calls it
    // reads nothing from its socket, which is how a test gets a stalled session. Two threads must
    // not drive one client at the same time.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    io_.restart();
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      io_.run_one_until(deadline);
      // A context that runs out of work stops, and a stopped one returns at once without running
      // later handlers.
      if (io_.stopped()) io_.restart();
    }
  }
  // Starts a read unless one is under way or finished unread; true once it has finished.
  bool wait(std::chrono::milliseconds limit) {
    // A stream allows one read at a time, so a later call joins the pending one. If quiet() starts
    // a read and "42" arrives afterwards, the next read() returns "42" without starting another.
    if (!pending_ && !finished_) {
      pending_ = true;
      // async_read appends to the buffer, so the previous message has to go first.
      buffer_.consume(buffer_.size());
      ws_->async_read(buffer_, [this](beast::error_code ec, std::size_t) {
        pending_ = false;
        finished_ = true;
        last_error_ = ec;
        message_ = ec ? std::nullopt : std::optional(beast::buffers_to_string(buffer_.data()));
      });
    }
    drive_until([this] { return finished_; }, limit);
    return finished_;
  }
  std::optional<std::string> take() {
    // Clearing the flag lets the next wait() start a new read.
    finished_ = false;
    return std::move(message_);
  }

  asio::io_context io_;
  std::unique_ptr<Stream> ws_;
  websocket::response_type response_;
  beast::flat_buffer buffer_;
  beast::error_code last_error_;
  bool pending_ = false;
  bool finished_ = false;
  std::optional<std::string> message_;
};

// The server under test, on two runtime threads.
class LanServerTest : public ::testing::Test {
 protected:
  // HttpRequest's default target carries the same digits; change both together.
  static constexpr const char* kPin = "123456";

  void SetUp() override {
    // The process id and test name keep test processes running side by side out of each other's
    // files. Leftovers under the same name are removed first.
    dir_ = std::filesystem::temp_directory_path() /
           ("velto-lan-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // No work exists yet; guard_ keeps run() from returning before the server starts.
    for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
  }

  void TearDown() override {
    // The server is stopped first because its stop needs the threads. The directory goes last,
    // when no thread can still be using its files.
    if (server_) stop();
    guard_.reset();
    io_.stop();
    for (auto& t : threads_) t.join();
    std::filesystem::remove_all(dir_);
  }

  // Starts the server on 127.0.0.1 with a free port; `configure` may change the options first.
  void start(std::function<void(LanServerOptions&)> configure = {}) {
    auto listener = open_listener(asio::ip::address_v4::loopback(), 0);
    // A failed ASSERT leaves only this helper, not the test, and server_ stays null.
    ASSERT_TRUE(listener.has_value());
    sockaddr_in in{};
    socklen_t len = sizeof in;
    ::getsockname(listener->get(), reinterpret_cast<sockaddr*>(&in), &len);
    // The listener was opened on port 0, so the system's choice is read back, in network byte
    // order.
    port_ = ntohs(in.sin_port);
    std::vector<BoundListener> listeners;
    listeners.push_back(BoundListener{asio::ip::address_v4::loopback(), std::move(*listener)});
    start_on(std::move(listeners), std::move(configure));
  }

  // Starts the server on 127.0.0.1 and ::1 (two peers) with one free port.
  void start_with_v6(std::function<void(LanServerOptions&)> configure = {}) {
    auto v4 = open_listener(asio::ip::address_v4::loopback(), 0);
    ASSERT_TRUE(v4.has_value());
    sockaddr_in in{};
    socklen_t len = sizeof in;
    ::getsockname(v4->get(), reinterpret_cast<sockaddr*>(&in), &len);
    port_ = ntohs(in.sin_port);
    // The IPv6 listener has to take the number IPv4 was given, so this fails if that port is
    // already in use on ::1.
    auto v6 = open_listener(asio::ip::address_v6::loopback(), port_);
    ASSERT_TRUE(v6.has_value()) << v6.error().message();
    std::vector<BoundListener> listeners;
    listeners.push_back(BoundListener{asio::ip::address_v4::loopback(), std::move(*v4)});
    listeners.push_back(BoundListener{asio::ip::address_v6::loopback(), std::move(*v6)});
    start_on(std::move(listeners), std::move(configure));
  }

  // Starts the server on the given listeners.
  void start_on(std::vector<BoundListener> listeners,
                std::function<void(LanServerOptions&)> configure = {}) {
    LanServerOptions options;
    options.pin = kPin;
    options.feed = channel_.subscribe();
    // Each start makes a new queue, so a restarted server does not inherit one that the previous
    // stop closed.
    commands_ = std::make_shared<CommandQueue>(io_.get_executor());
    options.commands = commands_;
    // No lock guards media_, so fill it before a request can look there. A path without an entry
    // yields nullopt.
    options.media = [this](std::string_view path) -> std::optional<MediaFile> {
      auto it = media_.find(std::string(path));
      if (it == media_.end()) return std::nullopt;
      return it->second;
    };
    options.pages = LanPages{"<!doctype html><title>remote</title>", "<p>audience</p>", {}, {}};
    options.log = log_.shared();
    // Runs last, so a test can replace any default set above, such as the feed.
    if (configure) configure(options);
    server_ = LanServer::start(io_.get_executor(), std::move(listeners), std::move(options));
  }

  // Stops the server; how long it took.
  std::chrono::milliseconds stop() {
    auto begin = std::chrono::steady_clock::now();
    std::promise<void> done;
    // The handler drops the exception, so a stop that throws still counts as ended. The wait is
    // bounded so that a hang fails the test instead of blocking it.
    asio::co_spawn(io_, server_->stop(), [&](std::exception_ptr) { done.set_value(); });
    EXPECT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
    // Destroyed only after the wait, and within the measured time. The null pointer tells TearDown
    // that there is nothing left to stop.
    server_.reset();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 begin);
  }

  HttpAnswer get(const std::string& target) { return fetch(port_, HttpRequest{target}); }

  // Commands the queue holds now, in order.
  std::vector<LanCommand> drain_commands() {
    std::vector<LanCommand> out;
    for (;;) {
      auto next = run_for(
          [](std::shared_ptr<CommandQueue> q) -> asio::awaitable<std::optional<LanCommand>> {
            using namespace asio::experimental::awaitable_operators;
            asio::steady_timer t(co_await asio::this_coro::executor, 200ms);
            // Whichever finishes first cancels the other. Index 0 is the queue; the timer means
            // that nothing came for 200 ms, which ends the drain.
            auto r = co_await (q->recv() || t.async_wait(asio::use_awaitable));
            if (r.index() == 0) co_return std::get<0>(r);
            co_return std::nullopt;
          }(commands_),
          1000ms);
      // The outer optional is empty when run_for gave up or the task threw, the inner one when
      // there was no command.
      if (!next || !*next) return out;
      out.push_back(**next);
    }
  }

  std::filesystem::path write_file(const std::string& name, const std::string& content) {
    auto path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Declared first so that it is destroyed last: the guard, the channel and the server are built
  // on its executor.
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_{io_.get_executor()};
  std::vector<std::thread> threads_;
  FakeChannel channel_{io_.get_executor()};
  std::shared_ptr<CommandQueue> commands_;
  std::map<std::string, MediaFile> media_;
  std::filesystem::path dir_;
  LogCapture log_{"velto_lan::server"};
  std::unique_ptr<LanServer> server_;
  // Set by start() and start_with_v6(), not by start_on(). It keeps its value after a stop, so a
  // test can check that the port was freed.
  std::uint16_t port_ = 0;
};

}  // namespace velto::lan::testing
