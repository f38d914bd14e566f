// The answer for one media file: the whole file or one byte range of at most 4 MiB, streamed
// from disk in small pieces while it is sent (FileSliceBody). The file is opened without
// following a link in its last segment and must be a regular file.
//
// Thread-safety: a pure function of the file system.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "router.hpp"

namespace velto::lan {

// 200 (whole file, streamed) or 206 (one range) with Content-Type `mime` (application/octet-
// stream when `mime` is not a valid header value), Accept-Ranges, Access-Control-Allow-Origin
// "*" and, for 206, Content-Range; 416 with Content-Range "bytes */{length}" only; 404 "file
// missing" or 500 "metadata failed" (a read that fails while the answer is sent ends the
// connection). With `head` the answer holds the headers only.
Response serve_file_with_range(const std::filesystem::path& path, std::string_view mime,
                               std::optional<std::string_view> range, bool head);

}  // namespace velto::lan
