/*
 * Answers a web view's request for stored media with a whole file, a byte range or an error
 * status. A request path is resolved either directly, as a deck picture under "pptx/", or through
 * the database item its first segment names; both ways end in the same file-serving step. That
 * step opens the file, checks the range, reads the first bytes and only then settles the status.
 * Longer answers hand the open descriptor to a reader that delivers the rest on demand.
 */
#include "velto/app/media/media_scheme.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string>

#include "velto/app/context/state.hpp"
#include "velto/app/media/byte_range.hpp"
#include "velto/app/media/media_store.hpp"
#include "velto/app/media/unique_fd.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/db/repo/media.hpp"

namespace velto::app {
namespace {

// Bytes read before the answer is given, so that a file that cannot be read is answered 500;
// an answer no longer than this is sent from memory, a longer one streams the rest.
constexpr std::size_t kFirstChunkBytes = 64 * 1024;

constexpr std::string_view kOctetStream = "application/octet-stream";

// The top-level types a stored file is served as: what the library keeps. Anything else (a type
// a package named, "text/html" say) goes out as bytes that no web view runs or renders.
constexpr std::array<std::string_view, 3> kServedTypes = {"image", "video", "audio"};

// Changes only A to Z, whatever the locale; bytes of multi-byte characters pass through untouched.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

// The characters HTTP allows in a token. A slash, a semicolon, a space and control characters are
// not among them, so none can reach a header through a type that passed this test.
bool token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), token_char);
}

// Reads at an explicit offset, so the descriptor's own position plays no part. It may return fewer
// bytes than asked; callers loop or advance by the result.
ssize_t pread_some(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return n;
  }
}

// The rest of an answer's bytes, read from the open file on demand.
struct FileBody {
  // Set only when the answer streams; a short answer never needs it.
  UniqueFd fd;
  std::uint64_t offset = 0;  // next byte to read
  std::uint64_t left = 0;    // bytes still to send
  std::string first;         // read before answering, sent first
  std::size_t first_sent = 0;
};

// Sends the bytes read in advance, then continues from the file; one call never mixes the two, so
// it may return less than the capacity. Zero means the end.
shell::ShellResult<std::size_t> read_body(FileBody& body, char* buffer, std::size_t capacity) {
  if (body.first_sent < body.first.size()) {
    const std::size_t n = std::min(capacity, body.first.size() - body.first_sent);
    std::copy_n(body.first.data() + body.first_sent, n, buffer);
    body.first_sent += n;
    return n;
  }
  if (body.left == 0 || capacity == 0) return std::size_t{0};
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, body.left));
  const ssize_t n = pread_some(body.fd.get(), buffer, want, body.offset);
  // Bytes are still owed here, so an end of file (the file shrank meanwhile) is a failure too, not
  // a normal end.
  if (n <= 0) return velto::unexpected(std::string("read failed"));
  body.offset += static_cast<std::uint64_t>(n);
  body.left -= static_cast<std::uint64_t>(n);
  return static_cast<std::size_t>(n);
}

shell::SchemeResponse path_refused(const MediaPathError& error) {
  if (error.kind == MediaPathError::Kind::kLink) return media_error_response(403, error.message);
  return media_error_response(404, error.message);
}

}  // namespace

// Splits at the first slash; a second one fails the token test. "image/png" passes, while
// "image/", "png" and "video/mp4; codecs=x" do not.
bool is_valid_mime_type(std::string_view mime) {
  const std::size_t slash = mime.find('/');
  if (slash == std::string_view::npos) return false;
  return is_token(mime.substr(0, slash)) && is_token(mime.substr(slash + 1));
}

// Compares only the part before the slash, ignoring case: "Image/PNG" qualifies, "text/html" does
// not.
bool is_served_as_itself(std::string_view mime) {
  if (!is_valid_mime_type(mime)) return false;
  const std::string_view type = mime.substr(0, mime.find('/'));
  return std::any_of(kServedTypes.begin(), kServedTypes.end(),
                     [&](std::string_view served) { return iequals(type, served); });
}

std::string_view pptx_image_mime(const std::filesystem::path& file) {
  const std::string ext = file.extension().string();
  // The extension includes its dot, so a size below 2 means no extension or a bare trailing dot.
  if (ext.size() < 2) return kOctetStream;
  const std::string_view e = std::string_view(ext).substr(1);
  if (iequals(e, "jpg") || iequals(e, "jpeg")) return "image/jpeg";
  if (iequals(e, "png")) return "image/png";
  if (iequals(e, "gif")) return "image/gif";
  if (iequals(e, "webp")) return "image/webp";
  if (iequals(e, "svg")) return "image/svg+xml";
  if (iequals(e, "bmp")) return "image/bmp";
  return kOctetStream;
}

shell::SchemeResponse media_error_response(int status, std::string_view message) {
  shell::SchemeResponse r = shell::SchemeResponse::text(status, std::string(message));
  r.headers.emplace_back("Access-Control-Allow-Origin", "*");
  return r;
}

shell::SchemeResponse serve_media_file(const std::filesystem::path& file, std::string_view mime,
                                       std::optional<std::string_view> range_header) {
  // With O_NOFOLLOW a link as the last path component fails with ELOOP. The later checks and reads
  // use this descriptor, so replacing the name afterwards does not change which file is served.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.ok()) {
    if (errno == ELOOP) return media_error_response(403, "symlink not allowed");
    return media_error_response(404, "file missing");
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return media_error_response(500, "metadata failed");
  if (!S_ISREG(st.st_mode)) return media_error_response(404, "file missing");
  const auto length = static_cast<std::uint64_t>(st.st_size);

  const ByteRange range = parse_byte_range(range_header, length);
  if (!range_satisfiable(range, length)) {
    shell::SchemeResponse r;
    r.status = 416;
    r.content_type.clear();
    r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(length));
    return r;
  }

  auto body = std::make_shared<FileBody>();
  // Both bounds are inclusive: 100 to 199 is 100 bytes. The check above guarantees end is not
  // below start, so this cannot wrap.
  const std::uint64_t count = range.end - range.start + 1;
  body->first.resize(static_cast<std::size_t>(std::min<std::uint64_t>(count, kFirstChunkBytes)));
  std::size_t have = 0;
  while (have < body->first.size()) {
    const ssize_t n = pread_some(fd.get(), body->first.data() + have, body->first.size() - have,
                                 range.start + have);
    if (n <= 0) return media_error_response(500, "read failed");  // unreadable, or cut short
    have += static_cast<std::size_t>(n);
  }

  shell::SchemeResponse r;
  r.status = range.partial ? 206 : 200;
  const bool as_itself = is_served_as_itself(mime);
  r.content_type = as_itself ? std::string(mime) : std::string(kOctetStream);
  r.headers.emplace_back("Accept-Ranges", "bytes");
  r.headers.emplace_back("Access-Control-Allow-Origin", "*");
  if (range.partial) {
    r.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.start) + "-" +
                                                std::to_string(range.end) + "/" +
                                                std::to_string(length));
  }
  // The sandbox policy denies scripts and a normal origin if the answer is opened as a document,
  // and nosniff keeps the web view from guessing another type from the content.
  if (!as_itself) {
    r.headers.emplace_back("Content-Security-Policy", "sandbox");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  } else if (iequals(r.content_type, "image/svg+xml")) {
    // An SVG can carry scripts, so it keeps its image type but may not run them.
    r.headers.emplace_back("Content-Security-Policy", "sandbox; script-src 'none'");
  }
  if (count <= body->first.size()) {
    r.body = std::move(body->first);
    return r;
  }
  body->fd = std::move(fd);
  // For start 0 and end 199999, the first 65536 bytes are in memory, so offset becomes 65536 and
  // left 134464, while the announced length stays 200000.
  body->offset = range.start + body->first.size();
  body->left = count - body->first.size();
  r.length = static_cast<std::int64_t>(count);
  // The lambda shares ownership of the body, which keeps the descriptor open until the last copy
  // of the reader is gone.
  r.reader = [body](char* buffer, std::size_t capacity) {
    return read_body(*body, buffer, capacity);
  };
  return r;
}

shell::SchemeResponse serve_media_request(App& app, const shell::SchemeRequest& request) {
  std::shared_ptr<AppState> state = app.states.get<AppState>();
  if (!state) return media_error_response(503, "app not ready");
  std::string_view rest = request.path;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  const std::optional<std::string> range = request.header("Range");
  // The view borrows from `range`, which must therefore outlive the serving calls below.
  const std::optional<std::string_view> range_view =
      range ? std::optional<std::string_view>(*range) : std::nullopt;

  if (rest.substr(0, 5) == "pptx/") {
    // The "pptx/" prefix stays in the path, since it is part of the location under the media root.
    auto file = resolve_media_path(state->media_root(), rest);
    if (!file) return path_refused(file.error());
    return serve_media_file(*file, pptx_image_mime(*file), range_view);
  }
  // Only the first segment counts: "/abc/clip.mp4" looks up "abc".
  const std::string_view id = core::trim_white_space(rest.substr(0, rest.find('/')));
  if (id.empty()) return media_error_response(400, "missing media id");
  auto item = db::get_media_item(state->db, id);
  if (!item) return media_error_response(404, "media not found");
  auto file = resolve_media_path(state->media_root(), item->rel_path);
  if (!file) return path_refused(file.error());
  return serve_media_file(*file, item->mime, range_view);
}

}  // namespace velto::app
