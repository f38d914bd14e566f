// SHA-256 digests as 64 lower-case hexadecimal digits: of a whole text, or of bytes fed piece by
// piece (files and archive entries are hashed while they stream past).
//
// Thread-safety: sha256_hex is safe from any thread; one Sha256 is used by one thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX, kept out of this header

namespace velto {

// The digest of `bytes`; empty when the digest cannot be computed (libcrypto without SHA-256).
std::string sha256_hex(std::string_view bytes);

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // False when the digest could not be set up; update and finish_hex then do nothing but return
  // an empty digest. Callers that must not go on without a digest check this first.
  bool ready() const { return ready_; }

  void update(const void* data, std::size_t size);
  void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }

  // The digest of everything fed so far. REQUIRES: called once; the object is spent after it.
  std::string finish_hex();

 private:
  evp_md_ctx_st* ctx_;
  bool ready_ = false;
};

}  // namespace velto
