// The back end behind the page tests of the online dialogs (apps/ui/tests/pages/online.mjs):
// the whole application on the headless shell (the command test harness), its online services
// pointed at the loopback stand-ins of online_stand_in.hpp: the cloud backend through the
// environment, the lyrics search through a freshly cached configuration, and an HTTPS client
// that trusts only the stand-in and reaches only loopback.
//
// It prints {"ready":true,"origin":<the stand-in's address>} once started, then answers page calls,
// one a line:
//   <id> <command> <JSON arguments>   →   {"id":<id>,"ok":true|false,"json":<result or error>}
//   events                            →   {"events":[{"name":…,"payload":…},…]} (since the last)
//   quit                              ends the program
// The calls come from the operator window, through the permission check.
#include <chrono>
#include <string>

#include "online/online_stand_in.hpp"
#include "page_rig_io.hpp"
#include "velto/app/net/curl_connector.hpp"
#include "velto/app/online/desktop_config.hpp"
#include "velto/app/testing/harness.hpp"
#include "velto/json/json.hpp"

namespace {

using namespace std::chrono_literals;
using velto::app::testing::say;

// {"id":<id>,"ok":true|false,"json":<result or error>}
velto::json::Value answer(const std::string& id, const velto::app::testing::Reply& r) {
  velto::json::Value v = velto::app::testing::wrapped("json", r.json.empty() ? "null" : r.json);
  auto parsed_id = velto::json::parse_value(id);
  v.set("id", parsed_id ? *parsed_id : velto::json::Value(id));
  v.set("ok", r.ok);
  return v;
}

}  // namespace

int main() {
  using velto::app::testing::OnlineStandIn;
  OnlineStandIn online;

  velto::json::Value lyrics = velto::json::Value::object();
  lyrics.set("enabled", true);
  lyrics.set("provider", "lrclib");
  lyrics.set("maxResults", 5);
  lyrics.set("baseUrl", online.lyrics_root());

  velto::app::testing::HarnessOptions options;
  options.env = {{velto::app::kEnvSupabaseUrl, online.origin()},
                 {velto::app::kEnvSupabaseAnonKey, velto::app::testing::kStandInAnonKey}};
  options.settings = {{"lyrics_config_cached", velto::json::write_compact(lyrics)},
                      {"lyrics_config_fetched_at", std::to_string(velto::app::unix_millis_now())}};
  options.http = [ca = online.ca_pem()](velto::shell::Runtime& runtime) {
    return velto::app::net::make_curl_connector(runtime, {ca, true});
  };
  velto::app::testing::Harness h(options);
  if (!h.wait_ready(60s)) {
    say(velto::app::testing::error_record("start-up failed"));
    return 1;
  }
  h.clear_events();
  velto::json::Value hello = velto::json::Value::object();
  hello.set("ready", true);
  hello.set("origin", online.origin());
  say(hello);

  velto::app::testing::StdinLines lines;
  for (;;) {
    h.pump(20ms);
    std::string line;
    while (lines.next(line)) {
      if (line == "quit") return 0;
      if (line == "events") {
        velto::json::Value list = velto::json::Value::array();
        for (const auto& e : h.events()) {
          velto::json::Value item = velto::json::Value::object();
          item.set("name", e.name);
          auto payload = velto::json::parse_value(e.payload_json);
          item.set("payload", payload ? *payload : velto::json::Value());
          list.push_back(item);
        }
        h.clear_events();
        velto::json::Value out = velto::json::Value::object();
        out.set("events", list);
        say(out);
        continue;
      }
      const std::size_t a = line.find(' ');
      const std::size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
      if (b == std::string::npos) {
        say(velto::app::testing::error_record("bad line"));
        continue;
      }
      const std::string id = line.substr(0, a);
      say(answer(id, h.invoke("operator", line.substr(a + 1, b - a - 1), line.substr(b + 1))));
    }
  }
}
