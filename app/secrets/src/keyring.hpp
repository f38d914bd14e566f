// Bounded access to the desktop keyring (libsecret) for the session key.
//
// Every call runs on a helper thread and is given up after the timeout (the
// call is then cancelled and its thread left to finish on its own), so a
// keyring that does not answer never blocks the caller for longer.
//
// Thread-safety: callable from any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace velto::app::secrets {

// False when no session bus is announced (DBUS_SESSION_BUS_ADDRESS unset or
// empty): the keyring is then not tried at all.
bool keyring_available();

// Outer none: the keyring did not answer (error or time-out). Inner none: it
// answered and holds no key.
std::optional<std::optional<std::string>> keyring_lookup(std::chrono::milliseconds timeout);

// True when the keyring stored the key text in time.
bool keyring_store(const std::string& key_text, std::chrono::milliseconds timeout);

}  // namespace velto::app::secrets
