// The zip layer of program packages: a writer (minizip) that adds entries with the package's
// fixed entry options, and a reader (libzip) that never trusts what an archive claims.
//
// Entry options of every written entry: modification time 1980-01-01 00:00 (DOS date 0x0021,
// time 0), Unix mode 0100644, no encryption, deflated at zlib's default level. Media files and
// slide images are deflated on every core, in pieces (see parallel_deflate.hpp): deflating
// one on a single core costs about ten times the time of a copy.
//
// The reader opens only stored and deflated entries without encryption (every other method and
// every encrypted entry is refused before any of its bytes are unpacked), stops an entry that
// unpacks to more than its header states, counts the bytes it actually unpacks against a budget
// for the whole archive, and hands out names as stored.
//
// Thread-safety: a writer or reader is used by one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "velto/app/packages/package_error.hpp"

namespace velto::app::packages {

class PackageZipWriter {
 public:
  enum class Compression { kDeflate, kStore };

  // Creates `file` (or truncates it) and starts an archive in it. Error: Io with the system's
  // text.
  static PackageResult<PackageZipWriter> create(const std::filesystem::path& file);

  PackageZipWriter(PackageZipWriter&&) noexcept;
  PackageZipWriter& operator=(PackageZipWriter&&) noexcept;
  ~PackageZipWriter();  // an unfinished archive is closed as it is

  // One entry holding `bytes`. Errors: Io "cannot start entry {name}" (zip writer), Io with the
  // write error.
  PackageResult<void> add_bytes(std::string_view name, std::string_view bytes,
                                Compression compression = Compression::kDeflate);
  // One deflated entry holding the rest of the open file `fd`, streamed a few pieces at a time.
  // `bytes_copied` (when given) is told how many bytes went in so far, after every block.
  PackageResult<void> add_file(std::string_view name, int fd,
                               const std::function<void(std::uint64_t)>* bytes_copied = nullptr);
  // Writes the central directory and closes the file. Error: Io.
  PackageResult<void> finish();

 private:
  struct Impl;
  explicit PackageZipWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

struct PackageZipLimits {
  std::uint64_t max_entries = 20000;
  // Every byte unpacked from one archive, JSON and media together.
  std::uint64_t max_unpacked_bytes = 4400000000ull;
};

// One entry being unpacked.
class PackageEntryStream {
 public:
  PackageEntryStream(PackageEntryStream&&) noexcept;
  PackageEntryStream& operator=(PackageEntryStream&&) noexcept;
  ~PackageEntryStream();

  // Up to `size` more bytes into `out`; 0 at the end. Errors: Io with the reader's text;
  // Invalid "read zip entry: {name}: unpacks to more than the {n} bytes its header states" as
  // soon as the entry gives one byte more than its stated uncompressed size (so no more than that
  // is ever unpacked); Invalid "archive unpacks to more than {n} bytes" once the archive's
  // budget is spent.
  PackageResult<std::size_t> read(char* out, std::size_t size);

 private:
  friend class PackageZipReader;
  struct State;
  explicit PackageEntryStream(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

struct PackageEntryInfo {
  std::string name;        // as stored
  std::uint64_t size = 0;  // the uncompressed size the archive claims
  bool readable = false;   // stored or deflated, not encrypted
};

class PackageZipReader {
 public:
  // Opens the archive. Errors: Io "{open_prefix}{system error}" when the file cannot be opened,
  // Invalid "invalid archive: {reader's description}" when it is no zip archive, Invalid
  // "archive has too many entries" over the entry limit.
  static PackageResult<PackageZipReader> open(const std::filesystem::path& file,
                                              std::string_view open_prefix,
                                              const PackageZipLimits& limits = {});

  PackageZipReader(PackageZipReader&&) noexcept;
  PackageZipReader& operator=(PackageZipReader&&) noexcept;
  ~PackageZipReader();

  std::uint64_t entry_count() const;
  // Name, claimed size and whether it may be opened. Error: Invalid "read zip entry: …".
  PackageResult<PackageEntryInfo> entry_info(std::uint64_t index) const;
  // The entry named exactly `name`.
  std::optional<std::uint64_t> find(std::string_view name) const;
  // Error: Invalid "read zip entry: {name}: unsupported compression method" / "…: encrypted",
  // or the reader's own description.
  PackageResult<PackageEntryStream> open_entry(std::uint64_t index);

  std::uint64_t bytes_unpacked() const;

 private:
  friend class PackageEntryStream;
  struct Impl;
  explicit PackageZipReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace velto::app::packages
