// Deflates a file on several threads into one raw deflate stream, the way pigz does: the file is
// cut into pieces of a fixed size, each piece is deflated on its own (zlib's default level) and
// ended with a sync flush, which leaves it byte-aligned and not final, so the pieces joined in
// order are one valid stream; an empty final block closes it. Back-references never reach into
// the previous piece, which costs nothing on media files (JPEG, PNG, MP4 … are compressed already)
// and lets every core work on its own piece.
//
// Memory: at most two pieces per thread in flight, each with its deflated form.
//
// Thread-safety: one call at a time per output; the call starts and joins its own threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "velto/app/packages/package_error.hpp"

namespace velto::app::packages {

struct DeflatedFile {
  std::uint64_t size = 0;        // bytes read from the file
  std::uint64_t compressed = 0;  // bytes handed to the sink
  std::uint32_t crc32 = 0;       // of the bytes read
};

struct ParallelDeflateOptions {
  std::size_t piece_size = std::size_t{1} << 20;
  unsigned threads = 0;  // 0: one per core, at most 8
};

// Reads `fd` to its end and hands the deflated stream to `sink` in order, piece by piece;
// `progress` (when set) is told the bytes read so far after each piece has gone to the sink. The
// first error (a read error: Io with the system's text; an error of the sink, passed on) ends it.
PackageResult<DeflatedFile> deflate_file(
    int fd, const std::function<PackageResult<void>(std::string_view)>& sink,
    const std::function<void(std::uint64_t)>* progress = nullptr,
    ParallelDeflateOptions options = {});

}  // namespace velto::app::packages
