#include "velto/app/media/media_import.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "velto/app/media/media_sniff.hpp"
#include "velto/app/media/media_store.hpp"
#include "velto/app/media/media_work.hpp"
#include "velto/app/media/unique_fd.hpp"
#include "velto/base/mutex.hpp"
#include "velto/base/sha256.hpp"
#include "velto/base/write_all.hpp"
#include "velto/core/id.hpp"
#include "velto/db/error.hpp"

namespace velto::app {
namespace {

// Bytes read (and hashed and written) at a time; memory does not grow with the file.
constexpr std::size_t kChunkBytes = 1 << 20;

std::string system_text(std::string_view prefix, int err) {
  return std::string(prefix) + std::strerror(err);
}

// A temporary file in the media root, removed unless it was handed on. It is claimed before it
// is made, so the start-up clean-up never takes it for the leftover of an earlier run.
class TempFile {
 public:
  static velto::Result<TempFile, std::string> create(const std::filesystem::path& root) {
    for (;;) {
      std::string name = (root / (std::string(kImportTempPrefix) + core::new_id())).string();
      MediaWorkClaim claim = claim_media_work(name);
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) return TempFile(UniqueFd(fd), std::move(name), std::move(claim));
      if (errno != EEXIST) return velto::unexpected(system_text("copy media file: ", errno));
    }
  }
  TempFile(TempFile&& o) noexcept
      : fd_(std::move(o.fd_)), path_(std::exchange(o.path_, {})), claim_(std::move(o.claim_)) {}
  TempFile(const TempFile&) = delete;
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  UniqueFd& fd() { return fd_; }
  const std::string& path() const { return path_; }
  // The file now belongs elsewhere (renamed): nothing to remove.
  void release() { path_.clear(); }

 private:
  TempFile(UniqueFd fd, std::string path, MediaWorkClaim claim)
      : fd_(std::move(fd)), path_(std::move(path)), claim_(std::move(claim)) {}
  UniqueFd fd_;
  std::string path_;
  MediaWorkClaim claim_;  // let go after the file is gone (members go in reverse order)
};

ssize_t read_some(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

struct Copied {
  std::string sha256;  // 64 lower-case hexadecimal characters
  std::uint64_t bytes = 0;
};

// Writes the chunks handed to it to a file, in order, on a thread of its own, so that hashing
// one chunk and writing the one before go on at the same time: the import runs at the pace of the
// slower of the two, not of their sum. A few chunks are in flight at most.
class ChunkWriter {
 public:
  static constexpr std::size_t kSlots = 4;

  explicit ChunkWriter(int fd) : fd_(fd) {
    for (auto& slot : slots_) slot.data = std::make_unique<char[]>(kChunkBytes);
    thread_ = std::thread([this] { run(); });
  }
  ChunkWriter(const ChunkWriter&) = delete;
  ~ChunkWriter() { (void)finish(); }

  // The next free buffer of kChunkBytes, once the writer has written what it held; nullptr after
  // a failed write (see finish).
  char* next_buffer() {
    MutexLock lock(mu_);
    while (error_ == 0 && handed_ - written_ >= kSlots) cv_.wait(mu_);
    return error_ != 0 ? nullptr : slots_[handed_ % kSlots].data.get();
  }
  // Hands the buffer next_buffer gave, holding `size` bytes, to the writer.
  void hand_on(std::size_t size) {
    MutexLock lock(mu_);
    slots_[handed_ % kSlots].size = size;
    ++handed_;
    cv_.notify_all();
  }
  // Waits until everything handed on is written; 0 or the error number of the failed write.
  int finish() {
    {
      MutexLock lock(mu_);
      done_ = true;
      cv_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    MutexLock lock(mu_);
    return error_;
  }

 private:
  struct Slot {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
  };

  void run() {
    for (;;) {
      const Slot* slot = nullptr;
      {
        MutexLock lock(mu_);
        while (!done_ && written_ == handed_) cv_.wait(mu_);
        if (written_ == handed_) return;  // done, and all written
        slot = &slots_[written_ % kSlots];
      }
      // The slot is the writer's until written_ moves past it.
      const int err = write_all(fd_, slot->data.get(), slot->size);
      if (err == 0) {
        // The disk starts on these bytes now, not at the closing fsync (a gigabyte stays below
        // the kernel's own threshold for writing back): the disk works while the next chunks are
        // hashed. A failure here only loses that head start.
        (void)::sync_file_range(fd_, static_cast<off_t>(offset_), static_cast<off_t>(slot->size),
                                SYNC_FILE_RANGE_WRITE);
        offset_ += slot->size;
      }
      MutexLock lock(mu_);
      if (err != 0) {
        error_ = err;
        cv_.notify_all();
        return;
      }
      ++written_;
      cv_.notify_all();
    }
  }

  const int fd_;
  std::uint64_t offset_ = 0;  // the file's length so far; the writer thread's own
  // A slot's contents are not guarded: below handed_ and at or above written_ a slot is the
  // writer's, else the producer's.
  std::array<Slot, kSlots> slots_;
  Mutex mu_;
  CondVar cv_;
  std::uint64_t handed_ GUARDED_BY(mu_) = 0;   // chunks handed on
  std::uint64_t written_ GUARDED_BY(mu_) = 0;  // chunks written
  bool done_ GUARDED_BY(mu_) = false;          // nothing more will be handed on
  int error_ GUARDED_BY(mu_) = 0;              // the failed write's error number
  std::thread thread_;
};

// The one pass: `prefix` (already read from `source`) and the rest of `source` are hashed and
// written to `out`. Fails once more than `limit` bytes arrive (a file that grows while it is
// read).
velto::Result<Copied, std::string> copy_and_hash(int source, std::string_view prefix, int out,
                                                 std::string_view kind, std::uint64_t limit) {
  Sha256 hash;
  if (!hash.ready()) {
    return velto::unexpected(std::string("read file: sha-256 unavailable"));
  }
  ChunkWriter writer(out);
  auto write_failed = [&] { return system_text("copy media file: ", writer.finish()); };
  std::uint64_t total = 0;
  bool first = true;
  for (;;) {
    char* buffer = writer.next_buffer();
    if (buffer == nullptr) return velto::unexpected(write_failed());
    std::size_t size = 0;
    if (first) {  // the sniffed prefix starts the file
      std::copy(prefix.begin(), prefix.end(), buffer);
      size = prefix.size();
      first = false;
    }
    while (size < kChunkBytes) {
      const ssize_t n = read_some(source, buffer + size, kChunkBytes - size);
      if (n < 0) return velto::unexpected(system_text("read file: ", errno));
      if (n == 0) break;
      size += static_cast<std::size_t>(n);
    }
    if (size == 0) break;
    total += size;
    if (total > limit) return velto::unexpected(*media_size_error(kind, total));
    hash.update(buffer, size);
    writer.hand_on(size);
    if (size < kChunkBytes) break;  // the end of the file
  }
  if (writer.finish() != 0) return velto::unexpected(write_failed());
  return Copied{hash.finish_hex(), total};
}

// What placing the stored file did: whether this import put the file there (rather than found
// it), and the shard folders it made for it.
struct Placed {
  bool file = false;
  std::vector<std::filesystem::path> dirs;
};

// Puts the finished temporary file at `rel_path` under the root, unless a regular file of the
// same size is there already (its name is its content's digest). Any other file of that name
// (another size, a link, a truncated copy) is replaced. The shard folder must be a folder of the
// store, not a link.
velto::Result<Placed, std::string> place_stored_file(TempFile& temp,
                                                     const std::filesystem::path& root,
                                                     std::string_view rel_path,
                                                     std::uint64_t size) {
  const std::filesystem::path rel(rel_path);
  const std::filesystem::path dest = root / rel;
  Placed placed;
  auto dirs = make_store_dirs(root, rel.parent_path());
  if (!dirs) return velto::unexpected("create shard dir: " + dirs.error());
  placed.dirs = std::move(*dirs);
  struct stat st {};
  if (::lstat(dest.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) == size) {
    return placed;  // the temporary file goes when `temp` does
  }
  if (::rename(temp.path().c_str(), dest.c_str()) != 0) {
    return velto::unexpected(system_text("copy media file: ", errno));
  }
  temp.release();
  placed.file = true;
  // The new name is made durable with its folder.
  if (UniqueFd dir(::open(dest.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      dir.ok()) {
    (void)::fsync(dir.get());
  }
  return placed;
}

// After a failure that followed the placing: the file goes again unless a live item names it
// (another workspace's item of the same content), and so do the folders made for it, when empty.
// When the library cannot tell, the file stays.
void take_back(const db::Database& db, const std::filesystem::path& root,
               const std::string& rel_path, const Placed& placed) {
  if (placed.file) {
    auto in_use = db::media_file_in_use(db, rel_path);
    if (!in_use || *in_use) return;
    ::unlink((root / std::filesystem::path(rel_path)).c_str());
  }
  for (auto dir = placed.dirs.rbegin(); dir != placed.dirs.rend(); ++dir) {
    (void)::rmdir(dir->c_str());  // only an empty folder goes
  }
}

}  // namespace

std::optional<std::string> media_size_error(std::string_view kind, std::uint64_t bytes) {
  if (kind == "image") {
    if (bytes > kMaxImageBytes) return std::string("image exceeds 25MB limit");
  } else if (bytes > kMaxVideoBytes) {
    return std::string("video exceeds 2GB limit");
  }
  return std::nullopt;
}

velto::Result<db::MediaItemRow, std::string> import_media_file(
    const db::Database& db, std::string_view workspace_id, const std::filesystem::path& media_root,
    const std::filesystem::path& source_path) {
  UniqueFd source(::open(source_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.ok()) return velto::unexpected(system_text("open file: ", errno));
  struct stat st {};
  if (::fstat(source.get(), &st) != 0) return velto::unexpected(system_text("metadata: ", errno));
  const auto size = static_cast<std::uint64_t>(st.st_size);

  std::array<char, kSniffPrefixBytes> prefix{};
  const ssize_t got = read_some(source.get(), prefix.data(), prefix.size());
  if (got < 0) return velto::unexpected(system_text("read sniff prefix: ", errno));
  const std::string_view head(prefix.data(), static_cast<std::size_t>(got));
  std::optional<MediaSniff> sniff = sniff_media_kind(head);
  if (!sniff) sniff = sniff_media_extension(source_path);
  if (!sniff) return velto::unexpected(std::string("unsupported or unrecognized media file"));
  // The limit is checked before the file is read, and again while it is read.
  if (auto too_big = media_size_error(sniff->kind, size)) return velto::unexpected(*too_big);
  const std::uint64_t limit = sniff->kind == "image" ? kMaxImageBytes : kMaxVideoBytes;

  (void)::posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  auto temp = TempFile::create(media_root);
  if (!temp) return velto::unexpected(temp.error());
  auto copied = copy_and_hash(source.get(), head, temp->fd().get(), sniff->kind, limit);
  if (!copied) return velto::unexpected(copied.error());
  if (::fsync(temp->fd().get()) != 0) {
    return velto::unexpected(system_text("copy media file: ", errno));
  }
  if (int err = temp->fd().close()) return velto::unexpected(system_text("copy media file: ", err));
  // What was read, not what the metadata said before reading, is what gets stored.
  const std::uint64_t stored_size = copied->bytes;
  const std::string& digest = copied->sha256;
  const std::string rel_path = media_rel_path(digest, sniff->extension);

  // Another import of this process placing or taking back the same file waits for this one, so
  // that a copy taken back after a refusal is never one the other's item names.
  const MediaWorkClaim stored_file = claim_media_work(media_root / rel_path);
  auto existing = db::find_media_item_by_sha256(db, workspace_id, digest);
  if (!existing) return velto::unexpected(db::db_error_display(existing.error()));
  if (*existing) {
    // Kept as first stored; only its file is restored when it went missing or was cut short.
    if ((*existing)->rel_path == rel_path) {
      if (auto r = place_stored_file(*temp, media_root, rel_path, stored_size); !r) {
        return velto::unexpected(r.error());
      }
    }
    return std::move(**existing);
  }
  auto placed = place_stored_file(*temp, media_root, rel_path, stored_size);
  if (!placed) return velto::unexpected(placed.error());
  auto row = db::insert_media_item(db, workspace_id, sniff->kind, rel_path, digest, sniff->mime,
                                   static_cast<std::int64_t>(stored_size));
  if (!row) {
    take_back(db, media_root, rel_path, *placed);
    return velto::unexpected(db::db_error_display(row.error()));
  }
  return std::move(*row);
}

}  // namespace velto::app
