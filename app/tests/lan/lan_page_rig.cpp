// The back end behind the LAN page tests (apps/ui/tests/pages/lanServer.mjs): the whole
// application on the headless shell, as the command test harness runs it, but with the web UI
// pages the executable embeds, so the LAN server answers "/" and "/audience" with the built
// pages. Run it in a network namespace of its own: lan_start binds every private address there
// is, and in a fresh namespace that is the loopback address alone.
//
// At start it puts a program of one song live (its first slide holds markup-like text), starts
// the LAN server and prints {"started":<lan_start's result>}. Then it reads commands, one a
// line, and answers each with one line of JSON:
//   snapshot          {"snapshot":<live_snapshot's result>}
//   live <command>    {"live":<live_command's result>}   the console steps the live output
//   restart           {"started":<lan_start's result>}    the console's "New PIN"
//   quit              ends the program
// A failure prints {"error":"…"} and, at start, exits 1.
#include <chrono>
#include <string>

#include "page_rig_io.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/testing/harness.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/json/json.hpp"

namespace {

using namespace std::chrono_literals;
using velto::app::testing::error_record;
using velto::app::testing::say;
using velto::app::testing::wrapped;

// Two lines a slide: Verse 1, Chorus, Verse 2. The first line is what a careless page would
// run as markup.
constexpr const char* kLyrics =
    "[Verse 1]\n"
    "<img src=x onerror=\"document.title='owned'\"> & <b>grace</b>\n"
    "how sweet the sound\n"
    "\n"
    "[Chorus]\n"
    "My chains are gone\n"
    "I've been set free\n"
    "\n"
    "[Verse 2]\n"
    "Through many dangers\n"
    "toils and snares";

bool put_program_live(velto::app::testing::Harness& h) {
  auto state = h.app().states.get<velto::app::AppState>();
  const velto::db::Database& db = state->db;
  auto song = velto::db::create_song(db, state->workspace_id, "Amazing Grace", std::nullopt,
                                     kLyrics, 2, std::nullopt);
  if (!song) return false;
  auto program = velto::db::create_program(db, state->workspace_id, "LAN pages");
  if (!program) return false;
  if (!velto::db::add_program_entry(db, program->id, state->workspace_id, song->id, std::nullopt)) {
    return false;
  }
  if (!velto::db::set_current_program(db, program->id)) return false;
  state->set_current_program(program->id);
  if (!h.invoke("operator", "live_refresh_after_program_change", "{}").ok) return false;
  return h
      .invoke("operator", "live_command",
              R"({"request":{"command":{"type":"go_to","entry_index":0,"slide_index":0}}})")
      .ok;
}

}  // namespace

int main() {
  velto::app::testing::Harness h;
  if (!h.wait_ready(60s)) {
    say(error_record("start-up failed: " + h.boot_error()));
    return 1;
  }
  if (!put_program_live(h)) {
    say(error_record("could not put the program live"));
    return 1;
  }
  auto started = h.invoke("operator", "lan_start", "{}");
  if (!started.ok) {
    say(error_record("lan_start: " + started.json));
    return 1;
  }
  say(wrapped("started", started.json));

  velto::app::testing::StdinLines lines;
  for (;;) {
    h.pump(20ms);
    std::string line;
    while (lines.next(line)) {
      if (line == "quit") {
        (void)h.invoke("operator", "lan_stop", "{}");
        return 0;
      }
      if (line == "restart") {
        auto r = h.invoke("operator", "lan_start", "{}");
        say(r.ok ? wrapped("started", r.json) : error_record(r.json));
      } else if (line == "snapshot") {
        auto r = h.invoke("operator", "live_snapshot", "{}");
        say(r.ok ? wrapped("snapshot", r.json) : error_record(r.json));
      } else if (line.rfind("live ", 0) == 0) {
        velto::json::Value args = velto::json::Value::object();
        args.set("request", wrapped("command", line.substr(5)));
        auto r = h.invoke("operator", "live_command", velto::json::write_compact(args));
        say(r.ok ? wrapped("live", r.json) : error_record(r.json));
      } else {
        say(error_record("unknown command: " + line));
      }
    }
  }
}
