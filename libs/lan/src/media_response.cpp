#include "media_response.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "byte_range.hpp"
#include "request_checks.hpp"

namespace velto::lan {
namespace {

// Closes the descriptor unless handed on.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    int out = fd;
    fd = -1;
    return out;
  }
};

bool read_exactly(int fd, std::uint64_t offset, std::string& out) {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n =
        ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

template <class Res>
void media_headers(Res& res, std::string_view mime) {
  const bool valid = !mime.empty() && is_visible_ascii(mime);
  res.set(http::field::content_type, valid ? mime : std::string_view("application/octet-stream"));
  res.set(http::field::accept_ranges, "bytes");
  res.set(http::field::access_control_allow_origin, "*");
}

}  // namespace

Response serve_file_with_range(const std::filesystem::path& path, std::string_view mime,
                               std::optional<std::string_view> range, bool head) {
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (file.fd < 0) return text_response(http::status::not_found, "file missing");
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) {
    return text_response(http::status::internal_server_error, "metadata failed");
  }
  if (!S_ISREG(info.st_mode)) return text_response(http::status::not_found, "file missing");
  const auto length = static_cast<std::uint64_t>(info.st_size);

  const RangeDecision decision = decide_byte_range(range, length);
  if (decision.kind == RangeDecision::Kind::Unsatisfiable) {
    StringResponse res = empty_response(http::status::range_not_satisfiable);
    res.set(http::field::content_range, "bytes */" + std::to_string(length));
    return res;
  }
  if (decision.kind == RangeDecision::Kind::Partial) {
    StringResponse res{http::status::partial_content, 11};
    res.body().resize(decision.end - decision.start + 1);
    if (!read_exactly(file.fd, decision.start, res.body())) {
      return text_response(http::status::internal_server_error, "read failed");
    }
    media_headers(res, mime);
    res.set(http::field::content_range, "bytes " + std::to_string(decision.start) + "-" +
                                            std::to_string(decision.end) + "/" +
                                            std::to_string(length));
    res.prepare_payload();
    return res;
  }
  if (head) {
    EmptyResponse res{http::status::ok, 11};
    media_headers(res, mime);
    res.content_length(length);
    return res;
  }
  FileResponse res{http::status::ok, 11};
  boost::beast::error_code ec;
  boost::beast::file_posix handle;
  handle.native_handle(file.release());
  res.body().reset(std::move(handle), ec);
  if (ec) return text_response(http::status::internal_server_error, "metadata failed");
  media_headers(res, mime);
  res.prepare_payload();
  return res;
}

}  // namespace velto::lan
