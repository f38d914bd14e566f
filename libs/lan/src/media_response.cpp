/*
 * Turns a path and an optional Range value into one response. The size of the opened file goes to
 * decide_byte_range, whose decision selects 416, 206 or 200; the same media headers are then set
 * on either a header-only answer or one with a file body. Until that body takes over the
 * descriptor, the local Fd closes it on every return.
 */
#include "media_response.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "byte_range.hpp"
#include "file_slice_body.hpp"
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

template <class Res>
void media_headers(Res& res, std::string_view mime, std::uint64_t length) {
  // A line break in the type would end the header early, so a string with such bytes is replaced
  // as a whole.
  const bool valid = !mime.empty() && is_visible_ascii(mime);
  res.set(http::field::content_type, valid ? mime : std::string_view("application/octet-stream"));
  res.set(http::field::accept_ranges, "bytes");
  res.set(http::field::access_control_allow_origin, "*");
  // Set by hand because a HEAD answer has no body to take the length from.
  res.content_length(length);
}

}  // namespace

Response serve_file_with_range(const std::filesystem::path& path, std::string_view mime,
                               std::optional<std::string_view> range, bool head) {
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (file.fd < 0) return text_response(http::status::not_found, "file missing");
  // Asked of the open descriptor, not the path, so type and size belong to the very file that is
  // read later.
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
  const bool partial = decision.kind == RangeDecision::Kind::Partial;
  const std::uint64_t start = partial ? decision.start : 0;
  // `decision.end` is inclusive: bytes 100 to 199 give 199 - 100 + 1 = 100.
  const std::uint64_t count = partial ? decision.end - decision.start + 1 : length;
  const http::status status = partial ? http::status::partial_content : http::status::ok;
  auto ranged = [&](auto& res) {
    media_headers(res, mime, count);
    if (partial) {
      res.set(http::field::content_range, "bytes " + std::to_string(decision.start) + "-" +
                                              std::to_string(decision.end) + "/" +
                                              std::to_string(length));
    }
  };
  if (head) {
    EmptyResponse res{status, 11};
    ranged(res);
    return res;
  }
  SliceResponse res{status, 11};
  // release() leaves -1 behind, so only the body closes the descriptor.
  res.body() = FileSliceBody::value_type(file.release(), start, count);
  ranged(res);
  return res;
}

}  // namespace velto::lan
