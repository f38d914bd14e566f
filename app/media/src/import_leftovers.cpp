#include "velto/app/media/import_leftovers.hpp"

#include <sys/stat.h>

#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "velto/app/media/media_work.hpp"
#include "velto/db/statement.hpp"

namespace velto::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPictureFolder = "pptx";
constexpr std::string_view kPictureRef = "pptx:";

enum class Kind { kNone, kFile, kDir, kOther };

Kind kind_of(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Kind::kNone;
  if (S_ISREG(st.st_mode)) return Kind::kFile;
  if (S_ISDIR(st.st_mode)) return Kind::kDir;
  return Kind::kOther;  // a link among them
}

bool remove_entry(const fs::path& path, Kind kind) {
  std::error_code ec;
  if (kind == Kind::kDir) return fs::remove_all(path, ec) > 0 && !ec;
  return fs::remove(path, ec) && !ec;
}

// The folder names that "pptx:" references in `text` point into: after "pptx:" and any "/", the
// text up to the next "/".
void collect_picture_folders(std::string_view text, std::set<std::string, std::less<>>& out) {
  for (std::size_t at = text.find(kPictureRef); at != std::string_view::npos;
       at = text.find(kPictureRef, at + 1)) {
    std::size_t start = at + kPictureRef.size();
    while (start < text.size() && text[start] == '/') ++start;
    const std::size_t end = text.find_first_of("/\"'\\ )]}", start);
    if (end == std::string_view::npos || text[end] != '/' || end == start) continue;
    out.emplace(text.substr(start, end - start));
  }
}

// Every folder name that a stored slide scene refers to; nothing when the library cannot be read.
std::optional<std::set<std::string, std::less<>>> referenced_picture_folders(
    const db::Database& db) {
  std::set<std::string, std::less<>> out;
  auto guard = db::lock_connection(db);
  auto stmt = db::prepare(guard.connection(),
                          "SELECT scene_json FROM slide_scenes WHERE instr(scene_json, ?1) > 0",
                          kPictureRef);
  if (!stmt) return std::nullopt;
  for (;;) {
    auto row = stmt->step();
    if (!row) return std::nullopt;
    if (!*row) break;
    auto text = stmt->column_text(0);
    if (!text) return std::nullopt;
    collect_picture_folders(*text, out);
  }
  return out;
}

// Whether a song row (live or deleted) has the identifier; true when the library cannot tell.
bool song_row_exists(const db::Database& db, const std::string& id) {
  auto guard = db::lock_connection(db);
  auto stmt = db::prepare(guard.connection(), "SELECT 1 FROM songs WHERE id = ?1", id);
  if (!stmt) return true;
  auto row = stmt->step();
  return !row || *row;
}

}  // namespace

std::vector<fs::path> list_work_entries(const fs::path& media_root, std::string_view prefix) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(media_root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
  }
  return found;
}

std::vector<fs::path> list_picture_folders(const fs::path& media_root) {
  std::vector<fs::path> found;
  const fs::path pictures = media_root / kPictureFolder;
  if (kind_of(pictures) != Kind::kDir) return found;
  std::error_code ec;
  for (fs::directory_iterator it(pictures, ec), end; !ec && it != end; it.increment(ec)) {
    if (kind_of(it->path()) == Kind::kDir) found.push_back(it->path());
  }
  return found;
}

std::size_t remove_unclaimed_work(const std::vector<fs::path>& entries) {
  std::size_t removed = 0;
  for (const fs::path& path : entries) {
    const Kind kind = kind_of(path);
    if (kind != Kind::kFile && kind != Kind::kDir) continue;
    auto claim = try_claim_media_work(path);
    if (!claim) continue;  // an import of this process is using it
    if (remove_entry(path, kind)) ++removed;
  }
  return removed;
}

std::size_t remove_unreferenced_picture_folders(const db::Database& db,
                                                const std::vector<fs::path>& folders) {
  // Claimed first, then asked about: a song or a scene stored before the claim is seen, and no
  // import of this process stores one for a claimed folder until it lets go.
  struct Candidate {
    const fs::path* folder;
    std::string id;
    MediaWorkClaim claim;
  };
  std::vector<Candidate> candidates;
  for (const fs::path& folder : folders) {
    if (kind_of(folder) != Kind::kDir) continue;
    std::string id = folder.filename().string();
    if (song_row_exists(db, id)) continue;
    auto claim = try_claim_media_work(folder);
    if (!claim) continue;  // an import of this process (a presentation, a package) is at work
    candidates.push_back(Candidate{&folder, std::move(id), std::move(*claim)});
  }
  if (candidates.empty()) return 0;
  const auto referenced = referenced_picture_folders(db);
  if (!referenced) return 0;
  std::size_t removed = 0;
  for (const Candidate& c : candidates) {
    if (referenced->contains(c.id) || song_row_exists(db, c.id)) continue;
    if (remove_entry(*c.folder, Kind::kDir)) ++removed;
  }
  return removed;
}

}  // namespace velto::app
