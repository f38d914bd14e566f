/*
 * Writes a zip package through minizip, one entry at a time. Every entry goes through start, write
 * and close in that order on the single handle in Impl. add_bytes lets minizip deflate or store
 * the data, while add_file passes on a stream that deflate_file has compressed. finish closes the
 * archive and empties the handle, so it must be the last call.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "minizip_zip.hpp"
#include "parallel_deflate.hpp"
#include "velto/app/packages/package_zip.hpp"

namespace velto::app::packages {
namespace {

// Puts the zip64 threshold at 4294967295 - 67108864 = 4227858431 bytes; a file of that size or
// more gets the larger form.
constexpr std::uint64_t kZip64Margin = 64ull << 20;
// 1980-01-01 00:00:00: DOS date 0x0021 in the high half, DOS time 0 in the low half.
constexpr uLong kDosDateTime = 0x00210000ul;
// A regular file with mode rw-r--r--; start shifts it into the high 16 bits of the external
// attributes, where Unix modes are kept.
constexpr uLong kUnixMode = 0100644;
// "Version made by": host 3 (Unix, so the mode in the external attributes counts), zip format 2.0.
constexpr uLong kVersionMadeBy = (3u << 8) | 20u;

std::string minizip_error_text(int code) {
  switch (code) {
    case ZIP_ERRNO: return std::strerror(errno);
    case ZIP_PARAMERROR: return "zip writer: invalid parameter";
    case ZIP_BADZIPFILE: return "zip writer: bad zip file";
    case ZIP_INTERNALERROR: return "zip writer: internal error";
    default: return "zip writer: error " + std::to_string(code);
  }
}

}  // namespace

// --- writer ---

struct PackageZipWriter::Impl {
  zipFile zip = nullptr;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    // Closes an archive that finish did not; the file stays on disk and the result of the close is
    // dropped.
    if (zip != nullptr) (void)zipClose(zip, nullptr);
  }

  // `raw`: the caller writes the deflated stream itself and closes with close_raw_entry.
  PackageResult<void> start(std::string_view name, bool deflate, bool zip64, bool raw = false) {
    const std::string entry(name);
    zip_fileinfo info{};
    info.dosDate = kDosDateTime;
    info.external_fa = kUnixMode << 16;
    // Negative window bits mean a deflate stream without a zlib header, as zip needs. zip64 has to
    // be chosen now, since the local header is written before the entry's size is known.
    const int rc = zipOpenNewFileInZip4_64(
        zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, deflate ? Z_DEFLATED : 0,
        deflate ? Z_DEFAULT_COMPRESSION : 0, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL,
        Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy, 0, zip64 ? 1 : 0);
    if (rc != ZIP_OK) {
      return velto::unexpected(
          PackageError::io("cannot start entry " + entry + ": " + minizip_error_text(rc)));
    }
    return {};
  }

  PackageResult<void> write(const char* data, std::size_t size) {
    while (size > 0) {
      // minizip takes the length as unsigned, so larger data goes out in parts of at most 1 GiB:
      // 2.5 GiB takes three calls, empty data none.
      const auto part = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
      const int rc = zipWriteInFileInZip(zip, data, part);
      if (rc != ZIP_OK) return velto::unexpected(PackageError::io(minizip_error_text(rc)));
      data += part;
      size -= part;
    }
    return {};
  }

  PackageResult<void> close_entry() {
    const int rc = zipCloseFileInZip(zip);
    if (rc != ZIP_OK) return velto::unexpected(PackageError::io(minizip_error_text(rc)));
    return {};
  }

  PackageResult<void> close_raw_entry(const DeflatedFile& file) {
    // In raw mode minizip sees only compressed bytes, so the uncompressed size and the CRC must
    // come from the caller.
    const int rc = zipCloseFileInZipRaw64(zip, file.size, file.crc32);
    if (rc != ZIP_OK) return velto::unexpected(PackageError::io(minizip_error_text(rc)));
    return {};
  }
};

PackageZipWriter::PackageZipWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PackageZipWriter::PackageZipWriter(PackageZipWriter&&) noexcept = default;
PackageZipWriter& PackageZipWriter::operator=(PackageZipWriter&&) noexcept = default;
PackageZipWriter::~PackageZipWriter() = default;

PackageResult<PackageZipWriter> PackageZipWriter::create(const std::filesystem::path& file) {
  // Cleared so that a non-zero value afterwards stems from this attempt, not from an earlier call.
  errno = 0;
  zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    return velto::unexpected(
        PackageError::io(errno != 0 ? std::strerror(errno) : "cannot create archive"));
  }
  auto impl = std::make_unique<Impl>();
  impl->zip = zip;
  return PackageZipWriter(std::move(impl));
}

PackageResult<void> PackageZipWriter::add_bytes(std::string_view name, std::string_view bytes,
                                                Compression compression) {
  // The zip64 form is not asked for, so `bytes` must stay below 4 GiB.
  VELTO_TRY_VOID(impl_->start(name, compression == Compression::kDeflate, false));
  VELTO_TRY_VOID(impl_->write(bytes.data(), bytes.size()));
  return impl_->close_entry();
}

PackageResult<void> PackageZipWriter::add_file(
    std::string_view name, int fd, const std::function<void(std::uint64_t)>* bytes_copied) {
  struct stat st {};
  // Deflating media that is compressed already can add a little; the margin keeps an entry near
  // 4 GiB in the zip64 form either way.
  const bool large = ::fstat(fd, &st) == 0 &&
                     static_cast<std::uint64_t>(st.st_size) >= 0xffffffffull - kZip64Margin;
  VELTO_TRY_VOID(impl_->start(name, true, large, true));
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  const auto sink = [this](std::string_view bytes) {
    return impl_->write(bytes.data(), bytes.size());
  };
  VELTO_TRY(DeflatedFile deflated, deflate_file(fd, sink, bytes_copied));
  return impl_->close_raw_entry(deflated);
}

PackageResult<void> PackageZipWriter::finish() {
  // Taken out before the close, so the destructor does not close it again, even when zipClose
  // fails.
  zipFile zip = std::exchange(impl_->zip, nullptr);
  errno = 0;
  const int rc = zipClose(zip, nullptr);
  if (rc != ZIP_OK) return velto::unexpected(PackageError::io(minizip_error_text(rc)));
  return {};
}

}  // namespace velto::app::packages
