/*
 * Records media files in `media_items` and looks them up by id, content hash or path. Deleting
 * sets `deleted_at` and keeps the row, and the lookups skip rows marked that way. Reads share one
 * column list and one row reader. Inserting first searches the workspace for the same hash and
 * hands back the row it finds. The functions take the connection lock themselves, so one that
 * calls another must not be holding it at that moment.
 */
#include "velto/db/repo/media.hpp"

#include "velto/core/id.hpp"
#include "velto/db/statement.hpp"

namespace velto::db {

namespace {

// `read_media_row` reads these columns by position, so a change in this list needs the same change
// there. The trailing space lets a WHERE clause be appended directly.
constexpr std::string_view kSelect =
    "SELECT id, workspace_id, kind, rel_path, sha256, mime, bytes, width, height, "
    "duration_ms, thumb_rel_path, created_at, updated_at FROM media_items ";

DbResult<MediaItemRow> read_media_row(const Statement& stmt) {
  MediaItemRow row;
  VELTO_TRY(row.id, stmt.column_text(0));
  VELTO_TRY(row.workspace_id, stmt.column_text(1));
  VELTO_TRY(row.kind, stmt.column_text(2));
  VELTO_TRY(row.rel_path, stmt.column_text(3));
  VELTO_TRY(row.sha256, stmt.column_text(4));
  VELTO_TRY(row.mime, stmt.column_text(5));
  VELTO_TRY(row.bytes, stmt.column_int64(6));
  VELTO_TRY(row.width, stmt.column_optional_int32(7));
  VELTO_TRY(row.height, stmt.column_optional_int32(8));
  VELTO_TRY(row.duration_ms, stmt.column_optional_int32(9));
  VELTO_TRY(row.thumb_rel_path, stmt.column_optional_text(10));
  VELTO_TRY(row.created_at, stmt.column_int64(11));
  VELTO_TRY(row.updated_at, stmt.column_int64(12));
  return row;
}

// Returns the first matching row, or an empty optional when there is none. `where` becomes part of
// the SQL text, so values belong in `args`, which fill ?1, ?2 and so on in order.
template <class... Args>
DbResult<std::optional<MediaItemRow>> query_one(const Database& db, std::string_view where,
                                                const Args&... args) {
  auto guard = lock_connection(db);
  VELTO_TRY(Statement stmt,
            prepare(guard.connection(), std::string(kSelect) + std::string(where), args...));
  VELTO_TRY(const bool row, stmt.step());
  if (!row) return std::optional<MediaItemRow>();
  VELTO_TRY(MediaItemRow item, read_media_row(stmt));
  return std::optional<MediaItemRow>(std::move(item));
}

}  // namespace

DbResult<std::vector<MediaItemRow>> list_media_items(const Database& db,
                                                     std::string_view workspace_id) {
  auto guard = lock_connection(db);
  VELTO_TRY(Statement stmt,
            prepare(guard.connection(),
                    std::string(kSelect) +
                        "WHERE workspace_id = ?1 AND deleted_at IS NULL ORDER BY created_at DESC",
                    workspace_id));
  std::vector<MediaItemRow> items;
  for (;;) {
    VELTO_TRY(const bool row, stmt.step());
    if (!row) break;
    VELTO_TRY(MediaItemRow item, read_media_row(stmt));
    items.push_back(std::move(item));
  }
  return items;
}

DbResult<MediaItemRow> get_media_item(const Database& db, std::string_view media_id) {
  VELTO_TRY(std::optional<MediaItemRow> item,
            query_one(db, "WHERE id = ?1 AND deleted_at IS NULL", media_id));
  // The empty optional of `query_one` becomes a NotFound error here, while
  // `find_media_item_by_sha256` passes it on as a normal result.
  if (!item) return unexpected(DbError::not_found("media"));
  return std::move(*item);
}

DbResult<std::optional<MediaItemRow>> find_media_item_by_sha256(const Database& db,
                                                                std::string_view workspace_id,
                                                                std::string_view sha256) {
  return query_one(db, "WHERE workspace_id = ?1 AND sha256 = ?2 AND deleted_at IS NULL",
                   workspace_id, sha256);
}

// The search is not limited to a workspace: if rows in two workspaces name the same path, the file
// counts as in use until both are deleted.
DbResult<bool> media_file_in_use(const Database& db, std::string_view rel_path) {
  VELTO_TRY(std::optional<MediaItemRow> item,
            query_one(db, "WHERE rel_path = ?1 AND deleted_at IS NULL LIMIT 1", rel_path));
  return item.has_value();
}

// Marks the row only; the file itself is not touched. The `deleted_at IS NULL` condition keeps the
// first deletion time, and a second call changes no row and reports NotFound.
DbResult<void> delete_media_item(const Database& db, std::string_view media_id) {
  const std::int64_t now = now_millis();
  auto guard = lock_connection(db);
  VELTO_TRY(const int changed, execute(guard.connection(),
                                       "UPDATE media_items SET deleted_at = ?1, updated_at = ?1 "
                                       "WHERE id = ?2 AND deleted_at IS NULL",
                                       now, media_id));
  if (changed == 0) return unexpected(DbError::not_found("media"));
  return {};
}

DbResult<MediaItemRow> insert_media_item(const Database& db, std::string_view workspace_id,
                                         std::string_view kind, std::string_view rel_path,
                                         std::string_view sha256, std::string_view mime,
                                         std::int64_t bytes) {
  VELTO_TRY(std::optional<MediaItemRow> existing,
            find_media_item_by_sha256(db, workspace_id, sha256));
  // The existing row comes back unchanged, so the `kind`, `rel_path`, `mime` and `bytes` passed in
  // are dropped. A deleted row with the same hash does not match, and the file then gets a new id.
  if (existing) return std::move(*existing);
  const std::string id = core::new_id();
  const std::int64_t now = now_millis();
  {
    auto guard = lock_connection(db);
    VELTO_TRY_VOID(
        execute(guard.connection(),
                "INSERT INTO media_items (id, workspace_id, kind, rel_path, sha256, mime, bytes, "
                "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                id, workspace_id, kind, rel_path, sha256, mime, bytes, now, now));
  }
  // The block above has released the lock, which `get_media_item` takes again. Reading the row
  // back also gives the columns the INSERT does not set, such as the width and the thumbnail path,
  // as the database holds them.
  return get_media_item(db, id);
}

}  // namespace velto::db
