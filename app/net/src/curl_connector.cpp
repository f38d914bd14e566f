/*
 * Sends HTTPS requests through libcurl's easy interface and turns each exchange into a response or
 * a typed error. The connector copies its settings and the caller's options into a shared,
 * read-only Config, and the client passes that Config with each request to perform(), either on
 * the runtime's blocking pool or on the calling thread. perform() checks the address and headers,
 * sets up a fresh handle and lets two callbacks fill an Exchange on its own stack. The result or
 * the error is then read from that Exchange together with libcurl's return code.
 */
#include "velto/app/net/curl_connector.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <mutex>

#include "velto/app/net/url.hpp"

namespace velto::app::net {
namespace {

// libcurl's global set-up, done once for the process.
CURLcode global_init() {
  // A function-local static is initialised once even when several threads arrive together. A
  // failure is kept as well: later calls return the same code and do not try again.
  static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
  return rc;
}

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
// Frees the whole chain from its head, so one owner per list is enough.
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

HttpError error(HttpErrorKind kind, std::string message, std::optional<int> status = {}) {
  return HttpError{kind, status, std::move(message)};
}

// Headers are handed to libcurl as C strings. A CR or LF would end the header line and begin
// another one, and a NUL would cut the string short.
bool has_line_break(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos || s.find('\0') != s.npos;
}

// What one exchange collects from libcurl's callbacks.
struct Exchange {
  // Limit on the bytes kept in `body`, which takes every reply body that does not go to the sink.
  std::size_t cap = 0;
  // Set by on_body() when it stops the transfer, so that perform() can tell a cap from an ordinary
  // write error.
  bool over_cap = false;
  std::uint64_t cap_hit = 0;                                    // the cap that stopped the exchange
  const std::function<bool(std::string_view)>* sink = nullptr;  // for a 2xx body, when set
  std::uint64_t sink_cap = 0;
  // Bytes counted towards the sink so far. It stays at or below sink_cap, so the subtraction in
  // on_body() cannot wrap.
  std::uint64_t sunk = 0;
  bool sink_refused = false;
  HttpHeaders headers;
  std::optional<int> status;  // of the final reply, once its header block has ended
  int pending_status = 0;     // of the header block being read
  std::string body;
};

// libcurl calls this for each piece of body as it arrives. Returning n accepts the piece;
// returning 0 for a piece that holds bytes aborts the transfer.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const std::size_t n = size * count;
  // The blank line after the headers sets the status before body bytes come, so the choice is
  // settled by then. The body of a 404 falls through to memory, where the caller can read it as
  // error text.
  if (x->sink != nullptr && x->status && *x->status >= 200 && *x->status <= 299) {
    // Comparing with the room left avoids an addition that could overflow. With sink_cap 100 and
    // sunk 90, a piece of 10 passes; a piece of 11 stops the exchange and the sink gets none of
    // it.
    if (n > x->sink_cap - x->sunk) {
      x->over_cap = true;
      x->cap_hit = x->sink_cap;
      return 0;
    }
    x->sunk += n;
    if (!(*x->sink)(std::string_view(data, n))) {
      x->sink_refused = true;
      return 0;
    }
    return n;
  }
  // The same test against the memory cap. The body grows only after passing it, so its size never
  // exceeds cap and the subtraction stays non-negative.
  if (n > x->cap - x->body.size()) {
    x->over_cap = true;
    x->cap_hit = x->cap;
    return 0;  // makes libcurl stop with CURLE_WRITE_ERROR
  }
  x->body.append(data, n);
  return n;
}

// libcurl passes one complete header line per call, the status line and the closing blank line
// included. The data has no terminating NUL, hence the view with an explicit length. It returns n
// on every path, so a malformed line is skipped without stopping the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    // A status line starts a header block (an interim 1xx reply, a redirect, or the final one).
    x->headers.clear();
    // A status line without a readable code leaves 0 here, and 0 is never taken over as the
    // status.
    x->pending_status = 0;
    std::size_t sp = line.find(' ');
    if (sp != line.npos) {
      int code = 0;
      // For "HTTP/1.1 200 OK" the code grows 2, 20, 200 and the loop ends at the space. The check
      // against 999 keeps a long run of digits from overflowing the int.
      for (std::size_t i = sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        code = code * 10 + (line[i] - '0');
        if (code > 999) break;
      }
      x->pending_status = code;
    }
  } else if (line.empty()) {
    // An interim reply such as 100 ends its block here without setting the status, so the exchange
    // goes on waiting for the real one.
    if (x->pending_status >= 200) x->status = x->pending_status;
  } else if (std::size_t colon = line.find(':'); colon != line.npos) {
    // "X-Total: 7" is stored as "x-total" and "7". Repeated names stay separate entries in the
    // order received, and a line without a colon is dropped.
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
      return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    x->headers.emplace_back(std::move(name), std::string(value));
  }
  return n;
}

// Sorts libcurl's codes by the stage that failed. perform() overrides the answer where an Exchange
// flag or a received status says more than the code does.
HttpErrorKind kind_of(CURLcode rc) {
  switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return HttpErrorKind::kRefused;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED: return HttpErrorKind::kConnect;
    case CURLE_OPERATION_TIMEDOUT: return HttpErrorKind::kTimeout;
    // Raised by the CURLOPT_MAXFILESIZE_LARGE limit that perform() sets.
    case CURLE_FILESIZE_EXCEEDED: return HttpErrorKind::kTooLarge;
    default: return HttpErrorKind::kTransfer;
  }
}

// What a client needs to run a request. It is filled in make_client() and read-only from then on,
// so jobs on several threads share it without a lock. The runtime is borrowed and must outlive the
// clients that use it.
struct Config {
  shell::Runtime* runtime = nullptr;
  CurlSettings settings;
  ClientOptions options;
};

// Checks the address against what the connector reaches; the error text when refused.
std::optional<std::string> refusal(const Config& c, const std::string& url) {
  auto parsed = parse_absolute_url(url);
  if (!parsed) return parsed.error();
  if (parsed->scheme != "https") return "refused: only https addresses are reached";
  // Only literal addresses count. A name such as "localhost" is refused, because what it stands
  // for depends on the resolver.
  if (c.settings.loopback_only && !is_loopback_ip_host(parsed->host)) {
    return "refused: this client reaches loopback addresses only";
  }
  return std::nullopt;
}

// Runs one exchange from start to finish and blocks the calling thread meanwhile. Each call has
// its own handle, so concurrent calls share only the const Config. A status such as 404 or 500 is
// a normal result; the error side is for exchanges that were refused or did not complete.
HttpResult perform(const Config& c, const HttpRequest& request) {
  if (auto why = refusal(c, request.url))
    return velto::unexpected(error(HttpErrorKind::kRefused, *why));
  for (const auto& [name, value] : request.headers) {
    // A colon inside the name would move the split between name and value: name "a:b" with value
    // "c" would go out as header "a" with value "b: c".
    if (name.empty() || has_line_break(name) || has_line_break(value) ||
        name.find(':') != std::string::npos) {
      return velto::unexpected(error(HttpErrorKind::kRefused, "refused: malformed header"));
    }
  }
  if (global_init() != CURLE_OK) {
    return velto::unexpected(error(HttpErrorKind::kRefused, "libcurl could not be initialised"));
  }
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return velto::unexpected(error(HttpErrorKind::kRefused, "libcurl: no handle"));
  CURL* h = handle.get();

  Exchange x;
  x.cap = c.options.max_response_bytes;
  // An empty function leaves x.sink null, and then each body goes to memory. The pointer borrows
  // from `request`, which outlives the transfer.
  if (request.body_sink) {
    x.sink = &request.body_sink;
    x.sink_cap = request.sink_max_bytes;
  }
  // Starts empty so that the error path can tell whether libcurl wrote any detail.
  char errbuf[CURL_ERROR_SIZE] = {0};

  std::unique_ptr<curl_slist, ListDeleter> list;
  // curl_slist_append returns the head, which after the first call is the pointer already held. It
  // is therefore released before reset(), which would otherwise free the list it is about to own.
  // On failure it returns null and the old list stays owned.
  auto add_header = [&list](const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (next) {
      (void)list.release();
      list.reset(next);
    }
    return next != nullptr;
  };
  bool headers_ok = true;
  for (const auto& [name, value] : request.headers) {
    // libcurl reads "Name;" as a header with an empty value, while "Name:" with nothing after it
    // would remove the header. So {"X-A", ""} becomes "X-A;" and {"Accept", "text/plain"} becomes
    // "Accept: text/plain".
    headers_ok = headers_ok && add_header(value.empty() ? name + ";" : name + ": " + value);
  }
  // A body is sent at once, without waiting for a "100 Continue".
  if (!request.body.empty()) headers_ok = headers_ok && add_header("Expect:");
  if (!headers_ok)
    return velto::unexpected(error(HttpErrorKind::kRefused, "libcurl: out of memory"));

  // libcurl takes 0 as no time limit, so a zero or negative timeout becomes 1 ms. The upper bound
  // matters where long has 32 bits.
  const long timeout_ms = static_cast<long>(std::clamp<std::chrono::milliseconds::rep>(
      c.options.timeout.count(), 1, std::numeric_limits<long>::max()));
  // A sink's own cap may be the larger one: libcurl's length check lets through what either takes.
  const std::uint64_t largest =
      x.sink != nullptr ? std::max<std::uint64_t>(x.cap, x.sink_cap) : std::uint64_t{x.cap};
  // curl_off_t is signed, so a huge cap is cut to its maximum before the cast. With a memory cap
  // of 1 MiB and a sink cap of 3 MiB the limit is 3 MiB: a 404 announcing 2 MiB gets past it and
  // is stopped by on_body() at 1 MiB.
  const curl_off_t cap = static_cast<curl_off_t>(std::min<std::uint64_t>(
      largest, static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max())));

  // One refused option fails the whole request further down, so nothing is sent with a limit or a
  // certificate check missing.
  bool ok = true;
  auto set = [&ok](CURLcode rc) { ok = ok && rc == CURLE_OK; };
  set(curl_easy_setopt(h, CURLOPT_URL, request.url.c_str()));
  set(curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L));
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, c.options.max_redirects > 0 ? 1L : 0L));
  set(curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(c.options.max_redirects)));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
  set(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms));
  set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));  // several threads run transfers
  set(curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, cap));
  set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body));
  set(curl_easy_setopt(h, CURLOPT_WRITEDATA, &x));
  set(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header));
  set(curl_easy_setopt(h, CURLOPT_HEADERDATA, &x));
  set(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf));
  if (!c.options.user_agent.empty()) {
    set(curl_easy_setopt(h, CURLOPT_USERAGENT, c.options.user_agent.c_str()));
  }
  // libcurl keeps the pointer and does not copy the list, so `list` has to live until the transfer
  // is over.
  if (list) set(curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get()));
  // CURL_BLOB_COPY makes libcurl take its own copy, so the local blob may go at the end of this
  // block. The cast is there because curl_blob holds a non-const pointer.
  if (!c.settings.extra_ca_pem.empty()) {
    curl_blob blob{const_cast<char*>(c.settings.extra_ca_pem.data()),
                   c.settings.extra_ca_pem.size(), CURL_BLOB_COPY};
    set(curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob));
  }
  // "*" matches every host, so proxy variables in the environment cannot divert loopback traffic.
  if (c.settings.loopback_only) set(curl_easy_setopt(h, CURLOPT_NOPROXY, "*"));

  switch (request.method) {
    case HttpMethod::kGet: set(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L)); break;
    case HttpMethod::kHead: set(curl_easy_setopt(h, CURLOPT_NOBODY, 1L)); break;
    case HttpMethod::kPost: set(curl_easy_setopt(h, CURLOPT_POST, 1L)); break;
    // Only the method word is replaced here; a body is attached below. libcurl copies the string,
    // so the temporary may end with the statement.
    case HttpMethod::kPut:
    case HttpMethod::kPatch:
    case HttpMethod::kDelete:
      set(curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST,
                           std::string(method_name(request.method)).c_str()));
      break;
  }
  // POST sets its body even when empty: without POSTFIELDS libcurl would ask its read callback for
  // data. An explicit size lets the body contain NUL bytes. The data is not copied, so `request`
  // must stay alive through the transfer. A body on a GET or HEAD is not sent.
  if (request.method != HttpMethod::kGet && request.method != HttpMethod::kHead &&
      (!request.body.empty() || request.method == HttpMethod::kPost)) {
    set(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size())));
    set(curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data()));
  }
  if (!ok) return velto::unexpected(error(HttpErrorKind::kRefused, "libcurl: option refused"));

  const CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    // When on_body() stops a transfer, libcurl reports a write error, which kind_of() would call
    // kTransfer. The flag restores the real cause.
    HttpErrorKind kind = x.over_cap ? HttpErrorKind::kTooLarge : kind_of(rc);
    if (x.sink_refused) kind = HttpErrorKind::kTransfer;
    std::string message = curl_easy_strerror(rc);
    if (x.over_cap) {
      message = "reply body exceeds " + std::to_string(x.cap_hit) + " bytes";
    } else if (x.sink_refused) {
      message = "the reply body could not be kept";
    } else if (errbuf[0] != '\0') {
      message += ": ";
      message += errbuf;
    }
    // A failure after the headers belongs to the body, whatever libcurl calls it.
    if (x.status && kind == HttpErrorKind::kConnect) kind = HttpErrorKind::kTransfer;
    std::optional<int> status = x.status;
    // A Content-Length over the cap stops the exchange inside the header block.
    if (!status && kind == HttpErrorKind::kTooLarge && x.pending_status >= 200) {
      status = x.pending_status;
    }
    return velto::unexpected(error(kind, std::move(message), status));
  }
  long code = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  // on_header() starts afresh at each status line, so after a redirect these are the headers of
  // the last reply only.
  HttpResponse response;
  response.status = static_cast<int>(code);
  response.headers = std::move(x.headers);
  response.body = std::move(x.body);
  return response;
}

// Holds nothing but the shared Config, so sends do not affect one another.
class CurlClient final : public HttpClient {
 public:
  explicit CurlClient(std::shared_ptr<const Config> config) : config_(std::move(config)) {}

  shell::Task<HttpResult> send(HttpRequest request) override {
    // The job keeps its own copies: it may outlive this client when the runtime stops. The
    // request is moved into a local first: GCC 12 binds a lambda's init-capture that names a
    // coroutine parameter to the caller's argument, which is gone by the time this task runs.
    HttpRequest own = std::move(request);
    auto job = [config = config_, own = std::move(own)] { return perform(*config, own); };
    shell::Runtime* runtime = config_->runtime;
    // The coroutine is suspended while the job runs on the blocking pool, which leaves the
    // runtime's worker free for other tasks.
    HttpResult result = co_await runtime->run_blocking(std::move(job));
    co_return result;
  }

  // Occupies the calling thread for the whole exchange, up to the configured timeout.
  HttpResult send_blocking(const HttpRequest& request) override {
    return perform(*config_, request);
  }

 private:
  std::shared_ptr<const Config> config_;
};

// Makes clients that each get their own copy of the settings, so a client may outlive its
// connector. The runtime is held by reference and must outlive both.
class CurlConnector final : public HttpConnector {
 public:
  CurlConnector(shell::Runtime& runtime, CurlSettings settings)
      : runtime_(runtime), settings_(std::move(settings)) {}

  velto::Result<std::unique_ptr<HttpClient>, HttpError> make_client(
      const ClientOptions& options) const override {
    // Running the set-up here reports a libcurl failure when the client is made. No connection is
    // opened yet, so an unreachable server shows only on sending.
    if (global_init() != CURLE_OK) {
      return velto::unexpected(error(HttpErrorKind::kRefused, "libcurl could not be initialised"));
    }
    auto config = std::make_shared<Config>();
    config->runtime = &runtime_;
    config->settings = settings_;
    config->options = options;
    return std::unique_ptr<HttpClient>(std::make_unique<CurlClient>(std::move(config)));
  }

 private:
  shell::Runtime& runtime_;
  const CurlSettings settings_;
};

}  // namespace

std::shared_ptr<const HttpConnector> make_curl_connector(shell::Runtime& runtime,
                                                         CurlSettings settings) {
  return std::make_shared<CurlConnector>(runtime, std::move(settings));
}

}  // namespace velto::app::net
