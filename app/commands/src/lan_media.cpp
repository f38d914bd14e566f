// The LAN server's media resolver.
//
// MINIMAL RESOLVER: the media store's path check (resolve_media_path in app/media) has not
// landed yet. Until it does, this resolver serves only what the importer writes: media items
// whose stored path is a plain digest path ("ab/ab…64 hex digits…[.ext]") lying as a regular
// file in its shard folder of the media root, with neither the shard folder nor the file a
// link. Every other path, images of imported presentations ("pptx/…") included, is refused.
// Replace the body of checked_media_file with resolve_media_path once it exists.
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

std::optional<std::filesystem::path> checked_media_file(const std::filesystem::path& media_root,
                                                        std::string_view rel) {
  if (!is_digest_path(rel)) return std::nullopt;
  const std::filesystem::path shard = media_root / std::string(rel.substr(0, 2));
  const std::filesystem::path file = media_root / std::string(rel);
  struct stat info {};
  if (::lstat(shard.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return file;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<lan::MediaFile> resolve_lan_media(const std::filesystem::path& media_root,
                                                const db::Database& db,
                                                std::string_view media_path) {
  while (!media_path.empty() && media_path.front() == '/') media_path.remove_prefix(1);
  if (media_path.starts_with("pptx/")) return std::nullopt;  // see MINIMAL RESOLVER above
  const std::string_view id = trim(media_path.substr(0, media_path.find('/')));
  if (id.empty()) return std::nullopt;
  auto item = db::get_media_item(db, id);
  if (!item) return std::nullopt;
  auto file = checked_media_file(media_root, item->rel_path);
  if (!file) return std::nullopt;
  return lan::MediaFile{std::move(*file), item->mime};
}

}  // namespace velto::app::commands
