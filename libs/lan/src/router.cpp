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

template <>
struct velto::json::Describe<velto::lan::LanHealth> {
  static const RecordTable<velto::lan::LanHealth>& table() {
    using R = velto::lan::LanHealth;
    static const RecordTable<R> t{"LanHealth",
                                  {field<&R::status>("status"), field<&R::service>("service")}};
    return t;
  }
};

namespace velto::lan {
namespace {

constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";
constexpr std::string_view kTextHtml = "text/html; charset=utf-8";
constexpr std::string_view kMediaPrefix = "/lan-media/";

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

StringResponse page_response(const std::string& page) {
  StringResponse res{http::status::ok, 11};
  res.set(http::field::content_type, kTextHtml);
  res.body() = page;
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

Response lan_media(const LanServerState& state, std::string_view media_path, const Request& request,
                   bool head) {
  if (!state.media) return text_response(http::status::not_found, "media unavailable");
  while (!media_path.empty() && media_path.front() == '/') media_path.remove_prefix(1);
  std::optional<MediaFile> file = state.media(media_path);
  if (!file) return text_response(http::status::not_found, "media not found");
  return serve_file_with_range(file->path, file->mime, header_of(request, http::field::range),
                               head);
}

// A HEAD answer: the status and headers of the GET answer, Content-Length included, no body.
Response without_body(Response response) {
  return std::visit(
      [](auto& res) -> Response {
        EmptyResponse head{std::move(res.base())};
        return head;
      },
      response);
}

Routed gated_route(LanServerState& state, const Request& request, const Peer& peer, bool upgrade) {
  const std::string_view target(request.target().data(), request.target().size());
  const std::size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : target.substr(question + 1);

  auto query_pin = read_pin_query(query);
  if (!query_pin) return {text_response(http::status::bad_request, query_pin.error()), {}};
  std::optional<std::string> presented = std::move(*query_pin);
  if (!presented) presented = header_pin(header_of(request, "x-velto-pin"));

  switch (state.gate.check_pin(peer.address, presented)) {
    case PinCheck::Allowed: break;
    case PinCheck::NotLocal: return {empty_response(http::status::forbidden), {}};
    case PinCheck::Locked:
      return {text_response(http::status::too_many_requests, "too many bad PIN attempts"), {}};
    case PinCheck::Missing:
    case PinCheck::Wrong: return {empty_response(http::status::unauthorized), {}};
  }

  const bool media = path.starts_with(kMediaPrefix);
  const bool known = media || path == "/" || path == "/audience" || path == "/health" ||
                     path == "/ws" || path == "/audience-ws";
  if (!known) return {empty_response(http::status::not_found), {}};
  const bool head = request.method() == http::verb::head;
  if (request.method() != http::verb::get && !head) {
    StringResponse res = empty_response(http::status::method_not_allowed);
    res.set(http::field::allow, "GET, HEAD");
    return {std::move(res), {}};
  }

  if (path == "/ws" || path == "/audience-ws") {
    if (!upgrade)
      return {text_response(http::status::bad_request, "websocket upgrade expected"), {}};
    return {empty_response(http::status::switching_protocols),
            path == "/ws" ? SessionKind::Remote : SessionKind::Audience};
  }

  Response response;
  if (path == "/") {
    response = page_response(state.pages.remote);
  } else if (path == "/audience") {
    response = page_response(state.pages.audience);
  } else if (path == "/health") {
    response = health_response();
  } else {
    std::optional<std::string> capture = decode_path_capture(path.substr(kMediaPrefix.size()));
    if (!capture) return {text_response(http::status::bad_request, "invalid path"), {}};
    response = lan_media(state, *capture, request, head);
  }
  if (head) response = without_body(std::move(response));
  return {std::move(response), {}};
}

}  // namespace

StringResponse text_response(http::status status, std::string_view text) {
  StringResponse res{status, 11};
  res.set(http::field::content_type, kTextPlain);
  res.body() = std::string(text);
  res.prepare_payload();
  return res;
}

StringResponse empty_response(http::status status) {
  StringResponse res{status, 11};
  res.prepare_payload();
  return res;
}

void add_security_headers(http::fields& fields) {
  if (fields.find("content-security-policy") == fields.end()) {
    fields.set("Content-Security-Policy", kContentSecurityPolicy);
  }
  if (fields.find("x-content-type-options") == fields.end()) {
    fields.set("X-Content-Type-Options", "nosniff");
  }
}

Routed route_request(LanServerState& state, const Request& request, const Peer& peer) {
  Routed routed;
  const std::optional<std::string_view> host = header_of(request, http::field::host);
  const bool upgrade = boost::beast::websocket::is_upgrade(request);
  if (!host_allowed(host, state.host_names, peer.local_port)) {
    routed.response = text_response(http::status::forbidden, "host not allowed");
  } else if (upgrade && !origin_allowed(header_of(request, http::field::origin), *host)) {
    routed.response = text_response(http::status::forbidden, "origin not allowed");
  } else {
    routed = gated_route(state, request, peer, upgrade);
  }
  std::visit([](auto& res) { add_security_headers(res.base()); }, routed.response);
  return routed;
}

}  // namespace velto::lan
