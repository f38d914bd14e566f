/*
 * Reads a zip package through libzip and bounds what it may unpack. open checks the file and the
 * entry count, open_entry accepts only unencrypted entries that are stored or deflated, and the
 * stream's read hands out their bytes. Two counts bound the reading: one per entry, held against
 * the size the archive states, and one in the reader's Impl, shared by its streams and held
 * against the total limit.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>  // libzip

#include <cerrno>
#include <cstring>
#include <string>

#include "velto/app/packages/package_zip.hpp"

namespace velto::app::packages {
namespace {

std::string libzip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // The text belongs to the error object, so it is copied before zip_error_fini frees it.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

// --- reader ---

struct PackageZipReader::Impl {
  zip_t* zip = nullptr;
  PackageZipLimits limits;
  // Total over all streams of this reader. It only grows, so unpacking an entry twice counts
  // twice.
  std::uint64_t unpacked = 0;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (zip != nullptr) zip_discard(zip);  // read only
  }
};

struct PackageEntryStream::State {
  zip_file_t* file = nullptr;
  // Not owned. The Impl sits behind a unique_ptr, so its address holds when the reader is moved,
  // but it must still exist whenever the stream is read.
  PackageZipReader::Impl* archive = nullptr;
  std::string name;
  std::uint64_t claimed = 0;  // the uncompressed size the archive states for the entry
  std::uint64_t unpacked = 0;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (file != nullptr) zip_fclose(file);
  }
};

PackageEntryStream::PackageEntryStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
PackageEntryStream::PackageEntryStream(PackageEntryStream&&) noexcept = default;
PackageEntryStream& PackageEntryStream::operator=(PackageEntryStream&&) noexcept = default;
PackageEntryStream::~PackageEntryStream() = default;

PackageResult<std::size_t> PackageEntryStream::read(char* out, std::size_t size) {
  // The end of an entry gives 0 too, so a loop that reads until 0 needs a buffer that is not
  // empty.
  if (size == 0) return std::size_t{0};
  State& entry = *state_;
  // Never more than one byte past the stated size is unpacked: the free-space check and the
  // budgets were worked out from the stated sizes.
  if (const std::uint64_t room = entry.claimed - entry.unpacked; room < size) {
    // room < size here, so room + 1 still fits the caller's buffer. With 10 bytes stated, 8
    // unpacked and a 4096-byte buffer, 3 are asked for; if all 3 come, the count is 11 and the
    // entry is refused.
    size = static_cast<std::size_t>(room) + 1;
  }
  const zip_int64_t n = zip_fread(entry.file, out, size);
  if (n < 0) return velto::unexpected(PackageError::io(zip_file_strerror(entry.file)));
  entry.unpacked += static_cast<std::uint64_t>(n);
  if (entry.unpacked > entry.claimed) {
    return velto::unexpected(
        PackageError::invalid("read zip entry: " + entry.name + ": unpacks to more than the " +
                              std::to_string(entry.claimed) + " bytes its header states"));
  }
  PackageZipReader::Impl& archive = *entry.archive;
  archive.unpacked += static_cast<std::uint64_t>(n);
  // Reaching the limit exactly is still accepted; only the byte after it fails the read.
  if (archive.unpacked > archive.limits.max_unpacked_bytes) {
    return velto::unexpected(
        PackageError::invalid("archive unpacks to more than " +
                              std::to_string(archive.limits.max_unpacked_bytes) + " bytes"));
  }
  return static_cast<std::size_t>(n);
}

PackageZipReader::PackageZipReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PackageZipReader::PackageZipReader(PackageZipReader&&) noexcept = default;
PackageZipReader& PackageZipReader::operator=(PackageZipReader&&) noexcept = default;
PackageZipReader::~PackageZipReader() = default;

PackageResult<PackageZipReader> PackageZipReader::open(const std::filesystem::path& file,
                                                       std::string_view open_prefix,
                                                       const PackageZipLimits& limits) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return velto::unexpected(PackageError::io(std::string(open_prefix) + std::strerror(errno)));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno != 0 && !S_ISDIR(st.st_mode) ? errno : EISDIR;
    ::close(fd);
    return velto::unexpected(PackageError::io(std::string(open_prefix) + std::strerror(err)));
  }
  int code = 0;
  // On success the archive owns fd, and zip_discard closes it; closing it here as well would be a
  // double close.
  zip_t* zip = zip_fdopen(fd, ZIP_RDONLY, &code);
  if (zip == nullptr) {
    ::close(fd);  // on failure the descriptor stays the caller's
    return velto::unexpected(PackageError::invalid("invalid archive: " + libzip_error_text(code)));
  }
  auto impl = std::make_unique<Impl>();
  impl->zip = zip;
  impl->limits = limits;
  // The reader takes the handle before the entries are counted, so the early return below releases
  // it through the destructor.
  PackageZipReader reader(std::move(impl));
  if (reader.entry_count() > limits.max_entries) {
    return velto::unexpected(PackageError::invalid("archive has too many entries"));
  }
  return reader;
}

std::uint64_t PackageZipReader::entry_count() const {
  const zip_int64_t n = zip_get_num_entries(impl_->zip, 0);
  // A negative result cast straight to unsigned would become a huge count.
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

PackageResult<PackageEntryInfo> PackageZipReader::entry_info(std::uint64_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  // ZIP_FL_ENC_RAW gives the name's bytes as stored, without conversion. find uses the same flag,
  // so a name reported here can be looked up there.
  if (zip_stat_index(impl_->zip, index, ZIP_FL_ENC_RAW, &st) != 0 ||
      (st.valid & ZIP_STAT_NAME) == 0) {
    return velto::unexpected(
        PackageError::invalid(std::string("read zip entry: ") + zip_strerror(impl_->zip)));
  }
  PackageEntryInfo info;
  info.name = st.name;
  info.size = (st.valid & ZIP_STAT_SIZE) != 0 ? st.size : 0;
  const bool method_ok = (st.valid & ZIP_STAT_COMP_METHOD) != 0 &&
                         (st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE);
  const bool encrypted =
      (st.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0 || st.encryption_method != ZIP_EM_NONE;
  // An entry of an unsupported kind is reported, not refused, so a listing can go on past it;
  // open_entry applies the same tests and does refuse.
  info.readable = method_ok && !encrypted;
  return info;
}

std::optional<std::uint64_t> PackageZipReader::find(std::string_view name) const {
  // The lookup takes a C string, which ends at the first NUL: "a\0b" would find the entry "a".
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  const zip_int64_t index = zip_name_locate(impl_->zip, std::string(name).c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return std::nullopt;
  return static_cast<std::uint64_t>(index);
}

PackageResult<PackageEntryStream> PackageZipReader::open_entry(std::uint64_t index) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(impl_->zip, index, ZIP_FL_ENC_RAW, &st) != 0) {
    return velto::unexpected(
        PackageError::invalid(std::string("read zip entry: ") + zip_strerror(impl_->zip)));
  }
  const std::string name = (st.valid & ZIP_STAT_NAME) != 0 ? st.name : "entry";
  // Other methods (bzip2, xz, zstd …) are refused: the writer never uses them, and each is more
  // decompression code that outside bytes would reach.
  if ((st.valid & ZIP_STAT_COMP_METHOD) == 0 ||
      (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)) {
    return velto::unexpected(
        PackageError::invalid("read zip entry: " + name + ": unsupported compression method"));
  }
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0 || st.encryption_method != ZIP_EM_NONE) {
    return velto::unexpected(
        PackageError::invalid("read zip entry: " + name + ": encrypted entries are not supported"));
  }
  zip_file_t* file = zip_fopen_index(impl_->zip, index, 0);
  if (file == nullptr) {
    return velto::unexpected(
        PackageError::invalid(std::string("read zip entry: ") + zip_strerror(impl_->zip)));
  }
  auto state = std::make_unique<PackageEntryStream::State>();
  state->file = file;
  state->archive = impl_.get();
  state->name = name;
  // With no stated size the claim is 0, so the first byte unpacked makes read fail.
  state->claimed = (st.valid & ZIP_STAT_SIZE) != 0 ? st.size : 0;
  return PackageEntryStream(std::move(state));
}

std::uint64_t PackageZipReader::bytes_unpacked() const { return impl_->unpacked; }

}  // namespace velto::app::packages
