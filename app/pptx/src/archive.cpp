/*
 * Opens a zip archive from a file or from memory and unpacks single entries under limits on entry
 * count and unpacked bytes. Both ways in fill an Impl and end in the same entry-count check. An
 * entry is then addressed by index, open_entry() checks how it is stored and hands out a reader,
 * and read_entry() drives such a reader to the end. Readers add what they unpack to one running
 * total in the Impl, so the budget is shared by the whole archive. A reader keeps a plain pointer
 * to that Impl and must not be used once the archive is gone.
 */
#include "velto/app/pptx/archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velto::app::pptx {
namespace {

// Upper bound of one read: the output grows by at most this much before it is known how many bytes
// the entry really yields.
constexpr std::size_t kReadChunk = 64 * 1024;

// The text belongs to the zip_error_t, so it is copied into a string before zip_error_fini()
// releases it.
std::string zip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string zip_error_text(zip_error_t* error) { return zip_error_strerror(error); }

// "16 MiB" for whole mebibytes, else "{n} bytes".
std::string size_text(std::uint64_t bytes) {
  // Zero is a multiple of everything, so it is excluded to read "0 bytes". 16777216 gives "16
  // MiB", while 1572864 (one and a half mebibytes) stays "1572864 bytes".
  if (bytes != 0 && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

struct PptxArchive::Impl {
  std::unique_ptr<std::string> bytes;  // the archive in memory (from_bytes); outlives `zip`
  zip_t* zip = nullptr;
  PptxLimits limits;
  // Never reset, so reading the same entry twice counts twice.
  std::uint64_t total = 0;  // bytes unpacked by every read so far

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    // Read only: nothing to write back.
    if (zip != nullptr) zip_discard(zip);
  }
};

struct EntryReader::State {
  zip_file_t* file = nullptr;
  // Not owned. It points at the heap-allocated Impl, which keeps its address when the PptxArchive
  // is moved, so an open reader survives such a move.
  PptxArchive::Impl* archive = nullptr;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (file != nullptr) zip_fclose(file);
  }
};

EntryReader::EntryReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
EntryReader::EntryReader(EntryReader&&) noexcept = default;
EntryReader& EntryReader::operator=(EntryReader&&) noexcept = default;
EntryReader::~EntryReader() = default;

// Appends to `out` and returns how many bytes were added; 0 means the end of the entry, or that
// `max_bytes` was 0. A result shorter than `max_bytes` is normal because of the chunk limit, so
// callers have to loop until 0.
Result<std::size_t, PptxReadError> EntryReader::read_some(std::string& out, std::size_t max_bytes) {
  PptxArchive::Impl& archive = *state_->archive;
  const std::size_t want = std::min(max_bytes, kReadChunk);
  if (want == 0) return std::size_t{0};
  const std::size_t old_size = out.size();
  out.resize(old_size + want);
  const zip_int64_t n = zip_fread(state_->file, out.data() + old_size, want);
  if (n < 0) {
    // Takes back the room added above, so a failed read leaves `out` as it was.
    out.resize(old_size);
    return unexpected(PptxReadError{PptxReadError::Kind::kRead, zip_file_strerror(state_->file)});
  }
  out.resize(old_size + static_cast<std::size_t>(n));
  archive.total += static_cast<std::uint64_t>(n);
  // Checked after the bytes are counted: a total of exactly the limit passes and one byte more
  // fails. The total stays above the limit from then on, so later reads through this archive fail
  // as well.
  if (archive.total > archive.limits.max_total_bytes) {
    return unexpected(PptxReadError{
        PptxReadError::Kind::kBudget,
        "PowerPoint file unpacks to more than " + size_text(archive.limits.max_total_bytes)});
  }
  return static_cast<std::size_t>(n);
}

PptxArchive::PptxArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PptxArchive::PptxArchive(PptxArchive&&) noexcept = default;
PptxArchive& PptxArchive::operator=(PptxArchive&&) noexcept = default;
PptxArchive::~PptxArchive() = default;

namespace {

// Takes the archive by value: when the count is too high it is destroyed on return, which closes
// the zip handle. A count equal to the limit is accepted.
Result<PptxArchive, std::string> check_entry_count(PptxArchive archive) {
  if (archive.entry_count() > archive.limits().max_entries) {
    return unexpected("invalid pptx archive: more than " +
                      std::to_string(archive.limits().max_entries) + " entries");
  }
  return archive;
}

}  // namespace

Result<PptxArchive, std::string> PptxArchive::open(const std::filesystem::path& file,
                                                   const PptxLimits& limits) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unexpected(std::string("open pptx: ") + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first, because close() may overwrite errno.
    const int err = errno;
    ::close(fd);
    return unexpected(std::string("open pptx: ") + std::strerror(err));
  }
  // Opening a directory read-only succeeds, so it is caught here and reported with the system's
  // own text for EISDIR.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return unexpected(std::string("open pptx: ") +
                      (S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file"));
  }
  int code = 0;
  // On success libzip takes over the descriptor, so it is not closed here afterwards.
  zip_t* zip = zip_fdopen(fd, ZIP_RDONLY, &code);
  if (zip == nullptr) {
    ::close(fd);  // on failure the descriptor stays the caller's
    return unexpected("invalid pptx archive: " + zip_error_text(code));
  }
  auto impl = std::make_unique<Impl>();
  impl->zip = zip;
  impl->limits = limits;
  return check_entry_count(PptxArchive(std::move(impl)));
}

Result<PptxArchive, std::string> PptxArchive::from_bytes(std::string bytes,
                                                         const PptxLimits& limits) {
  auto impl = std::make_unique<Impl>();
  // libzip reads from this buffer for as long as the archive is open, so the string is kept on the
  // heap beside the handle.
  impl->bytes = std::make_unique<std::string>(std::move(bytes));
  impl->limits = limits;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer; the Impl stays its owner.
  zip_source_t* source =
      zip_source_buffer_create(impl->bytes->data(), impl->bytes->size(), 0, &error);
  if (source == nullptr) {
    std::string text = "invalid pptx archive: " + zip_error_text(&error);
    zip_error_fini(&error);
    return unexpected(std::move(text));
  }
  impl->zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (impl->zip == nullptr) {
    // A successful open takes over the source; after a failed one it still belongs to this
    // function.
    zip_source_free(source);
    std::string text = "invalid pptx archive: " + zip_error_text(&error);
    zip_error_fini(&error);
    return unexpected(std::move(text));
  }
  zip_error_fini(&error);
  return check_entry_count(PptxArchive(std::move(impl)));
}

const PptxLimits& PptxArchive::limits() const { return impl_->limits; }

std::uint64_t PptxArchive::entry_count() const {
  const zip_int64_t n = zip_get_num_entries(impl_->zip, 0);
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

Result<std::string, std::string> PptxArchive::entry_name(std::uint64_t index) const {
  // Raw names are the bytes stored in the archive, without conversion to another encoding. find()
  // uses the same flag, so both work on the same spelling.
  const char* name = zip_get_name(impl_->zip, index, ZIP_FL_ENC_RAW);
  if (name == nullptr) return unexpected(std::string(zip_strerror(impl_->zip)));
  return std::string(name);
}

std::optional<std::uint64_t> PptxArchive::find(std::string_view name) const {
  // The name is passed on as a C string, which would end at an embedded NUL and could match a
  // shorter name.
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  const zip_int64_t index = zip_name_locate(impl_->zip, std::string(name).c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return std::nullopt;
  return static_cast<std::uint64_t>(index);
}

Result<EntryReader, PptxReadError> PptxArchive::open_entry(std::uint64_t index) {
  using Kind = PptxReadError::Kind;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(impl_->zip, index, ZIP_FL_ENC_RAW, &st) != 0) {
    return unexpected(PptxReadError{Kind::kOpen, zip_strerror(impl_->zip)});
  }
  // `name` is filled in only when libzip marks it valid; the fallback keeps the messages below
  // readable.
  const std::string name = (st.valid & ZIP_STAT_NAME) != 0 ? st.name : "entry";
  // Other methods (bzip2, xz, zstd, deflate64 …) are refused: a deck never needs them, and each
  // one is more decompression code that outside bytes would reach.
  if ((st.valid & ZIP_STAT_COMP_METHOD) == 0 ||
      (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)) {
    return unexpected(PptxReadError{Kind::kOpen, name + ": unsupported compression method"});
  }
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
    return unexpected(PptxReadError{Kind::kOpen, name + ": encrypted entries are not supported"});
  }
  zip_file_t* file = zip_fopen_index(impl_->zip, index, 0);
  if (file == nullptr) return unexpected(PptxReadError{Kind::kOpen, zip_strerror(impl_->zip)});
  auto state = std::make_unique<EntryReader::State>();
  state->file = file;
  state->archive = impl_.get();
  return EntryReader(std::move(state));
}

// Reads one entry whole. Bytes unpacked before a failure still count towards the archive's total.
Result<std::string, PptxReadError> PptxArchive::read_entry(std::uint64_t index,
                                                           std::uint64_t max_bytes) {
  VELTO_TRY(EntryReader reader, open_entry(index));
  std::string out;
  while (true) {
    // One byte past the limit is asked for, so an entry of exactly the limit still reads whole.
    const std::uint64_t room = max_bytes + 1 - out.size();
    // With a limit of 10, the first call asks for 11 bytes. An entry of 10 yields 10, then the
    // next call asks for 1 and gets 0, which ends the loop; an entry of 11 yields 11 and is
    // refused below.
    VELTO_TRY(
        const std::size_t n,
        reader.read_some(out, static_cast<std::size_t>(std::min<std::uint64_t>(room, kReadChunk))));
    if (n == 0) break;
    if (out.size() > max_bytes) {
      const char* name = zip_get_name(impl_->zip, index, ZIP_FL_ENC_RAW);
      return unexpected(PptxReadError{PptxReadError::Kind::kTooLarge,
                                      std::string(name != nullptr ? name : "entry") +
                                          " unpacks to more than " + size_text(max_bytes)});
    }
  }
  return out;
}

std::uint64_t PptxArchive::bytes_read() const { return impl_->total; }

}  // namespace velto::app::pptx
