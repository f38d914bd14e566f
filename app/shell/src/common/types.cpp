/*
 * Gives scheme requests and responses their helpers and turns a file range into a reader that is
 * pulled piece by piece. It also rewrites file name patterns so that letter case does not matter.
 */
#include "velto/shell/types.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

namespace velto::shell {
namespace {
bool iequals(std::string_view a, std::string_view b) {
  // The size test must come first, since std::equal with three iterators reads as many characters
  // from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

std::optional<std::string> SchemeRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) return v;
  }
  return std::nullopt;
}

SchemeResponse SchemeResponse::text(int status, std::string body) {
  SchemeResponse r;
  r.status = status;
  r.content_type = "text/plain; charset=utf-8";
  r.body = std::move(body);
  return r;
}

ShellResult<BodyReader> file_range_reader(const std::filesystem::path& file, std::uint64_t offset,
                                          std::uint64_t length) {
  // Shared pointers let copies of the reader use one stream position and one remaining count.
  auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
  if (!*in) {
    return velto::unexpected("open " + file.string() + ": " + std::strerror(errno));
  }
  in->seekg(static_cast<std::streamoff>(offset));
  if (!*in) return velto::unexpected("seek " + file.string() + " failed");
  auto left = std::make_shared<std::uint64_t>(length);
  BodyReader reader = [in, left, file](char* buf, std::size_t cap) -> ShellResult<std::size_t> {
    if (*left == 0) return std::size_t{0};
    auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(cap, *left));
    in->read(buf, want);
    auto got = in->gcount();
    // Zero bytes would read as the end of the body, so a file shorter than promised is an error
    // instead. For a length of 10000 and a cap of 4096 the reads give 4096, 4096, 1808 and then 0.
    if (got <= 0) return velto::unexpected("read " + file.string() + " ended early");
    *left -= static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got);
  };
  return reader;
}

std::string any_case_glob(std::string_view pattern) {
  // Bracketing the letters inside an existing bracket set would break it, so such a pattern stays
  // as it is. Otherwise *.mp4 becomes *.[mM][pP]4.
  if (pattern.find('[') != std::string_view::npos) return std::string(pattern);
  std::string out;
  for (char c : pattern) {
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower >= 'a' && lower <= 'z') {
      out += '[';
      out += lower;
      out += static_cast<char>(lower - 'a' + 'A');
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace velto::shell
