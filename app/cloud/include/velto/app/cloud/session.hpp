// The cloud session: reading the authentication service's replies, turning them into the stored
// session (protected at rest: velto/app/secrets/stored_session.hpp), and refresh_cloud_session,
// the first step of every command that acts for a signed-in user.
//
// refresh_cloud_session returns the stored session while its access token is valid for more
// than 60 seconds; otherwise it refreshes it. One refresh is in flight at a time
// (CloudServices::refresh): commands that find the session expiring while a refresh runs wait
// for that refresh and share its outcome, so a refresh token is never sent twice. A refresh that
// the service rejects (400, 401 or a rejection phrase) signs the user out.
//
// Thread-safety: safe from any task; no lock is held across a request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "velto/app/cloud/cloud_client.hpp"
#include "velto/app/protocol/describe.hpp"
#include "velto/base/result.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app::cloud {

struct AuthUserPayload {
  std::string id;
  std::optional<std::string> email;
};

struct AuthSessionPayload {
  std::optional<std::string> access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::int64_t> expires_in;
  std::optional<AuthUserPayload> user;
};

struct AuthTokenResponse {
  std::optional<std::string> access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::int64_t> expires_in;
  std::optional<AuthUserPayload> user;
  std::optional<AuthSessionPayload> session;
  std::optional<std::string> error_description;
  std::optional<std::string> msg;
  std::optional<std::string> message;
};

// The token fields of a reply: each from the top level, else from the nested session.
struct AuthTokenFields {
  std::optional<std::int64_t> expiresIn;
  std::optional<std::string> accessToken;
  std::optional<std::string> refreshToken;
  std::optional<AuthUserPayload> user;
};

AuthTokenFields auth_token_fields(const AuthTokenResponse& reply);

// The session of a successful sign-in or sign-up reply, or "Supabase auth failed (HTTP
// {status}): missing … in response" (with a warning naming the step). Logs the refresh token's
// length, never the token.
Result<StoredSession, std::string> auth_tokens_from_response(std::string_view operation, int status,
                                                             const AuthTokenResponse& reply,
                                                             std::string_view fallback_email);

// The first of error_description, msg and message of a reply body that parses; else none.
std::optional<std::string> auth_error_description(std::string_view body);
// The description itself, else "Supabase auth failed ({status})".
std::string auth_failure_message(int status, std::string_view body);
// "Supabase auth failed (HTTP {status}): {description}", or without ": {description}".
std::string auth_http_failure_message(int status, std::string_view body);
// Warning "cloud {operation} failed: HTTP {status}, {auth_failure_message}".
void log_cloud_http_failure(std::string_view operation, int status, std::string_view body);
// 400 or 401, or a body naming the refresh token as invalid, expired or not found.
bool is_refresh_rejected(int status, std::string_view body);

// The stored session of the library, through the key store; none when nothing readable is
// stored (or there is no key store).
std::optional<StoredSession> load_cloud_session(const db::Database& db,
                                                secrets::UserKeyStore* keys);
// Stores the session protected (or JSON null for none, which needs no key store); the
// protection's or the settings write's error text.
Result<void, std::string> store_cloud_session(const db::Database& db, secrets::UserKeyStore* keys,
                                              const std::optional<StoredSession>& session);

// A session whose access token is valid, refreshed first when it expires within 60 seconds; the
// texts "Not signed in", "Signed out. Please sign in again.", "refresh failed: {error}", the
// service's description, "invalid auth response: {error}", "missing access_token", or a store
// failure's text.
shell::Task<Result<StoredSession, std::string>> refresh_cloud_session(CloudServices cloud);

}  // namespace velto::app::cloud

VELTO_DESCRIBE_RECORD(velto::app::cloud::AuthUserPayload);
VELTO_DESCRIBE_RECORD(velto::app::cloud::AuthSessionPayload);
VELTO_DESCRIBE_RECORD(velto::app::cloud::AuthTokenResponse);
