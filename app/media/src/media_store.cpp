#include "velto/app/media/media_store.hpp"

#include <system_error>

namespace velto::app {

velto::Result<std::filesystem::path, std::string> ensure_media_dir(
    const std::filesystem::path& app_data_dir) {
  std::filesystem::path media = app_data_dir / "media";
  std::error_code ec;
  std::filesystem::create_directories(media, ec);
  if (ec) return velto::unexpected("create media dir: " + ec.message());
  return media;
}

}  // namespace velto::app
