/*
 * Finds a downloader that runs, or fetches one, and finds the media tool. locate_downloader()
 * tries the "bin" folder beside the media folder, then the program search, and last
 * install_downloader(), which holds the program in memory, compares it with the release's checksum
 * list, and only then writes a temporary file and renames it into place. probe_tool_version()
 * decides by running a candidate. Errors come back as text whose prefix names the failed step.
 */
#include "velto/app/youtube/downloader_tools.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "child_process.hpp"
#include "velto/app/net/http_client.hpp"
#include "velto/app/net/http_status.hpp"
#include "velto/base/sha256.hpp"

#if !defined(VELTO_BUILTIN_YTDLP_RELEASE_ROOT)
#error "the VELTO_BUILTIN_YTDLP_RELEASE_ROOT build setting is missing"
#endif

namespace velto::app {
namespace {

namespace fs = std::filesystem;

std::string system_text(std::string_view prefix, int err) {
  return std::string(prefix) + std::strerror(err);
}

// A link to a regular file counts; a missing path or a failed lookup gives false instead of
// throwing.
bool is_regular_file_following_links(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::status(path, ec));
}

// The entry for `name` in a list of "{sha256 hex}  {name}" lines (sha256sum's format; a "*"
// before the name marks binary mode), in lower case; nothing when there is none.
std::optional<std::string> checksum_entry(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t gap = line.find_first_of(" \t");
    // A SHA-256 digest has 64 hex digits, so the first blank must be at index 64. Empty lines,
    // digests of other lengths and lines without a blank (npos) are passed over.
    if (gap != 64) continue;
    std::string_view rest = line.substr(gap);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '*') rest.remove_prefix(1);
    if (rest != name) continue;
    std::string digest;
    for (char c : line.substr(0, 64)) {
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      // A matching name with a malformed digest ends the search; a later entry for the same name
      // is not tried.
      if (!hex) return std::nullopt;
      digest += (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return digest;
  }
  return std::nullopt;
}

// "HTTP {code} {reason}".
std::string status_text(int status) {
  return "HTTP " + std::to_string(status) + " " + std::string(net::http_reason_phrase(status));
}

// A temporary file beside the program, removed unless it was renamed.
class TempProgram {
 public:
  explicit TempProgram(const fs::path& dir)
      : path_((dir / (std::string(".") + std::string(kDownloaderName) + "-XXXXXX.tmp")).string()) {
    // The 4 is the length of ".tmp", which mkostemps must skip to find the X's. It replaces them
    // in place, so path_ then holds the real name.
    fd_ = ::mkostemps(path_.data(), 4, O_CLOEXEC);
    if (fd_ < 0) {
      open_error_ = errno;
      // No file was made, so the destructor must have nothing to unlink; the error waits in
      // open_error_ until write() reports it.
      path_.clear();
    }
  }
  ~TempProgram() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempProgram(const TempProgram&) = delete;
  TempProgram& operator=(const TempProgram&) = delete;

  // Writes `bytes`, makes the file executable and flushes it to disk; 0 or the error number.
  int write(std::string_view bytes) {
    if (fd_ < 0) return open_error_;
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // mkostemps creates the file with mode 0600, so permission to run it has to be added. The
    // flush comes before the rename so that the final name is not given to contents still waiting
    // to be written.
    if (::fchmod(fd_, 0755) != 0 || ::fsync(fd_) != 0) return errno;
    // fd_ is cleared before close(), because the descriptor must not be closed again by the
    // destructor even when close() reports an error.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return errno;
    return 0;
  }
  // Renames the file to `dest`; 0 or the error number.
  int rename_to(const fs::path& dest) {
    // A rename works only within one file system, which is why the temporary file is made in the
    // destination's own folder.
    if (::rename(path_.c_str(), dest.c_str()) != 0) return errno;
    path_.clear();
    return 0;
  }

 private:
  std::string path_;
  int fd_ = -1;
  int open_error_ = 0;
};

}  // namespace

std::string builtin_downloader_release_root() { return VELTO_BUILTIN_YTDLP_RELEASE_ROOT; }

// For "/srv/media/" the trailing slash is dropped, the parent is "/srv" and the result is
// "/srv/bin". A bare "media" has no parent and "/" is its own, so both give nothing.
std::optional<fs::path> downloader_tools_dir(const fs::path& media_root) {
  fs::path root = media_root.lexically_normal();
  if (!root.has_filename()) root = root.parent_path();  // "…/media/" names "…/media"
  const fs::path parent = root.parent_path();
  if (parent.empty() || parent == root) return std::nullopt;
  return parent / "bin";
}

bool probe_tool_version(const fs::path& program, std::string_view flag) {
  // With the output discarded, the child cannot block on a full pipe that nobody reads.
  auto child = ChildProcess::start(program, {std::string(flag)}, ChildProcess::Output::kDiscard);
  if (!child) return false;
  auto code = child->wait_for(std::chrono::duration_cast<std::chrono::milliseconds>(kProbeTimeout));
  return code && code->ended && code->code == 0;  // one still running is ended by the destructor
}

velto::Result<fs::path, std::string> locate_downloader(const fs::path& media_root,
                                                       const DownloaderSource& source,
                                                       const YoutubeProgress& progress) {
  // The tools folder first: a copy placed or installed there is the operator's choice and stays
  // current, while a packaged one found through the program search may be too old to download.
  const std::optional<fs::path> tools = downloader_tools_dir(media_root);
  if (tools) {
    fs::path copy = *tools / kDownloaderName;
    // The file check spares starting a process for a copy that is not there. A copy that exists
    // but fails the probe falls through to the program search.
    if (is_regular_file_following_links(copy) && probe_tool_version(copy)) return copy;
  }
  // Without a "/" the name is looked up through the program search; what is returned is the bare
  // name, not the path that was found.
  if (probe_tool_version(fs::path(kDownloaderName))) return fs::path(kDownloaderName);
  if (progress) progress("preparing", std::nullopt, kInstallingMessage);
  if (!tools) {
    return velto::unexpected(std::string("create bin dir: the media folder has no parent folder"));
  }
  if (auto installed = install_downloader(*tools, source); !installed) {
    return velto::unexpected(std::move(installed).error());
  }
  // The new copy is not probed: success means that its digest matched and the rename worked.
  return *tools / kDownloaderName;
}

velto::Result<void, std::string> install_downloader(const fs::path& tools_dir,
                                                    const DownloaderSource& source) {
  std::error_code ec;
  fs::create_directories(tools_dir, ec);
  if (ec) return velto::unexpected("create bin dir: " + ec.message());

  if (source.http == nullptr) {
    return velto::unexpected(std::string("http client: no HTTPS client available"));
  }
  net::ClientOptions options;
  options.timeout = kDownloaderFetchTimeout;
  options.max_redirects = 10;
  // The whole reply is kept in memory for hashing, so its size is limited. The checksum list gets
  // a second client because it has a limit of its own.
  options.max_response_bytes = kDownloaderMaxBytes;
  auto client = source.http->make_client(options);
  if (!client) return velto::unexpected("http client: " + client.error().message);

  auto reply = (*client)->send_blocking(
      {net::HttpMethod::kGet, source.release_root + std::string(kDownloaderReleasePath), {}, {}});
  if (!reply) {
    // A failure after the headers arrived is a failure to read the body.
    const bool in_body = reply.error().status.has_value();
    return velto::unexpected((in_body ? "read yt-dlp binary: " : "failed to download yt-dlp: ") +
                             reply.error().message);
  }
  if (!reply->success()) {
    return velto::unexpected("failed to download yt-dlp: " + status_text(reply->status));
  }
  const std::string binary = std::move(reply->body);

  // Verified before anything is written: the release's own SHA-256 list must name these bytes.
  options.max_response_bytes = kChecksumListMaxBytes;
  auto list_client = source.http->make_client(options);
  if (!list_client) return velto::unexpected("http client: " + list_client.error().message);
  auto list = (*list_client)
                  ->send_blocking({net::HttpMethod::kGet,
                                   source.release_root + std::string(kDownloaderChecksumsPath),
                                   {},
                                   {}});
  if (!list) {
    return velto::unexpected("verify yt-dlp binary: checksum list: " + list.error().message);
  }
  if (!list->success()) {
    return velto::unexpected("verify yt-dlp binary: checksum list: " + status_text(list->status));
  }
  const std::optional<std::string> expected = checksum_entry(list->body, kDownloaderName);
  if (!expected) {
    return velto::unexpected(
        std::string("verify yt-dlp binary: the checksum list has no entry "
                    "for yt-dlp"));
  }
  if (sha256_hex(binary) != *expected) {
    return velto::unexpected(
        std::string("verify yt-dlp binary: SHA-256 does not match the release's checksum list"));
  }

  // From here on, each return removes the temporary file unless rename_to() has succeeded.
  TempProgram temp(tools_dir);
  if (const int err = temp.write(binary); err != 0) {
    return velto::unexpected(system_text("write yt-dlp binary: ", err));
  }
  // A folder or other entry in the way is removed; a file is replaced atomically by the rename.
  const fs::path dest = tools_dir / kDownloaderName;
  // symlink_status looks at the link itself, so a link here is removed and its target left alone.
  // rename() cannot put a file over a folder; if remove() fails, as on a folder that is not empty,
  // the rename reports the error.
  const fs::file_status existing = fs::symlink_status(dest, ec);
  if (!ec && fs::exists(existing) && !fs::is_regular_file(existing)) fs::remove(dest, ec);
  if (const int err = temp.rename_to(dest); err != 0) {
    return velto::unexpected(system_text("finalize yt-dlp binary: ", err));
  }
  return {};
}

// A copy in the tools folder is accepted because it exists, without being run; only the one from
// the program search is probed. When neither is found the result is empty, and nothing is
// installed.
std::optional<fs::path> locate_ffmpeg(const fs::path& media_root) {
  if (const std::optional<fs::path> tools = downloader_tools_dir(media_root)) {
    const fs::path copy = *tools / kMediaToolName;
    if (is_regular_file_following_links(copy)) return copy;
  }
  if (probe_tool_version(fs::path(kMediaToolName), "-version")) return fs::path(kMediaToolName);
  return std::nullopt;
}

}  // namespace velto::app
