// The HTTPS client of the online services: one request at a time, the whole reply read into
// memory under a size cap, and every failure turned into an HttpError whose kind tells a
// connection failure or a timeout from the rest.
//
// Clients come from an HttpConnector, the one place that decides how requests leave the process
// (curl_connector.hpp builds the real one over libcurl; tests put their own in its place). A
// client is cheap: build one per operation with the options that operation needs.
//
// What every client of the real connector guarantees: https only (a request to any other scheme
// is refused before anything is sent), the peer's certificate and host name verified, no
// redirect followed unless the options ask for some, a total timeout on the whole exchange
// (connecting, sending, the headers and the body) and a cap on the size of the body. The path is
// sent as written: dot segments ("/../") are not folded away, so a caller's own path checks
// hold for what goes on the wire.
//
// Thread-safety: a connector is safe from any thread. A client serves one request at a time:
// one task or thread uses it, and keeps it alive until its request has finished. `send` never
// blocks the calling task's thread: the exchange runs on the runtime's blocking pool.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velto/base/result.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app::net {

enum class HttpMethod { kGet, kHead, kPost, kPut, kPatch, kDelete };

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  HttpMethod method = HttpMethod::kGet;
  std::string url;      // absolute https address
  HttpHeaders headers;  // sent in this order; names and values may not hold line breaks
  std::string body;     // sent when not empty
  // When set, the body of a successful reply (status 200 to 299) goes here piece by piece instead
  // of into HttpResponse::body, up to `sink_max_bytes` in all (more stops the exchange with an
  // error of kind kTooLarge); a sink that returns false stops it with kind kTransfer. The body of
  // any other reply is read into HttpResponse::body as usual. Called on the exchange's thread.
  std::function<bool(std::string_view)> body_sink{};
  std::uint64_t sink_max_bytes = 0;
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;  // names in lower case, in the order received
  std::string body;

  // The first header named `name` (compared without regard to ASCII case), or nothing.
  std::optional<std::string> header(std::string_view name) const;
  bool success() const { return status >= 200 && status <= 299; }
};

enum class HttpErrorKind {
  // Nothing was sent: not an absolute https address, a host the connector does not reach, a
  // header with a line break, or a client that could not be set up.
  kRefused,
  // No connection came about: name resolution, the TCP connection, or the TLS handshake and the
  // certificate checks failed.
  kConnect,
  // The total timeout ran out, before or after the reply's headers (see HttpError::status).
  kTimeout,
  // The reply's body was larger than the client's cap.
  kTooLarge,
  // Anything else: the connection broke, the reply was malformed, too many redirects.
  kTransfer,
};

struct HttpError {
  HttpErrorKind kind = HttpErrorKind::kTransfer;
  // The reply's status once its headers had arrived: the failure then happened while the body
  // was read.
  std::optional<int> status;
  std::string message;  // what failed and why, for logs; names no secret

  bool is_connect() const { return kind == HttpErrorKind::kConnect; }
  bool is_timeout() const { return kind == HttpErrorKind::kTimeout; }
};

using HttpResult = velto::Result<HttpResponse, HttpError>;

struct ClientOptions {
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};  // the whole exchange
  std::string user_agent;                                       // none sent when empty
  std::size_t max_response_bytes = 8u << 20;                    // the body, after decoding
  int max_redirects = 0;  // 0: a redirect is answered as it came; else followed (https only)
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Sends the request and reads the whole reply on the runtime's blocking pool; the awaiting
  // task's thread is free meanwhile. Any status is a reply; only a failed exchange is an error.
  virtual shell::Task<HttpResult> send(HttpRequest request) = 0;

  // The same exchange on the calling thread, which it blocks. For work that already runs on the
  // blocking pool or on a thread of its own; never call it from a runtime task.
  virtual HttpResult send_blocking(const HttpRequest& request) = 0;
};

class HttpConnector {
 public:
  virtual ~HttpConnector() = default;

  // A new client with these options; an error of kind kRefused when none can be made.
  virtual velto::Result<std::unique_ptr<HttpClient>, HttpError> make_client(
      const ClientOptions& options) const = 0;
};

// "GET", "POST", …
std::string_view method_name(HttpMethod method);

}  // namespace velto::app::net
