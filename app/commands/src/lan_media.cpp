// The LAN server's media resolver: "/lan-media/" paths to stored files. Which files a phone may
// fetch is decided by the MediaPathCheck it is given; lan_start gives media_store_file.
#include <cctype>

#include "velto/app/commands/lan_commands.hpp"
#include "velto/app/media/media_store.hpp"
#include "velto/db/repo/media.hpp"

namespace velto::app::commands {
namespace {

// Narrows the view from both ends, so it copies nothing and still points into the caller's buffer.
// A view of only white space ends up empty.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::filesystem::path> media_store_file(const std::filesystem::path& root,
                                                      std::string_view rel_path) {
  auto file = resolve_media_path(root, rel_path);
  if (!file) return std::nullopt;
  // The path is moved out of the result. An error's reason was dropped above, so callers see only
  // that there is no file.
  return std::move(*file);
}

std::optional<lan::MediaFile> resolve_lan_media(const std::filesystem::path& media_root,
                                                const db::Database& db, std::string_view media_path,
                                                const MediaPathCheck& check) {
  while (!media_path.empty() && media_path.front() == '/') media_path.remove_prefix(1);
  // Imported deck pictures are addressed by path, with no library row looked up, so the type comes
  // from the file name.
  if (media_path.starts_with("pptx/")) {
    auto file = check(media_root, media_path);
    if (!file) return std::nullopt;
    std::string mime(lan::image_mime_type(file->filename().string()));
    return lan::MediaFile{std::move(*file), std::move(mime)};
  }
  // Only the first segment counts: "/42/clip.mp4" gives "42". Without a slash, find returns npos
  // and substr keeps the whole rest.
  const std::string_view id = trim(media_path.substr(0, media_path.find('/')));
  if (id.empty()) return std::nullopt;
  auto item = db::get_media_item(db, id);
  if (!item) return std::nullopt;
  // The stored path goes through the same check as a requested one.
  auto file = check(media_root, item->rel_path);
  if (!file) return std::nullopt;
  return lan::MediaFile{std::move(*file), item->mime};
}

}  // namespace velto::app::commands
