/*
 * Keeps a workspace's named themes, with background and text style stored as JSON text. Creating a
 * theme serializes typed values and sends them to SQLite under the lock; reads go the other way in
 * two steps, first copying raw rows and then decoding the JSON into a StageThemeRow. Deleting sets
 * deleted_at, and the other statements on existing themes match only rows without it. Names are
 * trimmed and checked before a write, while a clash with an existing name is left for the table's
 * unique constraint to report.
 */
#include "velto/db/repo/stage_themes.hpp"

#include <spdlog/spdlog.h>

#include "velto/core/id.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/db/look_json.hpp"
#include "velto/db/statement.hpp"

namespace velto::db {

namespace {

// The order fixes the indexes in read_stored: workspace_id sits at 2 and is skipped there, so the
// JSON columns are 3 and 4. The trailing space is needed because callers append a WHERE clause
// directly.
constexpr std::string_view kSelect =
    "SELECT id, name, workspace_id, background_json, text_style_json, created_at, updated_at FROM "
    "stage_themes ";

DbError name_taken(std::string_view name) {
  return DbError::validation("a theme named \"" + std::string(name) + "\" already exists");
}

DbError theme_not_found(std::string_view id) {
  return DbError::not_found("theme " + std::string(id) + " not found");
}

// A row as stored, with its JSON not yet decoded, so that list_stage_themes can copy rows under
// the lock and decode them after releasing it.
struct StoredTheme {
  std::string id;
  std::string name;
  std::string background_json;
  std::string text_style_json;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

DbResult<StoredTheme> read_stored(const Statement& stmt) {
  StoredTheme row;
  VELTO_TRY(row.id, stmt.column_text(0));
  VELTO_TRY(row.name, stmt.column_text(1));
  VELTO_TRY(row.background_json, stmt.column_text(3));
  VELTO_TRY(row.text_style_json, stmt.column_text(4));
  VELTO_TRY(row.created_at, stmt.column_int64(5));
  VELTO_TRY(row.updated_at, stmt.column_int64(6));
  return row;
}

DbResult<StageThemeRow> to_theme(StoredTheme row) {
  return validate_theme_json(std::move(row.id), std::move(row.name), row.background_json,
                             row.text_style_json, row.created_at, row.updated_at);
}

}  // namespace

DbResult<std::string> validate_theme_name(std::string_view name) {
  // Trimming comes first, so padding does not count towards the limit and a name of spaces has 0
  // characters and is refused. The error text spells out the limit of 80, so it must change
  // together with kMaxThemeNameChars.
  const std::string_view trimmed = core::trim_white_space(name);
  const std::size_t chars = core::count_chars(trimmed);
  if (chars == 0 || chars > kMaxThemeNameChars) {
    return unexpected(DbError::validation("theme name must be 1 to 80 characters"));
  }
  return std::string(trimmed);
}

DbResult<StageThemeRow> validate_theme_json(std::string id, std::string name,
                                            std::string_view background_json,
                                            std::string_view text_style_json,
                                            std::int64_t created_at, std::int64_t updated_at) {
  auto background = deserialize_song_background(background_json);
  if (!background) {
    return unexpected(
        DbError::validation("invalid theme background: " + background.error().to_string()));
  }
  auto style = deserialize_text_style(text_style_json);
  if (!style)
    return unexpected(
        DbError::validation("invalid theme text style: " + style.error().to_string()));
  return StageThemeRow{
      std::move(id), std::move(name), std::move(background).value(), std::move(style).value(),
      created_at,    updated_at};
}

DbResult<std::vector<StageThemeRow>> list_stage_themes(const Database& db,
                                                       std::string_view workspace_id) {
  std::vector<StoredTheme> stored;
  {
    auto guard = lock_connection(db);
    VELTO_TRY(Statement stmt,
              prepare(guard.connection(),
                      std::string(kSelect) +
                          "WHERE workspace_id = ?1 AND deleted_at IS NULL ORDER BY created_at, id",
                      workspace_id));
    for (;;) {
      // A failing step or a column of the wrong type ends the whole list with an error; only a row
      // whose JSON does not decode is skipped below.
      VELTO_TRY(const bool row, stmt.step());
      if (!row) break;
      VELTO_TRY(StoredTheme theme, read_stored(stmt));
      stored.push_back(std::move(theme));
    }
  }
  std::vector<StageThemeRow> themes;
  themes.reserve(stored.size());
  for (auto& row : stored) {
    // Copied because the row is moved away on the next line and the warning still needs the id.
    const std::string id = row.id;
    auto theme = to_theme(std::move(row));
    if (!theme) {
      // One damaged row must not hide every other theme.
      spdlog::warn("velto_db::stage_themes stage_theme_skipped id={} error={}", id,
                   theme.error().to_string());
      continue;
    }
    themes.push_back(std::move(theme).value());
  }
  return themes;
}

DbResult<StageThemeRow> create_stage_theme(const Database& db, std::string_view workspace_id,
                                           std::string_view name,
                                           const core::SongBackground& background,
                                           const core::SlideTextStyle& text_style) {
  VELTO_TRY(std::string trimmed, validate_theme_name(name));
  const std::string background_json = serialize_song_background(background);
  const std::string style_json = serialize_text_style(text_style);
  std::string id = core::new_id();
  const std::int64_t now = now_millis();
  {
    auto guard = lock_connection(db);
    auto inserted = execute(
        guard.connection(),
        "INSERT INTO stage_themes (id, workspace_id, name, background_json, text_style_json, "
        "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
        id, workspace_id, trimmed, background_json, style_json, now);
    if (!inserted) {
      // The constraint is the only check for a duplicate, so no other writer can slip in between a
      // check and the insert. Other errors are passed on unchanged.
      if (inserted.error().is_unique_violation()) return unexpected(name_taken(trimmed));
      return unexpected(std::move(inserted).error());
    }
  }
  return StageThemeRow{std::move(id), std::move(trimmed), background, text_style, now, now};
}

DbResult<StageThemeRow> rename_stage_theme(const Database& db, std::string_view theme_id,
                                           std::string_view name) {
  VELTO_TRY(const std::string trimmed, validate_theme_name(name));
  const std::int64_t now = now_millis();
  auto guard = lock_connection(db);
  auto changed = execute(
      guard.connection(),
      "UPDATE stage_themes SET name = ?1, updated_at = ?2 WHERE id = ?3 AND deleted_at IS NULL",
      trimmed, now, theme_id);
  if (!changed) {
    if (changed.error().is_unique_violation()) return unexpected(name_taken(trimmed));
    return unexpected(std::move(changed).error());
  }
  // SQLite counts the rows matched, not those whose values differ, so renaming a theme to its
  // present name gives 1. Zero means the id is unknown or deleted.
  if (*changed == 0) return unexpected(theme_not_found(theme_id));
  // The lock is still held from the update, so the row read back is the one just renamed.
  VELTO_TRY(Statement stmt,
            prepare(guard.connection(),
                    std::string(kSelect) + "WHERE id = ?1 AND deleted_at IS NULL", theme_id));
  VELTO_TRY(const bool row, stmt.step());
  if (!row) return unexpected(theme_not_found(theme_id));
  VELTO_TRY(StoredTheme stored, read_stored(stmt));
  return to_theme(std::move(stored));
}

DbResult<void> delete_stage_theme(const Database& db, std::string_view theme_id) {
  const std::int64_t now = now_millis();
  auto guard = lock_connection(db);
  VELTO_TRY(const int changed, execute(guard.connection(),
                                       "UPDATE stage_themes SET deleted_at = ?1, updated_at = ?1 "
                                       "WHERE id = ?2 AND deleted_at IS NULL",
                                       now, theme_id));
  // Deleting a theme a second time ends here, because the first call set deleted_at.
  if (changed == 0) return unexpected(theme_not_found(theme_id));
  return {};
}

}  // namespace velto::db
