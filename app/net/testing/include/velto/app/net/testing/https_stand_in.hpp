// A stand-in HTTPS server for tests: it listens on 127.0.0.1 (a free port), presents a
// certificate made for it at start-up by OpenSSL (self-signed, for the IP address 127.0.0.1), and
// answers each request with what the test's handler says, or misbehaves on purpose (stalls
// before or inside the reply, hangs up without one). It records every request it read.
//
// Clients reach it through a connector that trusts ca_pem() (CurlSettings::extra_ca_pem).
//
// Thread-safety: the handler runs on the server's own thread; requests(), set_handler() and the
// accessors are safe from any thread. The destructor stops the server and drops every open
// connection, stalled ones included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::app::net::testing {

struct StandInRequest {
  std::string method;
  std::string target;                                        // path and query, as sent
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  // The first header of that (lower-case) name, or "" when there is none.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

struct StandInReply {
  enum class Behaviour {
    kAnswer,              // status, headers and body, with Content-Length
    kChunked,             // the same with chunked transfer coding (no length known up front)
    kStallBeforeHeaders,  // read the request, then send nothing until the server stops
    kStallInBody,         // send the headers (with the full length) and half the body, then stall
    kHangUp,              // close the connection without a reply
  };
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  Behaviour behaviour = Behaviour::kAnswer;
};

using StandInHandler = std::function<StandInReply(const StandInRequest&)>;

struct StandInOptions {
  // The IP address the certificate is made out to. Another address than 127.0.0.1 gives a
  // certificate that a client must refuse for its host name.
  std::string certificate_ip = "127.0.0.1";
  // A host name the certificate is made out to as well ("" for none): an end-to-end test that
  // points that name at loopback reaches the stand-in under it.
  std::string certificate_dns;
};

class HttpsStandIn {
 public:
  explicit HttpsStandIn(StandInHandler handler, StandInOptions options = {});
  ~HttpsStandIn();
  HttpsStandIn(const HttpsStandIn&) = delete;
  HttpsStandIn& operator=(const HttpsStandIn&) = delete;

  std::uint16_t port() const;
  std::string origin() const;                    // "https://127.0.0.1:{port}"
  std::string url(std::string_view path) const;  // origin() + path
  const std::string& ca_pem() const;             // the server's certificate, PEM

  void set_handler(StandInHandler handler);
  std::vector<StandInRequest> requests() const;
  // Requests whose target starts with `prefix`.
  std::size_t count(std::string_view prefix) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A loopback port that nothing listens on (bound for a moment, then released): connecting to
// it is refused at once.
std::uint16_t closed_loopback_port();

// A reply with status 200, the body and "content-type: application/json".
StandInReply json_reply(std::string body, int status = 200);

}  // namespace velto::app::net::testing
