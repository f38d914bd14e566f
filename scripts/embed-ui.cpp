// Build-time generator of the embedded web UI table.
//
//   velto_embed_ui <dist dir> <out dir>
//
// Reads every file below <dist dir>, gives each <style> element of the HTML pages (and each
// <script> loaded from a remote http address) a nonce placeholder attribute, compresses each file
// as one Brotli stream (quality 11, 22-bit window), computes the SHA-256 hash source of every
// script file, and writes into <out dir>:
//   assets.bin        the compressed streams, concatenated
//   assets.S          assembly that includes assets.bin into read-only data
//   assets_table.cpp  the file table (key, offset, size), its perfect-hash slots and the hashes
// Files are only rewritten when their content changes.
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kStyleNonce = "__VELTO_STYLE_NONCE__";
constexpr const char* kScriptNonce = "__VELTO_SCRIPT_NONCE__";

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_if_changed(const fs::path& p, const std::string& content) {
  if (fs::exists(p) && read_file(p) == content) return;
  fs::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) {
      std::cerr << "embed-ui: cannot write " << tmp << "\n";
      std::exit(1);
    }
  }
  fs::rename(tmp, p);
}

std::uint64_t fnv1a(const std::string& key, std::uint64_t seed) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ seed;
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Adds nonce placeholders to <style> elements and to <script> elements with a remote http src.
std::string add_nonce_placeholders(const std::string& html) {
  std::string out;
  std::size_t i = 0;
  while (i < html.size()) {
    std::size_t lt = html.find('<', i);
    if (lt == std::string::npos) {
      out.append(html, i, std::string::npos);
      break;
    }
    out.append(html, i, lt - i);
    std::size_t gt = html.find('>', lt);
    if (gt == std::string::npos) {
      out.append(html, lt, std::string::npos);
      break;
    }
    std::string tag = html.substr(lt, gt - lt + 1);
    std::string lower = tag;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    bool is_style =
        lower.rfind("<style", 0) == 0 && (lower.size() > 6 && (lower[6] == '>' || lower[6] == ' '));
    bool is_script =
        lower.rfind("<script", 0) == 0 && lower.find("src=\"http") != std::string::npos;
    if ((is_style || is_script) && lower.find(" nonce=") == std::string::npos) {
      std::string attr = std::string(" nonce=\"") + (is_style ? kStyleNonce : kScriptNonce) + "\"";
      std::size_t name_end = is_style ? 6 : 7;
      tag.insert(name_end, attr);
    }
    out += tag;
    i = gt + 1;
  }
  return out;
}

std::string sha256_source(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char b64[64];
  int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

// Empty when Brotli fails (a compressed stream is never empty).
std::string compress(const std::string& bytes) {
  std::size_t cap = BrotliEncoderMaxCompressedSize(bytes.size());
  if (cap == 0) cap = bytes.size() + 1024;
  std::string out(cap, '\0');
  std::size_t size = cap;
  if (!BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return {};
  }
  out.resize(size);
  return out;
}

std::string cpp_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velto_embed_ui <dist dir> <out dir>\n";
    return 2;
  }
  fs::path dist = argv[1];
  fs::path out = argv[2];
  if (!fs::is_directory(dist)) {
    std::cerr << "embed-ui: " << dist << " is not a directory (build the web UI first)\n";
    return 1;
  }
  fs::create_directories(out);

  struct Entry {
    std::string key;
    std::string compressed;
    std::size_t offset = 0;
  };
  std::vector<Entry> entries;
  std::vector<std::string> script_hashes;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(dist)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::size_t raw_total = 0;
  std::vector<std::string> contents;
  for (const auto& f : files) {
    // Appended, not "/" + string: GCC 12 -O3 reports that form as a false -Wrestrict overlap.
    std::string key = "/";
    key += fs::relative(f, dist).generic_string();
    std::string bytes = read_file(f);
    // The LAN server's pages (lan/) are sent as built: they are not served to the web views.
    if (f.extension() == ".html" && key.rfind("/lan/", 0) != 0)
      bytes = add_nonce_placeholders(bytes);
    if (f.extension() == ".js") script_hashes.push_back(sha256_source(bytes));
    raw_total += bytes.size();
    entries.push_back(Entry{key, {}, 0});
    contents.push_back(std::move(bytes));
  }
  // Brotli at quality 11 is the slow part of a UI rebuild: the files are compressed on every
  // core, each into its own entry, so the output does not depend on the order they finish in.
  {
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
      for (std::size_t i = next++; i < entries.size(); i = next++) {
        entries[i].compressed = compress(contents[i]);
      }
    };
    std::vector<std::thread> pool;
    unsigned n = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
    for (unsigned t = 1; t < n; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
  }
  std::string blob;
  for (auto& en : entries) {
    if (en.compressed.empty()) {
      std::cerr << "embed-ui: brotli compression of " << en.key << " failed\n";
      return 1;
    }
    en.offset = blob.size();
    blob += en.compressed;
  }

  // Perfect hash: find a seed under which every key has its own slot.
  std::size_t nslots = 1;
  while (nslots < entries.size() * 2) nslots <<= 1;
  std::uint64_t seed = 0;
  std::vector<int> slots;
  for (;; ++seed) {
    slots.assign(nslots, -1);
    bool ok = true;
    for (std::size_t i = 0; i < entries.size() && ok; ++i) {
      auto s = fnv1a(entries[i].key, seed) % nslots;
      if (slots[s] >= 0) ok = false;
      slots[s] = static_cast<int>(i);
    }
    if (ok) break;
    if (seed > 1000000) {
      nslots <<= 1;
      seed = 0;
    }
  }

  write_if_changed(out / "assets.bin", blob);
  std::string S;
  S += "  .section .rodata\n  .balign 16\n  .global velto_embedded_blob\n";
  S += "velto_embedded_blob:\n  .incbin \"" + (fs::absolute(out) / "assets.bin").string() + "\"\n";
  S += "  .byte 0\n  .section .note.GNU-stack,\"\",@progbits\n";
  write_if_changed(out / "assets.S", S);

  std::string cpp;
  cpp += "// Generated by scripts/embed-ui.cpp from the built web UI. Do not edit.\n";
  cpp += "#include \"velto/app/context/embedded.hpp\"\n\n";
  cpp += "extern \"C\" const unsigned char velto_embedded_blob[];\n\n";
  cpp += "namespace velto::app {\nnamespace {\n";
  cpp += "const EmbeddedFile kFiles[] = {\n";
  for (const auto& e : entries) {
    cpp += "    {" + cpp_string(e.key) + ", velto_embedded_blob + " + std::to_string(e.offset) +
           ", " + std::to_string(e.compressed.size()) + "},\n";
  }
  if (entries.empty()) cpp += "    {\"\", velto_embedded_blob, 0},\n";
  cpp += "};\nconst std::int32_t kSlots[] = {";
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (i) cpp += ',';
    cpp += std::to_string(slots[i]);
  }
  cpp += "};\nconst std::string_view kScriptHashes[] = {";
  for (const auto& h : script_hashes) cpp += cpp_string(h) + ",";
  if (script_hashes.empty()) cpp += "\"\"";
  cpp += "};\n";
  cpp +=
      "const PageHashes kPages[] = {{\"/audience.html\", {}}, {\"/stageLook.html\", {}}, "
      "{\"/index.html\", {}}};\n";
  cpp += "}  // namespace\n\n";
  cpp += "const EmbeddedAssets& embedded_assets() {\n";
  cpp += "  static const EmbeddedAssets kAssets{std::span<const EmbeddedFile>(kFiles, " +
         std::to_string(entries.size()) + "), " + std::to_string(seed) + "ULL, kSlots, " +
         "std::span<const std::string_view>(kScriptHashes, " +
         std::to_string(script_hashes.size()) + "), kPages};\n";
  cpp += "  return kAssets;\n}\n\n}  // namespace velto::app\n";
  write_if_changed(out / "assets_table.cpp", cpp);
  std::printf("embed-ui: %zu files, %zu bytes compressed, %zu bytes raw\n", entries.size(),
              blob.size(), raw_total);
  return 0;
}
