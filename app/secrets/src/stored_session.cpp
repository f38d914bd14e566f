/*
 * Turns a cloud session into its protected settings value and back. Storing runs from session to
 * sorted JSON to sealed box to the settings row; loading runs the other way and answers none at
 * the first step that fails. Both directions take the key from the same UserKeyStore, so a box
 * opens only while that store keeps returning the key it was sealed with.
 */
#include "velto/app/secrets/stored_session.hpp"

#include "velto/db/repo/settings.hpp"

namespace velto::app::secrets {

Result<json::Value, std::string> protect_stored_session(const StoredSession& session,
                                                        UserKeyStore& keys) {
  VELTO_TRY(const SecretKey key, keys.load_or_create());
  VELTO_TRY(std::string sealed, seal_secret(json::to_sorted(session), key));
  return json::Value(std::move(sealed));
}

std::optional<StoredSession> read_stored_session(const json::Value& stored, UserKeyStore& keys) {
  // The kind of the JSON value picks the form: a string is a sealed box, an object or array is a
  // plain session, and the rest, null included, means signed out.
  if (stored.is_string()) {
    auto key = keys.load_or_create();
    if (!key) return std::nullopt;
    auto text = open_secret(stored.as_string(), *key);
    if (!text) return std::nullopt;
    auto session = json::from_text<StoredSession>(*text);
    if (!session) return std::nullopt;
    return std::move(session).value();
  }
  if (stored.is_object() || stored.is_array()) {
    auto session = json::from_value<StoredSession>(stored);
    if (!session) return std::nullopt;
    return std::move(session).value();
  }
  return std::nullopt;
}

std::optional<StoredSession> load_cloud_session(const db::Database& db, UserKeyStore& keys) {
  auto stored = db::get_setting(db, kSupabaseAuthSessionKey);
  if (!stored) return std::nullopt;
  return read_stored_session(*stored, keys);
}

Result<void, std::string> store_cloud_session(const db::Database& db,
                                              const std::optional<StoredSession>& session,
                                              UserKeyStore& keys) {
  json::Value value;  // null: signed out
  if (session) {
    // Protection comes before the write, so when it fails the value already stored stays as it
    // was.
    VELTO_TRY(value, protect_stored_session(*session, keys));
  }
  auto written = db::set_setting(db, kSupabaseAuthSessionKey, value);
  if (!written) return unexpected(written.error().to_string());
  return {};
}

}  // namespace velto::app::secrets
