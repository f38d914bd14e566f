/*
 * Signs users up and in over HTTP and reports the resulting session to the console. Sign-up and
 * sign-in share one path: post the credentials, parse the reply, turn it into a session, store
 * that session, and only then answer signed in. The state and realtime queries send no
 * credentials; they go through refresh_cloud_session, which may renew the stored session first.
 * Sign-out only overwrites what is stored. The functions share no state beyond the CloudServices
 * value handed to them.
 */
#include "velto/app/cloud/account.hpp"

#include <utility>

#include "velto/app/cloud/session.hpp"
#include "velto/app/net/http_client.hpp"
#include "velto/app/online/desktop_config.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/json/json.hpp"

namespace velto::app::cloud {
namespace {

using AuthResult = Result<protocol::CloudAuthStatusView, std::string>;

enum class AuthKind { kSignIn, kSignUp };

// Both kinds differ in the address and the texts alone. The parameters are taken by value because
// the coroutine outlives the call that creates it.
shell::Task<AuthResult> authenticate(CloudServices cloud, protocol::CloudAuthRequest request,
                                     AuthKind kind) {
  const bool sign_up = kind == AuthKind::kSignUp;
  const char* operation = sign_up ? "sign-up" : "sign-in";
  const SupabasePublicConfig config = supabase_config(cloud.db);
  auto client = cloud_http_client(cloud.http);
  if (!client) co_return AuthResult(unexpected(std::move(client).error()));

  net::HttpRequest http;
  http.method = net::HttpMethod::kPost;
  http.url =
      base_url(config) + (sign_up ? "/auth/v1/signup" : "/auth/v1/token?grant_type=password");
  http.headers = key_headers(config);
  http.headers.emplace_back("Content-Type", "application/json");
  json::Value body = json::Value::object();
  body.set("email", std::string(core::trim_white_space(request.email)));
  body.set("password", request.password);
  http.body = json::write_compact(body);

  net::HttpResult reply = co_await (*client)->send(std::move(http));
  // This branch means no HTTP reply arrived at all; a reply with an error status is handled
  // further down, with the service's own description.
  if (!reply) {
    const std::string error = transport_error(reply.error());
    cloud_log()->warn("cloud {} failed: request error: {}", operation, error);
    co_return AuthResult(
        unexpected((sign_up ? "Sign up request failed: " : "Sign in request failed: ") + error));
  }
  const int status = reply->status;
  const std::string text = body_text(*reply);
  if (!reply->success()) {
    log_cloud_http_failure(operation, status, text);
    co_return AuthResult(unexpected(auth_http_failure_message(status, text)));
  }
  auto parsed = json::from_text<AuthTokenResponse>(text);
  if (!parsed) {
    cloud_log()->warn("cloud {} failed: HTTP {}, invalid auth response JSON", operation,
                      status_text(status));
    co_return AuthResult(unexpected("Supabase auth failed (HTTP " + status_text(status) +
                                    "): invalid auth response"));
  }
  auto session = auth_tokens_from_response(operation, status, *parsed, request.email);
  if (!session) {
    // A sign-up reply can succeed yet carry no tokens while the address awaits confirmation. It is
    // answered through the error channel because there is no session to store.
    if (sign_up) {
      co_return AuthResult(unexpected(
          std::string("Account created. Please check your email to confirm, then sign in.")));
    }
    co_return AuthResult(unexpected(std::move(session).error()));
  }
  // Storing comes before the answer: if it fails, for instance without a key store, the caller
  // gets the error even though the service accepted the credentials.
  if (auto stored = store_cloud_session(cloud.db, cloud.keys, *session); !stored) {
    co_return AuthResult(unexpected(std::move(stored).error()));
  }
  co_return AuthResult(
      protocol::CloudAuthStatusView{true, session->email, session->userId, config.url});
}

}  // namespace

shell::Task<AuthResult> cloud_sign_up(CloudServices cloud, protocol::CloudAuthRequest request) {
  return authenticate(cloud, std::move(request), AuthKind::kSignUp);
}

shell::Task<AuthResult> cloud_sign_in(CloudServices cloud, protocol::CloudAuthRequest request) {
  return authenticate(cloud, std::move(request), AuthKind::kSignIn);
}

// Works without a key store too, as storing "none" needs no protection.
Result<void, std::string> cloud_sign_out(CloudServices cloud) {
  return store_cloud_session(cloud.db, cloud.keys, std::nullopt);
}

shell::Task<protocol::CloudAuthStatusView> cloud_auth_status(CloudServices cloud) {
  const SupabasePublicConfig config = supabase_config(cloud.db);
  auto session = co_await refresh_cloud_session(cloud);
  // The backend address is reported in both states; the reason for a failed refresh is not passed
  // on.
  if (!session)
    co_return protocol::CloudAuthStatusView{false, std::nullopt, std::nullopt, config.url};
  co_return protocol::CloudAuthStatusView{true, session->email, session->userId, config.url};
}

shell::Task<protocol::CloudRealtimeSessionView> cloud_realtime_session(CloudServices cloud) {
  const SupabasePublicConfig config = supabase_config(cloud.db);
  auto session = co_await refresh_cloud_session(cloud);
  if (!session) {
    // Signed out, the caller still gets the address and the public key, but no token.
    co_return protocol::CloudRealtimeSessionView{false, std::nullopt, config.url, config.anonKey,
                                                 std::nullopt};
  }
  co_return protocol::CloudRealtimeSessionView{true, session->userId, config.url, config.anonKey,
                                               session->accessToken};
}

}  // namespace velto::app::cloud
