/*
 * Works in rounds: the calling thread fills a batch of pieces from the descriptor, a group of
 * threads checksums and deflates them, and after the join the calling thread hands the results to
 * the sink in file order. During a round the threads share an atomic index that gives each piece
 * to one of them, so the pieces need no lock. The CRC of the whole file is combined from the piece
 * CRCs. The closing block is written once after the last round, also when the file is empty.
 */
#include "parallel_deflate.hpp"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace velto::app::packages {
namespace {

constexpr unsigned kMaxThreads = 8;

// The buffers are reused round after round, so `used` marks how much of `in` belongs to the
// current round; older bytes may follow it.
struct Piece {
  std::vector<unsigned char> in;
  std::size_t used = 0;
  std::vector<unsigned char> out;
  uLong crc = 0;
  bool failed = false;
};

// Reads until `size` bytes are in or the file ends; the count read, or -1 with errno set.
ssize_t read_full(int fd, unsigned char* buffer, std::size_t size) {
  std::size_t got = 0;
  // A short read alone does not mean the end, only a zero does; the caller takes a piece below its
  // full size as the end of the file.
  while (got < size) {
    const ssize_t n = ::read(fd, buffer + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// One deflater per thread, reset between pieces.
class Deflater {
 public:
  Deflater() {
    // Negative window bits give raw deflate, without the zlib header and trailer that would
    // otherwise sit between the joined pieces.
    ok_ = deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) ==
          Z_OK;
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() {
    if (ok_) deflateEnd(&z_);
  }

  // Deflates `in` into `out` (replacing it), ended with `flush` (Z_SYNC_FLUSH or Z_FINISH).
  bool run(const unsigned char* in, std::size_t size, int flush, std::vector<unsigned char>& out) {
    if (!ok_ || deflateReset(&z_) != Z_OK) return false;
    out.resize(deflateBound(&z_, static_cast<uLong>(size)) + 64);
    z_.next_in = const_cast<unsigned char*>(in);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    z_.avail_in = static_cast<uInt>(size);
    std::size_t written = 0;
    for (;;) {
      z_.next_out = out.data() + written;
      z_.avail_out = static_cast<uInt>(out.size() - written);
      const int rc = deflate(&z_, flush);
      written = out.size() - z_.avail_out;
      if (rc == Z_STREAM_END) break;
      if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
      // Output space left over means that the flush is complete; a full buffer may hide pending
      // bytes, so it is doubled and deflate goes on.
      if (flush == Z_SYNC_FLUSH && z_.avail_in == 0 && z_.avail_out > 0) break;
      out.resize(out.size() * 2);
    }
    out.resize(written);
    return true;
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

}  // namespace

PackageResult<DeflatedFile> deflate_file(
    int fd, const std::function<PackageResult<void>(std::string_view)>& sink,
    const std::function<void(std::uint64_t)>* progress, ParallelDeflateOptions options) {
  unsigned threads = options.threads;
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  // With a size of 0 no read would come up short, and the loop below would not end.
  const std::size_t piece_size = std::max<std::size_t>(options.piece_size, 1);
  std::vector<Piece> pieces(static_cast<std::size_t>(threads) * 2);
  for (Piece& p : pieces) p.in.resize(piece_size);

  const auto emit = [&sink](const std::vector<unsigned char>& bytes) {
    return sink(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  };

  DeflatedFile result;
  result.crc32 = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  bool at_end = false;
  while (!at_end) {
    std::size_t count = 0;
    while (count < pieces.size()) {
      Piece& p = pieces[count];
      const ssize_t n = read_full(fd, p.in.data(), piece_size);
      if (n < 0) return velto::unexpected(PackageError::io(std::strerror(errno)));
      p.used = static_cast<std::size_t>(n);
      // A file of exactly two pieces gives a third read of 0 bytes, which ends the loop without
      // counting as a piece.
      if (p.used > 0) ++count;
      if (p.used < piece_size) {
        at_end = true;
        break;
      }
    }
    if (count == 0) break;

    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      Deflater deflater;
      for (std::size_t i = next++; i < count; i = next++) {
        Piece& p = pieces[i];
        p.crc = crc32(0, p.in.data(), static_cast<uInt>(p.used));
        p.failed = !deflater.run(p.in.data(), p.used, Z_SYNC_FLUSH, p.out);
      }
    };
    // The calling thread works too, hence one less: 8 threads and 3 pieces need 2 helpers. `count`
    // is at least 1 here, so this cannot wrap.
    const auto helpers = static_cast<unsigned>(std::min<std::size_t>(threads, count)) - 1;
    std::vector<std::thread> running;
    running.reserve(helpers);
    for (unsigned t = 0; t < helpers; ++t) running.emplace_back(work);
    work();
    for (std::thread& t : running) t.join();

    for (std::size_t i = 0; i < count; ++i) {
      const Piece& p = pieces[i];
      if (p.failed) return velto::unexpected(PackageError::io("deflate failed"));
      VELTO_TRY_VOID(emit(p.out));
      result.crc32 = static_cast<std::uint32_t>(
          crc32_combine(result.crc32, p.crc, static_cast<z_off_t>(p.used)));
      result.size += p.used;
      result.compressed += p.out.size();
      if (progress != nullptr && *progress) (*progress)(result.size);
    }
  }

  // The stream so far ends on a sync flush; an empty final block closes it.
  Deflater closer;
  std::vector<unsigned char> end;
  if (!closer.run(nullptr, 0, Z_FINISH, end))
    return velto::unexpected(PackageError::io("deflate failed"));
  VELTO_TRY_VOID(emit(end));
  result.compressed += end.size();
  return result;
}

}  // namespace velto::app::packages
