// What the LAN server needs to serve "/lan-media/{*path}": the app's resolver from a media path
// to a file, and the Content-Type rule for the images of imported presentations.
//
// Thread-safety: a MediaResolver is called from any worker thread, concurrently.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velto::lan {

// A file that "/lan-media/" serves and its Content-Type.
struct MediaFile {
  std::filesystem::path path;
  std::string mime;
};

// Maps a media path (the rest of the request path after "/lan-media/", percent-decoded) to a
// file, or nothing ("media not found").
using MediaResolver = std::function<std::optional<MediaFile>(std::string_view media_path)>;

// The Content-Type of an image by the extension of its file name (the text after the last dot
// of the last path segment, compared in lower case; a name that only begins with a dot has
// none): jpg and jpeg, png, webp, gif, svg; anything else "application/octet-stream".
std::string_view image_mime_type(std::string_view file_name);

}  // namespace velto::lan
