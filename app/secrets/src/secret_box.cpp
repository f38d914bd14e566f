/*
 * Seals text into authenticated Base64 boxes and opens them again, with OpenSSL doing the cipher
 * work. seal_secret fills one buffer in layout order and encodes it; open_secret decodes, checks
 * length and version, then cuts the same pieces out by offset. Both build the authenticated data
 * with the same helper, so the two sides must change together. Sealing reports OpenSSL's error
 * text, while opening gives none for every failure. The Base64 pair at the end also serves to turn
 * raw keys into text.
 */
#include "velto/app/secrets/secret_box.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace velto::app::secrets {
namespace {

constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
// Part of what the tag covers: changing this text makes every box sealed before fail to open.
constexpr std::string_view kContext = "app.velto.desktop secret box v1";

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

std::string openssl_error() {
  // Takes the oldest entry off this thread's OpenSSL error queue, which is why open_secret clears
  // the queue after its own failures.
  const unsigned long code = ERR_get_error();
  if (code == 0) return "unknown error";
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return buf;
}

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Authenticated data: the version byte followed by the context text.
std::string associated_data() {
  std::string aad(1, static_cast<char>(kVersion));
  aad += kContext;
  return aad;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The reverse of kAlphabet: A to Z give 0 to 25, a to z 26 to 51, the digits 52 to 61. Anything
// else, '=' included, gives -1, so padding must be handled before this is called.
int base64_index(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

Result<SecretKey, std::string> generate_secret_key() {
  SecretKey key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
    return unexpected("secret protection failed: random source: " + openssl_error());
  }
  return key;
}

Result<std::string, std::string> seal_secret(std::string_view plain, const SecretKey& key) {
  // Sized once for the whole layout, so the pointers below stay valid. For a 5-byte text that is 1
  // + 12 + 5 + 16 = 34 bytes: nonce at 1, ciphertext at 13, tag at 18.
  std::string sealed(1 + kNonceBytes + plain.size() + kTagBytes, '\0');
  sealed[0] = static_cast<char>(kVersion);
  auto* nonce = reinterpret_cast<unsigned char*>(sealed.data() + 1);
  auto* cipher = nonce + kNonceBytes;
  auto* tag = cipher + plain.size();
  // A new nonce for each box: GCM loses its protection if a nonce is used twice under the same
  // key.
  if (RAND_bytes(nonce, static_cast<int>(kNonceBytes)) != 1) {
    return unexpected("secret protection failed: random source: " + openssl_error());
  }
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  const std::string aad = associated_data();
  int len = 0;
  // The || chain fixes the order and stops at the first failure: cipher, nonce length, key and
  // nonce, authenticated data (a null output pointer marks it), text, final step. The tag can be
  // fetched only after the final step. GCM ciphertext is as long as the text, so it ends exactly
  // where the tag begins.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes),
                          nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(aad), static_cast<int>(aad.size())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), cipher, &len, bytes(plain), static_cast<int>(plain.size())) !=
          1 ||
      EVP_EncryptFinal_ex(ctx.get(), cipher + len, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag) != 1) {
    return unexpected("secret protection failed: " + openssl_error());
  }
  return base64_encode(sealed);
}

std::optional<std::string> open_secret(std::string_view sealed_base64, const SecretKey& key) {
  const auto sealed = base64_decode(sealed_base64);
  // The shortest box, an empty text, is 1 + 12 + 16 = 29 bytes. This check also keeps the length
  // subtraction below from wrapping around.
  if (!sealed || sealed->size() < 1 + kNonceBytes + kTagBytes) return std::nullopt;
  if (static_cast<std::uint8_t>((*sealed)[0]) != kVersion) return std::nullopt;
  const std::string_view all(*sealed);
  const auto nonce = all.substr(1, kNonceBytes);
  const auto cipher = all.substr(1 + kNonceBytes, all.size() - 1 - kNonceBytes - kTagBytes);
  // A copy, because the OpenSSL control call that sets the tag takes a non-const pointer.
  std::string tag(all.substr(all.size() - kTagBytes));
  std::string plain(cipher.size(), '\0');
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  const std::string aad = associated_data();
  int len = 0;
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  // Mirrors the order in seal_secret, except that the expected tag is handed in before the final
  // step, which compares it.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes),
                          nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), bytes(nonce)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aad), static_cast<int>(aad.size())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), out, &len, bytes(cipher), static_cast<int>(cipher.size())) !=
          1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes),
                          tag.data()) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  // Until this step succeeds the decrypted bytes are unverified, so plain must not be used or
  // returned earlier.
  if (EVP_DecryptFinal_ex(ctx.get(), out + len, &len) != 1) {  // tag mismatch
    ERR_clear_error();
    return std::nullopt;
  }
  return plain;
}

std::string base64_encode(std::string_view in) {
  std::string out;
  // Four characters for every started group of three bytes: a 32-byte key gives 34 / 3 * 4 = 44.
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    // Packs three bytes into 24 bits and cuts them into four 6-bit indexes. "Man" is 0x4D616E,
    // which gives 19, 22, 5, 46 and so "TWFu".
    const std::uint32_t n = (static_cast<std::uint8_t>(in[i]) << 16) |
                            (static_cast<std::uint8_t>(in[i + 1]) << 8) |
                            static_cast<std::uint8_t>(in[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const std::size_t rest = in.size() - i;
  if (rest == 1) {
    // One byte left fills two characters, the low four bits of the second being zero: "M" becomes
    // "TQ==".
    const std::uint32_t n = static_cast<std::uint8_t>(in[i]) << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const std::uint32_t n =
        (static_cast<std::uint8_t>(in[i]) << 16) | (static_cast<std::uint8_t>(in[i + 1]) << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  // Padding is required, so the length must be a multiple of four. Empty text passes and decodes
  // to an empty string.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // '=' counts as padding only in the last two places of the final group; anywhere else it
      // falls through and is refused.
      if (c == '=' && last && j >= 2) {
        v[j] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return std::nullopt;  // data after padding
      v[j] = base64_index(c);
      if (v[j] < 0) return std::nullopt;
    }
    const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out += static_cast<char>((n >> 16) & 0xFF);
    // Each padding character drops one byte: "TWE=" gives two bytes, "TQ==" one.
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

}  // namespace velto::app::secrets
