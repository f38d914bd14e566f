/*
 * Seals a session into a JSON string under the user's key and reads it back, with the type of the
 * stored value choosing the way in: a string is decrypted first, an object or array is decoded
 * directly.
 */
#include "velto/app/protocol/stored_session.hpp"

namespace velto::app::protocol {

Result<json::Value, std::string> protect_stored_session(const StoredSession& session, UserKeyStore& keys) {
  VELTO_TRY(const SecretKey key, keys.load_or_create());
  VELTO_TRY(std::string sealed, seal_secret(json::to_sorted(session), key));
  return json::Value(std::move(sealed));
}

// Every failure, from an unavailable key to undecodable JSON, ends as nullopt, so a caller cannot
// tell it from having no session.
std::optional<StoredSession> read_stored_session(const json::Value& stored, UserKeyStore& keys) {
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

}  // namespace velto::app::protocol
