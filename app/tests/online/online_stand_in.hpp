// The online services on loopback for the page tests and the end-to-end tests: one HTTPS
// stand-in (velto/app/net/testing/https_stand_in.hpp) answering as the desktop configuration
// endpoint ("/api/desktop/config", which turns the lyrics search on and points it here), as
// LRCLIB ("/api/search") and as the cloud backend (cloud/cloud_stand_in.hpp) for every other
// route.
//
// The lyrics service answers every search with three recordings of "It Is Well", except one
// whose title holds "nothing", which finds none.
//
// Thread-safety: as the stand-ins it is made of.
#pragma once

#include <string>

#include "cloud/cloud_stand_in.hpp"
#include "velto/app/net/testing/https_stand_in.hpp"
#include "velto/json/json.hpp"

namespace velto::app::testing {

inline constexpr const char* kStandInAnonKey = "anon-key-publishable-stand-in";

class OnlineStandIn {
 public:
  // `lyrics_host`: the name the desktop configuration gives the lyrics service (the real
  // service's host name, which an end-to-end test points at loopback), or "" for the stand-in's
  // own address.
  explicit OnlineStandIn(std::string lyrics_host = "")
      : server_(
            [](const net::testing::StandInRequest&) { return net::testing::json_reply("", 404); },
            net::testing::StandInOptions{.certificate_ip = "127.0.0.1",
                                         .certificate_dns = lyrics_host}),
        lyrics_root_(lyrics_host.empty()
                         ? server_.origin()
                         : "https://" + lyrics_host + ":" + std::to_string(server_.port())) {
    server_.set_handler([this](const net::testing::StandInRequest& r) { return handle(r); });
  }

  std::string origin() const { return server_.origin(); }
  const std::string& ca_pem() const { return server_.ca_pem(); }
  const std::string& lyrics_root() const { return lyrics_root_; }
  CloudBackendStandIn& backend() { return backend_; }
  net::testing::HttpsStandIn& server() { return server_; }

 private:
  net::testing::StandInReply handle(const net::testing::StandInRequest& r) {
    const std::string path = r.target.substr(0, r.target.find('?'));
    if (path == "/api/desktop/config") {
      json::Value lyrics = json::Value::object();
      lyrics.set("enabled", true);
      lyrics.set("provider", "lrclib");
      lyrics.set("maxResults", 5);
      lyrics.set("baseUrl", lyrics_root_);
      json::Value doc = json::Value::object();
      doc.set("version", 1);
      doc.set("lyrics", lyrics);
      return net::testing::json_reply(json::write_compact(doc));
    }
    if (path == "/api/search") {
      if (r.target.find("nothing") != std::string::npos) return net::testing::json_reply("[]");
      return net::testing::json_reply(kRecordings);
    }
    return backend_.handle(r);
  }

  static constexpr const char* kRecordings =
      R"json([{"id":101,"trackName":"It Is Well With My Soul","artistName":"Horatio Spafford",)json"
      R"json("albumName":"Hymns","plainLyrics":"When peace like a river attendeth my way\n)json"
      R"json(When sorrows like sea billows roll\n\nWhatever my lot thou hast taught me to say\n)json"
      R"json(It is well, it is well with my soul\n"},)json"
      R"json({"id":102,"trackName":"It Is Well (Live)","artistName":"Bethel Music","albumName":null,)json"
      R"json("plainLyrics":"Through it all\nMy eyes are on You"},)json"
      R"json({"id":103,"trackName":"It Is Well","artistName":"Choir","albumName":"Live",)json"
      R"json("plainLyrics":"It is well\n\nwith my soul"}])json";

  CloudBackendStandIn backend_;
  net::testing::HttpsStandIn server_;
  std::string lyrics_root_;
};

}  // namespace velto::app::testing
