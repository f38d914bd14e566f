// UserKeyStore: where the per-user key of the secret box lives.
//
// Two places, tried in this order:
//  1. the desktop keyring through libsecret, when a session bus is announced
//     (DBUS_SESSION_BUS_ADDRESS set) and the keyring answers within a short
//     time; every keyring call is bounded, so a missing or stuck keyring
//     never hangs the caller;
//  2. a key file readable only by the user: mode 0600 inside a 0700 folder,
//     "<data dir>/secrets/session.key" ($XDG_DATA_HOME/app.velto.desktop, or
//     ~/.local/share/app.velto.desktop). The file is created by linking a
//     finished temporary file into place, so two processes never end up with
//     different keys, and a file that is not a regular file owned by the user
//     is refused.
// The key is created on first use. The key is never logged.
//
// Thread-safety: load_or_create may be called from any thread; concurrent
// first uses agree on one key file.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "velto/app/secrets/secret_box.hpp"
#include "velto/base/result.hpp"

namespace velto::app::secrets {

class UserKeyStore {
 public:
  virtual ~UserKeyStore() = default;
  // The user's key, created and kept when there is none yet.
  virtual Result<SecretKey, std::string> load_or_create() = 0;
};

// Key file only.
std::unique_ptr<UserKeyStore> make_key_file_store(std::filesystem::path file);

// Keyring first (bounded by `keyring_timeout` per call), then the key file.
std::unique_ptr<UserKeyStore> make_user_key_store(
    std::chrono::milliseconds keyring_timeout = std::chrono::milliseconds(3000));

// "<data dir>/secrets/session.key", from XDG_DATA_HOME or HOME; empty when
// neither is set.
std::filesystem::path default_key_file_path();

}  // namespace velto::app::secrets
