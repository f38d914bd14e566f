// The stage theme commands: list, create, rename and delete the named looks (one background and
// one text style) of the workspace. Applying a theme is the console's own business (it sends the
// theme's looks through the live and song look commands). None emits an event or touches the
// live state.
//
// Error texts: library validation and not-found errors as their bare message ("theme name must
// be 1 to 80 characters", "a theme named "{name}" already exists", "theme {id} not found"), any
// other library error with its prefix.
//
// Thread-safety: run on the main thread; the database lock is taken inside each library call.
#pragma once

#include <span>
#include <vector>

#include "velto/app/commands/glue.hpp"
#include "velto/app/commands/library_commands.hpp"
#include "velto/app/context/state.hpp"
#include "velto/app/protocol/library_requests.hpp"
#include "velto/app/protocol/result_views.hpp"
#include "velto/db/repo/stage_themes.hpp"

namespace velto::app::commands {

// A stored theme as its view (the times are dropped; the text style always carries textCase).
protocol::StageThemeView stage_theme_view(const db::StageThemeRow& row);

// The workspace's themes, oldest first.
TextResult<std::vector<protocol::StageThemeView>> stage_themes_list(AppState& state);
// The background is stored as sent; the text style is normalised (text_style_from_payload).
TextResult<protocol::StageThemeView> stage_theme_create(
    AppState& state, const protocol::StageThemeCreateRequest& request);
// Background and style stay as they are.
TextResult<protocol::StageThemeView> stage_theme_rename(
    AppState& state, const protocol::StageThemeRenameRequest& request);
// A soft delete: the name is free again.
TextResult<void> stage_theme_delete(AppState& state,
                                    const protocol::StageThemeDeleteRequest& request);

// The rows of the stage theme family.
std::span<const CommandRow> stage_theme_commands();

}  // namespace velto::app::commands
