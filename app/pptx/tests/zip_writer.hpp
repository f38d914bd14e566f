// Zip archives written byte by byte for the tests: stored or deflated entries, or entries with
// any method number and any claimed sizes, and central directory records that point at one
// shared local entry — the shapes a crafted archive can take.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::app::pptx::testing {

inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflated = 8;

// Raw deflate (no zlib header) of the bytes `produce` hands out in pieces until it gives "".
inline std::string deflate_stream(const std::function<std::string_view()>& produce) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string out;
  char buffer[1 << 16];
  bool done = false;
  while (!done) {
    const std::string_view piece = produce();
    done = piece.empty();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = static_cast<uInt>(piece.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, done ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

inline std::string deflate_bytes(std::string_view bytes) {
  bool given = false;
  return deflate_stream([&]() -> std::string_view {
    if (given) return {};
    given = true;
    return bytes;
  });
}

struct ZipEntry {
  std::string name;
  std::string data;  // as stored in the archive (already deflated for kDeflated)
  std::uint16_t method = kStored;
  std::uint32_t crc = 0;
  std::uint32_t size = 0;  // the uncompressed size the archive claims
  std::uint16_t flags = 0;
};

inline ZipEntry stored(std::string name, std::string_view bytes) {
  return ZipEntry{std::move(name),
                  std::string(bytes),
                  kStored,
                  static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                                   static_cast<uInt>(bytes.size()))),
                  static_cast<std::uint32_t>(bytes.size()),
                  0};
}

inline ZipEntry deflated(std::string name, std::string_view bytes) {
  ZipEntry e = stored(std::move(name), bytes);
  e.data = deflate_bytes(bytes);
  e.method = kDeflated;
  return e;
}

// The archive of `entries`; each central record i points at local entry `shared[i]` when
// `shared` is given (several records may name one local entry), else at its own.
inline std::string zip_bytes(const std::vector<ZipEntry>& entries,
                             const std::vector<std::size_t>& shared = {}) {
  std::string out;
  const auto u16 = [&](std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  const auto u32 = [&](std::string& s, std::uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
  };
  const auto header = [&](std::string& s, const ZipEntry& e) {
    u16(s, 20);  // version needed
    u16(s, e.flags);
    u16(s, e.method);
    u16(s, 0);     // time
    u16(s, 0x21);  // date
    u32(s, e.crc);
    u32(s, static_cast<std::uint32_t>(e.data.size()));
    u32(s, e.size);
    u16(s, static_cast<std::uint32_t>(e.name.size()));
    u16(s, 0);  // extra
  };
  std::vector<std::uint32_t> offsets;
  const std::size_t locals =
      shared.empty() ? entries.size() : 1 + *std::max_element(shared.begin(), shared.end());
  for (std::size_t i = 0; i < locals; ++i) {
    const ZipEntry& e = entries[i];
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    u32(out, 0x04034b50);
    header(out, e);
    out += e.name;
    out += e.data;
  }
  const auto cd_start = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& e = entries[shared.empty() ? i : shared[i]];
    const ZipEntry& named = entries[i];
    u32(out, 0x02014b50);
    u16(out, 20);  // version made by
    ZipEntry shown = e;
    shown.name = named.name;
    header(out, shown);
    u16(out, 0);  // comment
    u16(out, 0);  // disk
    u16(out, 0);  // internal attributes
    u32(out, 0);  // external attributes
    u32(out, offsets[shared.empty() ? i : shared[i]]);
    out += named.name;
  }
  const auto cd_size = static_cast<std::uint32_t>(out.size()) - cd_start;
  u32(out, 0x06054b50);
  u16(out, 0);
  u16(out, 0);
  u16(out, static_cast<std::uint32_t>(entries.size()));
  u16(out, static_cast<std::uint32_t>(entries.size()));
  u32(out, cd_size);
  u32(out, cd_start);
  u16(out, 0);
  return out;
}

}  // namespace velto::app::pptx::testing
