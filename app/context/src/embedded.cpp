/*
 * Serves the embedded frontend files to the shell's pages. A request path is decoded and tried
 * against a hashed asset table under several names, and the file found is decompressed in memory.
 * HTML pages also get fresh nonces in place of their placeholders, and the same nonces go into the
 * policy header of that response. Body and header must therefore come from the same call, or the
 * browser would block the page's own inline scripts and styles.
 */
#include "velto/app/context/embedded.hpp"

#include <brotli/decode.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include <map>
#include <utility>
#include <vector>

#include "velto/base/result.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

auto log() { return shell::logger("velto_lib::embedded"); }

// A nonce from the system's random source. An interrupted read is retried; any other failure
// (no getrandom, a sandbox refusing it) is returned: retrying would never end.
velto::Result<std::string, std::string> fresh_nonce() {
  std::uint64_t n = 0;
  auto* p = reinterpret_cast<unsigned char*>(&n);
  std::size_t got = 0;
  while (got < sizeof n) {
    // getrandom may deliver fewer bytes than asked for, so each round continues at the first byte
    // still missing.
    ssize_t r = getrandom(p + got, sizeof n - got, 0);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
    } else if (r < 0 && errno != EINTR) {
      return velto::unexpected(std::string("page nonce unavailable: ") + std::strerror(errno));
    }
  }
  return std::to_string(n);
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Font and PNG signatures are tested before the extension, so PNG data stored under a name ending
// in .js is still sent as image/png. A name that matches nothing gets the generic binary type.
std::string content_type_of(std::string_view path, std::string_view bytes) {
  if (bytes.substr(0, 4) == "wOFF" || bytes.substr(0, 4) == "wOF2") return "application/font-woff";
  if (bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return "image/png";
  if (ends_with(path, ".html")) return "text/html";
  if (ends_with(path, ".js")) return "text/javascript";
  if (ends_with(path, ".css")) return "text/css";
  if (ends_with(path, ".svg")) return "image/svg+xml";
  if (ends_with(path, ".json")) return "application/json";
  if (ends_with(path, ".png")) return "image/png";
  if (ends_with(path, ".woff") || ends_with(path, ".woff2")) return "application/font-woff";
  return "application/octet-stream";
}

// Replaces every occurrence of `token` with a fresh nonce each; returns the nonces.
velto::Result<std::vector<std::string>, std::string> fill_nonces(std::string& page,
                                                                 std::string_view token) {
  std::vector<std::string> nonces;
  std::size_t pos = 0;
  while ((pos = page.find(token, pos)) != std::string::npos) {
    VELTO_TRY(std::string nonce, fresh_nonce());
    nonces.push_back(std::move(nonce));
    page.replace(pos, token.size(), nonces.back());
    // Moves past the inserted nonce so that the search goes on in the page text behind it.
    pos += nonces.back().size();
  }
  return nonces;
}

// Returns -1 for a character that is not a hex digit, which percent_decode uses to spot malformed
// escapes.
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// This is 64-bit FNV-1a with the seed mixed into the start value. It has to agree with the hash
// that placed the files in the slots, or lookups miss. Reading the key as unsigned char keeps
// bytes above 127 from being sign-extended, which would change the result.
std::uint64_t asset_hash(std::string_view key, std::uint64_t seed) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ seed;
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Looks at a single slot and does not probe further, so two keys that hash to the same slot cannot
// both be found. The early return for an empty table also avoids a modulo by zero.
const EmbeddedFile* find_asset(const EmbeddedAssets& assets, std::string_view key) {
  if (assets.slots.empty()) return nullptr;
  std::int32_t idx = assets.slots[asset_hash(key, assets.hash_seed) % assets.slots.size()];
  if (idx < 0 || static_cast<std::size_t>(idx) >= assets.files.size()) return nullptr;
  const EmbeddedFile& f = assets.files[static_cast<std::size_t>(idx)];
  // An unknown key can land on an occupied slot, so the stored key has to be compared as well.
  return f.key == key ? &f : nullptr;
}

// Inflates the file in rounds of up to 65536 bytes, so a 150000-byte asset takes at least three.
// Truncated data ends the loop with a request for more input, which counts as a failure just like
// corrupt data, and the partial output is dropped.
std::optional<std::string> decompress_asset(const EmbeddedFile& file) {
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!st) return std::nullopt;
  std::string out;
  std::size_t avail_in = file.size;
  const std::uint8_t* next_in = file.data;
  // Starting with this value lets the loop run its first round.
  BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  char buf[65536];
  while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t avail_out = sizeof buf;
    auto* next_out = reinterpret_cast<std::uint8_t*>(buf);
    r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(buf, sizeof buf - avail_out);
  }
  BrotliDecoderDestroyInstance(st);
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

// Turns %20 into 2 * 16 + 0 = 32, a space. In a malformed escape only the percent sign is
// replaced, by the UTF-8 form of U+FFFD, and the characters behind it are kept: %4x becomes that
// mark followed by 4x.
std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    int hi = i + 1 < text.size() ? hex(text[i + 1]) : -1;
    int lo = i + 2 < text.size() ? hex(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      out += "\xEF\xBF\xBD";
      continue;
    }
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// Splits the policy into directives, extends script-src and style-src, and joins everything again
// with single spaces. A directive missing from the policy is not created, so a policy with only
// default-src gains no nonces or hashes. Empty parts, such as the one after a trailing semicolon,
// are dropped.
std::string build_page_csp(std::string_view policy, std::span<const std::string> script_nonces,
                           std::span<const std::string> style_nonces,
                           std::span<const std::string_view> script_hashes,
                           std::span<const std::string_view> page_hashes) {
  struct Directive {
    std::string name;
    std::vector<std::string> sources;
  };
  std::vector<Directive> dirs;
  std::size_t start = 0;
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    std::string_view part = policy.substr(start, end == std::string_view::npos ? end : end - start);
    Directive d;
    std::size_t i = 0;
    while (i < part.size()) {
      while (i < part.size() && part[i] == ' ') ++i;
      std::size_t j = i;
      while (j < part.size() && part[j] != ' ') ++j;
      if (j > i) {
        if (d.name.empty()) {
          d.name = std::string(part.substr(i, j - i));
        } else {
          d.sources.emplace_back(part.substr(i, j - i));
        }
      }
      i = j;
    }
    if (!d.name.empty()) dirs.push_back(std::move(d));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  auto extend = [](Directive& d, std::span<const std::string> nonces,
                   std::vector<std::string> hashes) {
    // With nothing to add the directive stays untouched, and 'self' is not added either. Otherwise
    // style-src data: with nonce 7 becomes style-src data: 'self' 'nonce-7'.
    if (nonces.empty() && hashes.empty()) return;
    bool has_self = false;
    for (const auto& s : d.sources) has_self = has_self || s == "'self'";
    if (!has_self) d.sources.push_back("'self'");
    for (const auto& n : nonces) d.sources.push_back("'nonce-" + n + "'");
    for (auto& h : hashes) d.sources.push_back(std::move(h));
  };
  for (auto& d : dirs) {
    if (d.name == "script-src") {
      std::vector<std::string> hashes(script_hashes.begin(), script_hashes.end());
      // Hashes shared by all pages come first, then those of the inline scripts of this page.
      hashes.insert(hashes.end(), page_hashes.begin(), page_hashes.end());
      extend(d, script_nonces, std::move(hashes));
    } else if (d.name == "style-src") {
      extend(d, style_nonces, {});
    }
  }
  std::string out;
  for (const auto& d : dirs) {
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const auto& s : d.sources) out += " " + s;
  }
  return out;
}

// Tries the path itself, then with .html, then as a directory with index.html, and last the
// top-level index.html. So /help/ leads to help, help.html, help/index.html and index.html in
// turn, and an unknown path still gets the start page with status 200. Only if that is missing too
// is the answer a 500.
shell::SchemeResponse serve_asset(const EmbeddedAssets& assets, const shell::SchemeRequest& request,
                                  std::string_view policy, std::string_view origin) {
  std::string_view raw = request.path;
  // The query is cut off before decoding, so an encoded %3F stays part of the path and does not
  // start a query.
  raw = raw.substr(0, raw.find_first_of("?#"));
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  auto attempt = [&](const std::string& p) -> std::optional<std::pair<std::string, std::string>> {
    const EmbeddedFile* f = find_asset(assets, "/" + p);
    if (!f) return std::nullopt;
    auto bytes = decompress_asset(*f);
    // A file that fails to decompress counts as not found, and the next candidate is tried.
    if (!bytes) return std::nullopt;
    return std::pair{p, std::move(*bytes)};
  };
  auto found = attempt(path);
  if (!found) {
    log()->debug("Asset `{}` not found; fallback to {}.html", path, path);
    found = attempt(path + ".html");
  }
  if (!found) {
    log()->debug("Asset `{}` not found; fallback to {}/index.html", path, path);
    found = attempt(path + "/index.html");
  }
  if (!found) {
    log()->debug("Asset `{}` not found; fallback to index.html", path);
    found = attempt("index.html");
  }
  if (!found) {
    log()->error("asset not found: {}", path);
    return shell::SchemeResponse::text(500, "asset not found: " + path);
  }
  auto& [name, bytes] = *found;
  shell::SchemeResponse resp;
  resp.status = 200;
  // The type follows the name that was found, not the one requested: help served from help.html is
  // text/html.
  resp.content_type = content_type_of(name, bytes);
  resp.headers.emplace_back("Content-Type", resp.content_type);
  resp.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  if (ends_with(name, ".html")) {
    auto script_nonces = fill_nonces(bytes, kScriptNoncePlaceholder);
    // If the script nonces failed, their error is passed on as the style result, so the single
    // check below covers both.
    auto style_nonces = script_nonces ? fill_nonces(bytes, kStyleNoncePlaceholder) : script_nonces;
    if (!style_nonces) {
      // Without a nonce the page cannot be given its policy; it is not served without one.
      log()->error("{} ({})", style_nonces.error(), name);
      return shell::SchemeResponse::text(500, style_nonces.error());
    }
    std::span<const std::string_view> page_hashes;
    for (const auto& ph : assets.page_hashes) {
      // Page hashes are keyed with a leading slash, which name lacks.
      if (ph.page == "/" + name) page_hashes = ph.inline_script_hashes;
    }
    resp.headers.emplace_back(
        "Content-Security-Policy",
        build_page_csp(policy, *script_nonces, *style_nonces, assets.script_hashes, page_hashes));
  }
  // Moved only now, because the type check and the nonce replacement above still work on these
  // bytes.
  resp.body = std::move(bytes);
  return resp;
}

}  // namespace velto::app
