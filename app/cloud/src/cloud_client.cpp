/*
 * Supplies the pieces a cloud request is built from: an HTTPS client with a time and size limit,
 * URLs from a trimmed base and percent-encoded paths, key or bearer headers, and reply text
 * repaired to valid UTF-8. Path checks work on the raw text, before encoding. For file transfers
 * it hashes a file in blocks and owns a private temporary directory that is deleted with its
 * object. Operations that can fail return a Result carrying a message string.
 */
#include "velto/app/cloud/cloud_client.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "velto/app/net/http_client.hpp"
#include "velto/app/net/http_status.hpp"
#include "velto/base/sha256.hpp"
#include "velto/base/utf8.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app::cloud {
namespace {

namespace fs = std::filesystem;

// Letters, digits and these four marks may stand unescaped in a URL. The explicit ranges keep the
// test independent of the locale.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

}  // namespace

std::shared_ptr<spdlog::logger> cloud_log() { return shell::logger(kCloudLogTarget); }

// Each call makes a new client owned by the caller. A null connector becomes an error message, so
// callers need no check of their own.
Result<std::unique_ptr<net::HttpClient>, std::string> cloud_http_client(
    const net::HttpConnector* connector) {
  if (connector == nullptr) return unexpected(std::string("no HTTPS client in this process"));
  net::ClientOptions options;
  options.timeout = kCloudRequestTimeout;
  options.max_response_bytes = kCloudReplyMaxBytes;
  auto made = connector->make_client(options);
  if (!made) return unexpected(made.error().message);
  return std::move(*made);
}

// Trailing slashes go because callers append paths that begin with one: "host//" becomes "host",
// and adding "/auth/v1" yields a single slash.
std::string base_url(const SupabasePublicConfig& config) {
  std::string_view url = config.url;
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

std::string status_text(int status) {
  std::string out = std::to_string(status);
  out += ' ';
  out += net::http_reason_phrase(status);
  return out;
}

std::string transport_error(const net::HttpError& error) { return error.message; }

// Copies valid sequences whole and replaces each byte that starts none with U+FFFD, moving on by
// one byte so later text survives: "a", 0xFF, "b" becomes "a", EF BF BD, "b".
std::string body_text(const net::HttpResponse& response) {
  const std::string& s = response.body;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8_sequence_length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

std::string url_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // The unsigned conversion matters for bytes above 0x7F: with a signed char, the shift below
    // could give a negative index into kHex. Byte 0xC3 yields "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// Encodes segment by segment so that slashes remain separators. Leading slashes are dropped, while
// inner empty segments and a trailing slash are kept: "/a b//c" becomes "a%20b//c".
std::string encode_storage_path(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return "";
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    out +=
        url_encode(path.substr(start, slash == std::string_view::npos ? path.npos : slash - start));
    if (slash == std::string_view::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

// Rejects a path if a whole segment is "." or "..", since dots pass through url_encode unchanged.
// "a/../b" fails, "a..b" passes, and so does an empty path.
bool is_safe_storage_path(std::string_view path) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    std::string_view segment =
        path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool is_safe_path_segment(std::string_view id) {
  return id.find('/') == std::string_view::npos && id != "." && id != "..";
}

Result<std::pair<std::uint64_t, std::string>, std::string> sha256_file_hex(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return unexpected(ec.message());
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return unexpected(errno_text(errno));
  Sha256 hash;
  if (!hash.ready()) {
    ::close(fd);
    return unexpected(std::string("SHA-256 is not available"));
  }
  std::vector<unsigned char> buffer(65536);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      // Saved before close, which may overwrite errno.
      const int err = errno;
      ::close(fd);
      return unexpected(errno_text(err));
    }
    if (n == 0) break;
    hash.update(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::pair<std::uint64_t, std::string>(static_cast<std::uint64_t>(size), hash.finish_hex());
}

Result<PrivateTempFile, std::string> PrivateTempFile::create(const std::string& name) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return unexpected(ec.message());
  std::string pattern = (base / "velto-cloud-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy of
  // the pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return unexpected(errno_text(errno));  // mode 0700
  fs::path dir(buffer.data());
  fs::path file = dir / name;
  // O_EXCL and O_NOFOLLOW make the open fail if the name already exists, even as a symbolic link.
  // The mode limits the file to its owner.
  const int fd =
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    const int err = errno;
    // No object owns the directory yet, so no destructor would delete it.
    fs::remove(dir, ec);
    return unexpected(errno_text(err));
  }
  return PrivateTempFile(std::move(dir), std::move(file), fd);
}

// The source is emptied explicitly because its destructor still runs: a leftover directory path or
// descriptor would delete or close what now belongs to the new object.
PrivateTempFile::PrivateTempFile(PrivateTempFile&& other) noexcept
    : dir_(std::move(other.dir_)), file_(std::move(other.file_)), fd_(other.fd_) {
  other.dir_.clear();
  other.file_.clear();
  other.fd_ = -1;
}

PrivateTempFile::~PrivateTempFile() { remove(); }

void PrivateTempFile::close_fd() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Can be called repeatedly: the descriptor becomes -1 and the directory path is cleared, so the
// destructor does nothing further after an explicit call. Deletion errors are ignored.
void PrivateTempFile::remove() {
  close_fd();
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
  dir_.clear();
}

net::HttpHeaders key_headers(const SupabasePublicConfig& config) {
  return {{"apikey", config.anonKey}};
}

net::HttpHeaders user_headers(const SupabasePublicConfig& config, const StoredSession& session) {
  return {{"apikey", config.anonKey}, {"Authorization", "Bearer " + session.accessToken}};
}

std::int64_t unix_seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before 1970 counts as zero, so callers can rely on a non-negative time.
  return secs < 0 ? 0 : static_cast<std::int64_t>(secs);
}

}  // namespace velto::app::cloud
