/*
 * Computes SHA-256 as hex text through OpenSSL, either in one call or piece by piece through a
 * context the object owns. A failure at any step shows as an empty string, never as a partial
 * digest.
 */
#include "velto/base/sha256.hpp"

#include <openssl/evp.h>

#include <array>
#include <span>

#include "velto/base/hex.hpp"

namespace velto {

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
    return {};
  }
  return to_hex(std::span<const unsigned char>(digest.data(), size));
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  ready_ = ctx_ != nullptr && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) == 1;
}

// EVP_MD_CTX_free accepts null, so a failed allocation needs no check.
Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::update(const void* data, std::size_t size) {
  if (ready_ && EVP_DigestUpdate(ctx_, data, size) != 1) ready_ = false;
}

std::string Sha256::finish_hex() {
  if (!ready_) return {};
  // Cleared before finalising, so later updates are ignored and a second call returns an empty
  // string.
  ready_ = false;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx_, digest.data(), &size) != 1) return {};
  return to_hex(std::span<const unsigned char>(digest.data(), size));
}

}  // namespace velto
