// The LAN remote server under load, over loopback (targets: 500 WebSocket clients stay
// connected and each receives a published state within 50 ms at the 99th percentile; a flood
// of wrong PINs from one address slows another address's answers by at most 10 ms at the 99th
// percentile). The server runs on two threads, as on the app's runtime; the clients run in the
// same process on threads of their own.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/sinks/null_sink.h>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "velto/lan/server.hpp"
#include "velto/lan/testing/fake_channel.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using namespace velto::lan;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Starts a real server inside the process and measures it from the client side. In the fan-out
// benchmark a state goes from the fake channel through the server to the sockets, where each
// client reads the number in the text and stores its arrival time; the main thread subtracts its
// own publication times from these. In the flood benchmark the same series of requests is timed
// twice, first on a quiet server and then beside four threads that send a wrong PIN. Results leave
// through the counters, and threads that use a benchmark's local data are joined before that data
// goes out of scope.
constexpr int kClients = 500;
constexpr int kPublications = 40;
constexpr const char* kPin = "123456";

// The i-th percentile of `samples` in milliseconds.
double percentile_ms(std::vector<double> samples, double p) {
  // A negative value cannot be a real time, so a run in which nothing arrived stands out in the
  // counters.
  if (samples.empty()) return -1;
  // `samples` is a copy, so the caller's vector keeps its order.
  std::sort(samples.begin(), samples.end());
  // Rounds down to a sample that exists, without interpolation: 2000 samples at p = 99 give 0.99 *
  // 1999 = 1979.01, so index 1979. p = 100 gives the last index, the maximum.
  std::size_t i = static_cast<std::size_t>(p / 100.0 * static_cast<double>(samples.size() - 1));
  return samples[i];
}

// Both ends of each connection live in this process, so 500 clients need about 1000 descriptors,
// close to a common soft limit of 1024. A process may raise its soft limit as far as the hard one
// without privileges; if that fails, the benchmark goes on with the limit it has.
void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// The listeners are opened on port 0, so the number is known only after the system has picked one.
// The storage is large enough for either address family, and the port is stored in network byte
// order.
std::uint16_t port_of(const ListenSocket& socket) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&addr), &len);
  if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

// A state the size of a real one: an audience view with a text, a background, a text style
// and two overlays (about 2 KB of JSON).
LanRemoteState realistic_state(int n) {
  LanRemoteState s;
  // follow() recognises a publication by this "#n"; the space after the number is where its
  // parsing stops.
  s.liveText = "#" + std::to_string(n) + " Amazing grace how sweet the sound that saved a wretch";
  s.nextText = "I once was lost but now am found, was blind but now I see";
  s.nextGroup = "Verse 1";
  s.bgKind = "media";
  s.bgRef = "media:0190d6a2-7c1e-7a3b-8f00-100000000001";
  std::string audience =
      R"({"blackout":false,"slideCleared":false,"seq":)" + std::to_string(n) +
      R"(,"text":"Amazing grace how sweet the sound that saved a wretch like me",)"
      R"("background":{"background":{"kind":"media","ref":"media:x","dim":30,"blur":0,)"
      R"("fit":"cover"},"mediaUrl":"/lan-media/0190d6a2-7c1e-7a3b-8f00-100000000001",)"
      R"("mediaKind":"video","source":"song"},"textStyle":{"style":{"fontFamily":"Inter",)"
      R"("sizeRem":4.5,"weight":700,"color":"#edeff4","align":"center","lineHeight":1.1,)"
      R"("letterSpacing":0.0,"uppercase":false,"shadow":true,"shadowColor":"#000000",)"
      R"("shadowBlur":12,"outline":false,"outlineColor":"#000000","outlineWidth":0,)"
      R"("glow":false,"glowColor":"#ffffff","box":false,"boxColor":"#000000",)"
      R"("boxOpacity":0,"boxPadding":0,"italic":false}},"scene":null,"overlays":[)"
      R"({"enabled":true,"kind":"text","xPct":5,"yPct":85,"wPct":40,"hPct":10,"opacity":100,)"
      R"("mediaUrl":null,"text":"Welcome","align":"left","backgroundColor":"#000000",)"
      R"("backgroundOpacity":50,"fontSizePt":28,"bold":true,"color":"#ffffff"},)"
      R"({"enabled":true,"kind":"image","xPct":80,"yPct":5,"wPct":15,"hPct":15,"opacity":90,)"
      R"("mediaUrl":"/lan-media/logo","text":null,"align":null,"backgroundColor":null,)"
      R"("backgroundOpacity":null,"fontSizePt":null,"bold":null,"color":null}]})";
  s.audienceJson = *velto::json::parse_value(audience);
  return s;
}

// The server under test and its two threads.
struct Server {
  asio::io_context io;
  // Without this guard, io.run() could return in a moment without work and end the server's
  // threads.
  asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
  velto::lan::testing::FakeChannel channel{io.get_executor()};
  std::unique_ptr<LanServer> server;
  std::vector<std::uint16_t> ports;
  std::vector<std::thread> threads;

  explicit Server(std::vector<asio::ip::address> addresses) {
    std::vector<BoundListener> listeners;
    for (const auto& a : addresses) {
      auto socket = open_listener(a, 0);
      if (!socket) throw std::runtime_error("listen: " + socket.error().message());
      // Kept in the order of `addresses`: ports[1] belongs to the second address passed in.
      ports.push_back(port_of(*socket));
      listeners.push_back(BoundListener{a, std::move(*socket)});
    }
    LanServerOptions options;
    options.pin = kPin;
    options.feed = channel.subscribe();
    options.commands = std::make_shared<CommandQueue>(io.get_executor());
    options.pages = LanPages{"<!doctype html>", "<!doctype html>", {}, {}};
    // Every client of this benchmark comes from loopback, which the server counts as one peer.
    options.limits.max_connections_per_address = options.limits.max_connections;
    // Log lines end in a null sink, so writing them out takes no part in the measured times.
    options.log = std::make_shared<spdlog::logger>("velto_lan::server",
                                                   std::make_shared<spdlog::sinks::null_sink_mt>());
    server = LanServer::start(io.get_executor(), std::move(listeners), std::move(options));
    // Started last, so an exception from a failed listener above leaves no running thread to join.
    for (int i = 0; i < 2; ++i) threads.emplace_back([this] { io.run(); });
  }
  // stop() is a coroutine that needs the two threads, so it is spawned and awaited while they
  // still run io. The completion handler refers to the local `done`, which stays alive until after
  // the threads are joined.
  ~Server() {
    std::promise<void> done;
    asio::co_spawn(io, server->stop(), [&](std::exception_ptr) { done.set_value(); });
    done.get_future().wait_for(10s);
    server.reset();
    guard.reset();
    // Makes run() return even with work left, so a stop() still pending after ten seconds does not
    // hold up the joins.
    io.stop();
    for (auto& t : threads) t.join();
  }
};

// One WebSocket client: connects, then notes when each publication "#n" arrives.
struct Follower {
  // A default time_point means that the publication has not arrived.
  std::vector<Clock::time_point> arrived = std::vector<Clock::time_point>(kPublications);
  std::atomic<bool> connected{false};
};

// `f` and `received` are used across suspensions and must outlive the coroutine. A failed connect
// or handshake throws; the caller spawns with asio::detached, which drops the exception, so the
// only trace is `connected` staying false.
asio::awaitable<void> follow(std::uint16_t port, Follower& f, std::atomic<int>* received) {
  websocket::stream<beast::tcp_stream> ws(co_await asio::this_coro::executor);
  co_await beast::get_lowest_layer(ws).async_connect(
      asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port), asio::use_awaitable);
  co_await ws.async_handshake("127.0.0.1:" + std::to_string(port), std::string("/ws?pin=") + kPin,
                              asio::use_awaitable);
  f.connected = true;
  beast::flat_buffer buffer;
  for (;;) {
    // async_read appends to the buffer, so without this the search below would find the previous
    // message's number again.
    buffer.consume(buffer.size());
    // as_tuple returns the error as a value: a closed connection ends the loop instead of
    // throwing.
    auto [ec, n] = co_await ws.async_read(buffer, asio::as_tuple(asio::use_awaitable));
    if (ec) co_return;
    // Taken before the text is searched, so the search does not count as latency.
    const auto now = Clock::now();
    std::string_view text(static_cast<const char*>(buffer.cdata().data()), buffer.size());
    constexpr std::string_view kMark = R"("liveText":"#)";
    // Matched against the raw message, so it relies on JSON without a space after the colon. From
    // `"liveText":"#7 Amazing` the digits after the mark give k = 7.
    std::size_t at = text.find(kMark);
    if (at == std::string_view::npos) continue;
    int k = std::atoi(text.data() + at + kMark.size());
    // The range check guards both arrays, and only the first arrival counts: a state sent again
    // changes neither the time nor the count.
    if (k >= 0 && k < kPublications && f.arrived[k] == Clock::time_point{}) {
      // Stored before the counter rises, so when the main thread sees the full count, the times
      // are there to read.
      f.arrived[k] = now;
      received[k].fetch_add(1);
    }
  }
}

void BM_StateFanOutTo500Clients(benchmark::State& state) {
  raise_descriptor_limit();
  for (auto _ : state) {
    Server server({asio::ip::address_v4::loopback()});
    asio::io_context clients;
    auto guard = asio::make_work_guard(clients);
    // Sized once and never grown: the coroutines hold references to the elements, and the atomics
    // in them cannot be moved.
    std::vector<Follower> followers(kClients);
    std::vector<std::atomic<int>> received(kPublications);
    for (auto& f : followers) {
      asio::co_spawn(clients, follow(server.ports[0], f, received.data()), asio::detached);
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) threads.emplace_back([&] { clients.run(); });

    const auto connect_deadline = Clock::now() + 30s;
    auto connected = [&] {
      return std::count_if(followers.begin(), followers.end(),
                           [](const Follower& f) { return f.connected.load(); });
    };
    // When the deadline passes, the run goes on with fewer clients. The "clients" counter then
    // shows it, and each publication waits its full 2 s, since its count cannot reach kClients.
    while (connected() < kClients && Clock::now() < connect_deadline)
      std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(500ms);  // the first states settle

    std::vector<Clock::time_point> published(kPublications);
    for (int k = 0; k < kPublications; ++k) {
      // Taken before the state is built, so the latency includes building and publishing it.
      published[k] = Clock::now();
      server.channel.publish(realistic_state(k));
      const auto deadline = published[k] + 2s;
      // This polling only paces the publications; arrival times come from the client threads, so
      // the 1 ms sleep adds nothing to them.
      while (received[k].load() < kClients && Clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
      std::this_thread::sleep_for(100ms);  // apart, so that no client skips a state
    }
    std::vector<double> latencies;
    int missed = 0;
    for (const auto& f : followers) {
      for (int k = 0; k < kPublications; ++k) {
        if (f.arrived[k] == Clock::time_point{}) {
          // Missed states have no latency and are left out of the percentiles, so those are to be
          // read together with this count.
          ++missed;
          continue;
        }
        latencies.push_back(
            std::chrono::duration<double, std::milli>(f.arrived[k] - published[k]).count());
      }
    }
    // `connected` is never set back to false, so this counts clients that got through the
    // handshake. The next counter asks the server, while the clients' context is still running.
    state.counters["clients"] = static_cast<double>(connected());
    state.counters["open_sessions"] = static_cast<double>(server.server->connections());
    state.counters["p50_ms"] = percentile_ms(latencies, 50);
    state.counters["p99_ms"] = percentile_ms(latencies, 99);
    state.counters["max_ms"] = percentile_ms(latencies, 100);
    state.counters["missed"] = missed;
    guard.reset();
    // The client threads write to `followers` and `received`, so they must end before those are
    // destroyed.
    clients.stop();
    for (auto& t : threads) t.join();
  }
}
// One iteration already holds all publications. Its overall time includes connecting and the
// pauses, at least 4.5 s, so the counters carry the result.
BENCHMARK(BM_StateFanOutTo500Clients)->Iterations(1)->Unit(benchmark::kMillisecond);

// Sequential keep-alive requests on one connection; each answer's time in milliseconds.
std::vector<double> timed_requests(const asio::ip::address& address, std::uint16_t port,
                                   const std::string& host, int count) {
  // Never run: all calls on this stream are blocking.
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(asio::ip::tcp::endpoint(address, port));
  // 11 is HTTP/1.1, where a connection stays open by default, so one connection can serve the
  // whole loop.
  http::request<http::empty_body> req{http::verb::get, std::string("/health?pin=") + kPin, 11};
  req.set(http::field::host, host);
  std::vector<double> out;
  // Kept across requests because a read may take in more bytes than one response needs.
  beast::flat_buffer buffer;
  for (int i = 0; i < count; ++i) {
    const auto begin = Clock::now();
    http::write(stream, req);
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    out.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    // A refusal would be timed as if it were a normal answer, so it ends the measurement.
    if (res.result() != http::status::ok)
      throw std::runtime_error("the measured client was refused");
  }
  return out;
}

void BM_WrongPinFloodFromOneAddress(benchmark::State& state) {
  raise_descriptor_limit();
  for (auto _ : state) {
    // The flood comes from 127.0.0.1; the phone measured is another peer, the IPv6 loopback.
    Server server({asio::ip::address_v4::loopback(), asio::ip::address_v6::loopback()});
    const std::string phone_host = "[::1]:" + std::to_string(server.ports[1]);
    const auto phone = asio::ip::address_v6::loopback();
    // The baseline comes from the same server before any flood, with the same number of requests
    // as the later run.
    std::vector<double> quiet = timed_requests(phone, server.ports[1], phone_host, 2000);

    std::atomic<bool> flooding{true};
    std::atomic<long> flood_answers{0};
    std::vector<std::thread> flooders;
    for (int i = 0; i < 4; ++i) {
      flooders.emplace_back([&] {
        asio::io_context io;
        http::request<http::empty_body> req{http::verb::get, "/health?pin=000000", 11};
        req.set(http::field::host, "127.0.0.1:" + std::to_string(server.ports[0]));
        // A refused request ends its connection: each one on a connection of its own.
        while (flooding) {
          beast::tcp_stream stream(io);
          beast::error_code ec;
          stream.socket().connect({asio::ip::address_v4::loopback(), server.ports[0]}, ec);
          // A failed connection is tried again at once, after another look at `flooding`.
          if (ec) continue;
          beast::flat_buffer buffer;
          http::response<http::string_body> res;
          http::write(stream, req, ec);
          if (!ec) http::read(stream, buffer, res, ec);
          // Counts any complete answer; its status is not looked at.
          if (!ec) flood_answers.fetch_add(1);
        }
      });
    }
    // Gives the flood time to build up; answers from this phase are subtracted through `before`.
    std::this_thread::sleep_for(200ms);
    const long before = flood_answers.load();
    const auto begin = Clock::now();
    std::vector<double> flooded = timed_requests(phone, server.ports[1], phone_host, 2000);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    const long during = flood_answers.load() - before;
    // Each flooder finishes its current request, then sees the flag. They use this scope's
    // variables by reference, so the joins come before the scope ends.
    flooding = false;
    for (auto& t : flooders) t.join();

    state.counters["quiet_p99_ms"] = percentile_ms(quiet, 99);
    state.counters["flood_p50_ms"] = percentile_ms(flooded, 50);
    state.counters["flood_p99_ms"] = percentile_ms(flooded, 99);
    // The difference of two percentiles, not a percentile of differences: 1.5 ms against 0.2 ms
    // gives 1.3. Noise can make it negative.
    state.counters["slowdown_p99_ms"] = percentile_ms(flooded, 99) - percentile_ms(quiet, 99);
    state.counters["flood_answers_per_s"] = static_cast<double>(during) / seconds;
  }
}
BENCHMARK(BM_WrongPinFloodFromOneAddress)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
