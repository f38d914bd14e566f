// lan_start, lan_stop and the remote-command pump through the whole back end. Every test runs
// in a network namespace of its own (the server binds the machine's private addresses and the
// fixed port 17890); phones are real peers: curl and Python websockets clients.
#include "velto/app/commands/lan_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "log_capture.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/testing/harness.hpp"
#include "velto/json/json.hpp"
#include "velto/lan/binding.hpp"
#include "velto/lan/testing/netns.hpp"

namespace velto::app {
namespace {

using namespace std::chrono_literals;
using lan::testing::run_command;
using testing::Harness;

// The full path selects the system interpreter, which is the one that sees the Debian websockets
// package even if another Python comes first in PATH.
constexpr const char* kPython = "/usr/bin/python3";

std::string phones_script() {
  return std::string(VELTO_APP_SOURCE_DIR) + "/tests/lan/remote_phones.py";
}

// Bad JSON is recorded as a test failure but does not stop the test; the caller goes on with a
// default value.
json::Value parse(const std::string& text) {
  auto v = json::parse_value(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

std::vector<std::string> strings_of(const json::Value& array) {
  std::vector<std::string> out;
  if (!array.is_array()) return out;
  for (const json::Value& v : array.as_array()) out.push_back(v.as_string());
  return out;
}

// What a test needs from the reply to lan_start. A key stays empty when the reply has no string
// for it, so a test that uses the keys checks their length first.
struct Started {
  std::vector<std::string> urls;
  std::string pin;
  std::string remote_key;
  std::string audience_key;
};

// Needs a back end that is already up. Calling it while a server is running replaces that server,
// and the restart tests rely on this.
Started lan_start(Harness& h) {
  auto r = h.invoke("operator", "lan_start", "{}");
  EXPECT_TRUE(r.ok) << r.json;
  json::Value v = parse(r.json);
  Started s;
  if (!v.is_object()) return s;
  EXPECT_EQ(v.find("running")->as_bool(), true);
  s.urls = strings_of(*v.find("listenUrls"));
  s.pin = v.find("sessionPin")->as_string();
  if (const json::Value* k = v.find("remoteKey"); k != nullptr && k->is_string()) {
    s.remote_key = k->as_string();
  }
  if (const json::Value* k = v.find("audienceKey"); k != nullptr && k->is_string()) {
    s.audience_key = k->as_string();
  }
  return s;
}

// The HTTP status curl gets for `url`.
std::string status_of(const std::string& url) {
  // Curl prints 000 when it gets no HTTP response at all, for example on a refused connection,
  // which lets the tests tell a closed port from a request the server turned down. The single
  // quotes keep the shell from interpreting the question mark in the URL.
  return run_command("curl -s -o /dev/null --max-time 5 -w '%{http_code}' '" + url + "'").output;
}

// The caller passes an empty string, since the result is whether it is still empty at the end. If
// both tools are missing, the later message replaces the earlier one.
bool tools_present(std::string& why) {
  if (run_command("curl --version").exit_code != 0) why = "curl is not installed";
  if (run_command(std::string(kPython) + " -c 'import websockets'").exit_code != 0) {
    why = "Debian python3-websockets is not installed";
  }
  return why.empty();
}

#define VELTO_TWO_PRIVATE_ADDRESSES                                                  \
  "ip link add va type veth peer name vb", "ip link set va up", "ip link set vb up", \
      "ip addr add 192.168.1.20/24 dev vb", "ip addr add 10.0.0.5/24 dev va",        \
      "ip addr add 203.0.113.7/24 dev va"

TEST(LanStart, ListsEveryPrivateAddressInOrderWithASixDigitPin) {
  // Comes before the harness so that the back end starts with these addresses already in place.
  VELTO_IN_NETNS(VELTO_TWO_PRIVATE_ADDRESSES);
  Harness h;
  ASSERT_TRUE(h.wait_ready(30s));
  Started s = lan_start(h);
  EXPECT_EQ(s.urls,
            (std::vector<std::string>{"http://10.0.0.5:17890", "http://192.168.1.20:17890"}));
  ASSERT_EQ(s.pin.size(), 6u);
  EXPECT_EQ(s.pin.find_first_not_of("0123456789"), std::string::npos);
  for (const std::string& url : s.urls) {
    EXPECT_EQ(status_of(url + "/health?pin=" + s.pin), "200") << url;
    EXPECT_EQ(status_of(url + "/health"), "401") << url;
  }
  // The PIN is the right one, so 000 here means that nothing listens on the public address, not
  // that the request was refused.
  EXPECT_EQ(status_of("http://203.0.113.7:17890/health?pin=" + s.pin), "000");

  auto stopped = h.invoke("operator", "lan_stop", "{}");
  EXPECT_TRUE(stopped.ok);
  EXPECT_EQ(stopped.json, "null");
  EXPECT_EQ(status_of(s.urls[0] + "/health?pin=" + s.pin), "000") << "the port is free again";
  EXPECT_EQ(h.invoke("operator", "lan_stop", "{}").json, "null") << "nothing to stop";
}

// With no private address the start still succeeds, with a single loopback URL. The later tests
// that set up no addresses depend on this when they connect to 127.0.0.1.
TEST(LanStart, WithoutPrivateAddressListensOnLoopbackOnly) {
  VELTO_IN_NETNS();
  Harness h;
  ASSERT_TRUE(h.wait_ready(30s));
  Started s = lan_start(h);
  EXPECT_EQ(s.urls, std::vector<std::string>{"http://127.0.0.1:17890"});
  EXPECT_EQ(status_of("http://127.0.0.1:17890/?pin=" + s.pin), "200");
}

// Reads in binary mode so that the comparison with the served page is byte for byte. A file that
// cannot be opened gives an empty string.
std::string fixture_page(const std::string& name) {
  std::ifstream in(std::string(VELTO_APP_SOURCE_DIR) + "/tests/fixtures/ui-dist/lan/" + name,
                   std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LanStart, ServesTheEmbeddedLanPagesAsBuilt) {
  std::string why;
  if (!tools_present(why)) GTEST_SKIP() << why;
  VELTO_IN_NETNS();
  Harness h;
  ASSERT_TRUE(h.wait_ready(30s));
  Started s = lan_start(h);
  const std::string base = "http://127.0.0.1:17890";
  const std::string remote = fixture_page("remote.html");
  const std::string audience = fixture_page("audience.html");
  // Checks the fixture itself: without a plain style tag in it, the equality below would not show
  // that the LAN server leaves the tag alone. It also catches an unreadable file.
  ASSERT_NE(remote.find("<style>"), std::string::npos) << "sent without a nonce placeholder";
  EXPECT_EQ(run_command("curl -s --max-time 5 '" + base + "/?pin=" + s.pin + "'").output, remote);
  EXPECT_EQ(run_command("curl -s --max-time 5 '" + base + "/audience?pin=" + s.pin + "'").output,
            audience);
  EXPECT_EQ(status_of(base + "/audience"), "401") << "the pages are behind the PIN gate";
}

TEST(LanStart, PortTakenEverywhereFailsAndLeavesNoServer) {
  // The server runs on 10.0.0.5; then that address goes, and another program holds the port on
  // the only private address left when the next start binds.
  VELTO_IN_NETNS("ip link add va type veth peer name vb", "ip link set va up",
                 "ip addr add 10.0.0.5/24 dev va");
  Harness h;
  ASSERT_TRUE(h.wait_ready(30s));
  Started first = lan_start(h);
  ASSERT_EQ(first.urls, std::vector<std::string>{"http://10.0.0.5:17890"});
  ASSERT_EQ(
      run_command("ip addr del 10.0.0.5/24 dev va && ip addr add 192.168.1.20/24 dev va").exit_code,
      0);
  // The listener is held until the end of the test. If it were closed before the second lan_start,
  // the port would be free and the start would succeed.
  auto other = lan::open_listener(boost::asio::ip::make_address("192.168.1.20"), lan::kLanPort);
  ASSERT_TRUE(other.has_value());

  auto r = h.invoke("operator", "lan_start", "{}");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, R"("io: no private interface could bind")");
  // The running server is stopped before the new one binds, so a failed restart leaves none
  // running rather than the old one.
  EXPECT_FALSE(h.app().states.get<AppState>()->lan_server.running()) << "the first one stopped";
}

TEST(LanStart, ARestartDrawsANewPinAndEndsTheOldSessions) {
  std::string why;
  if (!tools_present(why)) GTEST_SKIP() << why;
  VELTO_IN_NETNS();
  Harness h;
  ASSERT_TRUE(h.wait_ready(30s));
  Started first = lan_start(h);
  // The script runs beside the test and reports through the pipe. Reading its first line waits
  // until the session is open, so the restart below cannot come too early.
  FILE* phone = ::popen((std::string(kPython) + " " + phones_script() +
                         " hold 'ws://127.0.0.1:17890/ws?pin=" + first.pin + "'")
                            .c_str(),
                        "r");
  ASSERT_NE(phone, nullptr);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, phone), nullptr);
  EXPECT_STREQ(line, "connected\n");

  Started second = lan_start(h);
  // Blocks until the script reports the end of its session. The newline is part of the expected
  // text because fgets keeps it.
  ASSERT_NE(std::fgets(line, sizeof line, phone), nullptr);
  EXPECT_STREQ(line, "closed\n") << "the old server's session ended with it";
  EXPECT_EQ(::pclose(phone), 0);

  EXPECT_EQ(status_of("http://127.0.0.1:17890/health?pin=" + second.pin), "200");
  // Six digits allow only 1,000,000 values, so two draws can be equal. The old PIN is then valid
  // again and the check would fail for no reason.
  if (first.pin != second.pin) {
    EXPECT_EQ(status_of("http://127.0.0.1:17890/health?pin=" + first.pin), "401");
  }
}

// The remote link's key controls like the PIN; the audience link's key shows the audience page
// and media but opens no remote session, so a shared audience link cannot black the screen out.
TEST(LanStart, TheAudienceLinksKeyOnlyWatches) {
  std::string why;
  if (!tools_present(why)) GTEST_SKIP() << why;
  VELTO_IN_NETNS();
  Harness h;
  ASSERT_TRUE(h.wait_ready(30s));
  Started s = lan_start(h);
  ASSERT_EQ(s.remote_key.size(), 22u);
  ASSERT_EQ(s.audience_key.size(), 22u);
  EXPECT_NE(s.remote_key, s.audience_key);
  const std::string base = "http://127.0.0.1:17890";
  EXPECT_EQ(status_of(base + "/audience?pin=" + s.audience_key), "200");
  // A missing PIN gets 401 in the tests above, but this key is known and merely not enough for the
  // remote page, hence 403.
  EXPECT_EQ(status_of(base + "/?pin=" + s.audience_key), "403");
  EXPECT_EQ(status_of(base + "/?pin=" + s.remote_key), "200");

  const std::string phones = std::string(kPython) + " " + phones_script() + " phones ";
  auto watcher =
      run_command(phones + "'ws://127.0.0.1:17890/ws?pin=" + s.audience_key + "' 1 blackout");
  EXPECT_NE(watcher.exit_code, 0) << "no remote session for the audience key";
  // The 403 shows that the connection itself was turned away, and not that the script failed for
  // some other reason.
  EXPECT_NE(watcher.output.find("403"), std::string::npos) << watcher.output;
  // Reads the state from the engine before the second phone connects. Blackout is a toggle, so if
  // the watcher's command had got through, the second one would switch it off again and a single
  // check at the end would mislead.
  auto before = current_live_snapshot(h.app().states.get<AppState>()->live,
                                      h.app().states.get<AppState>()->db);
  ASSERT_TRUE(before.has_value());
  EXPECT_FALSE(before->state.blackout);

  auto phone =
      run_command(phones + "'ws://127.0.0.1:17890/ws?pin=" + s.remote_key + "' 1 blackout");
  ASSERT_EQ(phone.exit_code, 0) << phone.output;
  auto after = current_live_snapshot(h.app().states.get<AppState>()->live,
                                     h.app().states.get<AppState>()->db);
  ASSERT_TRUE(after.has_value());
  EXPECT_TRUE(after->state.blackout) << "the remote link's key controls";
}

// "New PIN" stops the running server first, and "Stop Remote" stops it: neither is a fault.
TEST(LanStart, ARestartAndAStopLogNoError) {
  std::string why;
  if (!tools_present(why)) GTEST_SKIP() << why;
  VELTO_IN_NETNS();
  Harness h;
  ASSERT_TRUE(h.wait_ready(30s));
  // Created once the back end is up and before the first start, so it covers the start, the
  // restart and the stop but not the launch of the application.
  testing::LogCapture logs({"velto_lan::server", "velto_lib::commands::lan"});
  Started first = lan_start(h);
  FILE* phone = ::popen((std::string(kPython) + " " + phones_script() +
                         " hold 'ws://127.0.0.1:17890/ws?pin=" + first.pin + "'")
                            .c_str(),
                        "r");
  ASSERT_NE(phone, nullptr);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, phone), nullptr);
  (void)lan_start(h);
  // Waits for the old session to end, so that whatever its closing logs is produced before the
  // lines are checked.
  ASSERT_NE(std::fgets(line, sizeof line, phone), nullptr);
  EXPECT_EQ(::pclose(phone), 0);
  EXPECT_EQ(h.invoke("operator", "lan_stop", "{}").json, "null");
  for (const std::string& l : logs.lines()) {
    EXPECT_EQ(l.find("|error|"), std::string::npos) << l;
  }
  // Without this, a capture that recorded nothing would let the loop above pass without checking a
  // line.
  EXPECT_FALSE(logs.lines().empty()) << "the capture saw lan_ready";
}

TEST(LanRemote, APhonesCommandsReachTheEngineTheWindowsAndEveryPhone) {
  std::string why;
  if (!tools_present(why)) GTEST_SKIP() << why;
  VELTO_IN_NETNS();
  Harness h;
  ASSERT_TRUE(h.wait_ready(30s));
  h.open_window("audience-1");
  Started s = lan_start(h);
  // Lets the events caused by opening the window and starting the server arrive, then throws them
  // away. Any that came later would upset the exact counts of three below.
  h.pump(200ms);
  h.clear_events();
  // Counts the focus operations recorded so far. The test compares two readings, because the
  // console may already have been focused during start-up.
  auto focus_count = [&h] {
    int n = 0;
    for (const auto& op : h.shell().window("operator")->operations) n += op == "focus";
    return n;
  };
  const int focused_before = focus_count();

  auto phones =
      run_command(std::string(kPython) + " " + phones_script() +
                  " phones 'ws://127.0.0.1:17890/ws?pin=" + s.pin + "' 3 next blackout blackout");
  ASSERT_EQ(phones.exit_code, 0) << phones.output;
  json::Value seen = parse(phones.output);
  // The script has finished by now; pumping gives the events its commands caused time to reach the
  // windows before they are counted.
  h.pump(500ms);

  // Right after the start, the phones got the live state, not the empty one.
  for (const json::Value& initial : seen.find("initial")->as_array()) {
    EXPECT_TRUE(initial.find("audienceJson")->is_object());
    EXPECT_EQ(initial.find("bgKind")->is_string(), true);
  }

  std::vector<json::Value> operator_states;
  int audience_events = 0;
  for (const auto& e : h.events()) {
    // The event name alone is not enough, as another window may receive the same event; counting
    // by label gives one entry for each command.
    if (e.name == "live://state" && e.window_label == "operator") {
      operator_states.push_back(parse(e.payload_json));
    }
    if (e.name == "live://audience" && e.window_label == "audience-1") ++audience_events;
  }
  ASSERT_EQ(operator_states.size(), 3u) << "one live://state per phone command";
  EXPECT_EQ(focus_count(), focused_before) << "a phone does not bring the console forward";
  EXPECT_EQ(audience_events, 3);
  // The entries follow the order of the commands: next leaves blackout off, the first blackout
  // turns it on and the second turns it off again.
  EXPECT_FALSE(operator_states[0].find("state")->find("blackout")->as_bool());
  EXPECT_TRUE(operator_states[1].find("state")->find("blackout")->as_bool());
  EXPECT_FALSE(operator_states[2].find("state")->find("blackout")->as_bool());

  // Indexed by command first and by phone second, so the first entry holds what every phone showed
  // after next.
  const json::Value& after = *seen.find("after");
  ASSERT_EQ(after.as_array().size(), 3u);
  const json::Value* live_text = operator_states[0].find("cues")->find("liveText");
  for (const json::Value& phone : after.as_array()[0].as_array()) {
    // Compared as compact JSON text, which covers the whole slide at once, whatever its shape.
    EXPECT_EQ(json::write_compact(*phone.find("liveText")), json::write_compact(*live_text))
        << "every phone shows the console's new live slide";
  }
  for (const json::Value& phone : after.as_array()[1].as_array()) {
    EXPECT_TRUE(phone.find("blackout")->as_bool());
  }
  for (const json::Value& phone : after.as_array()[2].as_array()) {
    EXPECT_FALSE(phone.find("blackout")->as_bool());
  }

  auto snapshot = current_live_snapshot(h.app().states.get<AppState>()->live,
                                        h.app().states.get<AppState>()->db);
  ASSERT_TRUE(snapshot.has_value());
  // Equal sequence numbers mean that the last state sent to the console is also the engine's
  // current one, with no later change left unannounced.
  EXPECT_EQ(snapshot->state.seq, operator_states[2].find("state")->find("seq")->as_u64());
  EXPECT_EQ(h.invoke("operator", "lan_stop", "{}").json, "null");
}

}  // namespace
}  // namespace velto::app
