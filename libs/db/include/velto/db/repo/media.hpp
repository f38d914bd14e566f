// Media items repository: one row per imported image, video or audio file in table
// `media_items`, at most one live row per (workspace, content hash). Only rows
// are touched here; the files belong to the media library.
//
// Thread-safety: every operation takes the connection lock for its own
// statements; insert_media_item takes it for its lookup, its insert and its
// read-back in turn. Safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velto/db/database.hpp"
#include "velto/db/error.hpp"

namespace velto::db {

struct MediaItemRow {
  std::string id;
  std::string workspace_id;
  std::string kind;  // "image", "video" or "audio"
  std::string rel_path;
  std::string sha256;
  std::string mime;
  std::int64_t bytes = 0;
  std::optional<std::int32_t> width;          // never written
  std::optional<std::int32_t> height;         // never written
  std::optional<std::int32_t> duration_ms;    // never written
  std::optional<std::string> thumb_rel_path;  // never written
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;

  friend bool operator==(const MediaItemRow&, const MediaItemRow&) = default;
};

// The workspace's live items, newest first.
DbResult<std::vector<MediaItemRow>> list_media_items(const Database& db,
                                                     std::string_view workspace_id);
// A live item by id, in any workspace. NotFound "media".
DbResult<MediaItemRow> get_media_item(const Database& db, std::string_view media_id);
DbResult<std::optional<MediaItemRow>> find_media_item_by_sha256(const Database& db,
                                                                std::string_view workspace_id,
                                                                std::string_view sha256);
// Whether a live item of any workspace names the stored file `rel_path`.
DbResult<bool> media_file_in_use(const Database& db, std::string_view rel_path);
// Soft-deletes a live item. NotFound "media".
DbResult<void> delete_media_item(const Database& db, std::string_view media_id);
// The live item with this hash when there is one (returned unchanged),
// otherwise a new row, read back as stored.
DbResult<MediaItemRow> insert_media_item(const Database& db, std::string_view workspace_id,
                                         std::string_view kind, std::string_view rel_path,
                                         std::string_view sha256, std::string_view mime,
                                         std::int64_t bytes);

}  // namespace velto::db
