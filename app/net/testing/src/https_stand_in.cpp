/*
 * Runs an HTTPS server as Asio coroutines on a single thread. The constructor makes the
 * certificate, loads it into the TLS context and starts listening before it launches the thread,
 * so clients can connect as soon as it returns. accept_loop() spawns one serve() per connection;
 * each request it parses goes through answer(), which records it and asks the handler, and the
 * reply's behaviour decides what serve() does next. The handler and the recorded requests are
 * shared with the test's threads under one mutex. The destructor stops the io_context and then
 * joins the thread.
 */
#include "velto/app/net/testing/https_stand_in.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <random>
#include <stdexcept>
#include <thread>

#include "velto/base/mutex.hpp"

namespace velto::app::net::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Stream = beast::ssl_stream<beast::tcp_stream>;

struct Pem {
  std::string certificate;
  std::string key;
};

// Copies the bytes out, because the memory belongs to the BIO and goes with BIO_free.
std::string bio_text(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(n));
}

// The certificate is given as both issuer and subject because it signs itself. X509_add_ext stores
// a copy, so the extension is freed here.
void add_extension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("stand-in: certificate extension refused");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A self-signed P-256 certificate for `ip` (and `dns` when not empty), valid from an hour ago
// for a day.
Pem make_certificate(const std::string& ip, const std::string& dns) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  if (!key || !cert) throw std::runtime_error("stand-in: OpenSSL could not make a key");
  // The version field counts from zero: 2 means X.509 v3, the version that has extensions.
  X509_set_version(cert, 2);
  std::random_device rd;
  // The mask keeps 31 bits, so the serial number is never negative.
  ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(rd() & 0x7fffffff));
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  // Must come before the extensions: the "hash" subject key identifier is computed from this key.
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("velto test stand-in"), -1, -1,
                             0);
  // Issuer equal to subject marks the certificate as self-signed.
  X509_set_issuer_name(cert, name);
  // CA:TRUE lets a client load this same certificate as its trusted authority.
  add_extension(cert, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
  add_extension(cert, NID_subject_key_identifier, "hash");
  const std::string names = "IP:" + ip + (dns.empty() ? "" : ",DNS:" + dns);
  add_extension(cert, NID_subject_alt_name, names.c_str());
  // Signing comes last, since the signature covers all the fields set above.
  if (X509_sign(cert, key, EVP_sha256()) == 0) throw std::runtime_error("stand-in: signing failed");

  Pem out;
  BIO* cb = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(cb, cert);
  out.certificate = bio_text(cb);
  BIO_free(cb);
  BIO* kb = BIO_new(BIO_s_mem());
  // With no cipher given the key is written unencrypted, so loading it needs no passphrase.
  PEM_write_bio_PrivateKey(kb, key, nullptr, nullptr, 0, nullptr, nullptr);
  out.key = bio_text(kb);
  BIO_free(kb);
  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

// Used for the header that serve() writes by hand; Beast fills in the reason for the replies it
// serialises.
std::string reason(int status) {
  std::string_view r = http::obsolete_reason(static_cast<http::status>(status));
  return r.empty() ? std::string("Unknown") : std::string(r);
}

}  // namespace

std::string StandInRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (k == name) return v;
  }
  return "";
}

// Tells a missing header from an empty one, which header() cannot do. The comparison is exact, and
// serve() stores names in lower case.
bool StandInRequest::has_header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (k == name) return true;
  }
  return false;
}

// Members are destroyed in reverse order, so the acceptor goes before the io_context it uses. The
// thread must have been joined by then, because destroying a joinable std::thread terminates the
// process.
struct HttpsStandIn::Impl {
  Pem pem;
  asio::ssl::context ssl{asio::ssl::context::tls_server};
  asio::io_context io;  // declared after `ssl`: its pending connections go first
  tcp::acceptor acceptor{io};
  std::thread thread;

  mutable Mutex mu;
  StandInHandler handler GUARDED_BY(mu);
  std::vector<StandInRequest> requests GUARDED_BY(mu);

  // Records the request before the handler runs, so a request that is then stalled or dropped
  // still shows in requests(). The handler is copied and called outside the lock, so it may itself
  // call requests() or set_handler() without a deadlock.
  StandInReply answer(const StandInRequest& request) {
    StandInHandler h;
    {
      MutexLock lock(mu);
      requests.push_back(request);
      h = handler;
    }
    // An empty handler answers 404 with no body.
    return h ? h(request) : StandInReply{404, "", {}, StandInReply::Behaviour::kAnswer};
  }

  // The timer's expiry is the largest time point, so the wait does not end by itself. The
  // suspended coroutine keeps the connection open until the io_context is destroyed.
  asio::awaitable<void> stall(Stream& stream) {
    asio::steady_timer forever(stream.get_executor(), asio::steady_timer::time_point::max());
    co_await forever.async_wait(asio::use_awaitable);
  }

  // Serves one connection for as long as the client keeps it alive. Read, write and handshake
  // failures leave as exceptions, which the wrapper in accept_loop() catches.
  asio::awaitable<void> serve(tcp::socket socket) {
    Stream stream(std::move(socket), ssl);
    co_await stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
    // Lives across requests because a read may already take in bytes of the next one. The parser
    // handles a single message, so each round makes a new one.
    beast::flat_buffer buffer;
    for (;;) {
      // Request bodies up to 64 MiB (uploads in tests), well past Beast's default of 1 MiB.
      http::request_parser<http::string_body> parser;
      parser.body_limit(std::uint64_t{64} << 20);
      co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
      http::request<http::string_body> req = parser.release();
      StandInRequest seen;
      seen.method = std::string(req.method_string());
      seen.target = std::string(req.target());
      for (const auto& field : req) {
        std::string name(field.name_string());
        // std::tolower needs a value in the range of unsigned char; a negative char would be
        // undefined behaviour.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        seen.headers.emplace_back(std::move(name), std::string(field.value()));
      }
      seen.body = req.body();
      StandInReply reply = answer(seen);

      using B = StandInReply::Behaviour;
      switch (reply.behaviour) {
        case B::kStallBeforeHeaders: co_await stall(stream); co_return;
        // Closes the TCP socket under the TLS layer, so the client gets neither a reply nor a TLS
        // closing message.
        case B::kHangUp: beast::get_lowest_layer(stream).socket().close(); co_return;
        case B::kStallInBody: {
          // Written by hand because Beast would send the complete body. For a body of 4000 bytes
          // the header announces 4000, 2000 follow, and the client is left waiting for the rest.
          std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                             reason(reply.status) +
                             "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n";
          for (const auto& [k, v] : reply.headers) head += k + ": " + v + "\r\n";
          head += "\r\n";
          head += reply.body.substr(0, reply.body.size() / 2);
          co_await asio::async_write(stream, asio::buffer(head), asio::use_awaitable);
          co_await stall(stream);
          co_return;
        }
        case B::kAnswer:
        case B::kChunked: {
          http::response<http::string_body> res{static_cast<http::status>(reply.status),
                                                req.version()};
          for (const auto& [k, v] : reply.headers) res.set(k, v);
          res.body() = reply.body;
          // A chunked reply carries no Content-Length; prepare_payload() sets it from the body's
          // size in the other case.
          if (reply.behaviour == B::kChunked) {
            res.chunked(true);
          } else {
            res.prepare_payload();
          }
          res.keep_alive(req.keep_alive());
          co_await http::async_write(stream, res, asio::use_awaitable);
          break;
        }
      }
      // Reached after a complete reply only, as the other behaviours have returned by now.
      if (!req.keep_alive()) co_return;
    }
  }

  // Each connection gets its own detached coroutine, so a stalled one does not hold up accepting
  // others. They all share one thread, though: a handler that blocks stops every connection while
  // it runs.
  asio::awaitable<void> accept_loop() {
    for (;;) {
      tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
      asio::co_spawn(
          io,
          [this, s = std::move(socket)]() mutable -> asio::awaitable<void> {
            try {
              co_await serve(std::move(s));
            } catch (const std::exception&) {
              // A client that hangs up or refuses the certificate ends its connection only.
            }
          },
          asio::detached);
    }
  }
};

HttpsStandIn::HttpsStandIn(StandInHandler handler, StandInOptions options)
    : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  // Needs no lock, as the server thread does not exist yet.
  d.handler = std::move(handler);
  d.pem = make_certificate(options.certificate_ip, options.certificate_dns);
  d.ssl.use_certificate_chain(asio::buffer(d.pem.certificate));
  d.ssl.use_private_key(asio::buffer(d.pem.key), asio::ssl::context::pem);
  // Port 0 lets the system pick a free port, which port() reads back from the acceptor.
  tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
  d.acceptor.open(at.protocol());
  d.acceptor.set_option(tcp::acceptor::reuse_address(true));
  d.acceptor.bind(at);
  d.acceptor.listen();
  asio::co_spawn(
      d.io,
      [&d]() -> asio::awaitable<void> {
        try {
          co_await d.accept_loop();
        } catch (const std::exception&) {
        }
      },
      asio::detached);
  // run() returns when no work is left; the pending accept keeps it going until the destructor
  // calls stop().
  d.thread = std::thread([&d] { d.io.run(); });
}

// stop() makes run() return even with connections stalled. Only after the join is Impl destroyed,
// and the io_context then destroys the coroutines still suspended.
HttpsStandIn::~HttpsStandIn() {
  impl_->io.stop();
  impl_->thread.join();
}

std::uint16_t HttpsStandIn::port() const { return impl_->acceptor.local_endpoint().port(); }

std::string HttpsStandIn::origin() const { return "https://127.0.0.1:" + std::to_string(port()); }

std::string HttpsStandIn::url(std::string_view path) const { return origin() + std::string(path); }

const std::string& HttpsStandIn::ca_pem() const { return impl_->pem.certificate; }

void HttpsStandIn::set_handler(StandInHandler handler) {
  MutexLock lock(impl_->mu);
  impl_->handler = std::move(handler);
}

// Returns a copy, so the caller can go through it without the lock while new requests come in.
std::vector<StandInRequest> HttpsStandIn::requests() const {
  MutexLock lock(impl_->mu);
  return impl_->requests;
}

std::size_t HttpsStandIn::count(std::string_view prefix) const {
  MutexLock lock(impl_->mu);
  std::size_t n = 0;
  for (const auto& r : impl_->requests) {
    // A prefix test: "/moved" also counts "/moved?x=1" and "/moved/a".
    if (r.target.rfind(prefix, 0) == 0) ++n;
  }
  return n;
}

std::uint16_t closed_loopback_port() {
  asio::io_context io;
  tcp::acceptor a(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const std::uint16_t port = a.local_endpoint().port();
  a.close();
  return port;
}

StandInReply json_reply(std::string body, int status) {
  StandInReply r;
  r.status = status;
  r.body = std::move(body);
  r.headers = {{"content-type", "application/json"}};
  return r;
}

}  // namespace velto::app::net::testing
