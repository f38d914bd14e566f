// The LAN server's media resolver. Which stored files a phone may fetch is decided by the
// MediaPathCheck it is given; lan_start gives stored_digest_file until the media store's
// resolve_media_path (app/media) lands, then that one, which also admits the images of imported
// presentations.
#include <sys/stat.h>

#include <cctype>

#include "velto/app/commands/lan_commands.hpp"
#include "velto/db/repo/media.hpp"

namespace velto::app::commands {
namespace {

bool lower_hex(std::string_view s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// "ab/ab{62 more hex digits}" with an optional extension of letters and digits.
bool is_digest_path(std::string_view rel) {
  constexpr std::size_t kDigest = 64;
  if (rel.size() < 3 + kDigest || rel[2] != '/') return false;
  std::string_view shard = rel.substr(0, 2);
  std::string_view digest = rel.substr(3, kDigest);
  std::string_view rest = rel.substr(3 + kDigest);
  if (!lower_hex(shard) || !lower_hex(digest) || digest.substr(0, 2) != shard) return false;
  if (rest.empty()) return true;
  if (rest.front() != '.' || rest.size() < 2 || rest.size() > 11) return false;
  for (char c : rest.substr(1)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::filesystem::path> stored_digest_file(const std::filesystem::path& root,
                                                        std::string_view rel_path) {
  if (!is_digest_path(rel_path)) return std::nullopt;
  const std::filesystem::path shard = root / std::string(rel_path.substr(0, 2));
  const std::filesystem::path file = root / std::string(rel_path);
  struct stat info {};
  if (::lstat(shard.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return file;
}

std::optional<lan::MediaFile> resolve_lan_media(const std::filesystem::path& media_root,
                                                const db::Database& db, std::string_view media_path,
                                                const MediaPathCheck& check) {
  while (!media_path.empty() && media_path.front() == '/') media_path.remove_prefix(1);
  if (media_path.starts_with("pptx/")) {
    auto file = check(media_root, media_path);
    if (!file) return std::nullopt;
    std::string mime(lan::image_mime_type(file->filename().string()));
    return lan::MediaFile{std::move(*file), std::move(mime)};
  }
  const std::string_view id = trim(media_path.substr(0, media_path.find('/')));
  if (id.empty()) return std::nullopt;
  auto item = db::get_media_item(db, id);
  if (!item) return std::nullopt;
  auto file = check(media_root, item->rel_path);
  if (!file) return std::nullopt;
  return lan::MediaFile{std::move(*file), item->mime};
}

}  // namespace velto::app::commands
