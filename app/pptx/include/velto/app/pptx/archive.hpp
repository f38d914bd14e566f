// A PowerPoint file opened as a zip archive for reading, with limits on what it may unpack.
// Decks come from other people, so the sizes an archive claims are never trusted: every read
// counts the bytes it actually unpacks, one entry is never read past its limit, and the bytes of
// all reads together have a budget. Only stored and deflated entries are read (no other method,
// no encryption), and an archive with too many entries is refused when it is opened.
//
// Thread-safety: an archive is used by one thread at a time; an EntryReader must not outlive the
// archive that opened it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "velto/base/result.hpp"

namespace velto::app::pptx {

struct PptxLimits {
  std::uint64_t max_entries = 20000;
  std::uint64_t max_xml_part_bytes = 16ull << 20;  // one slide, theme, relationships … part
  std::uint64_t max_image_bytes = 25ull << 20;     // the media store's image limit
  std::uint64_t max_total_bytes = 512ull << 20;    // everything read from one archive
  // Text runs, line breaks, shapes and pictures of all slide parts together, counted by their
  // tags before a slide is read into records. A run of a few bytes becomes a record of about
  // two hundred, so the unpacked-bytes budget alone would let a deck of a megabyte fill
  // gigabytes; a song holds at most 20,000 characters of lyrics, far fewer runs than this.
  std::uint64_t max_runs_and_shapes = 200000;
};

struct PptxReadError {
  enum class Kind {
    kOpen,      // the entry cannot be opened (also: compression method or encryption refused)
    kRead,      // unpacking failed (damaged data, checksum)
    kTooLarge,  // the entry unpacks to more than the limit it was read with
    kBudget,    // the archive's budget of unpacked bytes is spent: the whole read must stop
  };
  Kind kind = Kind::kRead;
  std::string message;
};

class PptxArchive;

// One entry being read, in steps.
class EntryReader {
 public:
  EntryReader(EntryReader&&) noexcept;
  EntryReader& operator=(EntryReader&&) noexcept;
  ~EntryReader();

  // Appends up to `max_bytes` more bytes of the entry to `out`; 0 appended means the end.
  Result<std::size_t, PptxReadError> read_some(std::string& out, std::size_t max_bytes);

 private:
  friend class PptxArchive;
  struct State;
  explicit EntryReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

class PptxArchive {
 public:
  // Opens the file: "open pptx: {system error}" when it cannot be opened for reading,
  // "invalid pptx archive: {reader's error}" when it is no zip archive or has more entries
  // than the limit.
  static Result<PptxArchive, std::string> open(const std::filesystem::path& file,
                                               const PptxLimits& limits = {});
  // The same over bytes in memory (tests, the fuzz target).
  static Result<PptxArchive, std::string> from_bytes(std::string bytes,
                                                     const PptxLimits& limits = {});

  PptxArchive(PptxArchive&&) noexcept;
  PptxArchive& operator=(PptxArchive&&) noexcept;
  ~PptxArchive();

  const PptxLimits& limits() const;
  std::uint64_t entry_count() const;
  // The entry's name as stored (bytes unchanged); the reader's error text when it has none.
  Result<std::string, std::string> entry_name(std::uint64_t index) const;
  // The index of the entry named exactly `name`.
  std::optional<std::uint64_t> find(std::string_view name) const;

  Result<EntryReader, PptxReadError> open_entry(std::uint64_t index);
  // The whole entry, when it unpacks to at most `max_bytes`.
  Result<std::string, PptxReadError> read_entry(std::uint64_t index, std::uint64_t max_bytes);

  // Bytes unpacked by every read so far.
  std::uint64_t bytes_read() const;

 private:
  friend class EntryReader;
  struct Impl;
  explicit PptxArchive(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace velto::app::pptx
