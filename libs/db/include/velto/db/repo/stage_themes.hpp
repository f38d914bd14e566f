// Stage themes repository: named, reusable stage looks (one background and
// one text style) per workspace, in table `stage_themes`.
//
// Names are trimmed, 1 to 80 characters, unique (byte for byte) among a
// workspace's live themes through the unique index `stage_themes_name`.
// Deletion is soft; a deleted theme's name is free again.
//
// Thread-safety: every operation holds the connection lock only for its own
// statements; the name check, JSON writing, id and time come before it. Safe
// from any thread; of two callers racing on one name, one gets the
// "already exists" error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "velto/core/background.hpp"
#include "velto/core/text_style.hpp"
#include "velto/db/database.hpp"
#include "velto/db/error.hpp"

namespace velto::db {

inline constexpr std::size_t kMaxThemeNameChars = 80;

struct StageThemeRow {
  std::string id;
  std::string name;
  core::SongBackground background;
  core::SlideTextStyle text_style;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;

  friend bool operator==(const StageThemeRow&, const StageThemeRow&) = default;
};

// The trimmed name, or Validation "theme name must be 1 to 80 characters".
DbResult<std::string> validate_theme_name(std::string_view name);

// The workspace's live themes, oldest first (ties by id). A row whose stored
// background or text style no longer reads is skipped and logged.
DbResult<std::vector<StageThemeRow>> list_stage_themes(const Database& db,
                                                       std::string_view workspace_id);

// Errors: the name rule; Validation "a theme named \"{name}\" already exists".
DbResult<StageThemeRow> create_stage_theme(const Database& db, std::string_view workspace_id,
                                           std::string_view name,
                                           const core::SongBackground& background,
                                           const core::SlideTextStyle& text_style);

// Errors: the name rule, the name-taken error, NotFound "theme {id} not found".
DbResult<StageThemeRow> rename_stage_theme(const Database& db, std::string_view theme_id,
                                           std::string_view name);

// Soft-deletes a live theme. NotFound "theme {id} not found".
DbResult<void> delete_stage_theme(const Database& db, std::string_view theme_id);

// A stored row as a theme: Validation "invalid theme background: …" or
// "invalid theme text style: …" with the JSON reader's message.
DbResult<StageThemeRow> validate_theme_json(std::string id, std::string name,
                                            std::string_view background_json,
                                            std::string_view text_style_json,
                                            std::int64_t created_at, std::int64_t updated_at);

}  // namespace velto::db
