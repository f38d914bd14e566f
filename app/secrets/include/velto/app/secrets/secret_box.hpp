// Secret box: seals a secret text with AES-256-GCM under a 32-byte per-user
// key, and holds the sealed bytes as standard Base64 text (with padding) so
// that they fit inside a JSON string.
//
// Sealed layout (before Base64): one version byte (1), a 12-byte random
// nonce, the ciphertext, the 16-byte authentication tag. The version byte and
// a fixed context text are authenticated too, so a box cut from elsewhere or
// altered in any byte does not open.
//
// Thread-safety: pure functions; OpenSSL's random source is thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "velto/base/result.hpp"

namespace velto::app::secrets {

inline constexpr std::size_t kSecretKeyBytes = 32;
using SecretKey = std::array<std::uint8_t, kSecretKeyBytes>;

// A fresh key from the system's secure random source.
Result<SecretKey, std::string> generate_secret_key();

// Seals `plain` under `key`; the result is Base64 text. Fails only when the
// random source or the cipher cannot run ("secret protection failed: …").
Result<std::string, std::string> seal_secret(std::string_view plain, const SecretKey& key);

// Opens a box made by seal_secret. None when the text is not Base64, the
// layout is wrong, or the key or any byte does not match.
std::optional<std::string> open_secret(std::string_view sealed_base64, const SecretKey& key);

std::string base64_encode(std::string_view bytes);
// Strict standard alphabet with padding; none on any other text.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace velto::app::secrets
