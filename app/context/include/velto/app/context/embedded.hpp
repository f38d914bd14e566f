// The embedded web UI: the table of Brotli-compressed files generated from apps/ui/dist when the
// executable is built, and the answer to a page-origin request (path fallbacks, content type,
// headers, and the per-response content security policy with fresh nonces).
//
// Thread-safety: the table is immutable; serve_asset is safe from any thread (it is called on
// the main thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "velto/shell/types.hpp"

namespace velto::app {

struct EmbeddedFile {
  std::string_view key;       // absolute path in the built front end: "/index.html"
  const unsigned char* data;  // one Brotli stream
  std::size_t size;
};

struct PageHashes {
  std::string_view page;  // "/index.html"
  std::span<const std::string_view> inline_script_hashes;
};

struct EmbeddedAssets {
  std::span<const EmbeddedFile> files;
  std::uint64_t hash_seed = 0;          // perfect hash: fnv1a64(key, seed) % slots.size()
  std::span<const std::int32_t> slots;  // file index or -1
  std::span<const std::string_view> script_hashes;  // "'sha256-…'" per script file
  std::span<const PageHashes> page_hashes;
};

// Placeholders the build step writes into the pages' nonce attributes.
inline constexpr std::string_view kStyleNoncePlaceholder = "__VELTO_STYLE_NONCE__";
inline constexpr std::string_view kScriptNoncePlaceholder = "__VELTO_SCRIPT_NONCE__";

// The generated table of this executable (defined by the build step's output).
const EmbeddedAssets& embedded_assets();

std::uint64_t asset_hash(std::string_view key, std::uint64_t seed);
// The file stored under `key`, or nullptr.
const EmbeddedFile* find_asset(const EmbeddedAssets& assets, std::string_view key);
// Decompresses one stored stream; nullopt when it is damaged.
std::optional<std::string> decompress_asset(const EmbeddedFile& file);
// "%41" → "A"; an invalid sequence becomes U+FFFD.
std::string percent_decode(std::string_view text);

// The policy header for a page: `policy` with its script and style directives extended by the
// nonces and hashes as described in serve_asset.
std::string build_page_csp(std::string_view policy, std::span<const std::string> script_nonces,
                           std::span<const std::string> style_nonces,
                           std::span<const std::string_view> script_hashes,
                           std::span<const std::string_view> page_hashes);

// Answers a request at the page origin `origin` (e.g. "velto://localhost") from `assets`, with
// `policy` as the configured content security policy.
shell::SchemeResponse serve_asset(const EmbeddedAssets& assets, const shell::SchemeRequest& request,
                                  std::string_view policy, std::string_view origin);

}  // namespace velto::app
