/*
 * Decides the answer to one parsed request by a chain of checks, each of which can end it: the
 * Host header, the origin, the key, a place in the connection's room, and last the path and
 * method. route_request runs the checks that need no key and passes what is left to gated_route,
 * which asks the gate, calls admit and picks the handler. Failures are counted in the shared gate
 * under the peer's address, so a request can be refused for what earlier ones did. The security
 * headers go on at the very end, so refusals carry them too.
 */
#include "router.hpp"

#include <boost/beast/websocket/rfc6455.hpp>

#include "media_response.hpp"
#include "request_checks.hpp"
#include "velto/json/json.hpp"

namespace velto::lan {
namespace {

struct LanHealth {
  std::string status;
  std::string service;
};

}  // namespace
}  // namespace velto::lan

// An explicit specialization has to stand in a namespace that encloses velto::json, so velto::lan
// is closed before it and opened again after it.
template <>
struct velto::json::Describe<velto::lan::LanHealth> {
  static const RecordTable<velto::lan::LanHealth>& table() {
    using R = velto::lan::LanHealth;
    // Built once, on the first call, and guarded by the language against two threads doing so at
    // once; the returned reference stays valid afterwards.
    static const RecordTable<R> t{"LanHealth",
                                  {field<&R::status>("status"), field<&R::service>("service")}};
    return t;
  }
};

namespace velto::lan {
namespace {

constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";
constexpr std::string_view kTextHtml = "text/html; charset=utf-8";
// The closing slash is part of the match: "/lan-media" without it is an unknown path and gets 404.
constexpr std::string_view kMediaPrefix = "/lan-media/";

// The view points into the request's own storage, so it must not outlive the request or a change
// to its headers. A header that is present but empty gives "", not nullopt, and of a repeated
// header the first is taken.
std::optional<std::string_view> header_of(const Request& request, std::string_view name) {
  auto it = request.find(name);
  if (it == request.end()) return std::nullopt;
  return std::string_view(it->value().data(), it->value().size());
}

std::optional<std::string_view> header_of(const Request& request, http::field name) {
  auto it = request.find(name);
  if (it == request.end()) return std::nullopt;
  return std::string_view(it->value().data(), it->value().size());
}

// A page in the form the client accepts, or 304 when the client holds that form already. The
// browser revalidates on every load (no-cache), so a changed build is never served stale.
Response page_response(const PageVariants& page, const Request& request) {
  // The encoding is chosen before the tag is made because the tag depends on it: If-None-Match is
  // then compared with the very form this client would be sent.
  const PageEncoding encoding =
      choose_page_encoding(page, header_of(request, http::field::accept_encoding));
  const std::string etag = page_etag(page, encoding);
  // Shared by the 304 and the 200, so that a cache sees the same tag and rules whichever answer it
  // gets. Generic because the two responses have different body types.
  auto validators = [&](auto& res) {
    res.set(http::field::etag, etag);
    res.set(http::field::cache_control, "no-cache");
    res.set(http::field::vary, "Accept-Encoding");
  };
  if (etag_matches(header_of(request, http::field::if_none_match), etag)) {
    EmptyResponse res{http::status::not_modified, 11};
    validators(res);
    return res;
  }
  const std::string& body = page_body(page, encoding);
  PageResponse res{http::status::ok, 11};
  res.set(http::field::content_type, kTextHtml);
  if (encoding == PageEncoding::Brotli) res.set(http::field::content_encoding, "br");
  if (encoding == PageEncoding::Gzip) res.set(http::field::content_encoding, "gzip");
  validators(res);
  // The span copies no bytes: the page text has to stay in place until the response has been
  // written.
  res.body() = http::span_body<const char>::value_type(body.data(), body.size());
  res.prepare_payload();
  return res;
}

StringResponse health_response() {
  StringResponse res{http::status::ok, 11};
  res.set(http::field::content_type, "application/json");
  res.body() = json::to_compact(LanHealth{"ok", "velto-lan"});
  res.prepare_payload();
  return res;
}

// Both failures answer 404, told apart only by the text. Leading slashes are dropped after
// decoding, so "/lan-media//a.png" and "/lan-media/%2Fa.png" both look up "a.png".
Response lan_media(const LanServerState& state, std::string_view media_path, const Request& request,
                   bool head) {
  if (!state.media) return text_response(http::status::not_found, "media unavailable");
  while (!media_path.empty() && media_path.front() == '/') media_path.remove_prefix(1);
  std::optional<MediaFile> file = state.media(media_path);
  if (!file) return text_response(http::status::not_found, "media not found");
  return serve_file_with_range(file->path, file->mime, header_of(request, http::field::range),
                               head);
}

// A refusal before any route: the connection ends after it.
Routed refusal(Response response) {
  Routed routed{std::move(response), {}};
  routed.refused = true;
  return routed;
}

// A HEAD answer: the status and headers of the GET answer, Content-Length included, no body.
Response without_body(Response response) {
  // Moves the header part of whichever response type is held into one with an empty body.
  // prepare_payload is not called again, since it would reset Content-Length to 0.
  return std::visit(
      [](auto& res) -> Response {
        EmptyResponse head{std::move(res.base())};
        return head;
      },
      response);
}

// The key is checked before the path, so a request without one gets 401 even for a path that does
// not exist, and learns nothing about the routes.
Routed gated_route(LanServerState& state, const Request& request, const Peer& peer, bool upgrade,
                   const Admit& admit) {
  const std::string_view target(request.target().data(), request.target().size());
  // "/ws?pin=12" splits into path "/ws" and query "pin=12". Without a "?" find gives npos, and
  // substr(0, npos) is the whole target.
  const std::size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : target.substr(question + 1);

  auto query_pin = read_pin_query(query);
  if (!query_pin) {
    // check_pin is not reached on this way out, so the failure is counted here.
    state.gate.count_refusal(peer.address);
    return refusal(text_response(http::status::bad_request, query_pin.error()));
  }
  // The query wins over the header, even when empty: "?pin=" presents "" and the header is not
  // looked at.
  std::optional<std::string> presented = std::move(*query_pin);
  if (!presented) presented = header_pin(header_of(request, "x-velto-pin"));

  const PinCheck check = state.gate.check_pin(peer.address, presented);
  switch (check) {
    case PinCheck::Allowed:
    case PinCheck::Watching: break;
    case PinCheck::NotLocal: return refusal(empty_response(http::status::forbidden));
    case PinCheck::Locked:
      return refusal(text_response(http::status::too_many_requests, "too many bad PIN attempts"));
    case PinCheck::Missing:
    case PinCheck::Wrong: return refusal(empty_response(http::status::unauthorized));
  }

  // The switch has returned for the other results, so what is not Allowed here is Watching.
  const Right right = check == PinCheck::Allowed ? Right::Control : Right::Watch;
  // Before any handler, so that a device that cannot get in costs no file and no query.
  if (admit && !admit(right)) {
    // Not counted against the peer: its key was good, there was just no room.
    return refusal(text_response(http::status::service_unavailable, "server busy"));
  }
  // From here on refused stays false, so a 404 or 405 does not by itself end the connection.
  Routed routed;
  routed.right = right;
  const bool media = path.starts_with(kMediaPrefix);
  // Tested ahead of the method: a POST to an unknown path gets 404, a POST to "/health" gets 405
  // with Allow.
  const bool known = media || path == "/" || path == "/audience" || path == "/health" ||
                     path == "/ws" || path == "/audience-ws";
  const bool head = request.method() == http::verb::head;
  if (!known) {
    routed.response = empty_response(http::status::not_found);
  } else if (request.method() != http::verb::get && !head) {
    StringResponse res = empty_response(http::status::method_not_allowed);
    res.set(http::field::allow, "GET, HEAD");
    routed.response = std::move(res);
  } else if (check == PinCheck::Watching && (path == "/" || path == "/ws")) {
    routed.response = text_response(http::status::forbidden, "view only");
  } else if (path == "/ws" || path == "/audience-ws") {
    if (!upgrade) {
      routed.response = text_response(http::status::bad_request, "websocket upgrade expected");
    } else {
      routed.response = empty_response(http::status::switching_protocols);
      // The session value, not the 101 status, is what tells the caller to upgrade.
      routed.session = path == "/ws" ? SessionKind::Remote : SessionKind::Audience;
    }
  } else if (path == "/") {
    routed.response = page_response(state.remote_page, request);
  } else if (path == "/audience") {
    routed.response = page_response(state.audience_page, request);
  } else if (path == "/health") {
    routed.response = health_response();
  } else {
    // Decoded only after the target was split at "?", so "a%3Fb.png" names the file "a?b.png" and
    // does not start a query.
    std::optional<std::string> capture = decode_path_capture(path.substr(kMediaPrefix.size()));
    routed.response = capture ? lan_media(state, *capture, request, head)
                              : text_response(http::status::bad_request, "invalid path");
    // Set before add_security_headers runs, which leaves present headers alone, so the stricter
    // media policy survives. The 400 and 404 answers of this branch get it as well.
    std::visit(
        [](auto& res) {
          res.set("Content-Security-Policy", kMediaSecurityPolicy);
          res.set("X-Content-Type-Options", "nosniff");
        },
        routed.response);
  }
  if (head && !routed.session) routed.response = without_body(std::move(routed.response));
  return routed;
}

}  // namespace

// The text is copied into the body, so a view of a short-lived string may be passed.
StringResponse text_response(http::status status, std::string_view text) {
  StringResponse res{status, 11};
  res.set(http::field::content_type, kTextPlain);
  res.body() = std::string(text);
  res.prepare_payload();
  return res;
}

// prepare_payload writes Content-Length 0, without which a client on a kept connection could not
// tell where the answer ends.
StringResponse empty_response(http::status status) {
  StringResponse res{status, 11};
  res.prepare_payload();
  return res;
}

// fields.set replaces an existing value, hence the look first: a policy chosen by a route must not
// be overwritten by the general one.
void add_security_headers(http::fields& fields) {
  if (fields.find("content-security-policy") == fields.end()) {
    fields.set("Content-Security-Policy", kContentSecurityPolicy);
  }
  if (fields.find("x-content-type-options") == fields.end()) {
    fields.set("X-Content-Type-Options", "nosniff");
  }
}

Routed route_request(LanServerState& state, const Request& request, const Peer& peer,
                     const Admit& admit) {
  Routed routed;
  const std::optional<std::string_view> host = header_of(request, http::field::host);
  const bool upgrade = boost::beast::websocket::is_upgrade(request);
  const FetchMetadata fetch{
      header_of(request, "sec-fetch-site"), header_of(request, "sec-fetch-mode"),
      header_of(request, "sec-fetch-dest"), header_of(request, http::field::origin),
      header_of(request, http::field::referer)};
  if (request.count(http::field::host) > 1) {
    // Two Host fields name two servers: which one the request is for cannot be told.
    state.gate.count_refusal(peer.address);
    routed = refusal(text_response(http::status::bad_request, "bad request"));
  } else if (!host_allowed(host, state.host_names, peer.local_port)) {
    // Has to stay ahead of the checks below: they dereference host, and only a Host that is
    // present passes here. With local_port 8080, "localhost" and "localhost:8080" pass,
    // "localhost:9000" does not.
    state.gate.count_refusal(peer.address);
    routed = refusal(text_response(http::status::forbidden, "host not allowed"));
  } else if (!origin_allowed(fetch.origin, *host)) {
    // A page of another origin: refused, but not counted against the peer, so that a foreign
    // page cannot lock the phone that shows it out.
    routed = refusal(text_response(http::status::forbidden, "origin not allowed"));
  } else if (cross_site(fetch, *host)) {
    // Catches what the Origin check lets through, such as an image that another site's page loads
    // without sending an Origin. Like that check, it does not count against the peer.
    routed = refusal(text_response(http::status::forbidden, "cross-site request"));
  } else {
    routed = gated_route(state, request, peer, upgrade, admit);
  }
  std::visit([](auto& res) { add_security_headers(res.base()); }, routed.response);
  return routed;
}

}  // namespace velto::lan
