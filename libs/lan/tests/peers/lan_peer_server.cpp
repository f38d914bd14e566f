// A LAN server for tests with real peers (curl, Python websockets): 127.0.0.1 on a free port,
// PIN 123456, the media files of a folder by name. Prints the port, then obeys stdin:
//   publish <text>   publishes a state whose live text is <text>
//   commands         prints the commands the phones sent since the last time, on one line
// At the end of stdin it stops the server and exits.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <future>
#include <iostream>
#include <string>
#include <thread>

#include <spdlog/sinks/stdout_sinks.h>
#include <boost/asio.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>

#include "velto/lan/server.hpp"
#include "velto/lan/testing/fake_channel.hpp"

namespace asio = boost::asio;
using namespace velto::lan;

namespace {

const char* name_of(LanCommand c) {
  switch (c) {
    case LanCommand::Next: return "next";
    case LanCommand::Prev: return "prev";
    case LanCommand::Blackout: return "blackout";
  }
  return "?";
}

// Runs on the main thread and blocks while the io threads do the waiting. Each round takes one
// command, and the first 100 ms without one ends the drain, so an empty queue returns "" after
// about that time and queued Next and Prev give "next prev".
std::string take_commands(asio::io_context& io, CommandQueue& queue) {
  std::string out;
  for (;;) {
    // A promise can be set once, so each round has its own; get() below keeps it alive until the
    // handler has filled it.
    std::promise<std::optional<LanCommand>> next;
    asio::co_spawn(
        io,
        [&queue]() -> asio::awaitable<std::optional<LanCommand>> {
          using namespace asio::experimental::awaitable_operators;
          asio::steady_timer t(co_await asio::this_coro::executor, std::chrono::milliseconds(100));
          // The first to finish wins and the other is cancelled, so no receive is left behind to
          // take a later command. Index 0 is the queue, the other is the timer.
          auto r = co_await (queue.recv() || t.async_wait(asio::use_awaitable));
          if (r.index() == 0) co_return std::get<0>(r);
          co_return std::nullopt;
        },
        [&next](std::exception_ptr, std::optional<LanCommand> c) { next.set_value(c); });
    auto c = next.get_future().get();
    if (!c) return out;
    if (!out.empty()) out += ' ';
    out += name_of(*c);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: velto_lan_peer_server <media folder>\n";
    return 2;
  }
  const std::filesystem::path media_dir = argv[1];
  asio::io_context io;
  // Keeps run() from returning while no work is pending, as before the server has started.
  auto guard = asio::make_work_guard(io);
  std::thread t1([&] { io.run(); });
  std::thread t2([&] { io.run(); });

  auto listener = open_listener(asio::ip::address_v4::loopback(), 0);
  if (!listener) {
    std::cerr << "listen: " << listener.error().message() << "\n";
    return 1;
  }
  // Port 0 let the system choose, so the real port is asked from the socket, and this must happen
  // before the listener is moved away below.
  sockaddr_in in{};
  socklen_t len = sizeof in;
  ::getsockname(listener->get(), reinterpret_cast<sockaddr*>(&in), &len);
  std::vector<BoundListener> listeners;
  listeners.push_back(BoundListener{asio::ip::address_v4::loopback(), std::move(*listener)});

  velto::lan::testing::FakeChannel channel(io.get_executor());
  // Shared, because the options are moved into the server while the "commands" line still drains
  // this queue.
  auto commands = std::make_shared<CommandQueue>(io.get_executor());
  LanServerOptions options;
  options.pin = "123456";
  options.feed = channel.subscribe();
  options.commands = commands;
  options.media = [media_dir](std::string_view path) -> std::optional<MediaFile> {
    auto file = media_dir / std::string(path);
    // A name with a slash is refused, so only files directly in the folder are served; a directory
    // or a missing file gives no media either.
    if (path.find('/') != std::string_view::npos || !std::filesystem::is_regular_file(file)) {
      return std::nullopt;
    }
    std::string mime =
        file.extension() == ".mp4" ? "video/mp4" : std::string(image_mime_type(path));
    return MediaFile{file, mime};
  };
  options.pages = LanPages{"<!doctype html><title>Velto Remote</title>", "<p>audience</p>", {}, {}};
  // Logs go to stderr because the driving test reads the port and the replies from stdout.
  options.log = std::make_shared<spdlog::logger>("velto_lan::server",
                                                 std::make_shared<spdlog::sinks::stderr_sink_mt>());
  auto server = LanServer::start(io.get_executor(), std::move(listeners), std::move(options));
  // std::endl flushes, here and in each reply; on a pipe the reader could otherwise wait for text
  // still held in the buffer.
  std::cout << ntohs(in.sin_port) << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.starts_with("publish ")) {
      LanRemoteState s;
      // "publish " is 8 characters with its space, so "publish hi" leaves "hi".
      s.liveText = line.substr(8);
      s.bgKind = "preset";
      s.bgRef = "void";
      channel.publish(s);
      std::cout << "published" << std::endl;
    } else if (line == "commands") {
      // Prints an empty line when nothing was sent, so the reader gets one line for each request.
      std::cout << take_commands(io, *commands) << std::endl;
    }
  }
  // stop() runs on the io threads, so they must still be running while main waits here. Only then
  // are the server and the guard released, the context stopped and the threads joined, all before
  // io is destroyed.
  std::promise<void> stopped;
  asio::co_spawn(io, server->stop(), [&](std::exception_ptr) { stopped.set_value(); });
  stopped.get_future().wait();
  server.reset();
  guard.reset();
  io.stop();
  t1.join();
  t2.join();
  return 0;
}
