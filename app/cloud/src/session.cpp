/*
 * Keeps a Supabase sign-in usable by turning auth replies into stored sessions and renewing them
 * shortly before they expire. A caller asking for a session gets the stored one while it has
 * enough life left; otherwise the refresh runs through the shared runner in CloudServices, which
 * loads the session again, posts the refresh token and stores the result. Tokens may sit at the
 * top level of a reply or in a nested session object, and both forms are merged before use. A
 * refresh the server rejects clears the stored session, whereas transport and other server
 * failures leave it in place for a later attempt.
 */
#include "velto/app/cloud/session.hpp"

#include <algorithm>
#include <utility>

#include "velto/app/net/http_client.hpp"
#include "velto/app/online/desktop_config.hpp"
#include "velto/app/secrets/stored_session.hpp"
#include "velto/app/secrets/user_key_store.hpp"
#include "velto/core/unicode_text.hpp"

namespace json = velto::json;
namespace c = velto::app::cloud;

const json::RecordTable<c::AuthUserPayload>& json::Describe<c::AuthUserPayload>::table() {
  using R = c::AuthUserPayload;
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid.
  static const RecordTable<R> t{"AuthUserPayload",
                                {field<&R::id>("id"), field<&R::email>("email")}};
  return t;
}

// A reply is an object whose fields may all be absent; "[]" is no reply at all.
const json::RecordTable<c::AuthSessionPayload>& json::Describe<c::AuthSessionPayload>::table() {
  using R = c::AuthSessionPayload;
  static const RecordTable<R> t{"AuthSessionPayload",
                                {
                                    field<&R::access_token>("access_token", kDefault),
                                    field<&R::refresh_token>("refresh_token", kDefault),
                                    field<&R::expires_in>("expires_in", kDefault),
                                    field<&R::user>("user", kDefault),
                                },
                                kObjectFormOnly};
  return t;
}

// One record covers successful replies in both layouts and error bodies as well. With every field
// marked kDefault, an error body without tokens can still be parsed for its description.
const json::RecordTable<c::AuthTokenResponse>& json::Describe<c::AuthTokenResponse>::table() {
  using R = c::AuthTokenResponse;
  static const RecordTable<R> t{"AuthTokenResponse",
                                {
                                    field<&R::access_token>("access_token", kDefault),
                                    field<&R::refresh_token>("refresh_token", kDefault),
                                    field<&R::expires_in>("expires_in", kDefault),
                                    field<&R::user>("user", kDefault),
                                    field<&R::session>("session", kDefault),
                                    field<&R::error_description>("error_description", kDefault),
                                    field<&R::msg>("msg", kDefault),
                                    field<&R::message>("message", kDefault),
                                },
                                kObjectFormOnly};
  return t;
}

namespace velto::app::cloud {
namespace {

// Time that must remain for a token to be used, so that it does not run out during the request it
// is meant for.
constexpr std::int64_t kRefreshMarginSeconds = 60;
// Lifetime assumed when the reply gives no expires_in.
constexpr std::int64_t kDefaultLifetimeSeconds = 3600;

// Turns a relative lifetime into an absolute Unix time. The lifetime comes from the server, so the
// addition is checked and an overflow is clamped to the limit of the type instead of wrapping. At
// time 1000 with no lifetime given, the result is 4600.
std::int64_t expiry_after(std::optional<std::int64_t> expires_in) {
  const std::int64_t now = unix_seconds_now();
  std::int64_t out = 0;
  if (__builtin_add_overflow(now, expires_in.value_or(kDefaultLifetimeSeconds), &out)) {
    out = expires_in.value_or(0) < 0 ? std::numeric_limits<std::int64_t>::min()
                                     : std::numeric_limits<std::int64_t>::max();
  }
  return out;
}

// The comparison is strict: at time 1000, an expiry of 1060 already calls for a refresh, while
// 1061 does not.
bool still_valid(const StoredSession& s) {
  return s.expiresAt > unix_seconds_now() + kRefreshMarginSeconds;
}

// Changes A to Z only, leaving bytes of multi-byte UTF-8 characters as they are, whatever the
// locale.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char ch) {
    return static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  });
  return out;
}

// True for an absent value, an empty string and one made of white space alone.
bool blank_after_trim(const std::optional<std::string>& s) {
  return !s || core::trim_white_space(*s).empty();
}

// Sends the refresh request and stores its outcome. Runs as the one refresh in flight.
shell::Task<Result<StoredSession, std::string>> refresh_now(CloudServices cloud) {
  using R = Result<StoredSession, std::string>;
  // A refresh that finished just before this one began may have renewed the session already.
  std::optional<StoredSession> stored = load_cloud_session(cloud.db, cloud.keys);
  if (!stored) co_return R(unexpected(std::string("Not signed in")));
  if (still_valid(*stored)) co_return R(std::move(*stored));

  // Read on each refresh, so the URL and key come from the current configuration.
  const SupabasePublicConfig config = supabase_config(cloud.db);
  auto client = cloud_http_client(cloud.http);
  if (!client) co_return R(unexpected(std::move(client).error()));

  net::HttpRequest request;
  request.method = net::HttpMethod::kPost;
  request.url = base_url(config) + "/auth/v1/token?grant_type=refresh_token";
  request.headers = key_headers(config);
  request.headers.emplace_back("Content-Type", "application/json");
  json::Value body = json::Value::object();
  body.set("refresh_token", stored->refreshToken);
  request.body = json::write_compact(body);

  net::HttpResult reply = co_await (*client)->send(std::move(request));
  if (!reply) {
    const std::string error = transport_error(reply.error());
    cloud_log()->warn("cloud session refresh request failed: {}", error);
    co_return R(unexpected("refresh failed: " + error));
  }
  const int status = reply->status;
  // Invalid bytes are replaced first, because this text goes to the JSON parser and may end up in
  // messages and logs.
  const std::string text = body_text(*reply);
  if (!reply->success()) {
    const std::string message = auth_failure_message(status, text);
    // Decides whether the user stays signed in. A 503 with the body "upstream unavailable" keeps
    // the session for another try; a 401 erases it and asks for a new sign-in. The outcome of the
    // erase is ignored, since the caller is told to sign in again either way.
    if (is_refresh_rejected(status, text)) {
      (void)store_cloud_session(cloud.db, cloud.keys, std::nullopt);
      cloud_log()->warn("cloud session refresh rejected (session cleared): {}", message);
      co_return R(unexpected(std::string("Signed out. Please sign in again.")));
    }
    cloud_log()->warn("cloud session refresh failed (session kept): {}", message);
    co_return R(unexpected(message));
  }
  auto parsed = json::from_text<AuthTokenResponse>(text);
  if (!parsed) co_return R(unexpected("invalid auth response: " + parsed.error().to_string()));
  AuthTokenFields fields = auth_token_fields(*parsed);
  if (!fields.accessToken) co_return R(unexpected(std::string("missing access_token")));

  StoredSession next;
  next.accessToken = std::move(*fields.accessToken);
  // A refresh reply may leave out what has not changed, so an absent refresh token, user or email
  // is carried over from the stored session. Dropping the old refresh token here would make the
  // next refresh impossible.
  next.refreshToken = fields.refreshToken ? std::move(*fields.refreshToken) : stored->refreshToken;
  next.expiresAt = expiry_after(fields.expiresIn);
  next.userId = fields.user ? fields.user->id : stored->userId;
  next.email = fields.user && fields.user->email ? *fields.user->email : stored->email;
  // The session is written before it is returned. If the write fails, the caller gets that error
  // and not the new tokens.
  if (auto written = store_cloud_session(cloud.db, cloud.keys, next); !written) {
    co_return R(unexpected(std::move(written).error()));
  }
  co_return R(std::move(next));
}

}  // namespace

// Chooses between the two layouts separately for each field, with the top level taking precedence.
// A reply with access_token at the top and refresh_token only under session therefore yields both.
// Presence decides, not content: an empty string at the top level still hides the nested value.
AuthTokenFields auth_token_fields(const AuthTokenResponse& reply) {
  AuthTokenFields out;
  const auto& s = reply.session;
  out.expiresIn = reply.expires_in ? reply.expires_in : (s ? s->expires_in : std::nullopt);
  out.accessToken = reply.access_token ? reply.access_token : (s ? s->access_token : std::nullopt);
  out.refreshToken =
      reply.refresh_token ? reply.refresh_token : (s ? s->refresh_token : std::nullopt);
  out.user = reply.user ? reply.user : (s ? s->user : std::nullopt);
  return out;
}

// Builds a session from a sign-in reply without writing it; storing it is up to the caller. Unlike
// a refresh, there is no earlier session to fill gaps from, so both tokens and the user must be
// present.
Result<StoredSession, std::string> auth_tokens_from_response(std::string_view operation, int status,
                                                             const AuthTokenResponse& reply,
                                                             std::string_view fallback_email) {
  AuthTokenFields fields = auth_token_fields(reply);
  const char* step = nullptr;
  // The first gap found is the one reported: a reply lacking both the refresh token and the user
  // gives "missing refresh_token". Past this chain, the optionals dereferenced below are known to
  // hold values.
  if (blank_after_trim(fields.accessToken)) {
    step = "missing access_token";
  } else if (blank_after_trim(fields.refreshToken)) {
    step = "missing refresh_token";
  } else if (!fields.user) {
    step = "missing user";
  }
  const std::string status_words = status_text(status);
  if (step != nullptr) {
    cloud_log()->warn("cloud {} failed: HTTP {}, auth_tokens_from_response step={}", operation,
                      status_words, step);
    return unexpected("Supabase auth failed (HTTP " + status_words + "): " + step + " in response");
  }
  // Logs the length of the refresh token, never the token itself, and must come before the token
  // is moved out below.
  cloud_log()->info("cloud {} stored session (refresh_token_len={})", operation,
                    fields.refreshToken->size());
  StoredSession out;
  out.accessToken = std::move(*fields.accessToken);
  out.refreshToken = std::move(*fields.refreshToken);
  out.expiresAt = expiry_after(fields.expiresIn);
  out.userId = fields.user->id;
  // The fallback address is trimmed because it may be typed text; an address from the reply is
  // used unchanged.
  out.email = fields.user->email ? *fields.user->email
                                 : std::string(core::trim_white_space(fallback_email));
  return out;
}

// Takes the first field present, in the order error_description, msg, message. A body that cannot
// be parsed, such as an HTML error page, gives nullopt, and callers fall back to the status.
std::optional<std::string> auth_error_description(std::string_view body) {
  auto parsed = json::from_text<AuthTokenResponse>(body);
  if (!parsed) return std::nullopt;
  if (parsed->error_description) return parsed->error_description;
  if (parsed->msg) return parsed->msg;
  if (parsed->message) return parsed->message;
  return std::nullopt;
}

// Returns the server's own description alone when there is one; the status appears only as a
// substitute.
std::string auth_failure_message(int status, std::string_view body) {
  if (auto d = auth_error_description(body)) return *d;
  return "Supabase auth failed (" + status_text(status) + ")";
}

// Keeps the HTTP status in every case and appends the description if the body has one.
std::string auth_http_failure_message(int status, std::string_view body) {
  std::string out = "Supabase auth failed (HTTP " + status_text(status) + ")";
  if (auto d = auth_error_description(body)) out += ": " + *d;
  return out;
}

void log_cloud_http_failure(std::string_view operation, int status, std::string_view body) {
  cloud_log()->warn("cloud {} failed: HTTP {}, {}", operation, status_text(status),
                    auth_failure_message(status, body));
}

// Status 400 or 401 is enough, whatever the body says. With other statuses the lowercased body is
// searched, so a 404 saying "Refresh session Not Found" matches through the final pair of words. A
// true result makes refresh_now erase the session, so a phrase added here must not occur in
// passing server faults.
bool is_refresh_rejected(int status, std::string_view body) {
  if (status == 400 || status == 401) return true;
  const std::string lower = ascii_lower(body);
  for (const char* phrase :
       {"invalid_grant", "refresh token", "refresh_token", "token is expired", "invalid refresh"}) {
    if (lower.find(phrase) != std::string::npos) return true;
  }
  return lower.find("refresh") != std::string::npos && lower.find("not found") != std::string::npos;
}

// Without a key store there is no session to read, which refresh callers report as "Not signed
// in".
std::optional<StoredSession> load_cloud_session(const db::Database& db,
                                                secrets::UserKeyStore* keys) {
  if (keys == nullptr) return std::nullopt;
  return secrets::load_cloud_session(db, *keys);
}

Result<void, std::string> store_cloud_session(const db::Database& db, secrets::UserKeyStore* keys,
                                              const std::optional<StoredSession>& session) {
  // Without a key store, saving tokens is refused, but clearing still works: passing nullopt
  // erases the stored session.
  if (keys == nullptr) {
    if (session) return unexpected(std::string("secret protection failed: no key store"));
    // Signing out needs no key: null is stored unprotected.
    static const std::unique_ptr<secrets::UserKeyStore> none =
        secrets::make_key_file_store(std::filesystem::path());
    return secrets::store_cloud_session(db, std::nullopt, *none);
  }
  return secrets::store_cloud_session(db, session, *keys);
}

// Entry point for callers that need a current session. The check here returns a valid session
// without involving the runner; refresh_now repeats it because the state may change before its
// turn comes.
shell::Task<Result<StoredSession, std::string>> refresh_cloud_session(CloudServices cloud) {
  using R = Result<StoredSession, std::string>;
  std::optional<StoredSession> stored = load_cloud_session(cloud.db, cloud.keys);
  if (!stored) co_return R(unexpected(std::string("Not signed in")));
  if (still_valid(*stored)) co_return R(std::move(*stored));
  // Captures the services by value and hands refresh_now its own copy, so the coroutine does not
  // depend on this lambda's lifetime.
  auto start = [cloud] { return refresh_now(cloud); };
  Result<StoredSession, std::string> refreshed = co_await cloud.refresh.run(start);
  co_return refreshed;
}

}  // namespace velto::app::cloud
