// The command test harness: the whole back end on the headless shell — a fresh temporary home
// (HOME, XDG_DATA_HOME, XDG_CONFIG_HOME pointed into it, restored afterwards), the built-in
// configuration and access table, the real start-up (real SQLite "velto.db", first-run
// seeding), the real command dispatcher and the asynchronous runtime. A test calls commands as
// a page of a given window would and reads the events the back end sent; it loads media as a
// page would through shell().request("velto-media://localhost/…") and answers file dialogs
// through shell().dialog_answers.
//
//   velto::app::testing::Harness h;
//   ASSERT_TRUE(h.wait_ready(std::chrono::seconds(30)));
//   auto r = h.invoke("operator", "system_ping", R"({"request":{"message":"hi"}})");
//   EXPECT_TRUE(r.ok);  EXPECT_EQ(r.json, R"({"echoed":"pong: hi","seq":1})");
//
// Tests of app/tests link it; so does velto_extra_tests, built from every *_test.cpp of the
// folder named by the CMake option VELTO_EXTRA_TEST_DIR.
//
// Thread-safety: a Harness belongs to the thread that constructs it, which acts as the shell's
// main thread; use it from that thread only. Several harnesses may live in one process one
// after another (not at the same time: the environment is process-wide).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velto/app/context/app.hpp"
#include "velto/app/net/http_client.hpp"
#include "velto/shell/headless_shell.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app::testing {

// An answer as a page receives it: ok with the result's JSON text, or not ok with the error
// value's JSON text (a JSON string for almost every command).
struct Reply {
  bool ok = false;
  std::string json;
};

// One event the back end sent, in order. window_label is "" for an event to every window.
struct Event {
  std::string window_label;
  std::string name;
  std::string payload_json;
};

struct HarnessOptions {
  // Fake monitors of the headless shell; empty keeps the shell's default single monitor.
  std::vector<shell::MonitorInfo> monitors;
  // Extra environment variables set for the harness's lifetime (restored afterwards).
  std::vector<std::pair<std::string, std::string>> env;
  // Run the setup hook (start-up) at construction. When false only a pending BootState is
  // registered and start() runs the setup hook later.
  bool start = true;
  // Start from a library of its own first run (real seeding, about a second) instead of a copy
  // of the library that the first harness of the process seeded. Tests of first-run seeding
  // itself set it; a test that puts its own "velto.db" in place before start-up needs not.
  bool fresh_library = false;
  // How long invoke waits for an answer.
  std::chrono::milliseconds reply_timeout{std::chrono::seconds(30)};
  // Settings (key, JSON text) written into the library before start-up, e.g. a cached lyrics
  // configuration.
  std::vector<std::pair<std::string, std::string>> settings;
  // Makes the back end's HTTPS connector on the harness's runtime. Unset: every online request
  // fails at once as a connection failure ("offline"), so no harness reaches the network. Tests
  // of the online services give a libcurl connector confined to loopback that trusts their
  // stand-in server (velto/app/net/testing/https_stand_in.hpp).
  std::function<std::shared_ptr<const net::HttpConnector>(shell::Runtime&)> http;
};

class Harness {
 public:
  Harness();
  explicit Harness(HarnessOptions options);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Runs the setup hook (restores the operator geometry, starts start-up); only when the
  // options said start = false, once.
  void start();

  // Pumps the main-thread queue until start-up has finished; true when the AppState is
  // registered (false on timeout or when start-up failed: see boot_error()).
  bool wait_ready(std::chrono::milliseconds timeout);
  // The start-up failure text, or "" when none is known.
  std::string boot_error() const;

  // A page call from the window `window_label`, through the permission check, then the shell's
  // own commands or the dispatcher. Pumps the main-thread queue until the one answer arrives
  // (also for asynchronous commands). On timeout: ok false, json "\"harness: no reply within
  // {n} ms\"".
  Reply invoke(std::string_view window_label, std::string_view command, std::string_view args_json);
  // The same call handed straight to the dispatcher, without the permission check; an unknown
  // name is answered as the page-call entry answers it ("Command {name} not found").
  Reply invoke_direct(std::string_view window_label, std::string_view command,
                      std::string_view args_json);

  // Runs queued main-thread work (emits, replies from other threads) for at most `for_at_most`
  // or until the queue stays empty for a moment.
  void pump(std::chrono::milliseconds for_at_most = std::chrono::milliseconds(50));

  // Recorded emits, in order (those delivered so far: invoke and pump deliver queued ones).
  std::vector<Event> events() const;
  void clear_events();

  // Opens a window with `label` (created hidden=false) as the shell would.
  shell::HeadlessWindow* open_window(const std::string& label);

  std::filesystem::path data_dir() const;  // the application data directory
  std::filesystem::path home() const;      // the temporary home
  App& app();
  shell::HeadlessShell& shell();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velto::app::testing
