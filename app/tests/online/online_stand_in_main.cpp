// The online services on loopback for the end-to-end tests (tests/e2e/test_online_dialogs.py):
// the desktop configuration, the lyrics service under the name given as the first argument
// (which the test points at 127.0.0.1), and the cloud backend, all on one HTTPS stand-in.
// Prints {"origin":…,"lyricsRoot":…,"caPem":…} and serves until its standard input closes.
#include <cstdio>
#include <iostream>
#include <string>

#include "online/online_stand_in.hpp"
#include "velto/json/json.hpp"

int main(int argc, char** argv) {
  velto::app::testing::OnlineStandIn online(argc > 1 ? argv[1] : "");
  velto::json::Value hello = velto::json::Value::object();
  hello.set("origin", online.origin());
  hello.set("lyricsRoot", online.lyrics_root());
  hello.set("anonKey", velto::app::testing::kStandInAnonKey);
  hello.set("caPem", online.ca_pem());
  std::fputs((velto::json::write_compact(hello) + "\n").c_str(), stdout);
  std::fflush(stdout);
  for (std::string line; std::getline(std::cin, line);) {
  }
  return 0;
}
