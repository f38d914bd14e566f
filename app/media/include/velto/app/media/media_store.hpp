// The media store: the folder "media" inside the application data directory, where imported
// images and videos are kept under their content digest.
//
// Thread-safety: free functions over the file system; safe from any thread.
#pragma once

#include <filesystem>
#include <string>

#include "velto/base/result.hpp"

namespace velto::app {

// Creates "media" inside the application data directory, with every missing parent, and answers
// its path. Error: "create media dir: {system error}".
velto::Result<std::filesystem::path, std::string> ensure_media_dir(
    const std::filesystem::path& app_data_dir);

}  // namespace velto::app
