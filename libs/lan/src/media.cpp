/*
 * Maps a file name to an image MIME type by its extension alone, without opening the file.
 */
#include "velto/lan/media.hpp"

#include <algorithm>
#include <cctype>

namespace velto::lan {

std::string_view image_mime_type(std::string_view file_name) {
  if (std::size_t slash = file_name.rfind('/'); slash != std::string_view::npos) {
    file_name.remove_prefix(slash + 1);
  }
  const std::size_t dot = file_name.rfind('.');
  // A name whose only dot comes first has no extension: "dir/.png" is cut to ".png", `dot` is 0
  // and the generic type is returned.
  if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
  std::string ext(file_name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "png") return "image/png";
  if (ext == "webp") return "image/webp";
  if (ext == "gif") return "image/gif";
  if (ext == "svg") return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace velto::lan
