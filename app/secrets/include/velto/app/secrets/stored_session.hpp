// The stored cloud session under "supabase_auth_session": never kept in the
// clear. The stored value is a JSON string holding the secret box (Base64) of
// the session's JSON text (keys sorted); null means signed out. A plain
// session object (or array) found there, written by an older build, is still
// read, and the next store replaces it with the protected form.
//
// Anything that does not read (a box that does not open because it was
// altered or the key changed, a text that is not a session, a failing key
// store) reads as signed out.
//
// Thread-safety: pure functions apart from the key store, which is safe to
// share.
#pragma once

#include <optional>
#include <string>

#include "velto/app/protocol/settings_records.hpp"
#include "velto/app/secrets/user_key_store.hpp"
#include "velto/base/result.hpp"
#include "velto/db/database.hpp"
#include "velto/json/value.hpp"

namespace velto::app::secrets {

using protocol::kSupabaseAuthSessionKey;
using protocol::StoredSession;

// The value to store for `session` (a JSON string), or the protection
// failure's text. Storing JSON null signs out; that needs no protection.
Result<json::Value, std::string> protect_stored_session(const StoredSession& session,
                                                        UserKeyStore& keys);

// The session held by the stored value, or none (signed out).
std::optional<StoredSession> read_stored_session(const json::Value& stored, UserKeyStore& keys);

// The session under "supabase_auth_session"; none when nothing readable is
// stored or the settings store fails (nothing is reported).
std::optional<StoredSession> load_cloud_session(const db::Database& db, UserKeyStore& keys);

// Stores `session` in the protected form, or JSON null for none (sign-out).
// Failure: the protection failure's text, or the settings write's error text
// with its prefix ("sqlite: …").
Result<void, std::string> store_cloud_session(const db::Database& db,
                                              const std::optional<StoredSession>& session,
                                              UserKeyStore& keys);

}  // namespace velto::app::secrets
